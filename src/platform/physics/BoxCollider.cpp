/*
 * Stores the box's size and calls ShapeChanged only when a new size differs from it.
 */
#include "platform/physics/BoxCollider.hpp"

#include "platform/core/FieldVisitor.hpp"

namespace qr {

void BoxCollider::SetSize(const glm::vec3& size) {
  if (size == _size) return;
  _size = size;
  ShapeChanged();
}

void BoxCollider::Fields(FieldVisitor& v) {
  Collider::Fields(v);
  v.Field("_size", _size);
}

}  // namespace qr
