// The lean broadphase must leave the pair cache exactly as Bullet's own broadphase does, every
// pair in the same place of the array, and count the same overlaps met: Bullet's pair clean-up
// walks the array from where it stopped and for as many pairs as were met, and play hangs on
// which pairs it drops when.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include "platform/physics/LeanBroadphase.hpp"

namespace qr::test {
namespace {

constexpr int Fixed = 2;   // group of the boxes that stand still
constexpr int Moving = 1;  // group of the ones that move; fixed ones never pair with each other

struct Side {
  btHashedOverlappingPairCache Pairs;
  std::unique_ptr<btDbvtBroadphase> Broadphase;
  std::vector<btBroadphaseProxy*> Proxies;  // by number, null once destroyed
  int OneNew = 0;   // moves that made exactly one pair
  int TwoNew = 0;   // moves that made two or more
};

std::vector<std::pair<int, int>> PairsOf(Side& s) {
  std::vector<std::pair<int, int>> out;
  btBroadphasePairArray& a = s.Pairs.getOverlappingPairArray();
  for (int i = 0; i < a.size(); ++i) out.emplace_back(a[i].m_pProxy0->m_uniqueId, a[i].m_pProxy1->m_uniqueId);
  return out;
}

struct Box {
  btVector3 Centre;
  btVector3 Half;
};

void Add(Side& s, const Box& b, int group) {
  s.Proxies.push_back(s.Broadphase->createProxy(b.Centre - b.Half, b.Centre + b.Half, BOX_SHAPE_PROXYTYPE, nullptr,
                                                group, group == Fixed ? Moving : Moving | Fixed, nullptr));
}

void Move(Side& s, int i, const Box& b) {
  const int before = s.Pairs.getNumOverlappingPairs();
  s.Broadphase->setAabb(s.Proxies[static_cast<std::size_t>(i)], b.Centre - b.Half, b.Centre + b.Half, nullptr);
  const int made = s.Pairs.getNumOverlappingPairs() - before;
  if (made == 1) ++s.OneNew;
  if (made >= 2) ++s.TwoNew;
}

TEST(LeanBroadphase, MakesBulletsPairsInBulletsOrderAndCountsTheSameOverlaps) {
  struct Case {
    const char* name;
    int fixedUpdates;  // Bullet's m_fupdates: re-balancing of the fixed tree
    unsigned seed;
  };
  const Case cases[] = {{"fixed tree left alone, as in play", 0, 1}, {"fixed tree re-balanced", 1, 2},
                        {"another course", 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side bullets, lean;
    bullets.Broadphase = std::make_unique<btDbvtBroadphase>(&bullets.Pairs);
    lean.Broadphase = std::make_unique<LeanBroadphase>(&lean.Pairs);
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto both = [&](auto&& f) {
      f(bullets);
      f(lean);
    };
    // Blocks over a field, some in tight heaps where one move meets several at once.
    std::vector<Box> boxes;
    for (int i = 0; i < 400; ++i) {
      const bool heap = i % 4 == 0;
      const btVector3 at = heap ? btVector3(5.0f * static_cast<float>(i % 5), 0, 5.0f * static_cast<float>(i % 3)) +
                                      btVector3(unit(rng), unit(rng), unit(rng)) * 0.6f
                                : btVector3(unit(rng) * 30 - 5, unit(rng) * 2, unit(rng) * 30 - 5);
      boxes.push_back({at, btVector3(0.2f, 0.2f, 0.2f) + btVector3(unit(rng), unit(rng), unit(rng)) * 0.5f});
      both([&](Side& s) { Add(s, boxes.back(), Fixed); });
    }
    both([](Side& s) {
      for (int k = 0; k < 3; ++k) s.Broadphase->calculateOverlappingPairs(nullptr);
    });
    const int firstMover = static_cast<int>(boxes.size());
    std::vector<Box> movers;
    std::vector<btVector3> velocity;
    for (int m = 0; m < 6; ++m) {
      movers.push_back({btVector3(unit(rng) * 20, 0.5f, unit(rng) * 20), btVector3(0.6f, 0.4f, 0.9f)});
      velocity.emplace_back(0, 0, 0);
      both([&](Side& s) { Add(s, movers.back(), Moving); });
    }
    for (int step = 0; step < 1500; ++step) {
      both([&](Side&) {});
      for (std::size_t m = 0; m < movers.size(); ++m) {
        velocity[m] += btVector3(unit(rng) - 0.5f, 0, unit(rng) - 0.5f) * 0.05f;
        velocity[m] *= 0.98f;
        movers[m].Centre += velocity[m];
        if (unit(rng) < 0.004f)  // a jump, often into a heap
          movers[m].Centre = unit(rng) < 0.5f ? boxes[static_cast<std::size_t>(4 * (step % 100))].Centre
                                              : btVector3(unit(rng) * 30 - 5, 0.5f, unit(rng) * 30 - 5);
        const int index = firstMover + static_cast<int>(m);
        both([&](Side& s) { Move(s, index, movers[m]); });
      }
      if (unit(rng) < 0.15f) {  // a block moved by code, back in the fixed tree two passes later
        const int b = static_cast<int>(unit(rng) * 399.0f);
        if (bullets.Proxies[static_cast<std::size_t>(b)]) {
          boxes[static_cast<std::size_t>(b)].Centre += btVector3(0, 0.05f, 0);
          both([&](Side& s) { Move(s, b, boxes[static_cast<std::size_t>(b)]); });
        }
      }
      if (unit(rng) < 0.02f) {  // a block goes, another comes next to a mover
        const int b = static_cast<int>(unit(rng) * 399.0f);
        both([&](Side& s) {
          if (btBroadphaseProxy*& p = s.Proxies[static_cast<std::size_t>(b)]) {
            s.Broadphase->destroyProxy(p, nullptr);
            p = nullptr;
          }
        });
        const Box fresh{movers[static_cast<std::size_t>(step % 6)].Centre + btVector3(0.8f, 0, 0), btVector3(0.3f, 0.3f, 0.3f)};
        both([&](Side& s) { Add(s, fresh, Fixed); });
        boxes.push_back(fresh);
      }
      ASSERT_EQ(lean.Broadphase->m_newpairs, bullets.Broadphase->m_newpairs) << "step " << step;
      ASSERT_EQ(PairsOf(lean), PairsOf(bullets)) << "step " << step;
      both([&](Side& s) {
        s.Broadphase->m_fupdates = c.fixedUpdates;
        s.Broadphase->calculateOverlappingPairs(nullptr);
      });
      ASSERT_EQ(PairsOf(lean), PairsOf(bullets)) << "after the pass of step " << step;
      ASSERT_EQ(lean.Broadphase->m_cid, bullets.Broadphase->m_cid);
    }
    // The course met both: moves that made one pair, and moves that made several at once.
    EXPECT_GT(bullets.OneNew, 50);
    EXPECT_GT(bullets.TwoNew, 5);
    both([](Side& s) {
      for (btBroadphaseProxy* p : s.Proxies)
        if (p) s.Broadphase->destroyProxy(p, nullptr);
    });
  }
}

}  // namespace
}  // namespace qr::test
