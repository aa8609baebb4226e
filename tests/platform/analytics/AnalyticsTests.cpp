#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/analytics/Analytics.hpp"
#include "platform/analytics/NdjsonFileSink.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"

namespace qr::test {
namespace {

using nlohmann::json;

// A service that comes up when told and may refuse single deliveries.
class FakeService : public AnalyticsSink {
 public:
  bool Ready = true;
  int RefuseNext = 0;
  std::vector<json> Received;
  bool IsReady() override { return Ready; }
  bool Send(const json& record) override {
    if (RefuseNext > 0) {
      --RefuseNext;
      return false;
    }
    Received.push_back(record);
    return true;
  }
};

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto service = std::make_unique<FakeService>();
    _service = service.get();
    _sdk = &Analytics::Create(std::move(service));
  }
  void TearDown() override {
    Analytics::Destroy();
    Engine::Shutdown();
  }
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const json& r : _service->Received)
      names.push_back(r.contains("event") ? r["event"].get<std::string>() : "property:" + r["value"].get<std::string>());
    return names;
  }
  FakeService* _service = nullptr;
  Analytics* _sdk = nullptr;
};

TEST_F(AnalyticsTest, EmptyTextsAreLeftOutAndGivenOnesSent) {
  struct Case {
    std::string skin, type, reason, enemy;
    json start, end;
  };
  const Case cases[] = {
      {"", "", "", "", json{{"level_id", "level_2"}}, json{{"level_id", "level_2"}, {"result", "lose"}, {"time", 17}}},
      {"red", "duel", "fell", "bot",
       json{{"level_id", "level_2"}, {"skin", "red"}, {"type", "duel"}},
       json{{"level_id", "level_2"}, {"result", "lose"}, {"time", 17}, {"reason", "fell"}, {"enemy", "bot"}, {"type", "duel"}}},
  };
  for (const Case& c : cases) {
    _service->Received.clear();
    _sdk->ReportLevelStart("level_2", false, c.skin, c.type);
    _sdk->ReportLevelEnd("level_2", "lose", 17, c.reason, c.enemy, c.type);
    ASSERT_EQ(_service->Received.size(), 3u);
    EXPECT_EQ(_service->Received[0], (json{{"event", "level_start"}, {"params", c.start}}));
    EXPECT_EQ(_service->Received[1], (json{{"user_property", "level_id"}, {"value", "level_2"}}));
    EXPECT_EQ(_service->Received[2], (json{{"event", "level_end"}, {"params", c.end}}));
  }
}

TEST_F(AnalyticsTest, ReportsWaitForTheServiceAndArriveInOrder) {
  _service->Ready = false;
  _sdk->ReportLevelStart("level_1", true, "", "");
  _sdk->ReportLevelEnd("level_1", "win", 30, "", "", "");
  _sdk->ReportLevelStart("level_2", true, "", "");
  Engine::Frame(0.02f);
  EXPECT_TRUE(_service->Received.empty());
  EXPECT_EQ(_sdk->HeldCount(), 3u);

  _service->Ready = true;
  Engine::Frame(0.02f);  // the frame hook delivers once the service is up
  // The user property is only set while the service is ready, so none was held.
  EXPECT_THAT(EventNames(), ::testing::ElementsAre("level_start", "level_end", "level_start"));
  EXPECT_EQ(_service->Received[1]["params"]["level_id"], "level_1");
  EXPECT_EQ(_sdk->HeldCount(), 0u);
}

TEST_F(AnalyticsTest, ARefusedDeliveryIsRetriedWithoutReordering) {
  _service->RefuseNext = 1;
  _sdk->RecordEvent("a", json::object());
  EXPECT_EQ(_sdk->HeldCount(), 1u);
  _sdk->RecordEvent("b", json::object());
  _service->RefuseNext = 1;
  _sdk->RecordEvent("c", json::object());
  EXPECT_THAT(EventNames(), ::testing::ElementsAre("a", "b"));
  Engine::Frame(0.02f);
  EXPECT_THAT(EventNames(), ::testing::ElementsAre("a", "b", "c"));
}

TEST_F(AnalyticsTest, FrameRatesOfTheLevelAreAddedToItsEnd) {
  Engine::Frame(1.0f);  // before the level: not measured
  _sdk->ReportLevelStart("level_1", true, "", "");
  // 100 frames: 95 fast, 4 slow, one very slow.
  for (int i = 0; i < 95; ++i) Engine::Frame(1.0f / 60.0f);
  for (int i = 0; i < 4; ++i) Engine::Frame(1.0f / 20.0f);
  Engine::Frame(1.0f / 10.0f);
  _sdk->ReportLevelEnd("level_1", "win", 1, "", "", "");

  const json& params = _service->Received.back()["params"];
  const double seconds = 95.0 / 60.0 + 4.0 / 20.0 + 0.1;
  EXPECT_NEAR(params["fps_avg"].get<double>(), 100.0 / seconds, 0.051);
  // 1 % of the frames fell below 20 fps (the 10 fps one), 5 % below 60 fps.
  EXPECT_DOUBLE_EQ(params["fps_perc_1"].get<double>(), 20.0);
  EXPECT_DOUBLE_EQ(params["fps_perc_5"].get<double>(), 60.0);
  EXPECT_FALSE(_sdk->Meter().IsRunning());
}

