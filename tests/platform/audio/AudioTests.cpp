/*
 * Checks the program-wide sound and vibration switches, the silent fallback and the output of a
 * real driver. Offline tests pull samples by hand, so time passes only as they render; driver
 * tests choose an SDL driver through environment variables, which must be set before Audio::Open.
 * Both kinds change state that belongs to the process, so the fixture puts it back after each
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <unistd.h>
#ifdef __linux__
#include <dlfcn.h>
#endif

#include "platform/audio/Audio.hpp"
#include "platform/audio/AudioFixture.hpp"
#include "platform/audio/Vibration.hpp"
#include "platform/core/Log.hpp"

namespace qr::test {
namespace {

class AudioTest : public ::testing::Test {
 protected:
  // Closing is not enough: the sound and pause switches survive Close and would silence later
  // tests. This also runs after a failed ASSERT or a skip.
  void TearDown() override {
    Audio::Close();
    Audio::SetSoundOn(true);
    Audio::SetPaused(false);
    Vibration::SetEnabled(true);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  static std::vector<float> Render(float seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * static_cast<float>(Audio::SampleRate())));
    Audio::Render(out.data(), static_cast<int>(out.size()), 1);
    return out;
  }
};

TEST_F(AudioTest, TheSwitchesHoldAcrossOpenAndClose) {
  // Set while nothing is open, so the mixer made next has to take the switch over.
  Audio::SetSoundOn(false);
  Audio::OpenOffline(TestRate);
  EXPECT_FALSE(Audio::Play(Plateau(0.1f)));
  std::vector<float> out = Render(0.2f);
  EXPECT_EQ(Peak(out, 0, out.size()), 0.0f);

  Audio::SetSoundOn(true);
  Audio::SetPaused(true);
  Audio::Close();
  Audio::OpenOffline(TestRate);
  EXPECT_TRUE(Audio::Paused());
  // A pause accepts the sound and holds it, where sound off refuses it. The 0.1 s plateau would
  // run out within the 0.2 s rendered next, so hearing it after the resume shows that it waited.
  ASSERT_TRUE(Audio::Play(Plateau(0.1f)));
  out = Render(0.2f);
  EXPECT_EQ(Peak(out, 0, out.size()), 0.0f);
  Audio::SetPaused(false);
  out = Render(0.2f);
  EXPECT_GT(Peak(out, 0, out.size()), 0.2f);
}

TEST_F(AudioTest, WithoutAMixerPlayingDoesNothingAndSaysNothingWentOut) {
  Audio::Close();
  EXPECT_FALSE(Audio::Play(Plateau(0.1f)));
  EXPECT_EQ(Audio::StartedCount(), 0u);
  // Filled with ones, so the check passes only if Render itself writes the silence.
  std::vector<float> out(100, 1.0f);
  Audio::Render(out.data(), 100, 1);
  EXPECT_EQ(Peak(out, 0, out.size()), 0.0f);
}

TEST_F(AudioTest, RunningSilentIsSaidOnceInTheDebugLog) {
  const auto said = [](const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("running silent") != std::string::npos; });
  };
  std::vector<std::string> first, again;
  Log::Capture(&first);
  Audio::RunSilent("test");
  // Later lines go to a second list, which must stay free of the message both for RunSilent and
  // for an Open that fails.
  Log::Capture(&again);
  Audio::RunSilent("test");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(Audio::Open());
  Log::Capture(nullptr);
  // Once per program: an earlier test of this process may have said it already.
  EXPECT_LE(said(first), 1);
  EXPECT_EQ(said(again), 0);
  EXPECT_FALSE(Audio::IsOpen());
  EXPECT_FALSE(Audio::Play(Plateau(0.1f)));
}

#ifdef __linux__
// SDL's ALSA backend loads a library that prints its failures to standard error on its own.
TEST_F(AudioTest, AlsaComplaintsGoToTheDebugLogNotStandardError) {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) GTEST_SKIP() << "no ALSA library here";
  dlclose(alsa);
  // A card that no machine has: the library complains on any machine, sound card or not.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CARD", "qr-no-such-card", 1);
  const std::string errFile = (std::filesystem::temp_directory_path() / ("qr-alsa-" + std::to_string(getpid()) + ".err")).string();
  std::fflush(stderr);
  // The swap is made on descriptor 2 itself, which also catches what a C library prints without
  // going through C++ streams.
  const int saved = dup(2);
  std::FILE* sink = std::fopen(errFile.c_str(), "w");
  ASSERT_NE(sink, nullptr);
  dup2(fileno(sink), 2);
  std::vector<std::string> lines;
  Log::Capture(&lines);
  Audio::Open();
  Audio::Close();
  Log::Capture(nullptr);
  std::fflush(stderr);
  // Swapped back before the checks, so their failure messages reach the real standard error.
  dup2(saved, 2);
  close(saved);
  std::fclose(sink);
  unsetenv("ALSA_CARD");
  std::ifstream in(errFile);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(errFile);
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("sound: ALSA") != std::string::npos; }));
}
#endif

TEST_F(AudioTest, TheDiskDriverRecordsWhatIsPlayed) {
  const std::string file = (std::filesystem::temp_directory_path() / ("qr-audio-" + std::to_string(getpid()) + ".raw")).string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  // The driver writes a buffer at a time at the pace of the sound; a short delay each.
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  if (!Audio::Open()) GTEST_SKIP() << "SDL has no disk audio driver here: " << SDL_GetError();
  ASSERT_TRUE(Audio::HasDevice());
  // Silence first, then the sound: the file must hold both, in that order.
  SDL_Delay(50);
  ASSERT_TRUE(Audio::Play(Plateau(0.3f, 0.5f, Audio::SampleRate())));
  // Half a second of stereo floats is rate / 2 * 2 * 4 bytes, so 192000 at a rate of 48000. That
  // covers the 0.3 s sound with 0.2 s to spare.
  const std::uintmax_t written = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
  // Half a second past the start of the sound, stereo.
  const std::uintmax_t want = written + static_cast<std::uintmax_t>(Audio::SampleRate()) * sizeof(float);
  // Gives up after 1000 waits of 10 ms, so a stalled driver ends in the size check below and not
  // in a hang.
  for (int i = 0; i < 1000 && (!std::filesystem::exists(file) || std::filesystem::file_size(file) < want); ++i)
    SDL_Delay(10);
  Audio::Close();
  unsetenv("SDL_DISKAUDIODELAY");

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(file.c_str());
  std::vector<float> pcm(bytes.size() / sizeof(float));
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(float));
  ASSERT_GE(pcm.size(), want / sizeof(float));
  EXPECT_EQ(pcm.front(), 0.0f);
  EXPECT_GT(Peak(pcm, 0, pcm.size()), 0.4f);
  // Samples are interleaved, and equal channels add no step of their own. At 48000 the plateau
  // climbs 0.5 over 96 frames, about 0.005 a frame, far under this limit, while a cut at full
  // level would exceed it.
  EXPECT_LT(LargestStep(pcm), 0.1f);
}

TEST_F(AudioTest, VibrationCountsPulsesOnlyWhileOnAndNeedsNoDevice) {
  Vibration::Open();  // no rumble device on a test machine is the usual case
  // The count is not reset between tests, so it is compared with where it stood.
  const int before = Vibration::PulseCount();
  Vibration::Pulse(40);
  EXPECT_EQ(Vibration::PulseCount(), before + 1);
  EXPECT_EQ(Vibration::LastPulseMilliseconds(), 40);
  Vibration::SetEnabled(false);
  // Dropped while off: neither the count nor the last length may move.
  Vibration::Pulse(80);
  EXPECT_EQ(Vibration::PulseCount(), before + 1);
  EXPECT_EQ(Vibration::LastPulseMilliseconds(), 40);
  Vibration::Close();
}

}  // namespace
}  // namespace qr::test
