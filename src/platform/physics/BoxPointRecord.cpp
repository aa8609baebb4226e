#include "platform/physics/BoxPointRecord.hpp"

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

namespace qr {

void BoxPointRecord::Run(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b) {
  _count = 0;
  _over = false;
  btDiscreteCollisionDetectorInterface::ClosestPointInput input;
  input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
  input.m_transformA = a.getWorldTransform();
  input.m_transformB = b.getWorldTransform();
  btBoxBoxDetector detector(static_cast<const btBoxShape*>(a.getCollisionShape()),
                            static_cast<const btBoxShape*>(b.getCollisionShape()));
  detector.getClosestPoints(input, *this, nullptr);
}

void BoxPointRecord::addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) {
  if (_count == Most) {
    _over = true;
    return;
  }
  _normal[_count] = normalOnB;
  _point[_count] = pointOnB;
  _depth[_count] = depth;
  ++_count;
}

namespace {
btScalar Largest(const btVector3& v) { return btMax(btFabs(v.x()), btMax(btFabs(v.y()), btFabs(v.z()))); }
}  // namespace

bool BoxPointRecord::SurelyTouches(const btTransform& a, const btTransform& b, btScalar breakingThreshold) const {
  if (_count == 0 || _over) return false;
  // Each kept point is one of these (a point near an earlier one replaces it). The refresh
  // takes a point to each body's frame and back: its distance is the depth given and its
  // sideways drift zero, but for a rounding of at most some 40 units in the last place of the
  // largest coordinate met (2.4e-6 of it) at either end. Four times that is kept clear.
  btScalar size = btMax(Largest(a.getOrigin()), Largest(b.getOrigin()));
  for (int i = 0; i < _count; ++i)
    size = btMax(size, btMax(Largest(_point[i]), Largest(_point[i] + _normal[i] * _depth[i])));
  const btScalar margin = btScalar(1e-5) * (btScalar(1) + size);
  if (!(breakingThreshold > margin)) return false;
  for (int i = 0; i < _count; ++i) {
    // The test's normals are unit vectors but for rounding: a longer one would stretch the
    // distance and tilt the sideways drift by the depth times the excess.
    const btScalar unit = _normal[i].length2();
    if (!(btFabs(unit - btScalar(1)) < btScalar(1e-5)) || !(_depth[i] < -margin)) return false;
  }
  return true;
}

void BoxPointRecord::Replay(btManifoldResult& out) const {
  for (int i = 0; i < _count; ++i) out.addContactPoint(_normal[i], _point[i], _depth[i]);
  out.refreshContactPoints();
}

btScalar BreakingThreshold(const btCollisionDispatcher& d, const btCollisionObject& o0, const btCollisionObject& o1) {
  if (!(d.getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD))
    return gContactBreakingThreshold;
  return btMin(o0.getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
               o1.getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold));
}

}  // namespace qr
