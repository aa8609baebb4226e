/*
 * Supplies the placement lookup and the stored fields that drawn elements share; asking for the
 * rectangle can add a UiRect to the object.
 */
#include "platform/ui/Graphic.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr {

UiRect& Graphic::Rect() {
  if (auto* r = Object()->GetComponent<UiRect>()) return *r;
  return *Object()->AddComponent<UiRect>();
}

void Graphic::Fields(FieldVisitor& v) {
  v.Field("_colour", _colour);
  v.Field("RaycastTarget", RaycastTarget);
}

}  // namespace qr
