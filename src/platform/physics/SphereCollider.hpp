#pragma once
#include "platform/physics/Collider.hpp"

namespace qr {

// A sphere of Radius around Center; the radius scales with the node's largest scale axis.
class SphereCollider : public Collider {
  QR_COMPONENT(SphereCollider)
 public:
  ShapeKind Kind() const override { return ShapeKind::Sphere; }
  float Radius() const { return _radius; }
  void SetRadius(float radius);
  void Fields(FieldVisitor& v) override;

 private:
  float _radius = 0.5f;
};

}  // namespace qr
