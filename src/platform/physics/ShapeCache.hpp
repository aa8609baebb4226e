#pragma once
#include <map>
#include <memory>
#include <tuple>

#include <btBulletDynamicsCommon.h>

namespace qr {

// Collision shapes shared by every collider of the same kind and world size (a stone field's
// thousands of equal blocks use one box). Shapes live as long as the cache.
class ShapeCache {
 public:
  btCollisionShape* Box(const btVector3& halfExtents);
  btCollisionShape* Sphere(float radius);
  // Capsule along axis (0 x, 1 y, 2 z); height is the straight part between the caps.
  btCollisionShape* Capsule(float radius, float height, int axis);
  // Stand-in shape of a body without solid colliders.
  btCollisionShape* Point();
  std::size_t Size() const { return _shapes.size(); }

 private:
  using Key = std::tuple<int, float, float, float>;
  std::map<Key, std::unique_ptr<btCollisionShape>> _shapes;
  // The box asked for last: a field's blocks ask for the same one, move after move.
  btVector3 _lastHalf{0, 0, 0};
  btCollisionShape* _lastBox = nullptr;
};

}  // namespace qr
