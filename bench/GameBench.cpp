// The running game as play runs it: the headless run's real-time ratio over 1200 s of the bot
// playing from level 1 (every level change included); the full course (level 22: six
// platforms, four tractors) played to its end, with the time of every fixed step (fields
// revealed, chunks taken and growing back, the bot and three computer tractors); each level's
// load, the first time (cold) and again (warm), with the memory taken across the changes, and
// the build of the full course's objects alone; and a frame of the full course with and
// without drawing.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/GameRunner.hpp"
#include "platform/analytics/Analytics.hpp"
#include "platform/analytics/NdjsonFileSink.hpp"
#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/SceneManager.hpp"
#include "platform/core/ScenePlan.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/OffscreenContext.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/UiSystem.hpp"
#include "progression/LevelMaster.hpp"
#include "tractors/Tractor.hpp"
#include "tractors/TractorBot.hpp"

namespace qr {
namespace {

constexpr float FrameTime = 1.0f / 60.0f;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// Resident and peak resident memory of this process, in MB; the peak can be reset.
double StatusMb(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size()) / 1024.0;
  return 0;
}
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::filesystem::path FreshDataFolder(const char* name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The command-line headless run, in this process: --headless --autoplay --seconds 1200 --seed 7.
void HeadlessRealTimeRatio(benchmark::State& state) {
  constexpr float Seconds = 1200.0f;
  std::vector<std::string> log;
  for (auto _ : state) {
    GameOptions options;
    options.Headless = true;
    options.Autoplay = true;
    options.Seconds = Seconds;
    options.Seed = 7;
    options.DataDir = FreshDataFolder("quarry-game-bench-headless").string();
    options.ContentDir = QR_CONTENT_DIR;
    options.BuildList = QR_BUILD_LIST;
    log.clear();
    Log::Capture(&log);
    auto t0 = Clock::now();
    const int code = RunGame(options);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    Log::Capture(nullptr);
    if (code != 0) state.SkipWithError("the headless run failed");
    state.counters["realtime_ratio"] = Seconds / wall;
  }
  state.counters["levels_finished"] =
      static_cast<double>(std::count_if(log.begin(), log.end(), [](const std::string& l) {
        return l.rfind("EVENT: FINISHED", 0) == 0;
      }));
}

// Starts the game on level 22, the full course of six platforms and four tractors (21 levels
// saved as completed), in a fresh data folder.
// As the game's display loop does: input, drawing and overlay join the frame before the first
// scene loads (drawing itself stays off unless a case switches it on).
void StartLevel(int level) {
  Input::Install();
  RenderSystem::Install();
  UiSystem::Install();
  Application::SetContentDir(QR_CONTENT_DIR);
  RegisterAllComponents();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quarry-game-bench";
  std::filesystem::remove_all(dir);
  FileSystem::CreateDirectories(dir.string());
  FileSystem::SetPersistentDataPath(dir.string());
  FileSystem::WriteTextAtomic((dir / "Save.json").string(), "{\"CurrentLevel\":" + std::to_string(level - 1) + "}");
  Analytics::Create(std::make_unique<NdjsonFileSink>((dir / NdjsonFileSink::DefaultFileName).string()));
  SceneManager::LoadBuildList(QR_BUILD_LIST);
  SceneManager::LoadSceneNow(0);
}

void StartFullCourse() { StartLevel(22); }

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

// Times each fixed step between a hook added before the physics world's and one added after.
struct StepTimer {
  std::vector<double> Ms;
  Clock::time_point Began;
  void Install(bool before) {
    Engine::AddHook(FrameStage::FixedStep, [this, before] {
      if (before) Began = Clock::now();
      else Ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Began).count());
    });
  }
};

// A level played to its end by the bot against the computer tractors, every fixed step timed:
// level 22 (the full course) and level 5, at most 120 s of play each.
void LevelPlayed(benchmark::State& state, int level) {
  static StepTimer timer;
  static bool hooked = false;
  if (!hooked) timer.Install(true);  // before the world's hook, which joins with the first collider
  for (auto _ : state) {
    StartLevel(level);
    // Scene 0's level manager loads the level at the end of the first frame.
    while (SceneManager::ActiveSceneIndex() == 0) Frame();
    if (!hooked) timer.Install(false);
    hooked = true;
    timer.Ms.clear();
    std::vector<double> frames;
    const int scene = SceneManager::ActiveSceneIndex();
    for (int i = 0; i < 120 * 60 && SceneManager::ActiveSceneIndex() == scene; ++i) {
      LevelMaster* level = LevelMaster::Instance();
      if (level && level->Completed()) break;
      auto t0 = Clock::now();
      Frame();
      frames.push_back(Ms(Clock::now() - t0));
    }
    state.counters["play_seconds"] = static_cast<double>(frames.size()) / 60.0;
    state.counters["step_median_ms"] = Quantile(timer.Ms, 0.5);
    state.counters["step_p99_ms"] = Quantile(timer.Ms, 0.99);
    state.counters["step_max_ms"] = Quantile(timer.Ms, 1.0);
    state.counters["steps_over_1ms"] =
        static_cast<double>(std::count_if(timer.Ms.begin(), timer.Ms.end(), [](double m) { return m > 1.0; }));
    state.counters["frame_median_ms"] = Quantile(frames, 0.5);
    state.counters["frame_p99_ms"] = Quantile(frames, 0.99);
    state.counters["tractors"] = static_cast<double>(Scene::FindObjectsOfType<Tractor>().size());
    Stop();
  }
}

