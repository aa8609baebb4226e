#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "interface/InterfaceComponents.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/CoreComponents.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/InputComponents.hpp"
#include "platform/render/RenderComponents.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/UiComponents.hpp"
#include "platform/ui/UiRect.hpp"
#include "platform/ui/UiSystem.hpp"
#include "progression/LevelManager.hpp"
#include "progression/ProgressionComponents.hpp"
#include "progression/ProgressionFixture.hpp"

namespace qr::test {

// Plays levels whose scene is the base level's master and camera with a copy of the overlay
// template, launched from a boot scene as the game does; a fresh data folder per test.
class LevelOverlayTest : public ::testing::Test, protected CapturedLog {
 protected:
  static constexpr float FrameTime = 1.0f / 60.0f;
  static constexpr int SceneCount = 6;

  void SetUp() override {
    Application::SetContentDir(QR_CONTENT_DIR);
    RegisterCoreComponents();
    RegisterRenderComponents();
    RegisterUiComponents();
    RegisterInputComponents();
    RegisterProgressionComponents();
    RegisterInterfaceComponents();
    Screen::SetSize(540, 960);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two test runs on one machine out of each other's folders.
    std::string name = std::string("qr-interface-") + info->test_suite_name() + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    _dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    FileSystem::SetPersistentDataPath(_dir.string());
    LevelManager::LaunchModeOverride.reset();
    Input::Install();
    Input::Reset();
    StartLogCapture();
    WriteScenes();
  }
  void TearDown() override {
    Engine::Shutdown();
    Input::Reset();
    StopLogCapture();
    FileSystem::SetPersistentDataPath("");
    std::filesystem::remove_all(_dir);
  }

  void WriteSave(int currentLevel) const {
    ASSERT_TRUE(FileSystem::WriteTextAtomic((_dir / "Save.json").string(),
                                            "{\"CurrentLevel\":" + std::to_string(currentLevel) + "}"));
  }
  // Scene 0, then the first frame loads the current level.
  void Launch() {
    std::vector<std::string> list{(_dir / "boot.json").string()};
    for (int i = 1; i < SceneCount; ++i) list.push_back((_dir / "level.json").string());
    SceneManager::SetBuildList(list);
    SceneManager::LoadSceneNow(0);
    Engine::Frame(FrameTime);
  }
  static void RunSeconds(float seconds, float dt = FrameTime) {
    for (float t = 0.0f; t + dt * 0.5f < seconds; t += dt) Engine::Frame(dt);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(FrameTime);
  }
  // A finger down and up on the middle of a named overlay element, as the player taps.
  static void Tap(const std::string& name) {
    SceneObject* o = FindInScene(name);
    ASSERT_NE(o, nullptr) << name;
    glm::vec2 at = o->GetComponent<UiRect>()->ScreenPosition();
    UiSystem::Press(0, at);
    UiSystem::Release(0, at);
  }
  // Any object of the scene by name, switched off ones too.
  static SceneObject* FindInScene(const std::string& name) {
    for (SceneObject* root : Scene::Roots()) {
      if (root->Name() == name) return root;
      if (Node* below = root->GetNode().Find(name)) return below->Object();
    }
    return nullptr;
  }
  // Whether a named object is switched on, its parents too.
  static bool Shown(const std::string& name) { return FindInScene(name)->ActiveInHierarchy(); }

  // The level scene: the base level's master and camera, the overlay copy (id 7000) and extra.
  void WriteScenes(const nlohmann::json& extra = nlohmann::json::array()) const {
    std::ifstream in(std::string(QR_CONTENT_DIR) + "/templates/Level.json");
    nlohmann::json level = nlohmann::json::parse(in);
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& o : level["objects"])
      if (o.value("name", "") == "Level Master" || o.value("name", "") == "Main Camera") kept.push_back(o);
    kept.push_back({{"id", 7000}, {"template", "Interface"}, {"name", "Interface"}});
    for (const auto& o : extra) kept.push_back(o);
    std::ofstream(_dir / "level.json") << nlohmann::json{{"objects", kept}}.dump();
    std::ofstream(_dir / "boot.json")
        << R"({"objects": [{"id": 1, "name": "LevelManager", "components": [{"id": 2, "type": "LevelManager"}]}]})";
  }

 private:
  std::filesystem::path _dir;
};

}  // namespace qr::test
