/*
 * Stores a sphere collider's radius and calls ShapeChanged after a setter call that really alters
 * it.
 */
#include "platform/physics/SphereCollider.hpp"

#include "platform/core/FieldVisitor.hpp"

namespace qr {

void SphereCollider::SetRadius(float radius) {
  if (radius == _radius) return;
  _radius = radius;
  ShapeChanged();
}

void SphereCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v.Field("_radius", _radius);
}

}  // namespace qr
