/*
 * Checks how the bridge registry lays out its rows, answers lookups and finishes the bridges the
 * player has left behind. The layout and lookup tests call the registry without starting the
 * scene. The catching-up tests stand rows at chosen z values, call Play, and then either activate
 * a platform or call BuildPastBridges with a z. Simulated time then runs on in quarter-second
 * frames, and the outcome is read from each bridge's Completed flag or from the recorded
 * completion times.
 */
#include <cmath>
#include <map>
#include <utility>

#include "collectors/PlacementFixture.hpp"
#include "platform/core/Time.hpp"

namespace qr::test {
namespace {

class BridgeMasterTest : public PlacementTest {
 protected:
  // Game time of every completion of each bridge, keyed by (group, type).
  std::map<std::pair<int, int>, std::vector<double>> Completions;

  // Records only completions that come after this call, so a bridge finished during a test's
  // set-up leaves no entry. The lambda copies i and j because the loops are long over when the
  // event fires.
  void WatchCompletions() {
    for (int i = 0; i < PlatformSlots; ++i)
      for (int j = 0; j < BridgeGroup::TypesCount; ++j)
        BridgeAt(i, j)->CollectorCompleted.Subscribe([this, i, j] { Completions[{i, j}].push_back(Time::Now()); });
  }
  // Looking up a bridge that never completed adds an empty list, so callers can test for empty
  // without a missing-key case.
  std::vector<double>& Done(int group, int type) { return Completions[{group, type}]; }
  // Stands the row of group i at z, as a layout would have left it.
  void PlaceGroup(int group, float z) {
    for (int j = 0; j < BridgeGroup::TypesCount; ++j)
      BridgeAt(group, j)->GetNode().SetPosition({static_cast<float>(j) * 5.0f, 0.0f, z});
  }
};

TEST_F(BridgeMasterTest, SetupBridgesLaysARowBehindEveryUsedPlatformButTheLast) {
  struct Case {
    int Platforms, Tractors;
    float Space;
    // The row is centred on the tractors in use: offset = (j - (Tractors - 1) / 2) * Space. With 3
    // tractors and a space of 5, type 0 lies at -5 and type 3 at 10, on the same spacing although
    // it is switched off.
    std::vector<float> Offsets;  // x offset of each type's bridge from the platform's x
  } cases[] = {
      {1, 2, 5.0f, {}},
      {2, 3, 5.0f, {-5.0f, 0.0f, 5.0f, 10.0f}},
      {3, 4, 4.0f, {-6.0f, -2.0f, 2.0f, 6.0f}},
      {4, 1, 6.0f, {0.0f, 6.0f, 12.0f, 18.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Platforms << " platforms, " << c.Tractors << " tractors");
    for (auto& group : Bridges->BridgeGroups())
      for (Bridge* b : group.Bridges) {
        // Marks every bridge before each case, so that one the layout skips can be told from one
        // left over from the case before.
        b->GetNode().SetPosition(Untouched);
        b->Init(Untyped);
      }
    Bridges->SetupBridges(c.Platforms, c.Tractors, c.Space);
    for (int i = 0; i < PlatformSlots; ++i)
      for (int j = 0; j < BridgeGroup::TypesCount; ++j) {
        SCOPED_TRACE(testing::Message() << "group " << i << ", type " << j);
        Bridge* b = BridgeAt(i, j);
        // With one platform this holds for group 0 as well, so the first case never reads its
        // empty Offsets.
        if (i >= c.Platforms - 1) {
          EXPECT_FALSE(b->Object()->ActiveSelf());
          EXPECT_EQ(b->GetNode().Position(), Untouched);
          EXPECT_EQ(b->Type(), Untyped);
          continue;
        }
        EXPECT_EQ(b->Object()->ActiveSelf(), j < c.Tractors);
        EXPECT_EQ(b->Type(), j);
        const glm::vec3 expected =
            PlatformPosition(i) + glm::vec3(c.Offsets[static_cast<std::size_t>(j)], 0.0f, PlatformLength);
        const glm::vec3 at = b->GetNode().Position();
        EXPECT_NEAR(at.x, expected.x, 1e-4f);
        EXPECT_NEAR(at.y, expected.y, 1e-4f);
        EXPECT_NEAR(at.z, expected.z, 1e-4f);
      }
  }
}

TEST_F(BridgeMasterTest, LookupsAnswerEveryGroupAndTypeAndNothingOutsideThem) {
  Bridges->SetupBridges(3, 2, 5.0f);
  // Type 3 has no tractor in this layout of two, yet its bridge is still returned: being switched
  // off does not hide it.
  EXPECT_EQ(Bridges->GetBridge(1, 3), Bridges->BridgeGroups()[1].Bridges[3]);
  // The last platform's bridge is there but switched off: the mover's sign to turn to the statue.
  ASSERT_NE(Bridges->GetBridge(2, 0), nullptr);
  EXPECT_FALSE(Bridges->GetBridge(2, 0)->Object()->ActiveSelf());
  EXPECT_EQ(Bridges->GetBridge(-1, 0), nullptr);
  EXPECT_EQ(Bridges->GetBridge(PlatformSlots, 0), nullptr);
  EXPECT_EQ(Bridges->GetBridge(0, -1), nullptr);
  EXPECT_EQ(Bridges->GetBridge(0, BridgeGroup::TypesCount), nullptr);
}

TEST_F(BridgeMasterTest, ThePlayerReachingAPlatformFinishesTheBridgesStandingBeforeItOneWaitApart) {
  Constructor->BridgeMasterScript = Bridges;
  PlaceGroup(0, 10.0f);
  PlaceGroup(1, 30.0f);  // exactly at the platform reached: not left behind
  PlaceGroup(2, 50.0f);
  // Finished before WatchCompletions subscribes, so its list stays empty unless the catching up
  // completes it a second time.
  BridgeAt(0, 0)->Complete();
  Play();
  WatchCompletions();
  const double reached = Time::Now();
  Constructor->Platforms[1]->GetComponent<Platform>()->Activate(true);
  // Frames of a quarter second end exactly on the whole-second waits.
  RunSeconds(30.0f, 0.25f);

  EXPECT_TRUE(Done(0, 0).empty()) << "a finished bridge costs no wait";
  double previous = reached;
  for (int j = 1; j < BridgeGroup::TypesCount; ++j) {
    SCOPED_TRACE(j);
    ASSERT_EQ(Done(0, j).size(), 1u);
    // Each wait is measured from the completion before it, the first from the moment of arrival. A
    // wait spent on the finished bridge 0 would therefore lengthen the one seen for type 1.
    const double wait = Done(0, j)[0] - previous;
    EXPECT_NEAR(wait, std::round(wait), 1e-6);
    EXPECT_GE(wait, BridgeMaster::CatchUpMinWait - 1e-6);
    EXPECT_LE(wait, BridgeMaster::CatchUpMaxWait + 1e-6);
    previous = Done(0, j)[0];
    EXPECT_TRUE(BridgeAt(0, j)->Completed());
  }
  // Three waits, the switched-off bridges' included.
  EXPECT_GE(previous - reached, 9.0 - 1e-6);
  EXPECT_LE(previous - reached, 18.0 + 1e-6);
  for (int i = 1; i < PlatformSlots; ++i)
    for (int j = 0; j < BridgeGroup::TypesCount; ++j) EXPECT_FALSE(BridgeAt(i, j)->Completed()) << i << "," << j;
}

TEST_F(BridgeMasterTest, AnEnemyReachingAPlatformFirstLeavesTheBridgesBehindAlone) {
  Constructor->BridgeMasterScript = Bridges;
  PlaceGroup(0, 10.0f);
  Play();
  Constructor->Platforms[1]->GetComponent<Platform>()->Activate(false);
  RunSeconds(30.0f, 0.25f);
  for (int j = 0; j < BridgeGroup::TypesCount; ++j) EXPECT_FALSE(BridgeAt(0, j)->Completed()) << j;
}

TEST_F(BridgeMasterTest, ABridgeItsTractorFinishesDuringTheWaitIsNotFinishedAgain) {
  PlaceGroup(0, 10.0f);
  for (int j = 1; j < BridgeGroup::TypesCount; ++j) BridgeAt(0, j)->Complete();
  Play();
  WatchCompletions();
  Bridges->BuildPastBridges(20.0f);
  // One second is shorter than the shortest wait, so the delivery below comes while the catching
  // up is still waiting on this bridge.
  RunSeconds(1.0f, 0.25f);
  BridgeAt(0, 0)->ChunkCollected(10);
  RunSeconds(10.0f, 0.25f);
  EXPECT_EQ(Done(0, 0).size(), 1u);
}

TEST_F(BridgeMasterTest, ACatchingUpEndsWithTheRegistry) {
  PlaceGroup(0, 10.0f);
  Play();
  // Copied rather than referenced, because the registry that holds the list is destroyed below
  // while the bridges are still read.
  const std::vector<Bridge*> group = Bridges->BridgeGroups()[0].Bridges;
  Bridges->BuildPastBridges(20.0f);
  RunSeconds(1.0f, 0.25f);
  Scene::Destroy(Bridges->Object());
  RunSeconds(30.0f, 0.25f);
  for (Bridge* b : group) EXPECT_FALSE(b->Completed());
}

TEST_F(BridgeMasterTest, TheRegistriesAreReachedThroughTheirInstanceWhileTheyLive) {
  // The fixture has already created the registry, but Instance stays null until Play starts the
  // scene.
  EXPECT_EQ(BridgeMaster::Instance(), nullptr);
  Play();
  EXPECT_EQ(BridgeMaster::Instance(), Bridges);
  EXPECT_EQ(StatueMaster::Instance(), Statues);
  Scene::Destroy(Bridges->Object());
  Scene::Destroy(Statues->Object());
  EXPECT_EQ(BridgeMaster::Instance(), nullptr);
  EXPECT_EQ(StatueMaster::Instance(), nullptr);
}

}  // namespace
}  // namespace qr::test