TEST_F(AnalyticsTest, FrameRatesOnlyWhenAMeasurementRuns) {
  struct Case {
    const char* what;
    bool measure;
    int frames;
    bool expectRates;
  };
  const Case cases[] = {
      {"measured", true, 10, true},
      {"not asked for", false, 10, false},
      {"no frame yet", true, 0, false},
  };
  for (const Case& c : cases) {
    _sdk->ReportLevelStart("level_1", c.measure, "", "");
    for (int i = 0; i < c.frames; ++i) Engine::Frame(0.02f);
    _sdk->ReportLevelEnd("level_1", "win", 0, "", "", "");
    EXPECT_EQ(_service->Received.back()["params"].contains("fps_avg"), c.expectRates) << c.what;
  }
  // An end without a start of its own carries nothing of the earlier level.
  _sdk->ReportLevelStart("level_1", true, "", "");
  Engine::Frame(0.02f);
  _sdk->ReportLevelEnd("level_1", "win", 0, "", "", "");
  _sdk->ReportLevelEnd("level_1", "win", 0, "", "", "");
  EXPECT_FALSE(_service->Received.back()["params"].contains("fps_avg"));
}

TEST_F(AnalyticsTest, ANewStartDropsTheFramesOfTheUnfinishedLevel) {
  _sdk->ReportLevelStart("level_1", true, "", "");
  for (int i = 0; i < 50; ++i) Engine::Frame(0.5f);
  _sdk->ReportLevelStart("level_1", true, "", "");
  for (int i = 0; i < 50; ++i) Engine::Frame(0.02f);
  _sdk->ReportLevelEnd("level_1", "manual_restart", 1, "", "", "");
  EXPECT_DOUBLE_EQ(_service->Received.back()["params"]["fps_perc_1"].get<double>(), 50.0);
}

class NdjsonFileSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = std::filesystem::temp_directory_path() /
           ("qr-analytics-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(_dir);
  }
  void TearDown() override {
    Analytics::Destroy();
    Engine::Shutdown();
    std::filesystem::remove_all(_dir);
  }
  std::filesystem::path _dir;
};

TEST_F(NdjsonFileSinkTest, AppendsOneCompactLinePerRecordAcrossRuns) {
  const std::string path = (_dir / "data" / NdjsonFileSink::DefaultFileName).string();
  for (const char* level : {"level_1", "level_2"}) {
    Analytics& sdk = Analytics::Create(std::make_unique<NdjsonFileSink>(path));
    sdk.ReportLevelStart(level, false, "", "");
    Analytics::Destroy();
  }
  EXPECT_EQ(FileSystem::ReadText(path),
            std::optional<std::string>("{\"event\":\"level_start\",\"params\":{\"level_id\":\"level_1\"}}\n"
                                       "{\"user_property\":\"level_id\",\"value\":\"level_1\"}\n"
                                       "{\"event\":\"level_start\",\"params\":{\"level_id\":\"level_2\"}}\n"
                                       "{\"user_property\":\"level_id\",\"value\":\"level_2\"}\n"));
}

TEST_F(NdjsonFileSinkTest, AFolderThatCannotBeMadeKeepsReportsWaiting) {
  std::filesystem::create_directories(_dir);
  ASSERT_TRUE(FileSystem::WriteTextAtomic((_dir / "blocker").string(), "not a folder"));
  const std::string path = (_dir / "blocker" / NdjsonFileSink::DefaultFileName).string();
  Analytics& sdk = Analytics::Create(std::make_unique<NdjsonFileSink>(path));
  sdk.ReportLevelStart("level_1", false, "", "");
  Engine::Frame(0.02f);
  EXPECT_EQ(sdk.HeldCount(), 1u);
  // Once the folder can be made, the held report goes out at the next frame.
  std::filesystem::remove((_dir / "blocker"));
  Engine::Frame(0.02f);
  EXPECT_EQ(sdk.HeldCount(), 0u);
  EXPECT_EQ(FileSystem::ReadText(path),
            std::optional<std::string>("{\"event\":\"level_start\",\"params\":{\"level_id\":\"level_1\"}}\n"));
}

TEST(AnalyticsInstance, ReportsNeedAnInstanceAndEndWithIt) {
  EXPECT_EQ(Analytics::Instance(), nullptr);
  auto service = std::make_unique<FakeService>();
  Analytics& sdk = Analytics::Create(std::move(service));
  EXPECT_EQ(Analytics::Instance(), &sdk);
  Analytics::Destroy();
  EXPECT_EQ(Analytics::Instance(), nullptr);
  Engine::Frame(0.02f);  // the frame hook went with the instance
  Engine::Shutdown();
}

}  // namespace
}  // namespace qr::test
