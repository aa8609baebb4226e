// The ordered pair cache must walk pairs exactly as Bullet's own hashed cache does when asked for
// a fixed order, also when the callback drops pairs on the way: play hangs on that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>

#include "platform/physics/OrderedPairCache.hpp"

namespace qr::test {
namespace {

using Walk = std::vector<std::pair<int, int>>;

// Notes the ids of every pair it is shown; drops every pair whose number in the walk is a
// multiple of dropEvery (0: none).
struct Recorder : btOverlapCallback {
  Walk Seen;
  int DropEvery = 0;
  bool processOverlap(btBroadphasePair& p) override {
    Seen.emplace_back(p.m_pProxy0->m_uniqueId, p.m_pProxy1->m_uniqueId);
    return DropEvery > 0 && Seen.size() % static_cast<std::size_t>(DropEvery) == 0;
  }
};

Walk WalkOf(btHashedOverlappingPairCache& cache, std::vector<std::unique_ptr<btBroadphaseProxy>>& proxies,
            const std::vector<std::pair<int, int>>& made, int dropEvery, bool ordered) {
  for (auto [a, b] : made) cache.addOverlappingPair(proxies[static_cast<std::size_t>(a)].get(), proxies[static_cast<std::size_t>(b)].get());
  btDispatcherInfo info;
  info.m_deterministicOverlappingPairs = ordered;
  Recorder r;
  r.DropEvery = dropEvery;
  cache.processAllOverlappingPairs(&r, nullptr, info);
  // What is left, walked once more.
  Recorder rest;
  cache.processAllOverlappingPairs(&rest, nullptr, info);
  r.Seen.emplace_back(-1, -1);
  r.Seen.insert(r.Seen.end(), rest.Seen.begin(), rest.Seen.end());
  return r.Seen;
}

TEST(OrderedPairCache, WalksPairsAsBulletsOwnCacheDoes) {
  std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
  for (int i = 0; i < 60; ++i) {
    proxies.push_back(std::make_unique<btBroadphaseProxy>(btVector3(0, 0, 0), btVector3(1, 1, 1), nullptr, -1, -1));
    proxies.back()->m_uniqueId = 1000 - 7 * i;  // ids unrelated to the order they were made in
  }
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> pick(0, 59);
  std::vector<std::pair<int, int>> made;
  for (int k = 0; k < 400; ++k) {
    const int a = pick(rng), b = pick(rng);
    if (a != b) made.emplace_back(a, b);
  }
  for (bool ordered : {true, false}) {
    SCOPED_TRACE(ordered ? "ordered" : "as stored");
    btHashedOverlappingPairCache bullets;
    OrderedPairCache ours;
    const Walk expected = WalkOf(bullets, proxies, made, 0, ordered);
    ASSERT_GT(expected.size(), 300u);
    EXPECT_EQ(WalkOf(ours, proxies, made, 0, ordered), expected);
  }
  // Dropping pairs on the way (Bullet's ordered walk cannot): each pair is still met once, in
  // the same order, and those dropped are gone after.
  for (int dropEvery : {1, 3}) {
    SCOPED_TRACE("dropping every " + std::to_string(dropEvery));
    btHashedOverlappingPairCache bullets;
    OrderedPairCache ours;
    const Walk all = WalkOf(bullets, proxies, made, 0, true);
    const Walk walk = WalkOf(ours, proxies, made, dropEvery, true);
    const std::size_t count = all.size() / 2;  // each pair met twice, with the mark between
    Walk first(walk.begin(), walk.begin() + static_cast<std::ptrdiff_t>(count));
    EXPECT_EQ(first, Walk(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)));
    Walk kept;
    for (std::size_t i = 0; i < count; ++i)
      if ((i + 1) % static_cast<std::size_t>(dropEvery) != 0) kept.push_back(first[i]);
    EXPECT_EQ(Walk(walk.begin() + static_cast<std::ptrdiff_t>(count) + 1, walk.end()), kept);
  }
}

// The order is kept from walk to walk while no pair comes or goes: each kind of change between
// two walks must still give Bullet's order at the next.
TEST(OrderedPairCache, WalksInBulletsOrderAfterPairsCameOrWentBetweenWalks) {
  std::vector<std::unique_ptr<btBroadphaseProxy>> proxies;
  for (int i = 0; i < 30; ++i) {
    proxies.push_back(std::make_unique<btBroadphaseProxy>(btVector3(0, 0, 0), btVector3(1, 1, 1), nullptr, -1, -1));
    proxies.back()->m_uniqueId = 17 * i % 31 + 1;
  }
  auto proxy = [&](int i) { return proxies[static_cast<std::size_t>(i)].get(); };
  struct DropOne : btOverlapCallback {
    int Uid0;
    int Uid1;
    bool processOverlap(btBroadphasePair& p) override {
      return p.m_pProxy0->m_uniqueId == Uid0 && p.m_pProxy1->m_uniqueId == Uid1;
    }
  };
  using Change = std::function<void(btHashedOverlappingPairCache&)>;
  struct Case {
    const char* name;
    Change change;
  };
  const Case cases[] = {
      {"nothing", [](btHashedOverlappingPairCache&) {}},
      {"a pair it holds asked for again", [&](btHashedOverlappingPairCache& c) { c.addOverlappingPair(proxy(1), proxy(2)); }},
      {"a new pair", [&](btHashedOverlappingPairCache& c) { c.addOverlappingPair(proxy(25), proxy(3)); }},
      {"a pair removed", [&](btHashedOverlappingPairCache& c) { c.removeOverlappingPair(proxy(2), proxy(3), nullptr); }},
      {"the last pair removed", [&](btHashedOverlappingPairCache& c) {
         const btBroadphasePair& last = c.getOverlappingPairArray()[c.getNumOverlappingPairs() - 1];
         c.removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, nullptr);
       }},
      {"one removed, one made (same count)", [&](btHashedOverlappingPairCache& c) {
         c.removeOverlappingPair(proxy(4), proxy(5), nullptr);
         c.addOverlappingPair(proxy(29), proxy(0));
       }},
      {"a pair dropped by an unordered walk", [&](btHashedOverlappingPairCache& c) {
         DropOne drop;
         drop.Uid0 = std::min(proxy(6)->m_uniqueId, proxy(7)->m_uniqueId);
         drop.Uid1 = std::max(proxy(6)->m_uniqueId, proxy(7)->m_uniqueId);
         c.processAllOverlappingPairs(&drop, nullptr);
       }},
      {"every pair of one proxy dropped", [&](btHashedOverlappingPairCache& c) {
         c.removeOverlappingPairsContainingProxy(proxy(8), nullptr);
       }},
      {"pairs sorted in place",
       [](btHashedOverlappingPairCache& c) { static_cast<btOverlappingPairCache&>(c).sortOverlappingPairs(nullptr); }},
  };
  btDispatcherInfo info;
  info.m_deterministicOverlappingPairs = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    btHashedOverlappingPairCache bullets;
    OrderedPairCache ours;
    for (btHashedOverlappingPairCache* cache : {static_cast<btHashedOverlappingPairCache*>(&bullets),
                                                static_cast<btHashedOverlappingPairCache*>(&ours)})
      for (int i = 0; i < 29; ++i) {
        cache->addOverlappingPair(proxy(i), proxy(i + 1));
        cache->addOverlappingPair(proxy(i), proxy((i * 7 + 3) % 30 == i ? (i + 2) % 30 : (i * 7 + 3) % 30));
      }
    // Walked once, so that the order is kept, then changed, then walked again.
    Recorder warm;
    ours.processAllOverlappingPairs(&warm, nullptr, info);
    c.change(bullets);
    c.change(ours);
    Recorder expected, seen;
    bullets.processAllOverlappingPairs(&expected, nullptr, info);
    ours.processAllOverlappingPairs(&seen, nullptr, info);
    ASSERT_GT(expected.Seen.size(), 40u);
    EXPECT_EQ(seen.Seen, expected.Seen);
  }
}

}  // namespace
}  // namespace qr::test
