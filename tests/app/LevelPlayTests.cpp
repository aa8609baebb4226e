// Soft-lock checks on the shipped levels: the player's tractor driven by its joystick, the
// rivals left to themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelPlayFixture.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "tractors/TractorEnemy.hpp"

namespace qr::test {
namespace {

// The first few levels cover a crossing onto a middle platform and onto the last one, with
// one, two and three rivals.
constexpr int CrossingLevels = 3;

TEST_F(LevelPlay, DrivingStraightOnAlongACompletedBridgeReachesTheNextPlatform) {
  // From anywhere on the drop zone, the stick held straight up the course. Where the tractor
  // sets off along the course decides where the blocks sag under it at the far end.
  struct Start {
    float Across, Along;
  } starts[] = {{-1.2f, 0.0f}, {-0.6f, 0.4f}, {0.0f, 0.0f}, {0.0f, -0.5f}, {0.0f, 0.9f}, {0.6f, -0.3f}, {1.2f, 0.2f}};
  for (int level = 1; level <= std::min(CrossingLevels, LevelCount()); ++level)
    for (const Start& start : starts) {
      SCOPED_TRACE("level " + std::to_string(level) + ", from " + std::to_string(start.Across) + " across and " +
                   std::to_string(start.Along) + " along the drop zone");
      StartLevel(level, 3);
      LineUpAtFirstBridge({start.Across, start.Along});
      bool died = false;
      // Wholly on the next platform: touching its edge already tells the tractor it is there.
      const float across = PlayerBridge(0)->CrossingBridgeEndPointPos().z;
      const bool reached = RunUntil(
          [&] {
            Push({0.0f, 1.0f});
            died = died || Player->Died();
            return PlayerAt().z > across;
          },
          6.0f);
      EXPECT_TRUE(reached) << "held at " << PlayerAt().x - PlayerBridge(0)->GetNode().Position().x << " " << PlayerAt().y << " " << PlayerAt().z - PlayerBridge(0)->GetNode().Position().z << " yaw " << Player->GetNode().EulerAngles().y
                          << " along the bridge";
      EXPECT_FALSE(died);
      Lift();
    }
}

TEST_F(LevelPlay, DrivingOffTheSideOfACompletedBridgeLeavesItStandingAndTheWayOn) {
  struct Turn {
    const char* What;
    glm::vec2 Stick;
  } turns[] = {
      {"left", {-1.0f, 0.0f}},
      {"right", {1.0f, 0.0f}},
      {"left and back", {-1.0f, -0.3f}},
      {"right and on", {1.0f, 0.4f}},
  };
  // Where along the bridge the tractor's middle is when it turns: at its mouth, the nose just
  // on it, further in, half way and near its far end.
  for (float along : {-0.6f, 0.3f, 1.2f, 5.0f, 8.5f})
    for (const Turn& turn : turns) {
      SCOPED_TRACE(std::string(turn.What) + " at " + std::to_string(along) + " along the bridge");
      StartLevel(2, 5);
      LineUpAtFirstBridge({0.0f, 0.0f});
      Bridge* bridge = PlayerBridge(0);
      const float turnAt = bridge->GetNode().Position().z + along;
      ASSERT_TRUE(RunUntil(
          [&] {
            Push({0.0f, 1.0f});
            return PlayerAt().z > turnAt;
          },
          4.0f));
      bool died = false;
      for (float t = 0.0f; t < 2.5f; t += Step) {
        Push(turn.Stick);
        Frame();
        died = died || Player->Died();
      }
      EXPECT_FALSE(died);
      EXPECT_EQ(bridge->BlocksShown(), 10);
      EXPECT_TRUE(RunUntil(
          [&] {
            // Back onto the line across, then on.
            const glm::vec3 at = PlayerAt();
            const float middle = bridge->GetNode().Position().x;
            Push({2.0f * (middle - at.x), 1.0f});
            return at.z > bridge->CrossingBridgeEndPointPos().z;
          },
          8.0f));
      Lift();
    }
}

TEST_F(LevelPlay, ABridgeCompletedAsTheTractorDrivesAcrossItsMouthStaysStanding) {
  // Up against the wall of the unfinished bridge, then hard to one side along the platform's
  // end, the nose over the gap; the bridge completes on the way.
  for (float side : {-1.0f, 1.0f})
    for (float completeAfter : {0.0f, 0.15f, 0.3f, 0.45f, 0.6f}) {
      SCOPED_TRACE(std::string(side < 0.0f ? "left" : "right") + ", complete after " + std::to_string(completeAfter) +
                   " s");
      StartLevel(2, 5);
      Bridge* bridge = PlayerBridge(0);
      // Far from built, so that the loads on the way leave it unfinished.
      bridge->SetRequiredChunks(5000);
      const glm::vec3 zone = bridge->DropPos();
      ASSERT_TRUE(DriveTo(zone, 30.0f));
      RunUntil(
          [&] {
            Push({0.0f, 1.0f});
            return false;
          },
          0.6f);
      bool died = false;
      for (float t = 0.0f; t < 2.0f; t += Step) {
        if (!bridge->Completed() && t >= completeAfter) bridge->Complete();
        Push({side, 0.0f});
        Frame();
        died = died || Player->Died();
      }
      EXPECT_EQ(bridge->BlocksShown(), 10) << "ended at " << PlayerAt().x - bridge->GetNode().Position().x << ", "
                                           << PlayerAt().z - bridge->GetNode().Position().z;
      Lift();
    }
}

TEST_F(LevelPlay, APlayerParkedInFrontOfARivalDoesNotStopTheLevelFromEnding) {
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    StartLevel(1, seed);
    TractorMover* rival = nullptr;
    for (TractorMover* m : Scene::FindObjectsOfType<TractorMover>())
      if (m->Type() != 0) rival = m;
    ASSERT_NE(rival, nullptr);
    // Stopped a little ahead of the rival before it sets off, and left there.
    const glm::vec3 ahead = rival->GetNode().Position() + rival->GetNode().Forward() * 2.8f;
    ASSERT_TRUE(DriveTo(ahead, 1.8f, 0.4f));
    Lift();
    ASSERT_FALSE(rival->Inited()) << "parked too late";
    bool touched = false;
    ASSERT_TRUE(RunUntil(
        [&] {
          touched = touched || rival->InCollision();
          return LevelMaster::Instance()->Completed();
        },
        600.0f));
    EXPECT_TRUE(touched) << "the rival never ran into the parked tractor";
    EXPECT_FALSE(StatueMaster::Instance()->GetStatue(0)->Completed());
  }
}

// With no finger on the screen the rivals race on alone: the first statue completes and the
// level is lost. Level numbers past the build play scenes drawn from the number.
TEST_F(LevelPlay, EveryLevelWithThePlayerIdleEndsInALoss) {
  constexpr float Limit = 900.0f;
  for (int level = 1; level <= LevelCount() + 3; ++level)
    for (int seed : {1, 2, 3}) {
      // Past the build the number seeds the draw, whatever the seed: one run each.
      if (level > LevelCount() && seed != 1) continue;
      SCOPED_TRACE("level " + std::to_string(level) + ", seed " + std::to_string(seed));
      StartLevel(level, seed);
      int rivals = 0;
      for (TractorEnemy* rival : Scene::FindObjectsOfType<TractorEnemy>()) rivals += rival->Object()->ActiveInHierarchy();
      if (rivals == 0) continue;  // nobody to lose to
      ASSERT_TRUE(RunUntil([] { return LevelMaster::Instance()->Completed(); }, Limit))
          << "still running after " << Limit << " s";
      EXPECT_FALSE(StatueMaster::Instance()->GetStatue(0)->Completed());
    }
}

}  // namespace
}  // namespace qr::test
