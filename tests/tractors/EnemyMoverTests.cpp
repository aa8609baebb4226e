#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/MathUtil.hpp"
#include "tractors/TractorCourseFixture.hpp"

namespace qr::test {
namespace {

// The two-platform course: platform 0 has a bridge for type 1 across its end, platform 1 (the
// last) has its bridges switched off and the statue behind it.
class EnemyMoverTest : public CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    Crossing = MakeCrossing(1, 20, {0.0f, -0.5f, 12.0f});
    Unused = MakeCollector(1, 20, {0.0f, -0.5f, 52.0f});
    Unused->Object()->SetActive(false);
    Bridges->BridgeGroups().resize(2);
    Bridges->BridgeGroups()[0].Bridges[1] = Crossing;
    Bridges->BridgeGroups()[1].Bridges[1] = Unused;
    Goal = MakeCollector<Statue>(1, 30, {0.0f, -0.5f, 60.0f});
    Statues->Statues() = {nullptr, Goal};
  }

  // An enemy of type 1 at `at`, handed platform 0 by the platform's sensor (there is no
  // constructor for its activation to ask), past its activation.
  TestTractor ActiveEnemy(const glm::vec3& at) {
    TestTractor e = MakeTractor(1, at);
    Frame();
    e.Mover->SetPlatform(First);
    RunSeconds(static_cast<float>(Pifagor::EnemyStartGameDelay) + 0.05f);
    return e;
  }

  Bridge* Crossing = nullptr;
  Bridge* Unused = nullptr;
  Statue* Goal = nullptr;
};

TEST_F(EnemyMoverTest, ANewPlatformGivesItsOwnChunksAndTheCollectorWhoseCompletionTurnsTheTractor) {
  TestTractor e = MakeTractor(1);
  Frame();
  e.Mover->SetPlatform(First);
  const std::vector<Chunk*> all = First->StoneGenerator()->AllChunks();
  EXPECT_EQ(e.Mover->CorrectChunks(), (std::vector<Chunk*>{all[0], all[2], all[4]}));
  Crossing->Complete();
  EXPECT_EQ(e.Mover->CurrentState(), TractorMover::State::GettingIntoBridgePos);

  // On the last platform the bridge is off, so the statue is the collector.
  e.Mover->GoMining();
  e.Mover->StartCrossingBridge();
  e.Mover->CrossedBridge();
  e.Mover->SetPlatform(Last);
  EXPECT_EQ(e.Mover->CorrectChunks().size(), 3u);
  EXPECT_NE(e.Mover->CorrectChunks()[0], all[0]);
  Unused->Complete();
  EXPECT_EQ(e.Mover->CurrentState(), TractorMover::State::CollectingChunks);
  Goal->Complete();
  EXPECT_EQ(e.Mover->CurrentState(), TractorMover::State::GettingIntoBridgePos);
}

TEST_F(EnemyMoverTest, TheEnemyPicksAShownChunkOfItsTypeAndSteersFromTheNextFrame) {
  // Without a constructor the activation finds no platform; the platform's sensor hands it over.
  TestTractor e = MakeTractor(1, {0.0f, 0.0f, 1.0f});
  Frame();
  e.Mover->SetPlatform(First);
  ShowAll(First);
  RunSeconds(static_cast<float>(Pifagor::EnemyStartGameDelay) - 0.1f);
  ASSERT_FALSE(e.Mover->Inited());
  ASSERT_TRUE(RunUntil([&] { return e.Mover->Inited(); }, 0.5f));
  // The activation frame chose nothing to steer by yet, or chose and did not steer.
  const glm::vec3 before = e.Body->Velocity();
  Chunk* target = e.Mover->TargetChunk();
  if (!target) {
    Frame();
    target = e.Mover->TargetChunk();
    EXPECT_EQ(e.Body->Velocity(), before);
  }
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->Type(), 1);
  EXPECT_TRUE(target->Activated());
  Frame();
  const glm::vec3 v = e.Body->Velocity();
  EXPECT_GT(glm::length(v), 0.0f);
  // The tractor chases it until it breaks it.
  EXPECT_TRUE(RunUntil([&] { return !target->Activated(); }, 10.0f));
  EXPECT_EQ(e.Core->CollectedChunks(), 1);
}

