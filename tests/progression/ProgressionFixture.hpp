#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/analytics/Analytics.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/SceneManager.hpp"
#include "progression/LevelManager.hpp"
#include "progression/ProgressionComponents.hpp"
#include "progression/SaveMaster.hpp"

namespace qr::test {

// Log lines a test collects between StartLogCapture and StopLogCapture, read by their prefix.
class CapturedLog {
 protected:
  void StartLogCapture() { Log::Capture(&_log); }
  void StopLogCapture() { Log::Capture(nullptr); }

  // The report lines ("EVENT: ...") or the warnings, in order; both clear every line.
  std::vector<std::string> TakeEvents() { return Take("EVENT:"); }
  std::vector<std::string> TakeWarnings() { return Take("warning: "); }

 private:
  // The lines with this prefix; clears every line.
  std::vector<std::string> Take(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : _log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    _log.clear();
    return out;
  }
  std::vector<std::string> _log;
};

// A fresh data folder, captured log lines and a build list of fixture scenes per test.
class ProgressionTest : public ::testing::Test, protected CapturedLog {
 protected:
  void SetUp() override {
    RegisterProgressionComponents();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two test runs on one machine out of each other's folders.
    std::string name = "qr-progression-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    _dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    FileSystem::SetPersistentDataPath(_dir.string());
    FileSystem::SimulateCrashBeforeRename = false;
    LevelManager::LaunchModeOverride.reset();
    Random::InitState(Random::DefaultSeed);
    StartLogCapture();
  }
  void TearDown() override {
    Engine::Shutdown();
    Analytics::Destroy();
    StopLogCapture();
    FileSystem::SimulateCrashBeforeRename = false;
    LevelManager::LaunchModeOverride.reset();
    FileSystem::SetPersistentDataPath("");
    std::filesystem::remove_all(_dir);
  }

  std::string SavePath() const { return (_dir / "Save.json").string(); }
  void WriteSave(const std::string& text) const { ASSERT_TRUE(FileSystem::WriteTextAtomic(SavePath(), text)); }
  std::optional<std::string> ReadSave() const { return FileSystem::ReadText(SavePath()); }

  // Scene 0 is the manager's boot scene, scenes 1 .. sceneCount-1 the fixture level.
  static void UseBuild(int sceneCount) {
    std::vector<std::string> list{std::string(QR_TEST_FIXTURES) + "/boot.json"};
    for (int i = 1; i < sceneCount; ++i) list.push_back(std::string(QR_TEST_FIXTURES) + "/level.json");
    SceneManager::SetBuildList(list);
  }
  // Launches as the program does: scene 0, then the first frame loads the level.
  static void Launch(int sceneCount, std::optional<int> launchMode = std::nullopt) {
    UseBuild(sceneCount);
    LevelManager::LaunchModeOverride = launchMode;
    SceneManager::LoadSceneNow(0);
    Engine::Frame(1.0f / 60.0f);
  }
  // Program exit and a new launch: only the files survive.
  static void Relaunch(int sceneCount, std::optional<int> launchMode = std::nullopt) {
    Engine::Shutdown();
    Launch(sceneCount, launchMode);
  }
  static void RunSeconds(float seconds, float dt = 0.05f) {
    for (float t = 0.0f; t + dt * 0.5f < seconds; t += dt) Engine::Frame(dt);
  }

  std::filesystem::path _dir;
};

}  // namespace qr::test
