#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

class Camera;
class Canvas;

// Placement of an overlay element inside its parent element's rectangle: anchors (fractions
// of the parent), pivot (fraction of its own size), position of the pivot from the anchor
// point and size, in canvas units. An element without a parent UiRect is placed in its
// canvas: in a screen canvas, inside the display's safe area unless IgnoreSafeArea is set.
// The element's node moves (local x, y in canvas units) and scales (local x, y, about the
// pivot) the laid-out element with everything inside it, so clips can move and pop it
// without touching the layout.
class UiRect : public Component {
  QR_COMPONENT(UiRect)
 public:
  glm::vec2 AnchorMin{0.5f};
  glm::vec2 AnchorMax{0.5f};
  glm::vec2 Pivot{0.5f};
  glm::vec2 AnchoredPosition{0.0f};
  glm::vec2 Size{100.0f};
  // Full-screen dims and fades cover the notches too.
  bool IgnoreSafeArea = false;

  // Rectangle (min, max) in canvas units of the canvas the element sits in.
  void CanvasRect(glm::vec2& min, glm::vec2& max) const;
  // Rectangle in display pixels (x right, y up, origin bottom left) for screen canvases.
  void ScreenRect(glm::vec2& min, glm::vec2& max) const;
  // Pivot point in display pixels, and moving the element so its pivot sits there.
  glm::vec2 ScreenPosition() const;
  void SetScreenPosition(const glm::vec2& pixels);
  // Size actually laid out, in canvas units (Size, or the stretch between anchors), before
  // the node's scale.
  glm::vec2 LaidOutSize() const;
  // Scale the element is drawn at: its node's and its parents' scales together.
  glm::vec2 DrawnScale() const;
  // True when a display pixel lies inside the rectangle.
  bool Contains(const glm::vec2& pixel) const;
  // Display pixels the element covers as drawn: its screen rectangle in a screen canvas; in a
  // world canvas, the bounds of its corners seen through camera. False when any corner lies
  // behind the camera.
  bool DrawnScreenRect(const Camera& camera, glm::vec2& min, glm::vec2& max) const;

  Canvas* GetCanvas() const;

  void Fields(FieldVisitor& v) override;

 private:
  const UiRect* ParentRect() const;
  glm::vec2 ParentScale() const;
  // Maps a point of the layout to canvas units: point * Scale + Offset.
  struct Placement {
    glm::vec2 Scale{1.0f};
    glm::vec2 Offset{0.0f};
    glm::vec2 Apply(const glm::vec2& p) const { return p * Scale + Offset; }
  };
  // Rectangle before any node moves and scales, and the placement of this element's layout.
  void Layout(glm::vec2& min, glm::vec2& max, Placement& placement) const;
};

}  // namespace qr
