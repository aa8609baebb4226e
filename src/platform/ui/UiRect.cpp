/*
 * Works out where an overlay element lies, from its anchors, its parents and its node's move and
 * scale. Layout recurses up to the canvas and yields two things: the rectangle as laid out, and a
 * Placement that carries the node transforms gathered on the way. CanvasRect combines the two, and
 * ScreenRect turns the result into display pixels for hit tests and positioning. Nothing is
 * cached, so each query walks the parents again.
 */
#include "platform/ui/UiRect.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Node.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Canvas.hpp"

namespace qr {

Canvas* UiRect::GetCanvas() const { return Object()->GetComponentInParent<Canvas>(); }

const UiRect* UiRect::ParentRect() const {
  SceneObject* p = Object()->Parent();
  return p ? p->GetComponent<UiRect>() : nullptr;
}

glm::vec2 UiRect::ParentScale() const {
  const UiRect* parent = ParentRect();
  return parent ? parent->DrawnScale() : glm::vec2(1.0f);
}

void UiRect::Layout(glm::vec2& min, glm::vec2& max, Placement& placement) const {
  Canvas* own = Object()->GetComponent<Canvas>();
  placement = Placement{};
  if (own && !own->WorldSpace) {
    // A screen canvas is the display itself.
    min = glm::vec2(0.0f);
    max = Canvas::ScreenCanvasSize();
    return;
  }
  glm::vec2 pmin(0.0f), pmax(0.0f);
  const UiRect* parent = own ? nullptr : ParentRect();
  if (parent && parent->Object()->GetComponent<Canvas>() && !parent->Object()->GetComponent<Canvas>()->WorldSpace) {
    parent = nullptr;  // laid out in the screen canvas below, safe area and all
  }
  if (parent) {
    // Yields the parent's untransformed rectangle, with the transforms of all its levels already
    // in placement.
    parent->Layout(pmin, pmax, placement);
  } else if (!own) {
    Canvas* canvas = GetCanvas();
    // A world canvas has no display to fill: elements are placed around its node.
    if (!canvas || !canvas->WorldSpace) {
      if (IgnoreSafeArea) pmax = Canvas::ScreenCanvasSize();
      else Canvas::SafeRect(pmin, pmax);
    }
  }
  glm::vec2 psize = pmax - pmin;
  glm::vec2 a0 = pmin + AnchorMin * psize;
  glm::vec2 a1 = pmin + AnchorMax * psize;
  // Between different anchors Size is added to the stretch: anchors 0 and 1 in a parent 1080 wide
  // with Size.x -80 give 1000.
  glm::vec2 size = (a1 - a0) + Size;
  if (AnchorMin.x == AnchorMax.x) size.x = Size.x;
  if (AnchorMin.y == AnchorMax.y) size.y = Size.y;
  glm::vec2 pivot = a0 + (a1 - a0) * Pivot + AnchoredPosition;
  // Continuing that case with Pivot.x 0.5 and no offset, the pivot is at 540 and the element spans
  // 40 to 1040.
  min = pivot - Pivot * size;
  max = min + size;
  // The world canvas's own node is already the drawing's transform.
  if (own) return;
  const Node& n = GetNode();
  glm::vec2 move(n.LocalPosition());
  glm::vec2 scale(n.LocalScale());
  if (move == glm::vec2(0.0f) && scale == glm::vec2(1.0f)) return;
  // This element's scale about its pivot, then its move, then whatever the parents do.
  placement.Offset += (pivot + move - pivot * scale) * placement.Scale;
  // Multiplied in only now, because the offset above needs the parents' scale without this
  // element's own.
  placement.Scale *= scale;
}

void UiRect::CanvasRect(glm::vec2& min, glm::vec2& max) const {
  Placement placement;
  Layout(min, max, placement);
  glm::vec2 a = placement.Apply(min), b = placement.Apply(max);
  // A negative scale mirrors the corners, so they are put back in order.
  min = glm::min(a, b);
  max = glm::max(a, b);
}

glm::vec2 UiRect::LaidOutSize() const {
  glm::vec2 a, b;
  Placement placement;
  Layout(a, b, placement);
  return b - a;
}

glm::vec2 UiRect::DrawnScale() const {
  glm::vec2 a, b;
  Placement placement;
  Layout(a, b, placement);
  return glm::abs(placement.Scale);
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
  // The pixel distance is divided by the display scale and the parents' scale: 100 pixels at 0.5
  // and a parent scale of 2 move the element 100 units. Neither scale may be 0.
  AnchoredPosition += (pixels - ScreenPosition()) / (Canvas::ScaleFactor() * ParentScale());
}

bool UiRect::Contains(const glm::vec2& pixel) const {
  glm::vec2 a, b;
  ScreenRect(a, b);
  // All four edges count as inside.
  return pixel.x >= a.x && pixel.x <= b.x && pixel.y >= a.y && pixel.y <= b.y;
}

bool UiRect::DrawnScreenRect(const Camera& camera, glm::vec2& min, glm::vec2& max) const {
  Canvas* canvas = GetCanvas();
  if (!canvas || !canvas->WorldSpace) {
    ScreenRect(min, max);
    return true;
  }
  glm::vec2 a, b;
  CanvasRect(a, b);
  const glm::mat4 toWorld = canvas->GetNode().LocalToWorld();
  min = glm::vec2(1e30f);
  max = glm::vec2(-1e30f);
  // A turned canvas projects to a slanted shape, so all four corners go into the bounding box.
  for (const glm::vec2& corner : {a, b, glm::vec2(a.x, b.y), glm::vec2(b.x, a.y)}) {
    const glm::vec3 p = camera.WorldToScreenPoint(glm::vec3(toWorld * glm::vec4(corner, 0.0f, 1.0f)));
    // One corner with z of 0 or less rejects the whole element; min and max are then incomplete
    // and not to be used.
    if (p.z <= 0.0f) return false;
    min = glm::min(min, glm::vec2(p));
    max = glm::max(max, glm::vec2(p));
  }
  return true;
}

void UiRect::Fields(FieldVisitor& v) {
  v.Field("AnchorMin", AnchorMin);
  v.Field("AnchorMax", AnchorMax);
  v.Field("Pivot", Pivot);
  v.Field("AnchoredPosition", AnchoredPosition);
  v.Field("Size", Size);
  v.Field("IgnoreSafeArea", IgnoreSafeArea);
}

}  // namespace qr
