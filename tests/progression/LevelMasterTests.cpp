#include "ProgressionFixture.hpp"

#include "platform/core/Behaviour.hpp"
#include "platform/core/Scene.hpp"
#include "progression/FinishPanel.hpp"
#include "progression/LevelMaster.hpp"
#include "progression/SdkMaster.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Everything the level's finish reaches, in call order.
std::vector<std::string>& Calls() {
  // A function-level static lets the panel, which AddComponent builds without arguments, reach the
  // same list as the subscribers; SetUp clears it.
  static std::vector<std::string> calls;
  return calls;
}

class RecordingPanel : public Behaviour, public FinishPanel {
  QR_COMPONENT(RecordingPanel)
 public:
  // The level's finish reaches whichever panel is current, so this one registers on waking and
  // gives that up when its scene goes.
  void Awake() override { MakeCurrent(); }
  void OnDestroy() override { Release(); }
  void FinishLevel(bool win) override { Calls().push_back(std::string("panel:") + (win ? "win" : "lose")); }
};

class RecordingSink : public AnalyticsSink {
 public:
  // The vector belongs to the test; the sink holds just a pointer to it.
  explicit RecordingSink(std::vector<nlohmann::json>* out) : _out(out) {}
  bool IsReady() override { return true; }
  bool Send(const nlohmann::json& record) override {
    _out->push_back(record);
    return true;
  }

 private:
  std::vector<nlohmann::json>* _out;
};

class LevelMasterTest : public ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    Calls().clear();
    SaveMaster::GameSaved.Subscribe([] { Calls().push_back("saved"); });
  }
  void TearDown() override {
    // GameSaved is static and outlives the scenes and the engine, so the handler would otherwise
    // run in later tests too.
    SaveMaster::GameSaved.Clear();
    ProgressionTest::TearDown();
  }
  // The level scene's own objects that take part in the finish.
  static LevelMaster* WireLevel() {
    Scene::CreateObject("Interface")->AddComponent<RecordingPanel>();
    LevelMaster* master = LevelMaster::Instance();
    master->LevelCompleted.Subscribe([](bool win) { Calls().push_back(std::string("completed:") + (win ? "win" : "lose")); });
    return master;
  }
  static int Scene() { return SceneManager::ActiveSceneIndex(); }
};

TEST_F(LevelMasterTest, WinReportsThenSavesThenShowsThePanelThenTellsSubscribers) {
  WriteSave("{\"CurrentLevel\":3}");
  Launch(8);
  LevelMaster* master = WireLevel();
  // A single frame of 42.7 seconds shows that the duration is cut to whole seconds, 42, not
  // rounded to 43.
  Engine::Frame(42.7f);
  master->FinishLevel(true);

  EXPECT_THAT(Calls(), ElementsAre("saved", "panel:win", "completed:win"));
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":4}"));
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_4)", "EVENT: FINISHED (level_4, result: win, duration: 42)"));
  EXPECT_TRUE(master->Completed());

  // The finish button: the next level after the fade, not before.
  master->LoadLevel();
  // The scene is still 4 after 0.55 seconds and 5 after 0.65, which puts the load between those
  // two times.
  RunSeconds(0.55f);
  EXPECT_EQ(Scene(), 4);
  RunSeconds(0.1f);
  EXPECT_EQ(Scene(), 5);
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_5)"));
}

TEST_F(LevelMasterTest, LossReportsAndSavesNothingAndTheButtonReloadsTheLevel) {
  WriteSave("{\"CurrentLevel\":1}");
  Launch(4);
  LevelMaster* master = WireLevel();
  RunSeconds(3.0f);
  master->FinishLevel(false);
  EXPECT_THAT(Calls(), ElementsAre("panel:lose", "completed:lose"));
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":1}"));
  master->LoadLevel();
  RunSeconds(0.65f);
  EXPECT_EQ(Scene(), 2);
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_2)", "EVENT: FINISHED (level_2, result: lose, duration: 3)",
                                        "EVENT: STARTED (level_2)"));
}

TEST_F(LevelMasterTest, OnlyTheFirstFinishOfALevelCounts) {
  Launch(4);
  LevelMaster* master = WireLevel();
  master->FinishLevel(true);
  // Had the later calls counted, the list would hold more entries and the second win would have
  // saved 2.
  master->FinishLevel(false);
  master->FinishLevel(true);
  EXPECT_THAT(Calls(), ElementsAre("saved", "panel:win", "completed:win"));
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_1)", "EVENT: FINISHED (level_1, result: win, duration: 0)"));
  EXPECT_EQ(ReadSave(), std::optional<std::string>("{\"CurrentLevel\":1}"));
  EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 2);
}

