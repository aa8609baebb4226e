// A frame of the running game on the six-platform level 5, the bot driving the player's
// tractor and three computer tractors racing it: the game's own work (physics step, sensors,
// tractors, chunks, collectors, overlay logic), and the same with the frame drawn off screen.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/GameRunner.hpp"
#include "platform/analytics/Analytics.hpp"
#include "platform/analytics/NdjsonFileSink.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/UiSystem.hpp"
#include "tractors/Tractor.hpp"
#include "tractors/TractorBot.hpp"

namespace qr {
namespace {

constexpr float FrameTime = 1.0f / 60.0f;

// Starts the game on level 22, the full course of six platforms and four tractors (21 levels
// saved as completed), in a fresh data folder.
// As the game's display loop does: input, drawing and overlay join the frame before the first
// scene loads (drawing itself stays off unless a case switches it on).
void StartFullCourse() {
  Input::Install();
  RenderSystem::Install();
  UiSystem::Install();
  Application::SetContentDir(QR_CONTENT_DIR);
  RegisterAllComponents();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quarry-game-bench";
  std::filesystem::remove_all(dir);
  FileSystem::CreateDirectories(dir.string());
  FileSystem::SetPersistentDataPath(dir.string());
  FileSystem::WriteTextAtomic((dir / "Save.json").string(), "{\"CurrentLevel\":21}");
  Analytics::Create(std::make_unique<NdjsonFileSink>((dir / NdjsonFileSink::DefaultFileName).string()));
  SceneManager::LoadBuildList(QR_BUILD_LIST);
  SceneManager::LoadSceneNow(0);
}

void Stop() {
  RenderSystem::SetDrawing(false);
  UiSystem::Uninstall();
  RenderSystem::Uninstall();
  Input::Uninstall();
  // The bot's finger is still down: the next case's bot must be able to press again.
  Input::Reset();
  Engine::Shutdown();
  Analytics::Destroy();
}

void Frame() {
  if (!TractorBot::Instance()) TractorBot::AttachToPlayer();
  Engine::Frame(FrameTime);
}

// Plays on until the mining has spread over the first platform, so the timing sees a race
// under way rather than the level's first frames. The timed 1,200 frames (20 s of play) end
// well before anyone can finish the six platforms, so no scene load falls inside them.
void WarmUp() {
  for (int i = 0; i < 600; ++i) Frame();
}

void GameFrame(benchmark::State& state) {
  StartFullCourse();
  WarmUp();
  for (auto _ : state) Frame();
  state.counters["objects"] = static_cast<double>(Scene::ObjectCount());
  state.counters["tractors"] = static_cast<double>(Scene::FindObjectsOfType<Tractor>().size());
  state.counters["level"] = static_cast<double>(SceneManager::ActiveSceneIndex());
  Stop();
}

void DrawnGameFrame(benchmark::State& state) {
  std::string why;
  auto ctx = OffscreenContext::Create(540, 960, &why);
  if (!ctx) {
    state.SkipWithError(("no off-screen GL: " + why).c_str());
    return;
  }
  StartFullCourse();
  RenderSystem::SetDrawing(true);
  WarmUp();
  for (auto _ : state) {
    Frame();
    glFinish();  // the frame is drawn, not only queued
  }
  state.counters["draw_calls"] = RenderSystem::Stats().DrawCalls;
  if (const char* shot = std::getenv("QR_BENCH_SHOT")) ctx->SaveScreenshot(std::string(shot) + "/game_level5.png");
  Stop();
}

BENCHMARK(GameFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);
BENCHMARK(DrawnGameFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

}  // namespace
}  // namespace qr

BENCHMARK_MAIN();
