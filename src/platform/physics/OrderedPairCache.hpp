#pragma once
#include <vector>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace qr {

// Bullet's hashed pair cache, walking its pairs in the order of their objects' ids as Bullet's
// does when asked for a fixed order, but into one buffer kept from step to step: Bullet's own
// allocates and frees it at every step. Pairs the callback drops are dropped after the walk
// (the step's own walk drops none).
class OrderedPairCache : public btHashedOverlappingPairCache {
 public:
  using btHashedOverlappingPairCache::processAllOverlappingPairs;
  void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                  const btDispatcherInfo& info) override;

 private:
  struct Entry {
    int Index;
    int Uid0;
    int Uid1;
  };
  std::vector<Entry> _order;
};

}  // namespace qr
