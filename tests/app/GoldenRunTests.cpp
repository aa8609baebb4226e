// Plays a fixed seed headless through several levels with the bot and compares what the run
// reports with a stored copy in fixtures/golden/: the log (standard output), the player's
// carried-count debug lines (standard error with --verbose) and the analytics file. The run
// covers every kind of level, lost and regrown chunks and the level changes, so a change that
// should leave play alone (speed work, clean-ups) must leave these byte-identical.
//
// A change that alters play on purpose regenerates the copy in the same commit and says why:
//   scripts/update-golden.sh
// which builds build/test and runs this test with QR_UPDATE_GOLDEN=1 (the test then writes
// the copy instead of comparing).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameProcess.hpp"

namespace qr::test {
namespace {

namespace fs = std::filesystem;

// From a fresh save: eleven levels won, from the one-rival start to three rivals on wide stone
// (the levels past the last scene are played in LevelManagerTests).
constexpr const char* GoldenArgs = "--headless --autoplay --verbose --seed 7 --seconds 300";

struct Output {
  const char* file;
  std::string text;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first line where the two differ, with its neighbours' count, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const std::vector<std::string> e = Lines(expected), a = Lines(actual);
  std::size_t differing = 0, first = 0;
  const std::size_t n = std::max(e.size(), a.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool same = i < e.size() && i < a.size() && e[i] == a[i];
    if (!same && differing++ == 0) first = i;
  }
  std::ostringstream s;
  s << differing << " of " << n << " lines differ; first at line " << first + 1
    << ":\n  stored: " << (first < e.size() ? e[first] : "(no line)")
    << "\n  now:    " << (first < a.size() ? a[first] : "(no line)");
  return s.str();
}

TEST(GoldenRun, FixedSeedPlaysTheStoredLogAndAnalytics) {
  // Per process: other builds of the tree may run this test at the same time.
  const fs::path dir = fs::temp_directory_path() / ("qr-app-golden-run-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path data = dir / "data";
  RunResult r = RunGameBinary(std::string(GoldenArgs) + " --data-dir " + ShellQuote(data.string()), dir);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;

  const Output outputs[] = {
      {"seed7.log.txt", r.Out},
      {"seed7.debug.txt", r.Err},
      {"seed7.analytics.ndjson", ReadFile(data / "analytics.ndjson").value_or("")},
  };
  const fs::path stored = fs::path(QR_TEST_FIXTURES) / "golden";
  const char* update = std::getenv("QR_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    for (const Output& o : outputs) WriteFile(stored / o.file, o.text);
    fs::remove_all(dir);
    GTEST_SKIP() << "wrote the golden copy to " << stored;
  }

  bool same = true;
  for (const Output& o : outputs) {
    const std::optional<std::string> expected = ReadFile(stored / o.file);
    ASSERT_TRUE(expected) << "no stored " << o.file << " in " << stored << ": run scripts/update-golden.sh";
    if (*expected == o.text) continue;
    same = false;
    WriteFile(dir / "now" / o.file, o.text);
    ADD_FAILURE() << o.file << " differs from the stored copy: " << FirstDifference(*expected, o.text);
  }
  if (same) {
    fs::remove_all(dir);
    return;
  }
  std::cerr << "this run's files are in " << (dir / "now") << "; if play changed on purpose, run "
            << "scripts/update-golden.sh and say why in the commit\n";
}

}  // namespace
}  // namespace qr::test
