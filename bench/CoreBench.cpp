// Scene loading, template copies and an idle frame over a large scene.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/core/Application.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/Templates.hpp"

namespace qr {
namespace {

class BenchShape : public Component {
  QR_COMPONENT(BenchShape)
 public:
  glm::vec3 Size{0.2f};
  glm::vec4 Colour{1.0f};
  void Fields(FieldVisitor& v) override {
    v.Field("Size", Size);
    v.Field("Colour", Colour);
  }
};

class BenchState : public Behaviour {
  QR_COMPONENT(BenchState)
 public:
  int Type = 0;
  bool Taken = false;
  BenchShape* Shape = nullptr;
  void Fields(FieldVisitor& v) override {
    v.Field("Type", Type);
    v.Field("Taken", Taken);
    v.Field("Shape", Shape);
  }
  void Awake() override { Taken = false; }
};

class BenchTag : public Component {
  QR_COMPONENT(BenchTag)
 public:
  std::string Note;
  void Fields(FieldVisitor& v) override { v.Field("Note", Note); }
};

constexpr int kObjects = 40000;

// The block template is stored as a file, as content templates are: every scene load after a
// shutdown reads it again.
void Setup() {
  ComponentRegistry::Register<BenchShape>();
  ComponentRegistry::Register<BenchState>();
  ComponentRegistry::Register<BenchTag>();
  static const std::string folder = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "qr-core-bench-templates").string();
    FileSystem::CreateDirectories(dir);
    SceneObject* t = Scene::CreateDetached("Block");
    auto* shape = static_cast<BenchShape*>(t->AttachLoaded(ComponentRegistry::Make("BenchShape")));
    auto* state = static_cast<BenchState*>(t->AttachLoaded(ComponentRegistry::Make("BenchState")));
    t->AttachLoaded(ComponentRegistry::Make("BenchTag"));
    state->Shape = shape;
    SceneFile::Write(FileSystem::Combine(dir, "BenchBlock.json"), {t});
    Scene::DeleteDetached(t);
    return dir;
  }();
  Templates::SetFolder(folder);
}

// Writes a scene of kObjects copies of the block under one root, each with its own
// position and a type for a quarter of them, as a level file stores its chunks.
std::string SceneFilePath() {
  static std::string path;
  if (!path.empty()) return path;
  Setup();
  Application::SetPlaying(false);
  SceneObject* root = Scene::CreateObject("Field");
  SceneObject* tmpl = Templates::Get("BenchBlock");
  for (int i = 0; i < kObjects; ++i) {
    SceneObject* o = Scene::Instantiate(*tmpl, &root->GetNode());
    o->GetNode().SetLocalPosition({(i % 200) * 0.2f, 0.0f, (i / 200) * 0.2f});
    if (i % 4 == 0) o->GetComponent<BenchState>()->Type = 1 + i % 3;
  }
  path = (std::filesystem::temp_directory_path() / "qr-core-bench-scene.json").string();
  SceneFile::Write(path, {root});
  Engine::Shutdown();
  Application::SetPlaying(true);
  return path;
}

void BM_LoadScene40k(benchmark::State& state) {
  std::string path = SceneFilePath();
  SceneManager::SetBuildList({path});
  for (auto _ : state) {
    SceneManager::LoadSceneNow(0);
    benchmark::DoNotOptimize(Scene::ObjectCount());
    state.PauseTiming();
    Engine::Shutdown();
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(kObjects + 1);
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_LoadScene40k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The share of the load that is JSON parsing alone (into the compact form scene loads use).
void BM_ParseScene40kJson(benchmark::State& state) {
  std::string text = *FileSystem::ReadText(SceneFilePath());
  for (auto _ : state) benchmark::DoNotOptimize(JsonText::ParseCompact(text, "bench"));
}
BENCHMARK(BM_ParseScene40kJson)->Unit(benchmark::kMillisecond)->Iterations(5);

// Objects made from the parsed file, no lifecycle yet.
void BM_ReadScene40k(benchmark::State& state) {
  std::string text = *FileSystem::ReadText(SceneFilePath());
  const CompactJson doc = JsonText::ParseCompact(text, "bench");
  for (auto _ : state) {
    auto roots = SceneFile::FromDoc(doc.Root(), "bench");
    state.PauseTiming();
    for (SceneObject* r : roots) Scene::DeleteDetached(r);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadScene40k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Copy10kTemplates(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    state.PauseTiming();
    SceneObject* tmpl = Templates::Get("BenchBlock");  // read again after each shutdown
    state.ResumeTiming();
    SceneObject* root = Scene::CreateObject("Copies");
    for (int i = 0; i < 10000; ++i) Scene::Instantiate(*tmpl, &root->GetNode());
    state.PauseTiming();
    Engine::Shutdown();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Copy10kTemplates)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IdleFrame40k(benchmark::State& state) {
  std::string path = SceneFilePath();
  SceneManager::SetBuildList({path});
  SceneManager::LoadSceneNow(0);
  for (auto _ : state) Engine::Frame(1.0f / 60.0f);
  Engine::Shutdown();
}
BENCHMARK(BM_IdleFrame40k)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qr

BENCHMARK_MAIN();
