// Level 1 from its generated scene, played by the bot in this process as the game plays it,
// with the listener the game installs and an offline mixer pulled frame by frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameRunner.hpp"
#include "feedback/FeedbackListener.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/Vibration.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/Time.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Screen.hpp"
#include "progression/LevelManager.hpp"
#include "progression/LevelMaster.hpp"
#include "tractors/TractorBot.hpp"

namespace qr::test {
namespace {

// Each pass of the loop advances the game by this fixed step, so the run does not depend on how
// fast the machine is.
constexpr float FrameTime = 1.0f / 60.0f;
constexpr int Rate = 16000;

TEST(LevelSound, ABotPlayedLevelOneSoundsItsMomentsAndBuzzesAtTheBigOnes) {
  // The process id in the name keeps test processes running side by side out of each other's save
  // data; the folder is emptied first in case an earlier process with the same id left one behind.
  const auto dir = std::filesystem::temp_directory_path() / ("qr-feedback-level-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Application::SetContentDir(QR_CONTENT_DIR);
  FileSystem::SetPersistentDataPath(dir.string());
  RegisterAllComponents();
  Screen::SetSize(540, 960);
  Input::Install();
  std::vector<std::string> log;
  Log::Capture(&log);
  Random::InitState(7);
  LevelManager::LaunchModeOverride = 1;
  Audio::OpenOffline(Rate);
  FeedbackListener::Install();
  // The pulse counter is not reset here, so the check below works on the difference from this
  // value.
  const int pulsesBefore = Vibration::PulseCount();
  SceneManager::LoadBuildList(QR_BUILD_LIST);
  SceneManager::LoadSceneNow(0);

  std::vector<float> heard;
  // One frame's worth of mono samples, rounded to the nearest: 16000 / 60 = 266.67, plus 0.5 and
  // cut down, gives 267.
  std::vector<float> buffer(static_cast<std::size_t>(Rate * FrameTime + 0.5f));
  // Negative means not finished yet; the loop stores the time once, on the first frame that finds
  // the level completed.
  double finishedAt = -1.0;
  FeedbackListener* listener = nullptr;
  // A limit of 7200 frames, 120 seconds of game time, so a bot that gets stuck fails the test
  // instead of hanging it.
  for (int frame = 0; frame < 60 * 120; ++frame) {
    // Checked every frame, so a bot is attached again whenever there is no instance.
    if (!TractorBot::Instance()) TractorBot::AttachToPlayer();
    Engine::Frame(FrameTime);
    Audio::Render(buffer.data(), static_cast<int>(buffer.size()), 1);
    heard.insert(heard.end(), buffer.begin(), buffer.end());
    if (!listener) listener = FeedbackListener::Instance();
    LevelMaster* level = LevelMaster::Instance();
    if (finishedAt < 0.0 && level && level->Completed()) finishedAt = Time::Now();
    // The win stinger rings out before the bot presses on.
    if (finishedAt >= 0.0 && Time::Now() > finishedAt + 1.5) break;
  }
  ASSERT_GT(finishedAt, 0.0) << "level 1 did not end";
  ASSERT_NE(listener, nullptr);
  // The counts below are read from this listener, so it must be the one that was there from the
  // start of the level.
  ASSERT_EQ(listener, FeedbackListener::Instance()) << "still the first level's listener";

  for (Cue cue : {Cue::StoneBroken, Cue::ChunkJoined, Cue::ChunksFlying, Cue::BridgeBlock, Cue::BridgeCompleted,
                  Cue::StatuePiece, Cue::Win})
    EXPECT_GT(listener->PlayedCount(cue), 0) << static_cast<int>(cue);
  EXPECT_EQ(listener->PlayedCount(Cue::Loss), 0);
  // A delivery and a completed bridge for each gap, a delivery to the statue, the win.
  EXPECT_GE(Vibration::PulseCount() - pulsesBefore, 4);

  // Heard through most of the level.
  const std::size_t tenth = Rate / 10;
  // The recording is cut into windows of 1600 samples, a tenth of a second each; a window is loud
  // if a single sample in it passes 0.01.
  int loud = 0, tenths = 0;
  for (std::size_t at = 0; at < heard.size(); at += tenth, ++tenths) {
    // The last window may be shorter than the others, so its end is held to the end of the
    // recording.
    const auto end = heard.begin() + static_cast<long>(std::min(heard.size(), at + tenth));
    loud += std::any_of(heard.begin() + static_cast<long>(at), end, [](float v) { return std::abs(v) > 0.01f; });
  }
  EXPECT_GT(loud, tenths / 2) << loud << " of " << tenths;

  FeedbackListener::Uninstall();
  Engine::Shutdown();
  Audio::Close();
  Input::Reset();
  // The capture points at the local vector and has to be released before that goes out of scope.
  Log::Capture(nullptr);
  LevelManager::LaunchModeOverride.reset();
  FileSystem::SetPersistentDataPath("");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qr::test
