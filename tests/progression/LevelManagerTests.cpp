/*
 * Launches builds of fixture scenes and checks which scene plays, what the save file holds and
 * which level number the reports carry. The saved CurrentLevel counts levels won, so normal play
 * starts at that count plus one: a file with 2 gives level 3. A positive launch mode starts at
 * that level and leaves the file alone, while -1 resets the file. Tests win or lose through
 * LevelMaster, then run frames until the fade is over and the next scene is loaded.
 */
#include "ProgressionFixture.hpp"

#include "progression/LevelMaster.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;

class LevelManagerTest : public ProgressionTest {
 protected:
  static int Scene() { return SceneManager::ActiveSceneIndex(); }
  // Wins the running level and follows the finish button to the next scene.
  static void WinAndContinue() {
    // FinishLevel comes first because it moves the progress on; LoadLevel then starts a fade, and
    // 0.7 seconds is long enough to get past the scene load behind it.
    LevelMaster::Instance()->FinishLevel(true);
    LevelMaster::Instance()->LoadLevel();
    RunSeconds(0.7f);
  }
  static void LoseAndRetry() {
    LevelMaster::Instance()->FinishLevel(false);
    LevelMaster::Instance()->LoadLevel();
    RunSeconds(0.7f);
  }
};

TEST_F(LevelManagerTest, FirstLaunchPlaysLevelOneAndWritesNothing) {
  Launch(4);
  EXPECT_EQ(Scene(), 1);
  EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 1);
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_1)"));
  EXPECT_FALSE(ReadSave());
}

TEST_F(LevelManagerTest, WinSavesProgressAndTheNextLaunchResumesThere) {
  Launch(4);
  LevelManager* manager = LevelManager::Instance();
  WinAndContinue();
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":1}"));
  EXPECT_EQ(Scene(), 2);
  // The manager is the one made at launch: it survived the scene loads.
  EXPECT_EQ(LevelManager::Instance(), manager);

  // The relaunch drops the manager, so level 2 can come from the file alone: 1 won plus one.
  Relaunch(4);
  EXPECT_EQ(Scene(), 2);
  EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 2);
}

TEST_F(LevelManagerTest, LossReplaysTheSameSceneAndLeavesTheFile) {
  WriteSave("{\"CurrentLevel\":2}");
  Launch(4);
  EXPECT_EQ(Scene(), 3);
  LoseAndRetry();
  EXPECT_EQ(Scene(), 3);
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":2}"));
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_3)", "EVENT: FINISHED (level_3, result: lose, duration: 0)",
                                        "EVENT: STARTED (level_3)"));
}

TEST_F(LevelManagerTest, TestLaunchPlaysItsLevelAndKeepsProgressInMemory) {
  WriteSave("{\"CurrentLevel\":3}");
  // With 3 won, normal play would start level 4; the mode picks scene 7 instead, and the win moves
  // on to 8 in memory.
  Launch(10, 7);
  EXPECT_EQ(Scene(), 7);
  WinAndContinue();
  EXPECT_EQ(Scene(), 8);
  EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 8);
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":3}"));
  // Screens and reports number the level from the file, not from the test level.
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_4)", "EVENT: FINISHED (level_4, result: win, duration: 0)",
                                        "EVENT: STARTED (level_4)"));
}

TEST_F(LevelManagerTest, NegativeModeResetsTheFileAtEveryLoadButPlaysFromTheStartProgress) {
  WriteSave("{\"CurrentLevel\":5}");
  // The start progress 5 is taken before the reset, so play begins at level 6 while the file
  // already holds 1. Reports number the level from the reset file, hence level_2 both before and
  // after the win.
  Launch(10, -1);
  EXPECT_EQ(Scene(), 6);
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":1}"));
  WinAndContinue();
  EXPECT_EQ(Scene(), 7);
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":1}"));
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_2)", "EVENT: FINISHED (level_2, result: win, duration: 0)",
                                        "EVENT: STARTED (level_2)"));
}

TEST_F(LevelManagerTest, StoredLaunchModeHoldsUnlessTheCommandLineGivesOne) {
  const std::string boot = (_dir / "boot.json").string();
  ASSERT_TRUE(FileSystem::WriteTextAtomic(
      boot, R"({"objects":[{"id":1,"name":"M","components":[{"id":2,"type":"LevelManager","fields":{"_level":7}}]}]})"));
  struct Case {
    std::optional<int> commandLine;
    int scene;
  };
  // Without a command line the scene's _level of 7 holds; 0 selects normal play, which without a
  // save is level 1; 3 replaces the 7.
  for (const Case c : {Case{std::nullopt, 7}, Case{0, 1}, Case{3, 3}}) {
    // The manager outlives scene loads, so without a shutdown the one from the previous case would
    // still be there.
    Engine::Shutdown();
    UseBuild(10);
    std::vector<std::string> list = SceneManager::BuildList();
    list[0] = boot;
    SceneManager::SetBuildList(list);
    LevelManager::LaunchModeOverride = c.commandLine;
    SceneManager::LoadSceneNow(0);
    Engine::Frame(1.0f / 60.0f);
    EXPECT_EQ(Scene(), c.scene) << (c.commandLine ? *c.commandLine : -99);
  }
}

