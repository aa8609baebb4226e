// Runs the real quarry-rally binary on a fresh data folder and checks its log and files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <stb_image.h>

#include "app/GameProcess.hpp"
#include "platform/core/DataFolderLock.hpp"
#include "progression/HostileSaves.hpp"

namespace qr::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Gives each test a scratch folder of its own and runs the game with a data folder inside it. The
// name joins the process id and the test's name, so test processes running at once don't share
// files. The data folder is not created here: a run starts without one unless the test writes into
// it first.
class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() / ("qr-app-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    _data = _dir / "data";
  }
  void TearDown() override { fs::remove_all(_dir); }

  // The arguments reach a shell as they are, so a path among them has to go through ShellQuote.
  // Tests that play a whole level pass a larger --frames, which comes after the 5 here and has to
  // win over it.
  RunResult Game(const std::string& args) const {
    return RunGameBinary("--headless --frames 5 --data-dir " + ShellQuote(_data.string()) + " " + args, _dir);
  }

  fs::path _dir;
  fs::path _data;
};

TEST_F(HeadlessRun, FirstLaunchStartsLevelOneAndReportsIt) {
  RunResult r = Game("");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_1)\n"));
  // Starting a level saves nothing, so a first launch leaves no save file.
  EXPECT_FALSE(fs::exists(_data / "Save.json"));
  EXPECT_THAT(ReadFile(_data / "analytics.ndjson").value_or(""),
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
  // CurrentLevel counts from zero and the reported names from one, so a saved 1 starts level_2. An
  // empty saveAfter means that no save may exist, since ReadFile gives no value for a missing
  // file.
  const Case cases[] = {
      {"reset mode", "--level-mode -1", std::nullopt, "EVENT: STARTED (level_2)", "{\"CurrentLevel\":1}"},
      {"saved progress", "", "{\"CurrentLevel\":1}", "EVENT: STARTED (level_2)", "{\"CurrentLevel\":1}"},
      {"test launch numbers from the file", "--level-mode 2", std::nullopt, "EVENT: STARTED (level_1)", std::nullopt},
  };
  for (const Case& c : cases) {
    // Without this the save of the case before would choose the level of the next one.
    fs::remove_all(_data);
    if (c.saveBefore) WriteFile(_data / "Save.json", *c.saveBefore);
    RunResult r = Game(c.args);
    ASSERT_EQ(r.ExitCode, 0) << c.what << ": " << r.Err;
    EXPECT_THAT(r.Out, HasSubstr(std::string(c.started) + "\n")) << c.what;
    EXPECT_EQ(ReadFile(_data / "Save.json"), c.saveAfter) << c.what;
  }
}

TEST_F(HeadlessRun, GarbageSaveFileIsKeptAsideAndPlayStartsAtLevelOne) {
  WriteFile(_data / "Save.json", "\x01\x02 not json at all {{{");
  RunResult r = Game("");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_1)\n"));
  EXPECT_THAT(r.Err, HasSubstr("warning: the save file"));
  EXPECT_EQ(ReadFile(_data / "Save.json.broken"), std::optional<std::string>("\x01\x02 not json at all {{{"));
}

TEST_F(HeadlessRun, HostileSaveFilesAreSetAsideWithOurOwnMessageAndPlayGoesOn) {
  const std::vector<HostileSave> cases = HostileSaves(QR_HOSTILE_SAVES);
  // An empty or shortened list would let the loop below pass while testing little or nothing.
  ASSERT_GE(cases.size(), 10u);
  for (const HostileSave& c : cases) {
    fs::remove_all(_data);
    const std::string text = ReadFile(c.File).value();
    WriteFile(_data / "Save.json", text);
    RunResult r = Game("");
    ASSERT_EQ(r.ExitCode, 0) << c.File << ": " << r.Err;
    EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_1)\n")) << c.File;
    EXPECT_THAT(r.Err, HasSubstr(c.Warning((_data / "Save.json").string()))) << c.File;
    // The JSON library's own exception text must not reach the player; the expected warning is
    // worded by the game.
    EXPECT_THAT(r.Err, Not(HasSubstr("json.exception"))) << c.File;
    EXPECT_EQ(ReadFile(_data / "Save.json.broken"), std::optional<std::string>(text)) << c.File;
    // The bad file is moved, not copied, and these few frames write no new save in its place.
    EXPECT_FALSE(fs::exists(_data / "Save.json")) << c.File;
  }
}

