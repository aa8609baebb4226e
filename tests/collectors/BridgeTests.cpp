/*
 * Exercises one bridge at a time, from the first delivered chunk to the vanishing of its blocks.
 * Most tests build it with MakeBridge, run a frame so that it starts up, complete it, and then
 * raise the sensor's events by hand, which puts a tractor at an exact distance without any
 * physics. Staying reports carry the tractor's hull node and sag the blocks; exit reports carry
 * the tractor itself and may start the removal. The last test gets the same events from a body
 * driving through the physics world.
 */
#include <cstring>
#include <map>

#include "collectors/BridgeFixture.hpp"
#include "platform/core/Time.hpp"

namespace qr::test {
namespace {

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(BridgeTest, BlocksShowInProportionToTheCountAndTheStripGrowsWithThem) {
  struct Case {
    const char* Name;
    // Chunks per delivery, out of 100 for ten blocks. The share is rounded down: 37 gives 3.7 and
    // shows 3, 99 gives 9.9 and shows 9. Deliveries of 60 and 70 overshoot to 130 and still show
    // 10.
    std::vector<int> Loads;
    int Shown;
  } cases[] = {
      {"unbuilt at start", {}, 0},
      {"37 of 100 chunks", {37}, 3},
      {"a share that does not divide the blocks shows the lower number", {99}, 9},
      {"an empty delivery", {0}, 0},
      {"the completing delivery", {60, 70}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bridge* b = MakeBridge(100, {2.0f, -0.5f, 20.0f});
    Frame();
    for (int load : c.Loads) b->ChunkCollected(load);
    for (int i = 0; i < BlockCount; ++i)
      EXPECT_EQ(b->Blocks()[static_cast<std::size_t>(i)]->ActiveSelf(), i < c.Shown) << i;
    EXPECT_EQ(b->BlocksShown(), c.Shown);
    const float k = static_cast<float>(c.Shown) / BlockCount;
    const Node& strip = Part(b, "Strip")->GetNode();
    // The strip is scaled about its middle, so its centre moves half as far as the built length
    // grows. Three blocks give k = 0.3 and a centre at z = 21.5. It lies 0.02 above the bridge's
    // own height of -0.5.
    ExpectNear(strip.Position(), glm::vec3(2.0f, -0.48f, 20.0f + 5.0f * k));
    // The factor 1.04 applies to all three axes, and only the length follows k: three blocks give
    // 0.3 * 9.6 * 1.04, about 3.0.
    ExpectNear(strip.LocalScale(), glm::vec3(3.0f, 1.0f, k * StripStartLength) * 1.04f);
    Scene::Destroy(b->Object());
  }
}

TEST_F(BridgeTest, CompletionShowsEveryBlockOpensTheSensorAndTakesTheHologramAway) {
  Bridge* b = MakeBridge();
  Frame();
  auto* sensor = Part(b, "Sensor")->GetComponent<BoxCollider>();
  EXPECT_FALSE(sensor->IsTrigger());
  EXPECT_TRUE(Part(b, "Hologram")->ActiveSelf());
  EXPECT_FALSE(Part(b, "Fence")->GetComponent<ClipPlayer>()->IsPlaying());

  // Sampled inside the event, since a check after Complete returns could not tell which of the two
  // came first.
  bool openWhenTold = false;
  b->CollectorCompleted.Subscribe([&] { openWhenTold = sensor->IsTrigger(); });
  b->Complete();
  EXPECT_EQ(b->BlocksShown(), BlockCount);
  EXPECT_TRUE(openWhenTold) << "the tractor is told to cross before the sensor lets it";
  EXPECT_FALSE(Part(b, "Hologram")->ActiveSelf());
  EXPECT_TRUE(Part(b, "Fence")->GetComponent<ClipPlayer>()->IsPlaying(FenceClip));
  EXPECT_FALSE(Destroyed(b));
}

TEST_F(BridgeTest, InitLaysTheBlocksOutAlongTheBridgeLevelsThemAndTintsBothStrips) {
  Bridge* b = MakeBridge();
  b->SetInterblockInterval(0.5f);
  // Every axis is put out of place first, so Init has to set all three coordinates and not just
  // the spacing along z.
  for (SceneObject* block : b->Blocks()) block->GetNode().SetLocalPosition({0.3f, -0.4f, 7.0f});
  b->Init(2);
  for (int i = 0; i < BlockCount; ++i)
    EXPECT_EQ(b->Blocks()[static_cast<std::size_t>(i)]->GetNode().LocalPosition(), glm::vec3(0.0f, 0.0f, 0.5f * i))
        << i;
  EXPECT_EQ(Part(b, "Line")->GetComponent<Sprite>()->Colour(), TypeColours[2]);
  EXPECT_EQ(Part(b, "Strip")->GetComponent<Sprite>()->Colour(), TypeColours[2]);
  EXPECT_EQ(Zone(b)->Colour(), TypeColours[2]);
}

// A block sinks by 0.5 * (1 - max(0, distance - Width)), never below zero, so Width reaches out to
// each side of the tractor. At 4.5 with a width of 1, block 4 is 0.5 away and sinks fully, while
// block 3 is 1.5 away and sinks 0.25. A tractor short of the start sinks nothing, even with block
// 0 only half a unit away.
TEST_F(BridgeTest, BlocksSinkAroundATractorsDistanceAlongTheBridge) {
  struct Case {
    const char* Name;
    float Interval, Width;
    glm::vec3 Offset;           // of the tractor from the bridge's start
    std::map<int, float> Sunk;  // block → local height; the others stay level
  } cases[] = {
      {"before the start", 1.0f, 0.0f, {0.0f, 1.0f, -0.5f}, {}},
      {"exactly at the start", 1.0f, 0.0f, {0.0f, 1.0f, 0.0f}, {{0, -0.5f}}},
      {"neighbours closer than a unit sink in part", 0.5f, 0.0f, {0.0f, 1.0f, 0.0f}, {{0, -0.5f}, {1, -0.25f}}},
      {"between two blocks", 1.0f, 0.0f, {0.0f, 1.0f, 4.5f}, {{4, -0.25f}, {5, -0.25f}}},
      {"a band sinks fully, then falls off over a unit",
       1.0f,
       1.0f,
       {0.0f, 1.0f, 4.5f},
       {{3, -0.25f}, {4, -0.5f}, {5, -0.5f}, {6, -0.25f}}},
      {"only the distance along the bridge counts", 1.0f, 0.0f, {1.2f, 3.0f, 7.0f}, {{7, -0.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bridge* b = MakeBridge(100, {2.0f, 0.0f, 20.0f});
    b->SetInterblockInterval(c.Interval);
    b->SetSagging(0.5f, c.Width);
    b->Init(0);
    Frame();
    b->Complete();
    // A tractor further on sank other blocks first: every report sets every block.
    Node* earlier = Hull(MakeTractor(1, {2.0f, 1.0f, 28.0f}));
    // At eight units along, this sinks block 8 in the cases with unit spacing. No case lists that
    // block as sunk, so a height left over from this report would show.
    Sensor(b)->TractorStaying.Raise(earlier);
    Node* hull = Hull(MakeTractor(0, glm::vec3(2.0f, 0.0f, 20.0f) + c.Offset));
    Sensor(b)->TractorStaying.Raise(hull);
    for (int i = 0; i < BlockCount; ++i) {
      auto it = c.Sunk.find(i);
      EXPECT_NEAR(Height(b, i), it == c.Sunk.end() ? 0.0f : it->second, 1e-5f) << "block " << i;
      EXPECT_FLOAT_EQ(b->Blocks()[static_cast<std::size_t>(i)]->GetNode().LocalPosition().z, c.Interval * i);
    }
    // Reported again from where it stands, then a little further on: only the blocks whose
    // place changes are handed to the physics to place again.
    for (SceneObject* block : b->Blocks()) block->GetNode().SetWatched(true);
    // The zero step must queue no block at all. With the step of 0.3 from 4.5 to 4.8 and no width,
    // block 4 rises to -0.1, block 5 sinks to -0.4 and the others stay out of the queue.
    for (const float step : {0.0f, 0.3f}) {
      SCOPED_TRACE(step);
      std::vector<glm::vec3> before;
      for (SceneObject* block : b->Blocks()) before.push_back(block->GetNode().LocalPosition());
      // Empties the queue, so that what is found in it afterwards comes from the next report
      // alone.
      Node::TakeMovedQueue();
      hull->SetPosition(hull->Position() + glm::vec3(0.0f, 0.0f, step));
      Sensor(b)->TractorStaying.Raise(hull);
      for (std::size_t i = 0; i < before.size(); ++i) {
        const glm::vec3 after = b->Blocks()[i]->GetNode().LocalPosition();
        // Compared byte for byte, without a tolerance: even a change in the last bit of a
        // coordinate counts as a move.
        EXPECT_EQ(b->Blocks()[i]->GetNode().InMovedQueue(), std::memcmp(&after, &before[i], sizeof after) != 0)
            << "block " << i;
      }
    }
    Scene::Destroy(b->Object());
  }
}

// Removal needs both the matching type and a z strictly beyond the bridge's start; a tractor at
// exactly 20 does not count as ahead.
TEST_F(BridgeTest, OnlyItsOwnTractorLeavingAheadOfItRemovesTheBridge) {
  struct Case {
    const char* Name;
    int Type;
    float Z;  // the bridge starts at 20
    bool Removed;
  } cases[] = {
      {"own tractor on the far side", 1, 31.0f, true},
      {"own tractor backing off the near side", 1, 19.0f, false},
      {"own tractor level with the start", 1, 20.0f, false},
      {"another tractor on the far side", 2, 31.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bridge* b = MakeBridge();
    b->Init(1);
    Frame();
    b->Complete();
    Sensor(b)->TractorExit.Raise(MakeTractor(c.Type, {0.0f, 0.0f, c.Z}));
    EXPECT_EQ(Destroyed(b), c.Removed);
    // The removal is spread over time, so it shows up as one running sequence right after the
    // event.
    EXPECT_EQ(b->RunningSequenceCount(), c.Removed ? 1 : 0);
    Scene::Destroy(b->Object());
  }
}

TEST_F(BridgeTest, VanishingPlaysEachBlocksClipFromTheFarEndBackATenthOfASecondApart) {
  Bridge* b = MakeBridge();
  Frame();
  b->Complete();
  std::map<int, double> started;
  // Notes when each block's clip is first seen playing. The clips last 0.05 s and the frames 0.01
  // s, so no start can slip by between two looks.
  auto look = [&] {
    for (int i = 0; i < BlockCount; ++i)
      if (!started.count(i) && BlockClip(b, i)->IsPlaying(Bridge::BlockVanishClip)) started[i] = Time::Now();
  };
  b->DestroyBridge();
  EXPECT_TRUE(Destroyed(b));
  // Looked at before any frame has run: the farthest block starts within the DestroyBridge call
  // itself.
  look();
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(started.count(BlockCount - 1), 1u);
  const float dt = 0.01f;
  // These 1.5 seconds leave room for the nine gaps between ten blocks, about 0.9 s in all.
  for (int f = 0; f < 150; ++f) {
    Frame(dt);
    look();
  }
  ASSERT_EQ(started.size(), static_cast<std::size_t>(BlockCount));
  for (int i = BlockCount - 2; i >= 0; --i) {
    SCOPED_TRACE(i);
    const double gap = started[i] - started[i + 1];
    EXPECT_GE(gap, Bridge::VanishInterval - 1e-4);
    // A wait can only end on a frame, so a start may be seen up to one frame late.
    EXPECT_LE(gap, Bridge::VanishInterval + dt + 1e-4);
  }
  EXPECT_EQ(b->RunningSequenceCount(), 0);
  // How a vanished block looks is its clip's business; the bridge switches none off.
  EXPECT_EQ(b->BlocksShown(), BlockCount);
}

TEST_F(BridgeTest, EachDestroyCallStartsAVanishingOfItsOwn) {
  Bridge* b = MakeBridge();
  Frame();
  b->Complete();
  b->DestroyBridge();
  b->DestroyBridge();
  // A second call neither joins nor replaces the first; both sequences run side by side until they
  // end.
  EXPECT_EQ(b->RunningSequenceCount(), 2);
  RunSeconds(1.2f, 0.05f);
  EXPECT_EQ(b->RunningSequenceCount(), 0);
}

TEST_F(BridgeTest, TheEndPointOfACrossingLiesOnTheNextPlatform) {
  Bridge* b = MakeBridge(100, {-3.0f, 0.0f, 20.0f});
  // The end point sits 12 units along, two beyond the sensor's far edge at 10, and takes its x
  // from the bridge.
  ExpectNear(b->CrossingBridgeEndPointPos(), {-3.0f, 0.0f, 32.0f});
}

// Through the physics world: tractors driving over a complete bridge sag it, and it goes once
// its own tractor has left its sensor on the far side.
TEST_F(BridgeTest, TractorsDrivingOverTheOpenSensorSagItAndItsOwnTractorLeavesItBehind) {
  for (int type : {0, 3}) {
    SCOPED_TRACE(type);
    Bridge* b = MakeBridge();
    b->Init(0);
    Frame();
    b->Complete();
    TestTractor* tractor = MakeTractor(type, {0.0f, 0.8f, 18.0f}, true);
    tractor->GetComponent<RigidBody>()->SetVelocity({0.0f, 0.0f, 8.0f});
    bool sagged = false;
    // Stops at 26, with the hull still inside the sensor, which spans 20 to 30. The frame limit
    // ends the loop if the tractor gets stuck.
    for (int f = 0; f < 60 && tractor->GetNode().Position().z < 26.0f; ++f) {
      Frame();
      // Kept once seen, because a block comes back up after the tractor has passed it.
      for (int i = 0; i < BlockCount; ++i) sagged = sagged || Height(b, i) < -0.4f;
    }
    EXPECT_TRUE(sagged);
    EXPECT_FALSE(Destroyed(b)) << "still on the bridge";
    // At 34 the back of the one-unit hull is at 33.5, clear of the sensor, so the exit has been
    // reported.
    for (int f = 0; f < 60 && tractor->GetNode().Position().z < 34.0f; ++f) Frame();
    EXPECT_EQ(Destroyed(b), type == 0);
    Scene::Destroy(b->Object());
    Scene::Destroy(tractor->Object());
  }
}

}  // namespace
}  // namespace qr::test