TEST_F(EnemyMoverTest, WithNoShownChunkTheEnemyDrivesToItsCollectorAndStopsSteeringThere) {
  TestTractor e = ActiveEnemy({3.0f, 0.0f, 1.0f});
  EXPECT_EQ(e.Mover->CurrentState(), TractorMover::State::GoingToCollector);
  auto near = [&](const glm::vec3& p) {
    const glm::vec3 d = e.Root->GetNode().Position() - p;
    return glm::length(glm::vec2(d.x, d.z)) < TractorMover::ArriveDistance;
  };
  EXPECT_TRUE(RunUntil([&] { return near(Crossing->DropPos()); }, 10.0f));
  EXPECT_EQ(e.Mover->CurrentState(), TractorMover::State::GoingToCollector);
}

TEST_F(EnemyMoverTest, AnEmptyHandedEnemyAtItsCollectorGoesMiningOnceChunksShow) {
  TestTractor e = ActiveEnemy({3.0f, 0.0f, 1.0f});
  ASSERT_EQ(e.Mover->CurrentState(), TractorMover::State::GoingToCollector);
  ASSERT_EQ(e.Core->CollectedChunks(), 0);
  RunSeconds(3.0f);
  // Chunks show later (the field reveals or regrows them): the tractor must not stay parked.
  ShowAll(First);
  EXPECT_TRUE(RunUntil([&] { return e.Mover->TargetChunk() != nullptr; }, 0.5f));
  EXPECT_EQ(e.Mover->CurrentState(), TractorMover::State::CollectingChunks);
  EXPECT_TRUE(RunUntil([&] { return e.Core->CollectedChunks() > 0; }, 10.0f));
}

TEST_F(EnemyMoverTest, AnEnemyThatGetsNoCloserToItsChunkGivesItUpAndPicksAgain) {
  TestTractor e = MakeTractor(1, {0.0f, 0.0f, 1.0f});
  Frame();
  e.Mover->SetPlatform(First);
  ShowAll(First);
  RunSeconds(static_cast<float>(Pifagor::EnemyStartGameDelay) + 0.05f);
  ASSERT_TRUE(RunUntil([&] { return e.Mover->TargetChunk() != nullptr; }, 0.5f));
  Frame();
  // Held where it is, as when it pushes nose to nose against another tractor.
  e.Body->SetKinematic(true);
  Chunk* first = e.Mover->TargetChunk();
  ASSERT_NE(first, nullptr);
  RunSeconds(TractorMover::StallTime - 0.2f);
  EXPECT_EQ(e.Mover->TargetChunk(), first);
  EXPECT_TRUE(RunUntil([&] { return e.Mover->TargetChunk() == nullptr; }, 0.5f));
  EXPECT_TRUE(first->Activated());
  EXPECT_TRUE(RunUntil([&] { return e.Mover->TargetChunk() != nullptr; }, 0.1f));
}

TEST_F(EnemyMoverTest, ACompletedBridgeIsLinedUpForCrossedAndRemovedBehindTheEnemy) {
  TestTractor e = ActiveEnemy({-3.0f, 0.0f, 1.0f});
  Crossing->Complete();
  ASSERT_EQ(e.Mover->CurrentState(), TractorMover::State::GettingIntoBridgePos);
  EXPECT_TRUE(RunUntil([&] { return e.Mover->CurrentState() == TractorMover::State::CrossingBridge; }, 10.0f));
  EXPECT_FALSE(Crossing->GetComponent<ClipPlayer>()->IsPlaying());
  EXPECT_TRUE(RunUntil([&] { return e.Mover->CurrentState() == TractorMover::State::CollectingChunks; }, 10.0f));
  const glm::vec3 d = e.Root->GetNode().Position() - Crossing->CrossingBridgeEndPointPos();
  EXPECT_LT(glm::length(glm::vec2(d.x, d.z)), TractorMover::ArriveDistance + 0.2f);
  EXPECT_TRUE(Crossing->GetComponent<ClipPlayer>()->IsPlaying());  // the bridge is vanishing
}

