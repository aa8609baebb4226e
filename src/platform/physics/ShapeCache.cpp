/*
 * Hands out Bullet shapes by kind and dimensions, building each on its first request and returning
 * the same pointer afterwards. The map owns the shapes, so callers share these pointers and must
 * not delete them.
 */
#include "platform/physics/ShapeCache.hpp"

#include <algorithm>

namespace qr {

namespace {
constexpr float MinExtent = 1e-4f;
}

btCollisionShape* ShapeCache::Box(const btVector3& halfExtents) {
  // The null check matters on the first call: _lastHalf starts at zero and would match a
  // zero-sized request.
  if (_lastBox && halfExtents.x() == _lastHalf.x() && halfExtents.y() == _lastHalf.y() &&
      halfExtents.z() == _lastHalf.z())
    return _lastBox;
  // The key keeps the requested size, before clamping. Its first number separates the kinds: 0
  // box, 1 sphere, 2 to 4 capsules by axis.
  Key key{0, halfExtents.x(), halfExtents.y(), halfExtents.z()};
  auto& slot = _shapes[key];
  if (!slot) {
    btVector3 h(std::max(halfExtents.x(), MinExtent), std::max(halfExtents.y(), MinExtent),
                std::max(halfExtents.z(), MinExtent));
    auto box = std::make_unique<btBoxShape>(h);
    // Bullet's default margin rounds the corners of small blocks; keep it a fraction of them.
    float smallest = std::min({h.x(), h.y(), h.z()});
    // A smallest half extent of 0.1 gives a margin of 0.01; from 0.4 upwards the 0.04 cap holds.
    box->setMargin(std::min(0.04f, 0.1f * smallest));
    slot = std::move(box);
  }
  _lastHalf = halfExtents;
  _lastBox = slot.get();
  return slot.get();
}

btCollisionShape* ShapeCache::Sphere(float radius) {
  Key key{1, radius, 0.0f, 0.0f};
  auto& slot = _shapes[key];
  if (!slot) slot = std::make_unique<btSphereShape>(std::max(radius, MinExtent));
  return slot.get();
}

btCollisionShape* ShapeCache::Capsule(float radius, float height, int axis) {
  Key key{2 + axis, radius, height, 0.0f};
  auto& slot = _shapes[key];
  if (!slot) {
    float r = std::max(radius, MinExtent), h = std::max(height, 0.0f);
    if (axis == 0) slot = std::make_unique<btCapsuleShapeX>(r, h);
    else if (axis == 2) slot = std::make_unique<btCapsuleShapeZ>(r, h);
    else slot = std::make_unique<btCapsuleShape>(r, h);
  }
  return slot.get();
}

btCollisionShape* ShapeCache::Point() { return Sphere(0.01f); }

}  // namespace qr
