/*
 * Stores the capsule's radius, height and axis, and calls ShapeChanged only when a setter alters a
 * value.
 */
#include "platform/physics/CapsuleCollider.hpp"

#include "platform/core/FieldVisitor.hpp"

namespace qr {

void CapsuleCollider::SetRadius(float radius) {
  if (radius == _radius) return;
  _radius = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (height == _height) return;
  _height = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  // An axis outside 0 to 2 is ignored and the old one stays: SetDirection(3) changes nothing.
  if (axis < 0 || axis > 2 || axis == _direction) return;
  _direction = axis;
  ShapeChanged();
}

void CapsuleCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v.Field("_radius", _radius);
  v.Field("_height", _height);
  v.Field("_direction", _direction);
}

}  // namespace qr