TEST_F(LevelMasterTest, RestartReportsTheTimePlayedAndReloadsTheSameLevel) {
  WriteSave("{\"CurrentLevel\":2}");
  Launch(5);
  LevelMaster* master = WireLevel();
  RunSeconds(12.5f);
  // A restart is reported with a result of its own but skips the save, the panel and
  // LevelCompleted.
  master->ReloadLevel();
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_3)", "EVENT: FINISHED (level_3, result: manual_restart, duration: 12)"));
  EXPECT_THAT(Calls(), IsEmpty());

  // A statue completing during the fade still finishes the level.
  master->FinishLevel(true);
  EXPECT_THAT(Calls(), ElementsAre("saved", "panel:win", "completed:win"));
  RunSeconds(0.65f);
  // The restart's load follows the progress the late win saved.
  EXPECT_EQ(Scene(), 4);
}

TEST_F(LevelMasterTest, WithoutTheBootSceneAWinSavesNothingAndNothingIsLoaded) {
  SceneManager::SetBuildList({std::string(QR_TEST_FIXTURES) + "/level.json"});
  SceneManager::LoadSceneNow(0);
  LevelMaster* master = WireLevel();
  // No boot scene means no manager: the win still reaches the panel, the subscribers and the
  // reports, while saving and loading drop out.
  ASSERT_EQ(LevelManager::Instance(), nullptr);
  master->FinishLevel(true);
  master->LoadLevel();
  RunSeconds(1.0f);
  EXPECT_EQ(LevelMaster::Instance(), master);
  EXPECT_FALSE(ReadSave());
  EXPECT_THAT(Calls(), ElementsAre("panel:win", "completed:win"));
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_1)", "EVENT: FINISHED (level_1, result: win, duration: 0)"));
}

TEST_F(LevelMasterTest, StartLevelAnnouncesTheFirstTouchOnly) {
  Launch(3);
  LevelMaster* master = LevelMaster::Instance();
  int started = 0;
  master->StartLevel();  // no subscriber yet: nothing to do, nothing breaks
  master->LevelStarted.Subscribe([&started] { ++started; });
  // The earlier call without a listener does not use up the announcement: this one still arrives.
  master->StartLevel();
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(master->Completed());
}

TEST_F(LevelMasterTest, SceneLoadReplacesTheMasterAndItsSubscriptions) {
  Launch(4);
  LevelMaster* first = WireLevel();
  first->FinishLevel(true);
  first->LoadLevel();
  RunSeconds(0.7f);
  LevelMaster* second = LevelMaster::Instance();
  ASSERT_NE(second, nullptr);
  // A fresh master (the old one's memory may well hold it: compare states, not addresses).
  EXPECT_FALSE(second->Completed());
  Calls().clear();
  // The old panel and subscribers went with their scene.
  second->FinishLevel(false);
  EXPECT_THAT(Calls(), IsEmpty());
}

TEST_F(LevelMasterTest, ReportsReachTheSdkWithExactlyTheLevelParameters) {
  std::vector<nlohmann::json> records;
  // The sink goes in before Launch, because the level start is reported during the launch.
  Analytics::Create(std::make_unique<RecordingSink>(&records));
  WriteSave("{\"CurrentLevel\":3}");
  Launch(8);
  LevelMaster* master = LevelMaster::Instance();
  // Steps of 0.02 seconds are 50 frames per second, so the average and both percentiles come to
  // 50.
  RunSeconds(2.0f, 0.02f);
  master->FinishLevel(true);

  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], nlohmann::json::parse(R"({"event":"level_start","params":{"level_id":"level_4"}})"));
  EXPECT_EQ(records[1], nlohmann::json::parse(R"({"user_property":"level_id","value":"level_4"})"));
  nlohmann::json end = records[2];
  EXPECT_EQ(end["event"], "level_end");
  nlohmann::json params = end["params"];
  EXPECT_DOUBLE_EQ(params["fps_avg"].get<double>(), 50.0);
  EXPECT_DOUBLE_EQ(params["fps_perc_1"].get<double>(), 50.0);
  EXPECT_DOUBLE_EQ(params["fps_perc_5"].get<double>(), 50.0);
  // With the frame rates checked and removed, the exact comparison below catches a missing or
  // additional parameter.
  params.erase("fps_avg");
  params.erase("fps_perc_1");
  params.erase("fps_perc_5");
  EXPECT_EQ(params, nlohmann::json::parse(R"({"level_id":"level_4","result":"win","time":2})"));
}

}  // namespace
}  // namespace qr::test