TEST_F(EnemyMoverTest, AnEnemyArrivingWhereItsBridgeIsAlreadyCompleteCrossesIt) {
  // The catch-up finishes bridges whether or not their tractor is there yet: the completion
  // comes before the enemy subscribes to it.
  Crossing->Complete();
  TestTractor e = ActiveEnemy({-3.0f, 0.0f, 1.0f});
  EXPECT_EQ(e.Mover->CurrentState(), TractorMover::State::GettingIntoBridgePos);
  EXPECT_TRUE(RunUntil([&] { return e.Mover->CurrentState() == TractorMover::State::CrossingBridge; }, 10.0f));
  EXPECT_TRUE(RunUntil([&] { return e.Mover->CurrentState() == TractorMover::State::CollectingChunks; }, 10.0f));
  EXPECT_TRUE(Crossing->GetComponent<ClipPlayer>()->IsPlaying());  // crossed: the bridge is vanishing
}

TEST_F(EnemyMoverTest, AnEnemyHeldUpByThePlayerStandingInItsWayPausesThenDrivesRoundIt) {
  // Nothing shown to mine: the enemy heads straight for its drop zone, and the player's
  // tractor stands on that line with no finger on its joystick.
  TestTractor player = MakeTractor(0, {0.0f, 0.0f, 6.0f});
  TestTractor e = ActiveEnemy({0.0f, 0.0f, 1.0f});
  const glm::vec3 goal = Crossing->DropPos();
  ASSERT_TRUE(RunUntil([&] { return e.Mover->InCollision(); }, 5.0f));
  // The pause of every contact still comes first: no turning for a while.
  const glm::quat heading = e.Root->GetNode().Rotation();
  RunSeconds(TractorMover::ContactPatience - 0.2f);
  EXPECT_FALSE(e.Mover->Detouring());
  EXPECT_NEAR(MathUtil::AngleBetween(e.Root->GetNode().Rotation(), heading), 0.0f, 1e-2f);
  // Then it goes round instead of waiting for good, and gets where it was going.
  EXPECT_TRUE(RunUntil([&] { return e.Mover->Detouring(); }, 0.5f));
  EXPECT_TRUE(RunUntil(
      [&] {
        const glm::vec3 d = e.Root->GetNode().Position() - goal;
        return glm::length(glm::vec2(d.x, d.z)) < TractorMover::ArriveDistance;
      },
      10.0f));
  EXPECT_FALSE(player.Base->Died());
}

TEST_F(EnemyMoverTest, TouchingThePlayerFreezesTheEnemysSteeringButNotItsWheels) {
  TestTractor e = MakeTractor(1, {3.0f, 0.0f, 1.0f});
  SceneObject* wheels = Child("Wheels", e.Root);
  e.Mover->SetAnimation(&wheels->GetNode(), e.Anim, "shaking", "strafing");
  Frame();
  e.Mover->SetPlatform(First);
  RunSeconds(static_cast<float>(Pifagor::EnemyStartGameDelay) + 0.3f);
  ASSERT_GT(glm::length(e.Body->Velocity()), 0.1f);
  const glm::quat heading = e.Root->GetNode().Rotation();
  e.Body->SetVelocity({0.0f, 0.0f, -1.0f});
  e.Mover->TractorCollide();
  const glm::quat spin = wheels->GetNode().LocalRotation();
  Engine::Frame(0.0f);
  Frame();
  // Physics alone moves it now: no gravity here and nothing in the way, so the velocity stays.
  EXPECT_NEAR(e.Body->Velocity().z, -1.0f, 1e-3f);
  EXPECT_NEAR(MathUtil::AngleBetween(e.Root->GetNode().Rotation(), heading), 0.0f, 1e-2f);
  EXPECT_GT(MathUtil::AngleBetween(wheels->GetNode().LocalRotation(), spin), 1.0f);
  RunSeconds(0.5f);
  EXPECT_FALSE(e.Mover->InCollision());
  EXPECT_GT(e.Body->Velocity().z, -1.0f);
}

}  // namespace
}  // namespace qr::test
