/*
 * Checks how the constructor lays out platforms, planes and the finish, what it asks of the bridge
 * and statue registries, and how platform sensors react to landings in play. Layout tests set the
 * constructor's fields, call Generate and read positions and chunk counts. Sensor tests build a
 * two-platform course first, switch to play and then call the collision handler directly, so no
 * physics has to bring the bodies together.
 */
#include "construction/ConstructionFixture.hpp"

namespace qr::test {
namespace {

class LevelConstructorTest : public ConstructionTest {};

TEST_F(LevelConstructorTest, SpacesPlatformsByLengthAndGapAndPutsTheFinishBehindTheLastUsedOne) {
  Constructor->PlatformsCount = 2;
  Constructor->StoneSize = {2.0f, 3.0f, 15.0f};
  // The first platform is the anchor: it stays where it is put, and the others take their x from
  // it and their z from the spacing.
  Constructor->Platforms[0]->GetNode().SetPosition({1.0f, 0.0f, 7.0f});
  Constructor->Generate();
  EXPECT_FLOAT_EQ(Z(0), 7.0f);
  // The length of 19.5 for stone 15 deep plus a gap of 10.
  EXPECT_FLOAT_EQ(Z(1) - Z(0), 29.5f);
  // Unused entries are spaced as well, and switched off with empty fields.
  EXPECT_FLOAT_EQ(Z(5) - Z(4), 29.5f);
  EXPECT_FLOAT_EQ(Constructor->Platforms[1]->GetNode().Position().x, 1.0f);
  // Exactly one length behind the start of the last used platform, so the finish follows with no
  // gap, and the unused entries do not push it away.
  EXPECT_FLOAT_EQ(Constructor->FinishPlatform->GetNode().Position().z - Z(1), 19.5f);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Constructor->Platforms[i]->ActiveSelf(), i < 2);
    EXPECT_EQ(PlatformAt(i)->PlatformIndex, static_cast<int>(i));
    // Chunks come at 25 per unit of ground, so stone 2 by 15 gives 750.
    EXPECT_EQ(ChunkCount(PlatformAt(i)), i < 2 ? 750u : 0u);
  }
  // The field spans the platform from 1 to StoneSize.z + 1.
  EXPECT_EQ(PlatformAt(1)->StoneGenerator()->GetNode().LocalPosition(), glm::vec3(0.0f, -1.6f, 8.5f));
}

TEST_F(LevelConstructorTest, PlanesCoverTheStartGroundTheCourseAndTheStatueGround) {
  Constructor->PlatformsCount = 3;
  Constructor->StoneSize = {15.0f, 3.0f, 15.0f};
  Constructor->Generate();
  // A scale of 1 stands for 20 units and the position is the plane's middle. Platform 0 is 22.5
  // long around 8.25, from -3 to 19.5; platform 1 is 19.5 long, from 0; platform 2 is 23.5 long
  // around 11.75, from 0 to 23.5. The first thus gains 3 in front and the last 4 behind.
  struct Case {
    std::size_t Platform;
    float ScaleY, PositionZ;
  } cases[] = {{0, 1.125f, 8.25f}, {1, 0.975f, 9.75f}, {2, 1.175f, 11.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Platform);
    const Node& plane = PlatformAt(c.Platform)->Plane->GetNode();
    EXPECT_NEAR(plane.LocalScale().x, 0.85f, 1e-6f);
    EXPECT_NEAR(plane.LocalScale().y, c.ScaleY, 1e-6f);
    EXPECT_FLOAT_EQ(plane.LocalScale().z, 1.0f);
    EXPECT_NEAR(plane.LocalPosition().z, c.PositionZ, 1e-5f);
    EXPECT_EQ(ChunkCount(PlatformAt(c.Platform)), 5625u);
  }
}

