#pragma once
#include <vector>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace qr {

// Bullet's hashed pair cache, walking its pairs in the order of their objects' ids as Bullet's
// does when asked for a fixed order, but into one buffer kept from step to step: Bullet's own
// allocates, fills and sorts it at every step. The order is kept while no pair comes or goes,
// as in most steps. Pairs the callback drops are dropped after the walk (the step's own walk
// drops none).
class OrderedPairCache : public btHashedOverlappingPairCache {
 public:
  using btHashedOverlappingPairCache::processAllOverlappingPairs;
  void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                  const btDispatcherInfo& info) override;
  // The only way a pair joins the array (the base's own re-sort adds through it too).
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;

 private:
  struct Entry {
    int Index;
    int Uid0;
    int Uid1;
  };
  std::vector<Entry> _order;
  bool _stale = true;  // a pair came since _order was sorted
};

}  // namespace qr
