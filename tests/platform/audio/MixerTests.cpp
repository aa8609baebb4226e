/*
 * Drives a Mixer by hand, with no device: sounds are started between calls to Mix, so time is
 * simply the number of samples mixed. The output is judged by its peaks, for what is heard or
 * silent, and by the steps between neighbouring samples, for clicks. A table of scripts covers
 * plain timing; the tests after it cover playing rates, the voice limit, switching off, pausing
 * and stereo.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/Mixer.hpp"
#include "platform/audio/AudioFixture.hpp"

namespace qr::test {
namespace {

// A script of sounds started at given times, mixed in 10 ms blocks; each check names a
// stretch of the output that must be heard or must be silent.
struct Start {
  // In seconds, rounded to the nearest 10 ms block.
  float At;
  float Length;
};
struct Expect {
  float From;
  float To;
  // True asks for sound in every 10 ms window of the stretch, false for exact zeros.
  bool Heard;
};
struct Script {
  const char* Name;
  std::vector<Start> Starts;
  std::vector<Expect> Expects;
};

std::vector<float> RunScript(const Script& script, float total) {
  Mixer mixer(TestRate);
  const int block = TestRate / 100;
  std::vector<float> out;
  std::vector<float> chunk(static_cast<std::size_t>(block));
  for (int b = 0; b * 0.01f < total; ++b) {
    // Starts come before the block's Mix, so a sound begins with that block. Adding 0.5 before the
    // cast rounds: 0.6 s becomes block 60 even if the product lands just under it.
    for (const Start& s : script.Starts)
      if (static_cast<int>(s.At * 100.0f + 0.5f) == b) mixer.Play(Plateau(s.Length));
    mixer.Mix(chunk.data(), block, 1);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

TEST(Mixer, OutputIsHeardExactlyWhereTheScriptPlaysASound) {
  // Stretches that must be heard keep 10 ms away from a sound's ends to clear its ramps: a start
  // at 0.2 lasting 0.3 ends at 0.5 and is checked from 0.21 to 0.49.
  const std::vector<Script> scripts = {
      {"nothing played", {}, {{0.0f, 1.0f, false}}},
      {"one sound", {{0.2f, 0.3f}}, {{0.0f, 0.2f, false}, {0.21f, 0.49f, true}, {0.51f, 1.0f, false}}},
      {"two apart",
       {{0.1f, 0.1f}, {0.6f, 0.2f}},
       {{0.0f, 0.1f, false}, {0.11f, 0.19f, true}, {0.21f, 0.6f, false}, {0.61f, 0.79f, true}, {0.81f, 1.0f, false}}},
      {"overlapping", {{0.0f, 0.5f}, {0.3f, 0.5f}}, {{0.01f, 0.79f, true}, {0.81f, 1.0f, false}}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.Name);
    const std::vector<float> out = RunScript(script, 1.0f);
    for (const Expect& e : script.Expects) {
      const auto from = static_cast<std::size_t>(e.From * TestRate);
      const auto to = static_cast<std::size_t>(e.To * TestRate);
      if (e.Heard) {
        // Heard all through, not only somewhere in the stretch.
        for (std::size_t at = from; at + TestRate / 100 <= to; at += TestRate / 100)
          EXPECT_GT(Peak(out, at, at + TestRate / 100), 0.2f) << "at " << static_cast<float>(at) / TestRate;
      } else {
        EXPECT_EQ(Peak(out, from, to), 0.0f) << e.From << " .. " << e.To;
      }
    }
  }
}

TEST(Mixer, RateChangesPitchAndLength) {
  Mixer mixer(TestRate);
  // At rate 2 the 0.4 s sound is over in 0.2 s, so it is heard just before that and gone 1 ms
  // after.
  ASSERT_TRUE(mixer.Play(Plateau(0.4f), 1.0f, 2.0f));
  const std::vector<float> out = MixSeconds(mixer, 0.5f);
  EXPECT_GT(Peak(out, static_cast<std::size_t>(0.19f * TestRate), static_cast<std::size_t>(0.195f * TestRate)), 0.2f);
  EXPECT_EQ(Peak(out, static_cast<std::size_t>(0.201f * TestRate), out.size()), 0.0f);
}

TEST(Mixer, SoundsAtAnotherRateKeepTheirLength) {
  Mixer mixer(TestRate);
  // These are 4000 samples at 16000 a second; played one for one at 8000 they would last 0.5 s,
  // not 0.25.
  ASSERT_TRUE(mixer.Play(Plateau(0.25f, 0.5f, TestRate * 2)));
  const std::vector<float> out = MixSeconds(mixer, 0.5f);
  EXPECT_GT(Peak(out, static_cast<std::size_t>(0.2f * TestRate), static_cast<std::size_t>(0.24f * TestRate)), 0.2f);
  EXPECT_EQ(Peak(out, static_cast<std::size_t>(0.26f * TestRate), out.size()), 0.0f);
}

TEST(Mixer, AFullMixerStealsTheOldestVoiceWithAFadeNotACut) {
  Mixer mixer(TestRate, 2);
  mixer.Play(Plateau(1.0f));
  // Brings the loud voice past its ramp and makes it the older one. Taken at its very start it
  // would be near zero, and a cut would not show.
  MixSeconds(mixer, 0.05f);
  mixer.Play(Plateau(1.0f, 0.1f));
  MixSeconds(mixer, 0.05f);
  // The third start takes the oldest (the loud one) away: it must fade, never jump.
  mixer.Play(Plateau(1.0f, 0.1f));
  const std::vector<float> out = MixSeconds(mixer, 0.1f);
  EXPECT_LT(LargestStep(out), 0.2f);  // a cut of the 0.5 plateau would step by 0.5
  EXPECT_NEAR(out.back(), 0.2f, 0.01f);  // the two quiet ones go on
  EXPECT_EQ(mixer.ActiveVoices(), 2);
}

TEST(Mixer, NeverMoreVoicesThanItHasAndTheSumStaysInRange) {
  Mixer mixer(TestRate, 4);
  // Four voices at 0.9 would add up to 3.6, so a peak between the knee and 1 shows the limiter at
  // work.
  for (int i = 0; i < 40; ++i) mixer.Play(Plateau(0.5f, 0.9f));
  std::vector<float> out = MixSeconds(mixer, 0.1f);
  EXPECT_LE(mixer.ActiveVoices(), 4);
  EXPECT_LE(Peak(out, 0, out.size()), 1.0f);
  EXPECT_GT(Peak(out, 0, out.size()), Mixer::LimiterKnee);
}

TEST(Mixer, WithSoundOffNothingIsMixed) {
  Mixer mixer(TestRate);
  mixer.SetEnabled(false);
  // Refused at once, not kept for later, so it does not count as started.
  EXPECT_FALSE(mixer.Play(Plateau(0.2f)));
  const std::vector<float> out = MixSeconds(mixer, 0.3f);
  EXPECT_EQ(Peak(out, 0, out.size()), 0.0f);
  EXPECT_EQ(mixer.StartedCount(), 0u);
}

TEST(Mixer, SwitchingSoundOffFadesWhatPlaysThenMixesNothing) {
  Mixer mixer(TestRate);
  mixer.Play(Plateau(1.0f));
  std::vector<float> out = MixSeconds(mixer, 0.1f);
  mixer.SetEnabled(false);
  const std::vector<float> after = MixSeconds(mixer, 0.2f);
  // Joined so that the seam between the two buffers is measured too.
  out.insert(out.end(), after.begin(), after.end());
  EXPECT_LT(LargestStep(out), 0.2f);
  // One sample more, as the cast drops any fraction of the fade's length.
  const auto fade = static_cast<std::size_t>(Mixer::FadeSeconds * TestRate) + 1;
  EXPECT_EQ(Peak(after, fade, after.size()), 0.0f);
  EXPECT_EQ(mixer.ActiveVoices(), 0);
  mixer.SetEnabled(true);
  EXPECT_TRUE(mixer.Play(Plateau(0.1f)));
}

TEST(Mixer, APauseHoldsGameSoundsWhereTheyWereAndLetsInterfaceSoundsPlay) {
  Mixer mixer(TestRate);
  mixer.Play(Plateau(0.3f));
  std::vector<float> before = MixSeconds(mixer, 0.1f);
  mixer.SetPaused(true);
  // Longer than the 0.2 s the sound has left: had it run on unheard, nothing would remain after
  // the resume.
  std::vector<float> paused = MixSeconds(mixer, 0.5f);
  const auto fade = static_cast<std::size_t>(Mixer::FadeSeconds * TestRate) + 1;
  EXPECT_EQ(Peak(paused, fade, paused.size()), 0.0f);

  mixer.Play(Plateau(0.1f), 1.0f, 1.0f, AudioBus::Interface);
  std::vector<float> tap = MixSeconds(mixer, 0.2f);
  EXPECT_GT(Peak(tap, 0, static_cast<std::size_t>(0.09f * TestRate)), 0.2f);
  // The tap is over and the pause still holds: a sound on the interface bus must not wake the game
  // sound.
  EXPECT_EQ(Peak(tap, static_cast<std::size_t>(0.11f * TestRate), tap.size()), 0.0f);

  // Resumed, the game sound plays out the 0.2 s it had left.
  mixer.SetPaused(false);
  std::vector<float> resumed = MixSeconds(mixer, 0.4f);
  EXPECT_GT(Peak(resumed, static_cast<std::size_t>(0.18f * TestRate), static_cast<std::size_t>(0.19f * TestRate)), 0.2f);
  EXPECT_EQ(Peak(resumed, static_cast<std::size_t>(0.22f * TestRate), resumed.size()), 0.0f);
  // The tap's buffer is left out: the paused part already ends in silence, which is where the
  // resumed part picks up.
  before.insert(before.end(), paused.begin(), paused.end());
  before.insert(before.end(), resumed.begin(), resumed.end());
  EXPECT_LT(LargestStep(before), 0.2f);
}

TEST(Mixer, AGameSoundStartedDuringAPauseWaitsForTheResume) {
  Mixer mixer(TestRate);
  mixer.SetPaused(true);
  ASSERT_TRUE(mixer.Play(Plateau(0.1f)));
  std::vector<float> paused = MixSeconds(mixer, 0.3f);
  // Checked from the first sample, with no room for a fade, since nothing was playing when the
  // pause began.
  EXPECT_EQ(Peak(paused, 0, paused.size()), 0.0f);
  mixer.SetPaused(false);
  std::vector<float> resumed = MixSeconds(mixer, 0.2f);
  EXPECT_GT(Peak(resumed, 0, static_cast<std::size_t>(0.09f * TestRate)), 0.2f);
}

TEST(Mixer, StereoOutputCarriesTheMixOnBothChannels) {
  Mixer mixer(TestRate);
  mixer.Play(Plateau(0.1f));
  std::vector<float> out(2 * 400);
  // The count is in frames: 400 frames of two channels fill the 800 floats.
  mixer.Mix(out.data(), 400, 2);
  for (std::size_t i = 0; i < 400; ++i) ASSERT_EQ(out[2 * i], out[2 * i + 1]);
  // Two silent channels would match as well, so the level is checked too.
  EXPECT_GT(Peak(out, 0, out.size()), 0.2f);
}

}  // namespace
}  // namespace qr::test