TEST_F(LevelConstructorTest, AsksTheRegistriesOncePerPlatformBuildAndSwitchesTractors) {
  auto* bridges = AddRegistry<FakeBridges>("Bridges");
  auto* statues = AddRegistry<FakeStatues>("Statues");
  // Set before Generate, because the registries are asked while the platforms are being built.
  Constructor->BridgeMasterScript = bridges;
  Constructor->StatueMasterScript = statues;
  for (auto& t : Constructor->Tractors) t = Scene::CreateObject("Tractor");
  Constructor->PlatformsCount = 2;
  Constructor->TractorsCount = 3;
  Constructor->BridgesSpace = 6.0f;
  Constructor->StoneSize = {1.0f, 3.0f, 15.0f};
  Constructor->Generate();
  // Each platform build spaces the course (and lays bridges), then Generate lays them once more.
  const FakeBridges::Setup expected{2, 3, 6.0f};
  EXPECT_EQ(bridges->Setups, std::vector<FakeBridges::Setup>(3, expected));
  // Two calls for two platform builds, and both name platform 1, even the one made while platform
  // 0 is being built. Unlike the bridges, statues are not asked for once more at the end.
  EXPECT_EQ(statues->LastPlatforms, std::vector<Platform*>(2, PlatformAt(1)));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Constructor->Tractors[i]->ActiveSelf(), i < 3) << i;
}

TEST_F(LevelConstructorTest, WithEveryEntryInUseStatuesStillGoBehindTheLastPlatform) {
  auto* statues = AddRegistry<FakeStatues>("Statues");
  Constructor->StatueMasterScript = statues;
  // Leaves no entry after the last used one, so finding the last platform must not depend on an
  // unused one following it.
  Constructor->Platforms.resize(2);
  Constructor->PlatformsCount = 2;
  Constructor->StoneSize = {1.0f, 3.0f, 15.0f};
  Constructor->Generate();
  EXPECT_EQ(statues->LastPlatforms, std::vector<Platform*>(2, PlatformAt(1)));
}

TEST_F(LevelConstructorTest, MorePlatformsThanEntriesBuildsWhatExistsAndLeavesTheFinish) {
  Constructor->Platforms.resize(2);
  // The last used platform would be entry 2, which does not exist, so there is nothing to place
  // the finish behind and it must stay where it was put.
  Constructor->PlatformsCount = 3;
  Constructor->StoneSize = {1.0f, 3.0f, 15.0f};
  const glm::vec3 finish{0.0f, 0.0f, -5.0f};
  Constructor->FinishPlatform->GetNode().SetPosition(finish);
  Constructor->Generate();
  EXPECT_EQ(Constructor->FinishPlatform->GetNode().Position(), finish);
  EXPECT_EQ(ChunkCount(PlatformAt(0)), 375u);
  EXPECT_EQ(ChunkCount(PlatformAt(1)), 375u);
  // Neither is the last used platform: no statue ground on platform 1.
  EXPECT_NEAR(PlatformAt(1)->Plane->GetNode().LocalScale().y, 19.5f / 20.0f, 1e-6f);
}

TEST_F(LevelConstructorTest, WavesAndClearingReachEveryPlatform) {
  Constructor->PlatformsCount = 2;
  Constructor->StoneSize = {1.0f, 3.0f, 2.0f};
  Constructor->Generate();
  // With no wave height all chunks lie at one level, so a single number checks them all. The
  // changed fields reach the platforms only through RefreshWaves.
  Constructor->WaveHeight = 0.0f;
  Constructor->StoneDisplacement = 0.7f;
  Constructor->RefreshWaves();
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(PlatformAt(i)->WaveDisplacement, 0.7f);
    for (Chunk* c : PlatformAt(i)->StoneGenerator()->AllChunks()) ASSERT_NEAR(c->GetNode().Position().y, -0.8f, 1e-5f);
  }
  Constructor->ClearAllChunks();
  EXPECT_EQ(ChunkCount(PlatformAt(0)) + ChunkCount(PlatformAt(1)), 0u);
}

