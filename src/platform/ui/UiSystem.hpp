#pragma once
#include <vector>

#include <glm/glm.hpp>

namespace qr {

class Button;
class Canvas;

// Draws the overlay (screen canvases over the 3D scene, world canvases inside it) and routes
// taps to buttons.
class UiSystem {
 public:
  // Adds the overlay layer to the renderer (once).
  static void Install();
  static void Uninstall();
  // Topmost interactable button under a display pixel, or nullptr.
  static Button* ButtonAt(const glm::vec2& pixel);
  // Input: a touch pressed / released at a display pixel. A release over the button that
  // took the press clicks it. Press returns true when the overlay took the touch: a button,
  // or any visible element that takes touches (a panel's backdrop), so that nothing under
  // it gets the touch.
  static bool Press(int finger, const glm::vec2& pixel);
  static void Release(int finger, const glm::vec2& pixel);

  // Enabled screen canvases in drawing order, and the world canvases.
  static std::vector<Canvas*> ScreenCanvases();
  static std::vector<Canvas*> WorldCanvases();

  static int RegisterCanvas(Canvas* c);
  static void UnregisterCanvas(Canvas* c, int index);

  // Draws the screen canvases with the current GL context (the overlay layer does this).
  static void DrawScreen(int width, int height);
  // Draws the world canvases with the given view-projection (the 3D pass does this).
  static void DrawWorld(const glm::mat4& viewProjection);
};

}  // namespace qr
