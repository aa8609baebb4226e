#pragma once
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

class btCollisionDispatcher;

namespace qr {

// Bullet's compound algorithm (a body's compound of colliders against one other shape), with
// the same calls in the same order, less the work it repeats: the other shape's bounds are
// found once rather than at each child, and each child's placement and bounds once rather than
// again when it decides which child algorithms to drop. A tractor's compound meets the ground
// at every step, so this runs more often than any other algorithm.
// Anything it does not cover as Bullet does (a compound with a bounds tree, closest-point
// queries, a child pair callback, many children) goes to Bullet's own code.
class LeanCompoundAlgorithm : public btCompoundCollisionAlgorithm {
 public:
  using btCompoundCollisionAlgorithm::btCompoundCollisionAlgorithm;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override;

  // Most children it takes on itself; a larger compound goes to Bullet's code.
  static constexpr int MaxChildren = 16;

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
  };
  struct SwappedCreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
  };

  // Registers it on a dispatcher for a compound against each of the world's other shapes.
  static void Register(btCollisionDispatcher& dispatcher, CreateFunc& plain, SwappedCreateFunc& swapped);
};

}  // namespace qr