class PlatformColliderTest : public ConstructionTest {
 protected:
  // The order matters: the registry is attached before the course is generated, and play starts
  // only when the stone exists. Calls recorded during the build are dropped, so the record starts
  // empty in play.
  void SetUp() override {
    ConstructionTest::SetUp();
    Bridges = AddRegistry<FakeBridges>("Bridges");
    Constructor->BridgeMasterScript = Bridges;
    Constructor->PlatformsCount = 2;
    Constructor->StoneSize = {1.0f, 3.0f, 2.0f};
    Constructor->Generate();
    Bridges->Setups.clear();
    Play();
  }
  // A tractor root with its mover and a child collider tagged "Tractor".
  std::pair<FakeRider*, Collider*> MakeTractor(int type) {
    SceneObject* root = Scene::CreateObject("Tractor");
    auto* rider = root->AddComponent<FakeRider>();
    rider->RiderType = type;
    SceneObject* body = Scene::CreateObject("Body", &root->GetNode());
    body->SetTag("Tractor");
    // The collider sits on the child and the mover on the root, so the sensor has to look up from
    // the collider to find the rider.
    return {rider, body->AddComponent<BoxCollider>()};
  }
  PlatformCollider* SensorOf(std::size_t i) const { return PlatformAt(i)->Plane->GetComponent<PlatformCollider>(); }
  // Counts revealed chunks and not existing ones: in play a platform's stone is there but hidden
  // until a landing.
  std::size_t Shown(std::size_t i) const {
    std::size_t n = 0;
    for (Chunk* c : PlatformAt(i)->StoneGenerator()->AllChunks()) n += c->Activated() ? 1 : 0;
    return n;
  }
  FakeBridges* Bridges = nullptr;
};

TEST_F(PlatformColliderTest, AnEnemyLandingFirstRevealsButLeavesTheBridgesToTheirOwners) {
  auto [enemy, enemyBody] = MakeTractor(2);
  auto [player, playerBody] = MakeTractor(0);
  ASSERT_EQ(Shown(1), 0u);
  SensorOf(1)->OnCollisionEnter(*enemyBody);
  EXPECT_TRUE(SensorOf(1)->Shown());
  EXPECT_EQ(Shown(1), 1u);  // the reveal runs up to its first wait at once
  EXPECT_EQ(enemy->Current, PlatformAt(1));
  // The platform is already shown, so the player's landing no longer finishes bridges, but it must
  // still hand the platform over.
  SensorOf(1)->OnCollisionEnter(*playerBody);
  EXPECT_TRUE(Bridges->PastBridges.empty());
  EXPECT_EQ(player->Current, PlatformAt(1));
  Engine::Frame(0.025f);
  // One frame of 0.025 seconds takes the reveal from 1 chunk to 50, and platform 0 stays hidden
  // because each sensor reveals its own platform only.
  EXPECT_EQ(Shown(1), 50u);
  EXPECT_EQ(Shown(0), 0u);
}

TEST_F(PlatformColliderTest, ThePlayerLandingFirstHasTheBridgesBehindFinishedAndEveryLandingHandsThePlatformOver) {
  auto [player, playerBody] = MakeTractor(0);
  SensorOf(1)->OnCollisionEnter(*playerBody);
  ASSERT_EQ(Bridges->PastBridges.size(), 1u);
  EXPECT_FLOAT_EQ(Bridges->PastBridges[0], Z(1));
  SensorOf(0)->OnCollisionEnter(*playerBody);
  SensorOf(1)->OnCollisionEnter(*playerBody);
  EXPECT_EQ(Bridges->PastBridges.size(), 2u);  // platform 0's first landing, nothing for the second on 1
  EXPECT_EQ(player->Current, PlatformAt(1));
  // All three landings count, also the repeated one on platform 1: the handover does not depend on
  // whether the platform was shown before.
  EXPECT_EQ(player->Handovers, 3);
}

TEST_F(PlatformColliderTest, OnlyTractorsCount) {
  SceneObject* rock = Scene::CreateObject("Rock");
  // The rock has a rider of the player's type, so the missing "Tractor" tag on its body is all
  // that sets it apart. A sensor that looked only for a rider would wrongly react.
  rock->AddComponent<FakeRider>();
  SceneObject* body = Scene::CreateObject("Body", &rock->GetNode());
  SensorOf(0)->OnCollisionEnter(*body->AddComponent<BoxCollider>());
  EXPECT_FALSE(SensorOf(0)->Shown());
  EXPECT_EQ(Shown(0), 0u);
}

}  // namespace
}  // namespace qr::test
