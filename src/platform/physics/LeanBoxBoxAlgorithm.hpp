#pragma once
#include <BulletCollision/CollisionDispatch/btBoxBoxCollisionAlgorithm.h>

namespace qr {

// Bullet's box-box algorithm that leaves its box test out where the test could change nothing:
// the manifold holds no point and the boxes lie clearly apart. Registered for every box-box
// pair, so a compound's child boxes (a tractor's hull over a platform it nearly touches) are
// spared too, not only the pairs the world's near callback sees.
class LeanBoxBoxAlgorithm : public btBoxBoxCollisionAlgorithm {
 public:
  LeanBoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                      const btCollisionObjectWrapper* b);

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override;
  // Its own manifold (null when Bullet made none, as for a pair that needs no collision).
  btPersistentManifold* Manifold() const { return _manifold; }
  // Empty manifold and boxes clearly apart: the test would add and refresh nothing.
  bool Idle(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) const;

  // While one stands, box tests are not run and manifolds are emptied instead: for a trigger
  // pair nobody takes, whose points nobody would read. The pair's algorithms and manifolds
  // still come and go as Bullet has them, so the order of every other manifold is kept.
  class Quiet {
   public:
    Quiet() { _quiet = true; }
    ~Quiet() { _quiet = false; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
  };

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
  };

 private:
  btPersistentManifold* _manifold = nullptr;
  static inline thread_local bool _quiet = false;
};

}  // namespace qr
