/*
 * Checks where statues are placed and how they get their types: by calling the registry directly,
 * through a level start and through the generation of a whole course. Statues begin at a known
 * place with a type no layout gives, so one that a layout passed over can be told from one it
 * handled. Layouts run while editing, and the start test then switches to play.
 */
#include "collectors/PlacementFixture.hpp"

namespace qr::test {
namespace {

class StatueMasterTest : public PlacementTest {};

// Statue a stands at x = (a - (count - 1) / 2) * space, so four statues 4 apart stand at -6, -2, 2
// and 6.
TEST_F(StatueMasterTest, SetupStatuesCentresTheUsedOnesOnTheCourseBehindTheLastPlatform) {
  struct Case {
    int Tractors;
    float Space;
    std::vector<float> X;
  } cases[] = {{1, 5.0f, {0.0f}}, {3, 5.0f, {-5.0f, 0.0f, 5.0f}}, {4, 4.0f, {-6.0f, -2.0f, 2.0f, 6.0f}}};
  Platform* last = Constructor->Platforms[2]->GetComponent<Platform>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tractors);
    for (int a = 0; a < BridgeGroup::TypesCount; ++a) {
      // Each statue gets its own height, so a layout that gave them a common y would fail. Active
      // flags are not reset: statues 1 and 2, switched off by the first case, must be switched on
      // again by the second.
      StatueAt(a)->GetNode().SetPosition(Untouched + glm::vec3(0.0f, static_cast<float>(a), 0.0f));
      StatueAt(a)->Init(Untyped);
    }
    Statues->SetupStatues(c.Tractors, last, c.Space);
    for (int a = 0; a < BridgeGroup::TypesCount; ++a) {
      SCOPED_TRACE(a);
      Statue* s = StatueAt(a);
      const glm::vec3 before = Untouched + glm::vec3(0.0f, static_cast<float>(a), 0.0f);
      EXPECT_EQ(s->Object()->ActiveSelf(), a < c.Tractors);
      if (a >= c.Tractors) {
        EXPECT_EQ(s->GetNode().Position(), before);
        EXPECT_EQ(s->Type(), Untyped);
        continue;
      }
      EXPECT_EQ(s->Type(), a);
      // Centred on x = 0 whatever the platform's x, at the height the statue had.
      const glm::vec3 at = s->GetNode().Position();
      EXPECT_NEAR(at.x, c.X[static_cast<std::size_t>(a)], 1e-5f);
      EXPECT_FLOAT_EQ(at.y, before.y);
      EXPECT_NEAR(at.z, PlatformPosition(2).z + PlatformLength, 1e-4f);
    }
  }
}

TEST_F(StatueMasterTest, TheRegistryTypesEveryStatueAgainWhenTheLevelStarts) {
  Statues->SetupStatues(2, Constructor->Platforms[1]->GetComponent<Platform>(), 5.0f);
  // Switched-off statues are typed as well.
  for (int a = 0; a < BridgeGroup::TypesCount; ++a) StatueAt(a)->Init(Untyped);
  Play();
  for (int a = 0; a < BridgeGroup::TypesCount; ++a) EXPECT_EQ(StatueAt(a)->Type(), a) << a;
  // An index just outside the list on either side gives null.
  EXPECT_EQ(Statues->GetStatue(-1), nullptr);
  EXPECT_EQ(Statues->GetStatue(BridgeGroup::TypesCount), nullptr);
}

// The designer's path: the constructor spaces the course and calls both registries.
TEST_F(StatueMasterTest, GeneratingALevelStandsTheBridgesAtThePlatformEndsAndTheStatuesBehindTheLast) {
  Constructor->BridgeMasterScript = Bridges;
  Constructor->StatueMasterScript = Statues;
  Constructor->PlatformsCount = 3;
  Constructor->TractorsCount = 2;
  Constructor->BridgesSpace = 6.0f;
  Constructor->StatueSpace = 4.0f;
  Constructor->StoneSize = {1.0f, 3.0f, 15.0f};
  // Off x = 0, so the checks can tell bridges, which follow their platform's x, from statues,
  // which are centred on 0.
  Constructor->Platforms[0]->GetNode().SetPosition({3.0f, 0.0f, 0.0f});
  Constructor->Generate();

  for (int i = 0; i < 2; ++i) {
    // Read after Generate, which spaces the platforms, so the expected places follow from where
    // they ended up.
    const Node& platform = Constructor->Platforms[static_cast<std::size_t>(i)]->GetNode();
    for (int j = 0; j < 2; ++j) {
      SCOPED_TRACE(testing::Message() << "group " << i << ", type " << j);
      const glm::vec3 at = Bridges->GetBridge(i, j)->GetNode().Position();
      EXPECT_NEAR(at.x, platform.Position().x - 3.0f + 6.0f * static_cast<float>(j), 1e-4f);
      EXPECT_NEAR(at.z, platform.Position().z + 19.5f, 1e-4f);
      EXPECT_TRUE(Bridges->GetBridge(i, j)->Object()->ActiveSelf());
    }
  }
  // Three platforms have two gaps, so group 2 is not used.
  EXPECT_FALSE(Bridges->GetBridge(2, 0)->Object()->ActiveSelf());
  const float statueZ = Constructor->Platforms[2]->GetNode().Position().z + 19.5f;
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(a);
    const glm::vec3 at = Statues->GetStatue(a)->GetNode().Position();
    EXPECT_NEAR(at.x, a == 0 ? -2.0f : 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, statueZ, 1e-4f);
    EXPECT_EQ(Statues->GetStatue(a)->Type(), a);
  }
  EXPECT_FALSE(Statues->GetStatue(2)->Object()->ActiveSelf());
}

}  // namespace
}  // namespace qr::test
