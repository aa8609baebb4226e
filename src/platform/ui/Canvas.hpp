#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

// Root of an overlay tree. A screen canvas covers the display, laid out in units of a
// 1080 x 1920 reference scaled by the ratio of the display's shorter side to 1080, so a
// landscape window or a tablet shows the overlay at a phone's size rather than blown up; its
// elements keep inside the display's safe area. A world canvas is drawn in the 3D scene at
// its node (one canvas unit = one local unit of the node, so scale the node down).
class Canvas : public Component {
  QR_COMPONENT(Canvas)
 public:
  static constexpr float ReferenceWidth = 1080.0f;
  static constexpr float ReferenceHeight = 1920.0f;

  bool WorldSpace = false;
  int SortOrder = 0;  // screen canvases draw in rising order
  // A world canvas farther than this from the main camera is not drawn (0: any distance), so
  // far-off labels do not crowd the horizon under the screen's own overlay.
  float MaxDistance = 0.0f;

  // Display pixels per canvas unit for screen canvases (shorter display side / 1080).
  static float ScaleFactor();
  // Size of the screen canvas in canvas units (the shorter side 1080).
  static glm::vec2 ScreenCanvasSize();
  // The parts of the display that notches, rounded corners and system bars cover, in display
  // pixels from each edge (the browser's env(safe-area-inset-*) times the pixel ratio).
  // Negative values count as 0; the same insets stay until set again.
  static void SetSafeArea(float left, float top, float right, float bottom);
  // The safe area's rectangle in canvas units (the whole canvas when nothing is covered).
  static void SafeRect(glm::vec2& min, glm::vec2& max);

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int _registry = -1;
  static inline glm::vec4 _safeInsets{0.0f};  // left, top, right, bottom
};

}  // namespace qr