TEST_F(HeadlessRun, LargestCountsPlayTheLastLevelAgainAfterAWin) {
  struct Case {
    const char* save;
    const char* args;
    const char* played;  // the lines of the run, in order
    const char* saveAfter;
  };
  // A saved 2147483646 is reported as level_2147483647. A saved 2147483647, the largest 32-bit
  // int, gives the same name, because adding one would overflow. The third case reaches the limit
  // through the launch mode instead, and its win leaves the saved 0 as it was.
  const Case cases[] = {
      {"{\"CurrentLevel\":2147483647}", "", "EVENT: STARTED (level_2147483647)\n", "{\"CurrentLevel\":2147483647}"},
      {"{\"CurrentLevel\":2147483646}", "--autoplay --seconds 60 --frames 100000",
       "EVENT: STARTED (level_2147483647)\nEVENT: FINISHED (level_2147483647, result: win, duration: ",
       "{\"CurrentLevel\":2147483646}"},
      {"{\"CurrentLevel\":0}", "--level-mode 2147483647 --autoplay --seconds 60 --frames 100000",
       "EVENT: STARTED (level_1)\nEVENT: FINISHED (level_1, result: win, duration: ", "{\"CurrentLevel\":0}"},
  };
  for (const Case& c : cases) {
    fs::remove_all(_data);
    WriteFile(_data / "Save.json", c.save);
    RunResult r = Game(c.args);
    ASSERT_EQ(r.ExitCode, 0) << c.save << ": " << r.Err;
    EXPECT_THAT(r.Out, HasSubstr(c.played)) << c.save;
    // After a win the same level again, and no win writes a count past the last level.
    std::istringstream lines(r.Out);
    std::string line, won;
    while (std::getline(lines, line)) {
      // The name is held for one line, so the start of the same level must be the very next line
      // after a win. A win on the last line of the log has nothing to check.
      if (!won.empty()) {
        EXPECT_EQ(line, "EVENT: STARTED (" + won + ")") << c.save;
      }
      won.clear();
      // "EVENT: FINISHED (" is 17 characters long. In a line for level_1 the first comma is at 24,
      // and 24 - 17 = 7 characters give "level_1".
      if (line.find("result: win") != std::string::npos) won = line.substr(17, line.find(',') - 17);
    }
    EXPECT_EQ(ReadFile(_data / "Save.json"), std::optional<std::string>(c.saveAfter)) << c.save;
    // A minus sign after the underscore would show that the count had wrapped round.
    EXPECT_THAT(r.Out, Not(HasSubstr("level_-"))) << c.save;
  }
}

TEST_F(HeadlessRun, ASecondInstanceOnTheDataFolderPlaysWithoutWritingAndSaysSo) {
  // The first instance, paused as far as this one can tell: it only holds the folder.
  fs::create_directories(_data);
  // The lock is held by the test process while the game runs as a child process, so the game meets
  // a real second owner.
  DataFolderLock first;
  ASSERT_EQ(first.Acquire(_data.string()), DataFolderLock::State::Owned);
  WriteFile(_data / "Save.json", "{\"CurrentLevel\":0}");
  RunResult r = Game("--autoplay --seed 5 --seconds 20 --frames 100000");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("another instance of the game uses the data folder " + _data.string() +
                               ": this one plays without saving progress or analytics"));
  EXPECT_THAT(r.Out, HasSubstr("EVENT: FINISHED (level_1, result: win"));
  EXPECT_EQ(ReadFile(_data / "Save.json"), std::optional<std::string>("{\"CurrentLevel\":0}"));
  // Taken while the lock is still held. The run's output files lie one folder up, so the save must
  // be the one name here: an analytics file, even an empty one, would fail the comparison.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(_data)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"Save.json"});

  // Once the first has gone, the next one owns the folder and saves.
  first.Release();
  // The same arguments as before, so the released lock is what makes the difference between the
  // saved 0 and the saved 1.
  r = Game("--autoplay --seed 5 --seconds 20 --frames 100000");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Err, Not(HasSubstr("another instance")));
  EXPECT_EQ(ReadFile(_data / "Save.json"), std::optional<std::string>("{\"CurrentLevel\":1}"));
}

