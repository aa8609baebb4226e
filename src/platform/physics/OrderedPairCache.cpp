#include "platform/physics/OrderedPairCache.hpp"

#include <algorithm>
#include <utility>

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>

namespace qr {

btBroadphasePair* OrderedPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) {
  const int before = getNumOverlappingPairs();
  btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
  // Asked again for a pair it holds (the broadphase does so for every overlap it meets).
  if (getNumOverlappingPairs() != before) _stale = true;
  return pair;
}

void OrderedPairCache::processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* dispatcher,
                                                  const btDispatcherInfo& info) {
  if (!info.m_deterministicOverlappingPairs) {
    processAllOverlappingPairs(callback, dispatcher);
    return;
  }
  // Taken out while in use, should a callback walk the pairs again.
  std::vector<Entry> order = std::move(_order);
  btBroadphasePairArray& pairs = getOverlappingPairArray();
  // A pair gone since shows in the count, unless one came too.
  if (_stale || order.size() != static_cast<std::size_t>(pairs.size())) {
    order.resize(static_cast<std::size_t>(pairs.size()));
    for (int i = 0; i < pairs.size(); ++i) {
      const btBroadphasePair& p = pairs[i];
      order[static_cast<std::size_t>(i)] = {i, p.m_pProxy0 ? p.m_pProxy0->m_uniqueId : -1,
                                            p.m_pProxy1 ? p.m_pProxy1->m_uniqueId : -1};
    }
    // Bullet's order: ids falling. No two pairs share both ids, so any sort gives this one.
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
      return a.Uid0 > b.Uid0 || (a.Uid0 == b.Uid0 && a.Uid1 > b.Uid1);
    });
  }
  // Before the walk: a pair the callback adds or drops makes the order stale again.
  _stale = false;
  // Pairs the callback drops go after the walk: Bullet's own walk here drops them on the way,
  // which moves the last pair into the gap under the order's feet.
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> dropped;
  for (const Entry& e : order) {
    btBroadphasePair& pair = pairs[e.Index];
    if (callback->processOverlap(pair)) dropped.emplace_back(pair.m_pProxy0, pair.m_pProxy1);
  }
  for (auto [a, b] : dropped) removeOverlappingPair(a, b, dispatcher);
  _order = std::move(order);
}

}  // namespace qr
