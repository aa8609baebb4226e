/*
 * Checks how many chunks a computer tractor gathers before it turns for its collector, and what a
 * delivery does to that count and to the mover's state. Chunks are pushed in through the fixture's
 * Feed, and the load leaves once the tractor's ray finds the bridge it has been placed over. The
 * helpers share one tractor, Me, so MakeEnemy has to run before Take or Send.
 */
#include <gtest/gtest.h>

#include <set>

#include "tractors/TractorEnemy.hpp"
#include "tractors/TractorFixture.hpp"

namespace qr::test {
namespace {

class EnemyTest : public TractorTest {
 protected:
  TractorEnemy* MakeEnemy(int capacity) {
    Me = MakeTractor<TractorEnemy>(1);
    auto* enemy = static_cast<TractorEnemy*>(Me.Base);
    // The capacity is set before the first frame, so that the first target is already drawn from
    // it and not from the default.
    enemy->SetMaxChunksCapacity(capacity);
    Frame();
    return enemy;
  }
  // Past the first ray, which follows the start by a second.
  void PastFirstRay() { RunSeconds(TractorRaycaster::FirstRayDelay); }
  void Take(int n) {
    // Each Feed runs one frame, so taking n chunks also moves the level on by n steps. The chunks
    // lie far from the tractor, out of reach of its pickup.
    for (int i = 0; i < n; ++i) Feed(Me, 1, {30.0f, 0.0f, 30.0f});
  }
  // Hands the load to a collector of the enemy's type through the ray.
  void Send(Bridge* bridge) {
    Me.Root->GetNode().SetPosition(bridge->Object()->GetNode().Position() + glm::vec3(0.0f, 0.5f, 0.0f));
    // Stops in the frame of the send: with no platform's chunks to chase, the next frame's
    // steering would head for the collector again.
    for (float t = 0.0f; t < Me.Ray->RaycastingPeriod() + 0.05f && Me.Base->CollectedChunks() > 0; t += Step) Frame();
    // Back at the origin the tractor is away from the bridge, so the next load can grow without
    // being sent early.
    Me.Root->GetNode().SetPosition({0.0f, 0.0f, 0.0f});
  }
  TestTractor Me;
};

TEST_F(EnemyTest, DefaultsAreTheBaseOnes) {
  TractorEnemy enemy;
  EXPECT_EQ(enemy.MaxChunksCapacity(), 800);
}

TEST_F(EnemyTest, TargetCountIsDrawnFromHalfTheCapacityUpToButBelowIt) {
  struct Case {
    int Capacity;
    int Low;
    int High;  // exclusive
  };
  // Half is rounded down: a capacity of 9 gives 4 to 8, and a capacity of 2 leaves 1 as the only
  // target.
  for (const Case& c : {Case{800, 400, 800}, Case{9, 4, 9}, Case{2, 1, 2}}) {
    SCOPED_TRACE("capacity " + std::to_string(c.Capacity));
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
      TractorEnemy* enemy = MakeEnemy(c.Capacity);
      seen.insert(enemy->TargetCollectionCount());
      Scene::Destroy(Me.Root);
    }
    // The set is sorted, so its first and last entries are the smallest and largest draw.
    EXPECT_GE(*seen.begin(), c.Low);
    EXPECT_LT(*seen.rbegin(), c.High);
    if (c.High - c.Low > 1) {
      EXPECT_GT(seen.size(), 1u);
    }
  }
}

TEST_F(EnemyTest, ReachingTheTargetSendsItToTheCollectorAndASendSendsItMiningWithANewTarget) {
  // Twelve deliveries of at most 9 chunks make 108, far below the 1000 required, so the bridge is
  // never completed during the test.
  Bridge* bridge = MakeCollector(1, 1000, {0.0f, -0.5f, 20.0f});
  TractorEnemy* enemy = MakeEnemy(10);
  PastFirstRay();
  const int target = enemy->TargetCollectionCount();
  ASSERT_GE(target, 5);
  Take(target - 1);
  EXPECT_EQ(Me.Mover->CurrentState(), TractorMover::State::CollectingChunks);
  Take(1);
  EXPECT_EQ(Me.Mover->CurrentState(), TractorMover::State::GoingToCollector);

  std::set<int> targets{target};
  for (int round = 0; round < 12; ++round) {
    Send(bridge);
    ASSERT_EQ(enemy->CollectedChunks(), 0);
    EXPECT_EQ(Me.Mover->CurrentState(), TractorMover::State::CollectingChunks);
    targets.insert(enemy->TargetCollectionCount());
    Take(enemy->TargetCollectionCount());
    EXPECT_EQ(Me.Mover->CurrentState(), TractorMover::State::GoingToCollector);
  }
  // Every send draws again.
  EXPECT_GT(targets.size(), 1u);
}

TEST_F(EnemyTest, ASendWhileLiningUpForTheBridgeKeepsItLiningUp) {
  Bridge* bridge = MakeCollector(1, 1000, {0.0f, -0.5f, 20.0f});
  TractorEnemy* enemy = MakeEnemy(10);
  PastFirstRay();
  // With a capacity of 10 the target is at least 5, so three chunks do not send the tractor off by
  // themselves.
  Take(3);
  Me.Mover->OnBridgeCompleted();
  Send(bridge);
  EXPECT_EQ(enemy->CollectedChunks(), 0);
  EXPECT_EQ(Me.Mover->CurrentState(), TractorMover::State::GettingIntoBridgePos);
}

}  // namespace
}  // namespace qr::test
