#pragma once
#include <glm/glm.hpp>

namespace qr {

class Collider;

// The nearest thing a ray met: the collider, the world point, the surface normal there and the
// distance from the ray's origin along its (unit) direction.
struct RaycastHit {
  Collider* HitCollider = nullptr;
  glm::vec3 Point{0.0f};
  glm::vec3 Normal{0.0f};
  float Distance = 0.0f;
};

}  // namespace qr
