#pragma once
#include "platform/physics/Collider.hpp"

namespace qr {

// A capsule around Center along a local axis (0 x, 1 y, 2 z): Height is the whole length
// including both caps, never less than the diameter.
class CapsuleCollider : public Collider {
  QR_COMPONENT(CapsuleCollider)
 public:
  ShapeKind Kind() const override { return ShapeKind::Capsule; }
  float Radius() const { return _radius; }
  void SetRadius(float radius);
  float Height() const { return _height; }
  void SetHeight(float height);
  int Direction() const { return _direction; }
  void SetDirection(int axis);
  void Fields(FieldVisitor& v) override;

 private:
  float _radius = 0.5f;
  float _height = 2.0f;
  int _direction = 1;
};

}  // namespace qr
