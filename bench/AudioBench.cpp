// What the sound costs: mixing a device buffer with every voice busy (on SDL's audio thread),
// and rendering the game's whole sound set once (at the first sound of a run).
#include <benchmark/benchmark.h>

#include <vector>

#include "feedback/SoundSet.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/Mixer.hpp"

namespace qr {
namespace {

constexpr int Rate = Audio::PreferredSampleRate;
constexpr int Frames = 1024;  // the native device buffer

void MixFullBuffer(benchmark::State& state) {
  Mixer mixer(Rate);
  std::vector<float> out(static_cast<std::size_t>(Frames) * 2);
  const auto sound = SoundSet::SoundOf(Cue::Win, Rate);
  for (auto _ : state) {
    // Keep every voice busy, at rates that need interpolation.
    while (mixer.ActiveVoices() < mixer.Voices())
      mixer.Play(sound, 0.5f, 1.0f + 0.01f * static_cast<float>(mixer.ActiveVoices()));
    mixer.Mix(out.data(), Frames, 2);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["buffer_ms"] = 1000.0 * Frames / Rate;
}
BENCHMARK(MixFullBuffer)->Unit(benchmark::kMicrosecond);

void MixSilence(benchmark::State& state) {
  Mixer mixer(Rate);
  std::vector<float> out(static_cast<std::size_t>(Frames) * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), Frames, 2);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(MixSilence)->Unit(benchmark::kMicrosecond);

void RenderSoundSet(benchmark::State& state) {
  int rate = 44100;
  for (auto _ : state) {
    // A new rate each time, so nothing comes from the kept copies.
    ++rate;
    for (int i = 0; i < CueCount; ++i) benchmark::DoNotOptimize(SoundSet::SoundOf(static_cast<Cue>(i), rate));
  }
}
BENCHMARK(RenderSoundSet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qr

BENCHMARK_MAIN();
