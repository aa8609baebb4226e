#pragma once
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace qr {

// Bullet's two-tree broadphase, with the same pairs made in the same order and the same count
// of overlaps met (its pair clean-up reads it), but a moving entry meets the fixed tree through
// the fixed entries found near it once, not through a walk of the whole tree at every move: a
// level holds thousands of fixed entries and a body moves every step. Where more than one new
// pair would come of one move, Bullet's own walk runs, as their order is the tree's.
class LeanBroadphase : public btDbvtBroadphase {
 public:
  explicit LeanBroadphase(btHashedOverlappingPairCache* pairs) : btDbvtBroadphase(pairs), _pairs(pairs) {}

  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void resetPool(btDispatcher* dispatcher) override;
  // The trees and entries were let go of by hand: every list of near entries goes too.
  void Forget() { _near.clear(); }

 private:
  // The fixed entries whose bounds met Reach when it was last looked up around Mover's.
  struct Near {
    btDbvtProxy* Mover;
    btDbvtVolume Reach;
    std::vector<btDbvtProxy*> Fixed;
    bool Valid;
  };
  // As Bullet's walk of the fixed tree against the entry's leaf does.
  void MeetFixed(btDbvtProxy* proxy);
  void WalkFixed(btDbvtProxy* proxy);
  Near* NearOf(btDbvtProxy* proxy);

  btHashedOverlappingPairCache* _pairs;
  std::vector<Near> _near;
};

}  // namespace qr
