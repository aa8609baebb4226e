#include "platform/ui/UiRect.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/ui/Canvas.hpp"

namespace qr {

Canvas* UiRect::GetCanvas() const { return Object()->GetComponentInParent<Canvas>(); }

const UiRect* UiRect::ParentRect() const {
  SceneObject* p = Object()->Parent();
  return p ? p->GetComponent<UiRect>() : nullptr;
}

void UiRect::CanvasRect(glm::vec2& min, glm::vec2& max) const {
  Canvas* own = Object()->GetComponent<Canvas>();
  glm::vec2 pmin(0.0f), pmax(0.0f);
  if (own && !own->WorldSpace) {
    // A screen canvas is the display itself.
    min = glm::vec2(0.0f);
    max = Canvas::ScreenCanvasSize();
    return;
  }
  const UiRect* parent = own ? nullptr : ParentRect();
  if (parent) {
    parent->CanvasRect(pmin, pmax);
  } else if (!own) {
    Canvas* canvas = GetCanvas();
    // A world canvas has no display to fill: elements are placed around its node.
    if (!canvas || !canvas->WorldSpace) pmax = Canvas::ScreenCanvasSize();
  }
  glm::vec2 psize = pmax - pmin;
  glm::vec2 a0 = pmin + AnchorMin * psize;
  glm::vec2 a1 = pmin + AnchorMax * psize;
  glm::vec2 size = (a1 - a0) + Size;
  if (AnchorMin.x == AnchorMax.x) size.x = Size.x;
  if (AnchorMin.y == AnchorMax.y) size.y = Size.y;
  glm::vec2 pivot = a0 + (a1 - a0) * Pivot + AnchoredPosition;
  min = pivot - Pivot * size;
  max = min + size;
}

glm::vec2 UiRect::LaidOutSize() const {
  glm::vec2 a, b;
  CanvasRect(a, b);
  return b - a;
}

void UiRect::ScreenRect(glm::vec2& min, glm::vec2& max) const {
  CanvasRect(min, max);
  float s = Canvas::ScaleFactor();
  min *= s;
  max *= s;
}

glm::vec2 UiRect::ScreenPosition() const {
  glm::vec2 a, b;
  ScreenRect(a, b);
  return a + (b - a) * Pivot;
}

void UiRect::SetScreenPosition(const glm::vec2& pixels) {
  AnchoredPosition += (pixels - ScreenPosition()) / Canvas::ScaleFactor();
}

bool UiRect::Contains(const glm::vec2& pixel) const {
  glm::vec2 a, b;
  ScreenRect(a, b);
  return pixel.x >= a.x && pixel.x <= b.x && pixel.y >= a.y && pixel.y <= b.y;
}

void UiRect::Fields(FieldVisitor& v) {
  v.Field("AnchorMin", AnchorMin);
  v.Field("AnchorMax", AnchorMax);
  v.Field("Pivot", Pivot);
  v.Field("AnchoredPosition", AnchoredPosition);
  v.Field("Size", Size);
}

}  // namespace qr
