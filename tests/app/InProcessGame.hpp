#pragma once
// The game's own levels played in this process, as the game runs them headless: every
// component registered, the generated build list, a fresh data folder per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/GameRunner.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Screen.hpp"
#include "progression/LevelManager.hpp"

namespace qr::test {

class InProcessGame : public ::testing::Test {
 protected:
  static constexpr float FrameTime = 1.0f / 60.0f;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "qr-app-" + std::string(info->name()) + "-" + std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    _dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    Application::SetContentDir(QR_CONTENT_DIR);
    FileSystem::SetPersistentDataPath(_dir.string());
    RegisterAllComponents();
    Screen::SetSize(540, 960);
    Input::Install();
  }
  void TearDown() override {
    Engine::Shutdown();
    Log::Capture(nullptr);
    Input::Reset();
    Screen::SetSize(540, 960);
    LevelManager::LaunchModeOverride.reset();
    FileSystem::SetPersistentDataPath("");
    std::filesystem::remove_all(_dir);
  }

  // Test-launches level n from its generated scene on a freshly seeded generator; the first
  // frame loads it. Whatever ran before is gone, a finger left down included.
  static void Launch(int level, int seed = 7) {
    Engine::Shutdown();
    Input::Reset();
    Random::InitState(seed);
    LevelManager::LaunchModeOverride = level;
    SceneManager::LoadBuildList(QR_BUILD_LIST);
    SceneManager::LoadSceneNow(0);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(FrameTime);
  }

  std::filesystem::path _dir;
};

}  // namespace qr::test