// The list has two scenes, but the boot scene does not count as a level, which leaves one. The
// refusal has to come before a level starts, hence no event in the log.
TEST_F(HeadlessRun, BuildWithoutTwoLevelsIsRefused) {
  WriteFile(_dir / "build.json", "{\"scenes\": [\"" + std::string(QR_CONTENT_DIR) + "/scenes/boot.json\", \"" +
                                 std::string(QR_CONTENT_DIR) + "/scenes/test_level_1.json\"]}");
  RunResult r = Game("--build-list " + ShellQuote((_dir / "build.json").string()));
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Err, HasSubstr("at least two levels"));
  EXPECT_THAT(r.Out, Not(HasSubstr("EVENT:")));
}

TEST_F(HeadlessRun, ScreenshotWithoutAWindowShowsTheLevel) {
  const fs::path shot = _dir / "shot.png";
  RunResult r = Game("--screenshot " + ShellQuote(shot.string()));
  // A machine without off-screen GL skips the test; a failure for another reason still reaches the
  // assertion below.
  if (r.ExitCode != 0 && r.Err.find("no off-screen GL") != std::string::npos)
    GTEST_SKIP() << "no off-screen GL here: " << r.Err;
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  int w = 0, h = 0, n = 0;
  // The last argument asks for three channels whatever the file holds, so pixel i starts at byte i
  // * 3. The file's own channel count goes to n and is not used.
  unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr) << stbi_failure_reason();
  // No --size is passed, so the picture has the default window size.
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  // The level's camera sees the course against the sky: many colours, not one.
  std::set<int> colours;
  // Looks at each 97th pixel, 5345 of the 518400. 97 does not divide the width of 540, so the
  // samples move across the columns from row to row. Each colour is packed into one int to be
  // counted in the set.
  for (int i = 0; i < w * h; i += 97) colours.insert(px[i * 3] << 16 | px[i * 3 + 1] << 8 | px[i * 3 + 2]);
  const int centre = ((h / 2) * w + w / 2) * 3;
  const int corner = 0;
  // Worked out before the pixels are freed; the checks below use just the stored results.
  const bool centreIsCorner = px[centre] == px[corner] && px[centre + 1] == px[corner + 1] && px[centre + 2] == px[corner + 2];
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 2u);
  EXPECT_FALSE(centreIsCorner) << "the middle of the picture shows the same colour as the sky corner";
}

TEST_F(HeadlessRun, ScreenshotIntoAMissingFolderFailsTheRun) {
  RunResult r = Game("--screenshot " + ShellQuote((_dir / "no" / "such" / "shot.png").string()));
  // A failed run ends with 1, while a command line the game can't read ends with 2, as the last
  // test shows.
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Err, HasSubstr("screenshot"));
}

// The first level has two short platforms: the bot finishes it in well under 20 seconds of game
// time, which the fixed step runs in a fraction of a second, and is still on level 2 at the end.
TEST_F(HeadlessRun, AutoplayFinishesTheFirstLevelReportsItAndAWinSavesTheNextLevel) {
  RunResult r = Game("--autoplay --seed 5 --seconds 20 --frames 100000");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(r.Out, HasSubstr("EVENT: STARTED (level_1)\n"));
  // Searches for the finish without its result, so that a loss is found too and the log can be
  // compared with the analytics and the save either way.
  const std::size_t finished = r.Out.find("EVENT: FINISHED (level_1, result: ");
  ASSERT_NE(finished, std::string::npos) << r.Out;
  const std::string wonLine = "EVENT: FINISHED (level_1, result: win, duration: ";
  // Compares at the place already found, so a win in a later level can't pass for one in level_1.
  const bool won = r.Out.compare(finished, wonLine.size(), wonLine) == 0;
  const std::string analytics = ReadFile(_data / "analytics.ndjson").value_or("");
  EXPECT_THAT(analytics, HasSubstr(std::string("\"level_id\":\"level_1\",\"result\":\"") + (won ? "win" : "lose") + "\""));
  // The save must fit the result: a win stores 1, a loss leaves no file. These checks come before
  // the demand for a win, so a lost run still shows whether its files agree.
  if (won) {
    EXPECT_EQ(ReadFile(_data / "Save.json"), std::optional<std::string>("{\"CurrentLevel\":1}"));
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