// Each level scene loaded twice in a row (the first load cold, the second warm: its parse is
// kept), after 5 s of play on the one before; the peak memory across the changes; where the
// cold loads' time goes. Each level's two times are listed on standard error.
void LevelLoads(benchmark::State& state) {
  constexpr int FullCourse = 22;  // build index of level 22
  for (auto _ : state) {
    StartFullCourse();
    // Loaded here in build order, not where the saved progress leads: each is read ahead
    // while the one before plays.
    SceneManager::ExpectedNext = nullptr;
    std::vector<std::string> log;
    Log::Capture(&log);
    double highestPeak = 0, mostGrowth = 0;
    std::vector<double> loads[2];
    SceneLoadTimes coldParts;
    std::string table = "level  cold ms  warm ms  objects\n";
    for (int level = 1; level < SceneManager::SceneCount(); ++level) {
      double ms[2] = {0, 0};
      for (int warm = 0; warm < 2; ++warm) {
        for (int i = 0; i < 300; ++i) Frame();
        const double before = StatusMb("VmRSS:");
        ResetPeakMemory();
        auto t0 = Clock::now();
        SceneManager::LoadSceneNow(level);
        ms[warm] = Ms(Clock::now() - t0);
        loads[warm].push_back(ms[warm]);
        if (level == FullCourse) state.counters[warm ? "load_warm_ms_full_course" : "load_cold_ms_full_course"] = ms[warm];
        if (!warm) {
          const SceneLoadTimes& t = SceneManager::LastLoadTimes();
          coldParts.ReadMs += t.ReadMs;
          coldParts.ClearMs += t.ClearMs;
          coldParts.BuildMs += t.BuildMs;
          coldParts.StartMs += t.StartMs;
        }
        const double peak = StatusMb("VmHWM:");
        highestPeak = std::max(highestPeak, peak);
        mostGrowth = std::max(mostGrowth, peak - before);
      }
      char row[96];
      std::snprintf(row, sizeof row, "%5d  %7.1f  %7.1f  %7zu\n", level, ms[0], ms[1], Scene::ObjectCount());
      table += row;
    }
    Log::Capture(nullptr);
    std::fputs(table.c_str(), stderr);
    for (int warm = 0; warm < 2; ++warm) {
      const std::string kind = warm ? "warm" : "cold";
      double sum = 0;
      for (double ms : loads[warm]) sum += ms;
      state.counters["load_" + kind + "_ms_mean"] = loads[warm].empty() ? 0 : sum / static_cast<double>(loads[warm].size());
      state.counters["load_" + kind + "_ms_max"] = Quantile(loads[warm], 1.0);
    }
    // A cold load's parts, mean over the levels: reading and parsing the file, taking the old
    // scene down, making the new objects, their creation and start steps.
    const double levels = std::max<double>(1, static_cast<double>(loads[0].size()));
    state.counters["cold_read_ms"] = coldParts.ReadMs / levels;
    state.counters["cold_clear_ms"] = coldParts.ClearMs / levels;
    state.counters["cold_build_ms"] = coldParts.BuildMs / levels;
    state.counters["cold_start_ms"] = coldParts.StartMs / levels;
    // The most the process held during a change, and the most a change added to what it held.
    state.counters["change_peak_mb"] = highestPeak;
    state.counters["change_growth_mb"] = mostGrowth;
    Stop();
  }
}

// The build of the full course's objects alone, from its parsed file: reading the document
// as it goes (what a load does when the file was not read ahead) against building from the
// plan the read ahead makes on its worker, and the time the worker takes to make that plan.
void LevelBuild(benchmark::State& state) {
  constexpr int FullCourse = 22;
  constexpr int Builds = 10;
  for (auto _ : state) {
    StartFullCourse();
    const std::string path = SceneManager::BuildList()[FullCourse];
    const CompactJson doc = JsonText::ParseCompact(*FileSystem::ReadText(path), path);
    double fromDoc = 0, fromPlan = 0, plans = 0;
    for (int i = 0; i < Builds; ++i) {
      auto t0 = Clock::now();
      std::vector<SceneObject*> roots = SceneFile::FromDoc(doc.Root(), path);
      fromDoc += Ms(Clock::now() - t0);
      for (SceneObject* r : roots) Scene::DeleteDetached(r);
      t0 = Clock::now();
      const ScenePlan plan = ScenePlan::Make(doc.Root(), path);
      plans += Ms(Clock::now() - t0);
      t0 = Clock::now();
      roots = SceneFile::FromPlan(plan, path);
      fromPlan += Ms(Clock::now() - t0);
      for (SceneObject* r : roots) Scene::DeleteDetached(r);
    }
    state.counters["build_from_doc_ms"] = fromDoc / Builds;
    state.counters["build_from_plan_ms"] = fromPlan / Builds;
    state.counters["plan_ms"] = plans / Builds;
    Stop();
  }
}

// The full course first: its step timer must be hooked in before the physics world's own hook.
void FullCoursePlayed(benchmark::State& state) { LevelPlayed(state, 22); }
void Level5Played(benchmark::State& state) { LevelPlayed(state, 5); }

BENCHMARK(FullCoursePlayed)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Level5Played)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(LevelLoads)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(LevelBuild)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(HeadlessRealTimeRatio)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(GameFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);
BENCHMARK(DrawnGameFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);

}  // namespace
}  // namespace qr

BENCHMARK_MAIN();
