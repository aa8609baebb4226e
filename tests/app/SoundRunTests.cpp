// Plays level 1 with the bot in a real window under Xvfb, with SDL's disk audio driver writing
// what the game sends to the sound card into a file, and listens to that file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/GameProcess.hpp"

namespace qr::test {
namespace {

namespace fs = std::filesystem;

constexpr int Rate = 48000;  // the rate the game asks for; the disk driver takes it as asked
constexpr int Channels = 2;

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Places where a sound starts or stops without an envelope: a loud sample right after (or
// right before) a millisecond of silence.
int Clicks(const std::vector<float>& mono) {
  constexpr std::size_t quiet = Rate / 1000;
  constexpr float silent = 1.0e-4f, loud = 0.02f;
  int clicks = 0;
  std::size_t run = 0;  // silent samples just before i
  for (std::size_t i = 0; i < mono.size(); ++i) {
    const float a = std::abs(mono[i]);
    if (a >= loud && run >= quiet) ++clicks;
    if (a < silent) {
      // The end of a sound: silence must not follow a loud sample directly.
      if (run == 0 && i > 0 && std::abs(mono[i - 1]) >= loud) {
        bool staysSilent = true;
        for (std::size_t j = i; j < std::min(mono.size(), i + quiet); ++j) staysSilent &= std::abs(mono[j]) < silent;
        clicks += staysSilent;
      }
      ++run;
    } else {
      run = 0;
    }
  }
  return clicks;
}

TEST(SoundRun, ABotPlayedLevelOneUnderXvfbWritesSoundWithoutClicks) {
  if (!Have("xvfb-run")) GTEST_SKIP() << "no xvfb-run (package xvfb)";
  const fs::path dir = fs::temp_directory_path() / ("qr-app-sound-run-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path raw = dir / "sound.raw";
  // Level 1 ends at about 15 s of play; the rest hears the win and the next level's start.
  const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + ShellQuote(raw.string()) +
                          " xvfb-run -a " + ShellQuote(QR_GAME_BINARY) + " --autoplay --verbose --seconds 20 --data-dir " +
                          ShellQuote((dir / "data").string()) + " >" + ShellQuote((dir / "out.txt").string()) + " 2>" +
                          ShellQuote((dir / "err.txt").string());
  const int status = std::system(cmd.c_str());
  const std::string out = ReadFile(dir / "out.txt").value_or("");
  const std::string err = ReadFile(dir / "err.txt").value_or("");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << err;
  if (err.find("sound: disk") == std::string::npos) GTEST_SKIP() << "the disk audio driver did not open:\n" << err;
  EXPECT_NE(out.find("EVENT: STARTED (level_1)"), std::string::npos) << out;

  const std::string bytes = ReadFile(raw).value_or("");
  std::vector<float> mono(bytes.size() / sizeof(float) / Channels);
  for (std::size_t i = 0; i < mono.size(); ++i)
    std::memcpy(&mono[i], bytes.data() + i * Channels * sizeof(float), sizeof(float));
  ASSERT_GT(mono.size(), static_cast<std::size_t>(Rate) * 5) << "less than five seconds written";

  // Heard in tenths of a second: the rattle of mining runs through most of the level.
  const std::size_t tenth = Rate / 10;
  int heard = 0, tenths = 0;
  float peak = 0.0f;
  for (std::size_t at = 0; at < mono.size(); at += tenth, ++tenths) {
    float p = 0.0f;
    for (std::size_t i = at; i < std::min(mono.size(), at + tenth); ++i) p = std::max(p, std::abs(mono[i]));
    heard += p > 0.01f;
    peak = std::max(peak, p);
  }
  std::cout << "sound run: " << static_cast<double>(mono.size()) / Rate << " s written, heard in " << heard << " of "
            << tenths << " tenths of a second, peak " << peak << "\n";
  EXPECT_GT(heard, tenths / 4) << heard << " of " << tenths << " tenths heard";
  EXPECT_GT(peak, 0.2f);
  EXPECT_LE(peak, 1.0f);
  EXPECT_EQ(Clicks(mono), 0);
  fs::remove_all(dir);
}

TEST(SoundRun, WithoutAnAudioDeviceTheWindowedGamePlaysSilentAndSaysSoOnce) {
  if (!Have("xvfb-run")) GTEST_SKIP() << "no xvfb-run (package xvfb)";
  const fs::path dir = fs::temp_directory_path() / ("qr-app-silent-run-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string cmd = "SDL_AUDIODRIVER=no-such-driver xvfb-run -a " + ShellQuote(QR_GAME_BINARY) +
                          " --autoplay --verbose --seconds 3 --data-dir " + ShellQuote((dir / "data").string()) + " >" +
                          ShellQuote((dir / "out.txt").string()) + " 2>" + ShellQuote((dir / "err.txt").string());
  const int status = std::system(cmd.c_str());
  const std::string out = ReadFile(dir / "out.txt").value_or("");
  const std::string err = ReadFile(dir / "err.txt").value_or("");
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << err;
  if (err.find("no window") != std::string::npos) GTEST_SKIP() << "no window under Xvfb here:\n" << err;
  EXPECT_NE(out.find("EVENT: STARTED (level_1)"), std::string::npos) << out;
  EXPECT_NE(err.find("sound: no audio"), std::string::npos) << err;
  std::size_t said = 0;
  for (std::size_t at = err.find("running silent"); at != std::string::npos; at = err.find("running silent", at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << err;
  EXPECT_EQ(err.find("warning"), std::string::npos) << "no device is not a fault: " << err;
}

}  // namespace
}  // namespace qr::test
