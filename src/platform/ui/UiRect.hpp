#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

class Canvas;

// Placement of an overlay element inside its parent element's rectangle: anchors (fractions
// of the parent), pivot (fraction of its own size), position of the pivot from the anchor
// point and size, in canvas units. An element without a parent UiRect is placed in its canvas.
class UiRect : public Component {
  QR_COMPONENT(UiRect)
 public:
  glm::vec2 AnchorMin{0.5f};
  glm::vec2 AnchorMax{0.5f};
  glm::vec2 Pivot{0.5f};
  glm::vec2 AnchoredPosition{0.0f};
  glm::vec2 Size{100.0f};

  // Rectangle (min, max) in canvas units of the canvas the element sits in.
  void CanvasRect(glm::vec2& min, glm::vec2& max) const;
  // Rectangle in display pixels (x right, y up, origin bottom left) for screen canvases.
  void ScreenRect(glm::vec2& min, glm::vec2& max) const;
  // Pivot point in display pixels, and moving the element so its pivot sits there.
  glm::vec2 ScreenPosition() const;
  void SetScreenPosition(const glm::vec2& pixels);
  // Width actually laid out, in canvas units (Size, or the stretch between anchors).
  glm::vec2 LaidOutSize() const;
  // True when a display pixel lies inside the rectangle.
  bool Contains(const glm::vec2& pixel) const;

  Canvas* GetCanvas() const;

  void Fields(FieldVisitor& v) override;

 private:
  const UiRect* ParentRect() const;
};

}  // namespace qr
