/*
 * Renders patches straight to samples, with no mixer or device, and measures the result: levels at
 * the edges, pitch by zero crossings, silence between layers, equality of repeated renders and
 * loudness of noise. Times in a patch are seconds, turned into sample positions through Rate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/AudioFixture.hpp"
#include "platform/audio/Synth.hpp"

namespace qr::test {
namespace {

constexpr int Rate = 48000;

// Strongest frequency of a stretch of samples, by counting upward zero crossings.
float CrossingHz(const std::vector<float>& s, std::size_t from, std::size_t to) {
  // A plain wave rises through zero once a period, so crossings divided by the duration give Hz,
  // averaged over the stretch if the pitch moves. The end must lie above the start, or the
  // division is by zero.
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    if (s[i - 1] < 0.0f && s[i] >= 0.0f) ++crossings;
  return static_cast<float>(crossings) * Rate / static_cast<float>(to - from);
}

TEST(Synth, EveryWaveStartsAndEndsInSilenceWithoutAStep) {
  for (Wave wave : {Wave::Sine, Wave::Triangle, Wave::Square, Wave::Saw, Wave::Noise}) {
    SCOPED_TRACE(static_cast<int>(wave));
    // A square at full level with a near-instant attack is the worst case for a click.
    SynthPatch patch{{{.Shape = wave, .StartHz = 300.0f, .EndHz = 900.0f, .Attack = 0.0f, .Release = 0.05f}}};
    const Sound s = Synth::Render(patch, Rate);
    ASSERT_EQ(s.Samples.size(), static_cast<std::size_t>(0.05f * Rate));
    EXPECT_EQ(s.Samples.front(), 0.0f);
    EXPECT_LT(std::abs(s.Samples.back()), 0.01f);
    // Within the edge fades the level grows from nothing, however sharp the wave.
    const auto edge = static_cast<std::size_t>(Synth::EdgeFade * Rate);
    for (std::size_t i = 0; i < edge; ++i) {
      // One sample of slack over a straight fade: sample 0 may reach 1 / edge. The same bound is
      // applied inward from the last sample.
      const float bound = static_cast<float>(i + 1) / static_cast<float>(edge);
      ASSERT_LE(std::abs(s.Samples[i]), bound) << i;
      ASSERT_LE(std::abs(s.Samples[s.Samples.size() - 1 - i]), bound) << i;
    }
    EXPECT_LE(Peak(s.Samples, 0, s.Samples.size()), 1.0f);
  }
}

TEST(Synth, ASweepMovesFromItsStartToItsEndFrequency) {
  SynthPatch patch{{{.StartHz = 200.0f, .EndHz = 800.0f, .Attack = 0.01f, .Hold = 0.5f, .Release = 0.01f}}};
  const Sound s = Synth::Render(patch, Rate);
  // Over 2400 samples one crossing is worth 20 Hz, so 10 or 11 crossings pass here (200 or 220 Hz)
  // and 37 to 41 at the end.
  EXPECT_NEAR(CrossingHz(s.Samples, 0, Rate / 20), 210.0f, 20.0f);
  EXPECT_NEAR(CrossingHz(s.Samples, s.Samples.size() - Rate / 20, s.Samples.size()), 780.0f, 40.0f);
}

TEST(Synth, LayersStartAtTheirDelayAndTheSoundLastsToTheLastOne) {
  SynthPatch patch{{{.Attack = 0.01f, .Release = 0.05f}, {.Delay = 0.2f, .Attack = 0.01f, .Release = 0.05f}}};
  // The later layer decides: 0.2 + 0.01 + 0.05. The first is over at 0.06, which leaves the silent
  // gap checked below.
  EXPECT_FLOAT_EQ(Synth::Length(patch), 0.26f);
  const Sound s = Synth::Render(patch, Rate);
  EXPECT_EQ(Peak(s.Samples, static_cast<std::size_t>(0.061f * Rate), static_cast<std::size_t>(0.2f * Rate)), 0.0f);
  EXPECT_GT(Peak(s.Samples, static_cast<std::size_t>(0.205f * Rate), static_cast<std::size_t>(0.23f * Rate)), 0.5f);
}

TEST(Synth, TheSamePatchAlwaysGivesTheSameSamplesAndSeedsTellNoiseApart) {
  SynthPatch a{{{.Shape = Wave::Noise, .StartHz = 3000.0f, .Release = 0.05f, .Seed = 7}}};
  // A copy that differs in its seed alone, so nothing else can explain different samples.
  SynthPatch b = a;
  b.Tones[0].Seed = 8;
  EXPECT_EQ(Synth::Render(a, Rate).Samples, Synth::Render(a, Rate).Samples);
  EXPECT_NE(Synth::Render(a, Rate).Samples, Synth::Render(b, Rate).Samples);
}

TEST(Synth, FilteredNoiseKeepsItsLoudnessAtLowCutOffs) {
  for (float hz : {300.0f, 3000.0f, 12000.0f}) {
    // Equal start and end keep the cut-off still, and without attack or release the rms measures a
    // steady level. A low-pass filter lets less noise through the lower it is set, so 300 Hz
    // strains the lower bound most.
    SynthPatch patch{{{.Shape = Wave::Noise, .StartHz = hz, .EndHz = hz, .Attack = 0.0f, .Hold = 0.3f, .Release = 0.0f}}};
    const Sound s = Synth::Render(patch, Rate);
    double sum = 0.0;
    for (float v : s.Samples) sum += static_cast<double>(v) * v;
    const double rms = std::sqrt(sum / static_cast<double>(s.Samples.size()));
    EXPECT_GT(rms, 0.2) << hz;
    EXPECT_LT(rms, 0.7) << hz;
  }
}

}  // namespace
}  // namespace qr::test
