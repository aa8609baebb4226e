// Plays the first level in this process with the bot, as the game does headless, once straight
// through and once with a pause in the middle, and compares the two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InProcessGame.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/Vibration.hpp"
#include "platform/render/RenderSettings.hpp"
#include "progression/GameSettings.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Pause.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Scheduler.hpp"
#include "platform/core/Time.hpp"
#include "progression/LevelMaster.hpp"
#include "tractors/TractorBot.hpp"
#include "tractors/TractorPlayer.hpp"

namespace qr::test {
namespace {

constexpr int PausedFrames = 600;  // ten seconds of a 60 Hz display while the game stands still

struct Outcome {
  double FinishedAt = -1.0;  // game time at which the level ended
  std::vector<std::string> Log;
  glm::vec3 PlayerAt{0.0f};
};

class PauseRun : public InProcessGame {
 protected:
  static TractorPlayer* Player() { return Scene::FindObjectOfType<TractorPlayer>(); }

  // Level 1 from its generated scene with seed 7; pauseAt >= 0 pauses at that frame.
  Outcome Play(int pauseAt) {
    Outcome out;
    Log::Capture(&out.Log);
    Launch(1);
    for (int frame = 0; frame < 60 * 300; ++frame) {
      if (!TractorBot::Instance()) TractorBot::AttachToPlayer();
      if (frame == pauseAt) PauseFor(PausedFrames);
      Engine::Frame(FrameTime);
      if (LevelMaster::Instance() && LevelMaster::Instance()->Completed()) {
        out.FinishedAt = Time::Now();
        break;
      }
    }
    if (TractorPlayer* p = Player()) out.PlayerAt = p->GetNode().Position();
    Log::Capture(nullptr);
    return out;
  }

  // Pauses as a lost focus does, runs the frames and checks that nothing moved on meanwhile.
  static void PauseFor(int frames) {
    ASSERT_TRUE(Pause::Request()) << "the level's pause panel listens";
    const double now = Time::Now();
    const float sinceLoad = Time::TimeSinceLevelLoad();
    const auto frameCount = Time::FrameCount();
    const glm::vec3 at = Player()->GetNode().Position();
    const std::size_t sequences = Scheduler::RunningCount();
    Frames(frames);
    EXPECT_EQ(Time::Now(), now);
    EXPECT_EQ(Time::TimeSinceLevelLoad(), sinceLoad);
    EXPECT_EQ(Time::FrameCount(), frameCount);
    EXPECT_EQ(Player()->GetNode().Position(), at) << "physics stood still";
    EXPECT_EQ(Scheduler::RunningCount(), sequences);
    Pause::Resume();
  }

};

TEST_F(PauseRun, ALevelPausedForTenSecondsEndsAtTheSameGameTimeAsOneThatWasNot) {
  const Outcome straight = Play(-1);
  ASSERT_GT(straight.FinishedAt, 0.0) << "the bot finishes level 1";
  const Outcome paused = Play(900);
  EXPECT_EQ(paused.FinishedAt, straight.FinishedAt);
  EXPECT_EQ(paused.Log, straight.Log);
  EXPECT_EQ(paused.PlayerAt, straight.PlayerAt);
}

TEST_F(PauseRun, NothingPausesWithoutAPausePanelToResumeFrom) {
  EXPECT_FALSE(Pause::Request());
  EXPECT_FALSE(Pause::IsPaused());
}

TEST_F(PauseRun, APauseHoldsTheGamesSoundsAndTheSettingsSwitchSoundVibrationAndShadows) {
  std::vector<std::string> log;
  Log::Capture(&log);
  Launch(1);
  Frames(3);
  ASSERT_TRUE(Pause::Request());
  EXPECT_TRUE(Audio::Paused());
  Pause::Resume();
  EXPECT_FALSE(Audio::Paused());
  ASSERT_TRUE(Pause::Request());
  Engine::Shutdown();  // the level goes while paused: nothing is left holding the sound
  EXPECT_FALSE(Pause::IsPaused());
  EXPECT_FALSE(Audio::Paused());

  for (const GameSettings& s : {GameSettings{false, false, GameSettings::LowQuality}, GameSettings{}}) {
    ApplySettings(s);
    EXPECT_EQ(Audio::SoundOn(), s.Sound);
    EXPECT_EQ(Vibration::Enabled(), s.Vibration);
    EXPECT_EQ(RenderSettings::Current().Shadows, s.IsHighQuality());
    EXPECT_EQ(RenderSettings::Current().MaxPixelRatio,
              s.IsHighQuality() ? RenderSettings::FullPixelRatio : RenderSettings::LowPixelRatio);
  }
}

}  // namespace
}  // namespace qr::test
