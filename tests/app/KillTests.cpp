// Kills a process that saves progress in a loop at random moments, hundreds of times, and
// checks after every kill that the save file is absent, the old or a newer count, and never
// anything else; then the real game plays on from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "app/GameProcess.hpp"

extern char** environ;

namespace qr::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

int Count(const fs::path& folder, const std::string& prefix) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().rfind(prefix, 0) == 0;
  return n;
}

// The count of a save file exactly as the game writes it, or -1 for anything else.
long SavedCount(const std::string& text) {
  const std::string head = "{\"CurrentLevel\":";
  if (text.size() <= head.size() + 1 || text.compare(0, head.size(), head) != 0 || text.back() != '}') return -1;
  const std::string digits = text.substr(head.size(), text.size() - head.size() - 1);
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(digits);
}

TEST(KillTest, AKillDuringSavesLeavesTheOldOrTheNewProgressAndTheGamePlaysOn) {
  const int kills = std::getenv("QR_KILLS") ? std::atoi(std::getenv("QR_KILLS")) : 300;
  const fs::path dir = fs::temp_directory_path() / ("qr-kill-" + std::to_string(::getpid()));
  const fs::path data = dir / "data";
  fs::remove_all(dir);
  fs::create_directories(data);
  const fs::path save = data / "Save.json";

  std::mt19937 random(20261224);
  // Up to a few saves long: each save syncs the disk twice, a few milliseconds here.
  std::uniform_int_distribution<int> wait(0, 20000);
  long last = -1;  // no file yet
  int broken = 0, absent = 0, midWrite = 0, refused = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kills; ++i) {
    pid_t child = 0;
    std::string program = QR_KILL_CHILD, folder = data.string();
    char* argv[] = {program.data(), folder.data(), nullptr};
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&files, ready[0]);
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), &files, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&files);
    ::close(ready[1]);
    char c = 0;
    const bool started = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (started) std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended on its own could not own the folder: the killed one kept it.
    if (!WIFSIGNALED(status)) ++refused;

    midWrite += Count(data, "Save.json.tmp.") > 0;
    const std::optional<std::string> text = ReadFile(save);
    if (!text) {
      ++absent;
      EXPECT_EQ(last, -1) << "the file went away after kill " << i;
      continue;
    }
    const long level = SavedCount(*text);
    if (level < 0) {
      ++broken;
      ADD_FAILURE() << "kill " << i << " left " << *text;
      continue;
    }
    EXPECT_GE(level, last) << "kill " << i << " took progress back";
    last = level;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(Count(data, "Save.json.broken"), 0);
  ASSERT_GT(last, 0) << "no save finished before any kill";
  std::cout << "kills: " << kills << ", broken files: " << broken << ", killed while a temporary file was there: "
            << midWrite << ", no file yet: " << absent << ", saved count at the end: " << last << ", " << seconds
            << " s\n";

  // The game starts at the level after the saved count, and clears what the kills left, as
  // well as what a settings write killed the same way would have.
  WriteFile(data / "Settings.json.tmp.1.1", "{\"Sound\":");
  RunResult r = RunGameBinary("--headless --frames 5 --data-dir " + ShellQuote(data.string()), dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_" + std::to_string(last + 1) + ")\n"));
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(Count(data, "Save.json.tmp"), 0);
  EXPECT_EQ(Count(data, "Settings.json.tmp"), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qr::test
