#pragma once
#include "platform/physics/Collider.hpp"

namespace qr {

// A box of Size (local units, scaled with the node) around Center.
class BoxCollider : public Collider {
  QR_COMPONENT(BoxCollider)
 public:
  // Copies of recorded trees copy it whole (see ComponentRegistry::Register): a level has
  // tens of thousands.
  static constexpr bool CopiedWhole = true;
  ShapeKind Kind() const override { return ShapeKind::Box; }
  const glm::vec3& Size() const { return _size; }
  void SetSize(const glm::vec3& size);
  void Fields(FieldVisitor& v) override;

 private:
  glm::vec3 _size{1.0f};
};

}  // namespace qr
