// Costs of the progression spine: the save round trip (with its flush to disk), the frame-rate
// figures of a long level, and one level's pair of reports written to the analytics file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/analytics/Analytics.hpp"
#include "platform/analytics/FrameRateMeter.hpp"
#include "platform/analytics/NdjsonFileSink.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Random.hpp"
#include "progression/SaveMaster.hpp"

namespace {

std::filesystem::path BenchDir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("qr-bench-") + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_SaveThenLoad(benchmark::State& state) {
  const auto dir = BenchDir("save");
  qr::FileSystem::SetPersistentDataPath(dir.string());
  int level = 0;
  for (auto _ : state) {
    qr::SaveMaster::SaveFile().CurrentLevel = ++level;
    qr::SaveMaster::SaveData();
    qr::SaveMaster::LoadData();
    benchmark::DoNotOptimize(qr::SaveMaster::SaveFile().CurrentLevel);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveThenLoad)->Unit(benchmark::kMicrosecond);

// A ten-minute level at about 60 frames per second, with some jitter.
void BM_FrameRateOfATenMinuteLevel(benchmark::State& state) {
  std::vector<float> frames(36000);
  qr::Random::InitState(7);
  for (float& f : frames) f = qr::Random::Range(1.0f / 70.0f, 1.0f / 25.0f);
  qr::FrameRateMeter meter;
  for (auto _ : state) {
    meter.Start();
    for (float f : frames) meter.AddFrame(f);
    benchmark::DoNotOptimize(meter.Stop());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
}
BENCHMARK(BM_FrameRateOfATenMinuteLevel)->Unit(benchmark::kMicrosecond);

void BM_LevelReportsToFile(benchmark::State& state) {
  const auto dir = BenchDir("analytics");
  qr::Analytics& sdk = qr::Analytics::Create(
      std::make_unique<qr::NdjsonFileSink>((dir / qr::NdjsonFileSink::DefaultFileName).string()));
  for (auto _ : state) {
    sdk.ReportLevelStart("level_12", true, "", "");
    for (int i = 0; i < 60; ++i) sdk.AddFrame(1.0f / 60.0f);
    sdk.ReportLevelEnd("level_12", "win", 42, "", "", "");
  }
  qr::Analytics::Destroy();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LevelReportsToFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
