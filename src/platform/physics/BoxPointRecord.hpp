#pragma once
#include <btBulletCollisionCommon.h>

namespace qr {

// The points Bullet's box-box test reports for two boxes, kept so that a pair's algorithm and
// manifold need be made only for a pair that outlives its first step: most pairs of a trigger
// and a block touch at once and the block is taken in that step's callbacks.
class BoxPointRecord : public btDiscreteCollisionDetectorInterface::Result {
 public:
  // Runs the test btBoxBoxCollisionAlgorithm runs, on the wrappers' boxes and places.
  void Run(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b);
  int Count() const { return _count; }

  // Whether a manifold given these points, then refreshed at the same places a and b (a the
  // manifold's body 0), holds a point below distance 0 whichever points it keeps: every point
  // lies deeper than any rounding of the refresh. False when that is not plain.
  bool SurelyTouches(const btTransform& a, const btTransform& b, btScalar breakingThreshold) const;

  // Adds the points to out's manifold and refreshes it, as the algorithm's processCollision
  // does with its own manifold; out's objects must stand where they stood for Run.
  void Replay(btManifoldResult& out) const;

  void setShapeIdentifiersA(int, int) override {}
  void setShapeIdentifiersB(int, int) override {}
  void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override;

 private:
  static constexpr int Most = 4;  // the test's own limit
  btVector3 _normal[Most], _point[Most];
  btScalar _depth[Most];
  int _count = 0;
  bool _over = false;
};

// The contact breaking threshold the dispatcher gives a new manifold of o0 and o1.
btScalar BreakingThreshold(const btCollisionDispatcher& d, const btCollisionObject& o0, const btCollisionObject& o1);

}  // namespace qr