TEST_F(LevelManagerTest, TheLastLevelThatCanBeNumberedIsPlayedAgainAfterAWin) {
  // Normal play from the largest count the file can hold, and a test launch of the last level.
  WriteSave("{\"CurrentLevel\":2147483646}");
  Launch(4);
  EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 2147483647);
  const int scene = Scene();
  EXPECT_GE(scene, 2);
  // 2147483646 won plus one is the largest int, so a win has no further number to move to: level,
  // scene and file stay put, and the same level is started again.
  for (int win = 0; win < 2; ++win) {
    WinAndContinue();
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 2147483647);
    EXPECT_EQ(Scene(), scene);
    EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":2147483646}"));
  }
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_2147483647)",
                                        "EVENT: FINISHED (level_2147483647, result: win, duration: 0)",
                                        "EVENT: STARTED (level_2147483647)",
                                        "EVENT: FINISHED (level_2147483647, result: win, duration: 0)",
                                        "EVENT: STARTED (level_2147483647)"));

  Relaunch(4, 2147483647);
  EXPECT_EQ(Scene(), scene);
  WinAndContinue();
  EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 2147483647);
  EXPECT_EQ(Scene(), scene);
}

// Level numbers past the build, through a test launch of each number.
class LevelNumberMapping : public LevelManagerTest {
 protected:
  int SceneOfLevel(int sceneCount, int level) {
    // A relaunch per number gives a fresh manager, and the launch mode makes that number the first
    // level played.
    Relaunch(sceneCount, level);
    return Scene();
  }
};

TEST_F(LevelNumberMapping, NumbersWithinTheBuildAreTheirOwnScene) {
  for (int level : {1, 2, 18, 19}) EXPECT_EQ(SceneOfLevel(20, level), level);
}

TEST_F(LevelNumberMapping, LaterNumbersDrawFromSceneTwoUpSeededByTheirDistancePastTheEnd) {
  for (int level = 20; level < 80; ++level) {
    // A build of 20 has levels 1 to 19, so level 20 gets seed 1 and level 79 seed 60. Range
    // excludes its upper bound, which gives scenes 2 to 19.
    const int seed = level - 19;
    Random::InitState(seed);
    const int expected = Random::Range(2, 20);
    const std::uint32_t nextDraw = Random::NextUInt();

    Random::InitState(12345);  // whatever came before must not matter
    const int scene = SceneOfLevel(20, level);
    EXPECT_GE(scene, 2) << "level " << level;
    EXPECT_LE(scene, 19) << "level " << level;
    EXPECT_EQ(scene, expected) << "level " << level;
    // The level that follows draws on from the seeded state.
    EXPECT_EQ(Random::NextUInt(), nextDraw) << "level " << level;
    EXPECT_EQ(SceneOfLevel(20, level), scene) << "level " << level << " asked twice";
  }
}

// What the scene manager reads ahead while a level plays: the scene a win loads, within the
// build and past it, in normal play and in a test launch.
TEST_F(LevelNumberMapping, TheSceneAWinLeadsToIsKnownBeforehandWithoutADraw) {
  struct Case {
    const char* what;
    std::optional<int> launchMode;
  };
  for (const Case c : {Case{"normal play", std::nullopt}, Case{"test launch", 17}}) {
    SCOPED_TRACE(c.what);
    // Both ways start at level 17, and six wins lead through 18 and 19 to 23, so the prediction is
    // checked on both sides of the build's end.
    WriteSave("{\"CurrentLevel\":16}");
    Relaunch(20, c.launchMode);
    for (int win = 0; win < 6; ++win) {
      ASSERT_TRUE(SceneManager::ExpectedNext);
      const Random::State before = Random::GetState();
      // Asked before the win, while Scene() is still the running level's scene.
      const int expected = SceneManager::ExpectedNext(Scene());
      EXPECT_EQ(Random::GetState(), before) << "the draw left the shared generator as it was";
      WinAndContinue();
      EXPECT_EQ(Scene(), expected) << "level " << LevelManager::Instance()->CurrentLevel();
    }
  }
}

TEST_F(LevelNumberMapping, SmallestBuildMapsEveryLaterNumberToSceneTwo) {
  // The scenes are 0 to 2 here, so a draw from 2 up to but excluding 3 has one outcome.
  for (int level = 3; level < 12; ++level) EXPECT_EQ(SceneOfLevel(3, level), 2) << "level " << level;
}

TEST_F(LevelNumberMapping, NormalPlayPastTheBuildReachesTheSameScenes) {
  WriteSave("{\"CurrentLevel\":19}");
  Launch(20);
  // Kept in a local because SceneOfLevel relaunches and changes the active scene. 19 won plus one
  // is level 20, the first past the build.
  const int scene = Scene();
  EXPECT_EQ(scene, SceneOfLevel(20, 20));
}

}  // namespace
}  // namespace qr::test
