/*
 * Goes through every cue by its number and checks the sound rendered for it and the settings it is
 * played with. Sounds come from SoundOf for a cue and a sample rate, settings from Get for the cue
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "feedback/SoundSet.hpp"

namespace qr::test {
namespace {

constexpr int Rate = 48000;

TEST(SoundSet, EveryCueIsAShortAudibleSoundThatStartsAndEndsInSilence) {
  for (int i = 0; i < CueCount; ++i) {
    const Cue cue = static_cast<Cue>(i);
    SCOPED_TRACE(i);
    const auto sound = SoundSet::SoundOf(cue, Rate);
    ASSERT_NE(sound, nullptr);
    ASSERT_FALSE(sound->Samples.empty());
    EXPECT_LT(sound->Duration(), 2.5);
    const auto& s = sound->Samples;
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::abs(v));
    // Loudness is judged after the cue's volume is applied, while the limit of 1.0 below holds for
    // the raw samples.
    EXPECT_GT(peak * SoundSet::Get(cue).Volume, 0.05f);
    EXPECT_LE(peak, 1.0f);
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_LT(std::abs(s.back()), 0.01f);
  }
}

TEST(SoundSet, OnlyTheTapPlaysThroughAPauseAndPickupsAreRateLimited) {
  for (int i = 0; i < CueCount; ++i) {
    const Cue cue = static_cast<Cue>(i);
    // Compares two truths, so it fails both for another cue on the interface bus and for a tap
    // that is not on it.
    EXPECT_EQ(SoundSet::Get(cue).Bus == AudioBus::Interface, cue == Cue::ButtonTap) << i;
  }
  EXPECT_GT(SoundSet::Get(Cue::ChunkJoined).MinInterval, 0.0f);
  EXPECT_GT(SoundSet::Get(Cue::StoneBroken).MinInterval, 0.0f);
}

TEST(SoundSet, SoundsAreRenderedOncePerRate) {
  const auto a = SoundSet::SoundOf(Cue::Win, Rate);
  // Compares the pointers: a second request at the same rate must return the very same sound.
  EXPECT_EQ(SoundSet::SoundOf(Cue::Win, Rate), a);
  const auto b = SoundSet::SoundOf(Cue::Win, 22050);
  EXPECT_EQ(b->SampleRate, 22050);
  EXPECT_NEAR(b->Duration(), a->Duration(), 0.001);
}

}  // namespace
}  // namespace qr::test
