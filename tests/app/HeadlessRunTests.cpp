// Runs the real quarry-rally binary on a fresh data folder and checks its log and files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <set>
#include <string>

#include <stb_image.h>

namespace qr::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::optional<std::string> Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct RunResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() /
           ("qr-app-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    _data = _dir / "data";
  }
  void TearDown() override { fs::remove_all(_dir); }

  RunResult Game(const std::string& args) const {
    const fs::path out = _dir / "stdout.txt", err = _dir / "stderr.txt";
    const std::string cmd = Quote(QR_GAME_BINARY) + " --headless --frames 5 --data-dir " + Quote(_data.string()) + " " +
                            args + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    RunResult r;
    const int status = std::system(cmd.c_str());
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = Read(out).value_or("");
    r.Err = Read(err).value_or("");
    return r;
  }

  fs::path _dir;
  fs::path _data;
};

TEST_F(HeadlessRun, FirstLaunchStartsLevelOneAndReportsIt) {
  RunResult r = Game("");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_1)\n"));
  EXPECT_FALSE(fs::exists(_data / "Save.json"));
  EXPECT_THAT(Read(_data / "analytics.ndjson").value_or(""),
              HasSubstr("{\"event\":\"level_start\",\"params\":{\"level_id\":\"level_1\"}}\n"));
}

TEST_F(HeadlessRun, LaunchModesAndSavedProgressPickTheLevel) {
  struct Case {
    const char* what;
    const char* args;
    std::optional<std::string> saveBefore;
    const char* started;
    std::optional<std::string> saveAfter;
  };
  const Case cases[] = {
      {"reset mode", "--level-mode -1", std::nullopt, "EVENT: STARTED (level_2)", "{\"CurrentLevel\":1}"},
      {"saved progress", "", "{\"CurrentLevel\":1}", "EVENT: STARTED (level_2)", "{\"CurrentLevel\":1}"},
      {"test launch numbers from the file", "--level-mode 2", std::nullopt, "EVENT: STARTED (level_1)", std::nullopt},
  };
  for (const Case& c : cases) {
    fs::remove_all(_data);
    if (c.saveBefore) Write(_data / "Save.json", *c.saveBefore);
    RunResult r = Game(c.args);
    ASSERT_EQ(r.ExitCode, 0) << c.what << ": " << r.Err;
    EXPECT_THAT(r.Out, HasSubstr(std::string(c.started) + "\n")) << c.what;
    EXPECT_EQ(Read(_data / "Save.json"), c.saveAfter) << c.what;
  }
}

TEST_F(HeadlessRun, GarbageSaveFileIsKeptAsideAndPlayStartsAtLevelOne) {
  Write(_data / "Save.json", "\x01\x02 not json at all {{{");
  RunResult r = Game("");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_1)\n"));
  EXPECT_THAT(r.Err, HasSubstr("warning: the save file"));
  EXPECT_EQ(Read(_data / "Save.json.broken"), std::optional<std::string>("\x01\x02 not json at all {{{"));
}

TEST_F(HeadlessRun, BuildWithoutTwoLevelsIsRefused) {
  Write(_dir / "build.json", "{\"scenes\": [\"" + std::string(QR_CONTENT_DIR) + "/scenes/boot.json\", \"" +
                                 std::string(QR_CONTENT_DIR) + "/scenes/test_level_1.json\"]}");
  RunResult r = Game("--build-list " + Quote((_dir / "build.json").string()));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Err, HasSubstr("at least two levels"));
  EXPECT_THAT(r.Out, Not(HasSubstr("EVENT:")));
}

TEST_F(HeadlessRun, ScreenshotWithoutAWindowShowsTheLevel) {
  const fs::path shot = _dir / "shot.png";
  RunResult r = Game("--screenshot " + Quote(shot.string()));
  if (r.ExitCode != 0 && r.Err.find("no off-screen GL") != std::string::npos)
    GTEST_SKIP() << "no off-screen GL here: " << r.Err;
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  // The level's camera sees the course against the sky: many colours, not one.
  std::set<int> colours;
  for (int i = 0; i < w * h; i += 97) colours.insert(px[i * 3] << 16 | px[i * 3 + 1] << 8 | px[i * 3 + 2]);
  const int centre = ((h / 2) * w + w / 2) * 3;
  const int corner = 0;
  const bool centreIsCorner = px[centre] == px[corner] && px[centre + 1] == px[corner + 1] && px[centre + 2] == px[corner + 2];
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 2u);
  EXPECT_FALSE(centreIsCorner) << "the middle of the picture shows the same colour as the sky corner";
}

TEST_F(HeadlessRun, ScreenshotIntoAMissingFolderFailsTheRun) {
  RunResult r = Game("--screenshot " + Quote((_dir / "no" / "such" / "shot.png").string()));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Err, HasSubstr("screenshot"));
}

// The first level has two short platforms: the bot finishes it in well under 20 seconds of game
// time, which the fixed step runs in a fraction of a second, and is still on level 2 at the end.
TEST_F(HeadlessRun, AutoplayFinishesTheFirstLevelReportsItAndAWinSavesTheNextLevel) {
  RunResult r = Game("--autoplay --seed 5 --seconds 20 --frames 100000");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_1)\n"));
  const std::size_t finished = r.Out.find("EVENT: FINISHED (level_1, result: ");
  ASSERT_NE(finished, std::string::npos) << r.Out;
  const std::string wonLine = "EVENT: FINISHED (level_1, result: win, duration: ";
  const bool won = r.Out.compare(finished, wonLine.size(), wonLine) == 0;
  const std::string analytics = Read(_data / "analytics.ndjson").value_or("");
  EXPECT_THAT(analytics, HasSubstr(std::string("\"level_id\":\"level_1\",\"result\":\"") + (won ? "win" : "lose") + "\""));
  if (won) {
    EXPECT_EQ(Read(_data / "Save.json"), std::optional<std::string>("{\"CurrentLevel\":1}"));
    // The bot moves on from the finish panel to the saved next level.
    EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_2)\n"));
  } else {
    EXPECT_FALSE(fs::exists(_data / "Save.json"));
  }
  // Against one computer tractor on the shortest course the bot is expected to win.
  EXPECT_TRUE(won) << r.Out;
}

TEST_F(HeadlessRun, BadLevelModeIsAUsageError) {
  RunResult r = Game("--level-mode first");
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_THAT(r.Err, HasSubstr("--level-mode needs a whole number"));
}

}  // namespace
}  // namespace qr::test
