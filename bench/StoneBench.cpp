// Loading a stored six-platform level: file size, reading the scene file, and reading plus
// activating it as a scene load does (creation and start steps, colliders into the world).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/EditorBuilder.hpp"
#include "app/EditorRecipe.hpp"
#include "app/GameRunner.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonArchive.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/SceneManager.hpp"
#include "stone/Chunk.hpp"

namespace qr {
namespace {

// Builds a level from a shipped recipe once and stores it.
std::string BuildLevel(const char* name, void (*adjust)(EditorRecipe&)) {
  Application::SetContentDir(QR_CONTENT_DIR);
  RegisterAllComponents();
  std::string dir = (std::filesystem::temp_directory_path() / "quarry-stone-bench").string();
  FileSystem::CreateDirectories(dir);
  FileSystem::SetPersistentDataPath(dir);
  std::string file = FileSystem::Combine(dir, std::string(name) + ".json");
  EditorRecipe recipe = EditorRecipe::Load(Application::ContentPath("levels/level_22.json"));
  adjust(recipe);
  EditorBuilder::Construct(recipe);
  SceneFile::Write(file, Scene::Roots());
  Application::SetPlaying(true);
  Engine::Shutdown();
  return file;
}

// The full course: six platforms of 75 x 75 chunks, four tractors.
const std::string& SixPlatformLevel() {
  static const std::string path = BuildLevel("six_platforms", [](EditorRecipe& r) {
    r.PlatformsCount = 6;
    r.TractorsCount = 4;
    r.StoneSize = {15.0f, 3.0f, 15.0f};
  });
  return path;
}

// A level of exactly the editor's chunk budget: four platforms of 100 x 100 chunks.
const std::string& BudgetLevel() {
  static const std::string path = BuildLevel("budget", [](EditorRecipe& r) {
    r.PlatformsCount = 4;
    r.TractorsCount = 4;
    r.StoneSize = {20.0f, 3.0f, 20.0f};
    r.BridgesSpace = 5.0f;
    r.BrushCountBounds = glm::vec2(2.0f, 4.0f);
  });
  return path;
}

void BM_SixPlatformLevelRead(benchmark::State& state) {
  const std::string& file = SixPlatformLevel();
  for (auto _ : state) {
    std::vector<SceneObject*> roots = SceneFile::Read(file);
    state.PauseTiming();
    for (SceneObject* r : roots) Scene::DeleteDetached(r);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_SixPlatformLevelRead)->Unit(benchmark::kMillisecond)->Iterations(5);

// The JSON parse alone (into the compact form scene loads use), the part of the read that does
// not depend on the object model.
void BM_SixPlatformLevelParse(benchmark::State& state) {
  const std::string& file = SixPlatformLevel();
  const std::string text = *FileSystem::ReadText(file);
  for (auto _ : state) benchmark::DoNotOptimize(JsonText::ParseCompact(text, file));
}
BENCHMARK(BM_SixPlatformLevelParse)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a scene load costs: read, add, creation steps, start steps (every chunk hides itself).
void LevelLoad(benchmark::State& state, const std::string& file) {
  std::vector<std::string> lines;
  Log::Capture(&lines);
  std::size_t chunks = 0;
  for (auto _ : state) {
    SceneManager::LoadSceneFileNow(file);
    state.PauseTiming();
    chunks = Scene::FindObjectsOfType<Chunk>().size();
    Engine::Shutdown();
    lines.clear();
    state.ResumeTiming();
  }
  Log::Capture(nullptr);
  state.counters["chunks"] = static_cast<double>(chunks);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
void BM_SixPlatformLevelLoad(benchmark::State& state) { LevelLoad(state, SixPlatformLevel()); }
BENCHMARK(BM_SixPlatformLevelLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_BudgetLevelLoad(benchmark::State& state) { LevelLoad(state, BudgetLevel()); }
BENCHMARK(BM_BudgetLevelLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first frame after the load, where the physics world sees every collider for the first time.
void BM_SixPlatformLevelFirstFrame(benchmark::State& state) {
  const std::string& file = SixPlatformLevel();
  std::vector<std::string> lines;
  Log::Capture(&lines);
  for (auto _ : state) {
    state.PauseTiming();
    SceneManager::LoadSceneFileNow(file);
    state.ResumeTiming();
    Engine::Frame(Engine::HeadlessFrameTime);
    state.PauseTiming();
    Engine::Shutdown();
    lines.clear();
    state.ResumeTiming();
  }
  Log::Capture(nullptr);
}
BENCHMARK(BM_SixPlatformLevelFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qr

BENCHMARK_MAIN();
