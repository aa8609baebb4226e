/*
 * Tests analytics reports from the call that makes them to the sink that takes them, with a fake
 * service in memory and with a real file. A record that the sink refuses is held, and later
 * deliveries, from a new report or from the engine's frame hook, send the held ones first. Between
 * a level's start and end the same frames can feed a frame rate meter whose figures join the end
 * report; the meter is also checked alone against figures worked out from every frame time. There
 * is one analytics instance at a time, so each test has to destroy its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>

#include <unistd.h>

#include "platform/analytics/Analytics.hpp"
#include "platform/analytics/NdjsonFileSink.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/HostileDisk.hpp"
#include "platform/core/Pause.hpp"

namespace qr::test {
namespace {

using nlohmann::json;

// A service that comes up when told and may refuse single deliveries.
class FakeService : public AnalyticsSink {
 public:
  bool Ready = true;
  // How many of the coming deliveries to refuse; each refusal counts it down, so 1 means that the
  // next one fails and its retry succeeds.
  int RefuseNext = 0;
  std::vector<json> Received;
  bool IsReady() override { return Ready; }
  // A refused record leaves no trace here, so Received holds just the accepted ones in the order
  // of their arrival.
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
    // Taken before the move, which leaves the unique_ptr empty. The analytics own the service from
    // then on, so this pointer is good until Destroy.
    _service = service.get();
    _sdk = &Analytics::Create(std::move(service));
  }
  void TearDown() override {
    // Destroyed while the engine is still up, as the instance has a hook in its frames.
    Analytics::Destroy();
    Engine::Shutdown();
  }
  // Shortens the received records to one text each, to compare their order: an event gives its
  // name, and a user property, which has no "event" key, gives "property:" and its value.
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
  // The first case gives no optional text and expects no key for it, not a key with an empty
  // value. The second gives all four: skin goes with the start, reason and enemy with the end, and
  // type with both.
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
    // A level start makes two records, the event and the user property with the level's id; the
    // end makes one.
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
  // A frame with the service still down must neither deliver nor lose anything.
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
  // Nothing is refused any more, so this call sends the held "a" first and then "b", with no frame
  // in between.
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

  // The reference points into Received, so no further report may be made while it is in use: a
  // growing vector moves its records.
  const json& params = _service->Received.back()["params"];
  // About 1.883 s for 100 frames, or 53.1 fps. The tolerance below leaves room for a figure
  // rounded to a tenth.
  const double seconds = 95.0 / 60.0 + 4.0 / 20.0 + 0.1;
  EXPECT_NEAR(params["fps_avg"].get<double>(), 100.0 / seconds, 0.051);
  // 1 % of the frames fell below 20 fps (the 10 fps one), 5 % below 60 fps.
  EXPECT_DOUBLE_EQ(params["fps_perc_1"].get<double>(), 20.0);
  // Counted from the slowest, frame 0 is the 10 fps one and frames 1 to 4 are at 20 fps. The share
  // of 0.05 lands on frame 5, the first at 60 fps; the share of 0.01 lands on frame 1.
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
  // The cases share one instance, so the second also shows that the rates measured in the first do
  // not leak into it.
  for (const Case& c : cases) {
    _sdk->ReportLevelStart("level_1", c.measure, "", "");
    for (int i = 0; i < c.frames; ++i) Engine::Frame(0.02f);
    _sdk->ReportLevelEnd("level_1", "win", 0, "", "", "");
    EXPECT_EQ(_service->Received.back()["params"].contains("fps_avg"), c.expectRates) << c.what;
  }
  // An end without a start of its own carries nothing of the earlier level.
  _sdk->ReportLevelStart("level_1", true, "", "");
  // Gives the first end something to report; the second end then finds the measurement already
  // used up.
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
  // Had the 50 frames at 2 fps been kept, the slowest hundredth would give 2 here, not 50.
  EXPECT_DOUBLE_EQ(_service->Received.back()["params"]["fps_perc_1"].get<double>(), 50.0);
}

TEST_F(AnalyticsTest, FrameRatesMeasureWhatTheFrameReallyTookNotTheGameStep) {
  // A device that stalls: the game steps at most 0.1 s, but the frames took half a second
  // and a quarter.
  _sdk->ReportLevelStart("level_1", true, "", "");
  // The first number is the game step, the second what the frame really took. Measured by the
  // step, these frames would all come out at 10 fps.
  for (int i = 0; i < 10; ++i) Engine::Frame(0.1f, 0.5f);
  for (int i = 0; i < 10; ++i) Engine::Frame(0.1f, 0.25f);
  // Paused, nothing is played: those frames do not count, however long they take.
  const auto listener = Pause::Changed.Subscribe([](bool) {});
  ASSERT_TRUE(Pause::Request());
  // Were these counted, 40 frames in 67.5 s would bring the average down to 0.6 and the lowest
  // percentile to 0.3.
  for (int i = 0; i < 20; ++i) Engine::Frame(0.1f, 3.0f);
  Pause::Resume();
  // Pause::Changed is shared by the whole program, so the listener must not stay behind for later
  // tests.
  Pause::Changed.Unsubscribe(listener);
  _sdk->ReportLevelEnd("level_1", "lose", 2, "", "", "");
  const json& params = _service->Received.back()["params"];
  EXPECT_DOUBLE_EQ(params["fps_avg"].get<double>(), 2.7);  // 20 frames in 7.5 s
  // One hundredth of 20 frames is less than one frame, so the index is 0 and the slowest frame
  // decides: 0.5 s, or 2 fps.
  EXPECT_DOUBLE_EQ(params["fps_perc_1"].get<double>(), 2.0);
}

// The figures as the reports give them (to a tenth), from every frame time kept and sorted.
struct ExactFigures {
  double Average, Percentile1, Percentile5;
};
// Rounds to one decimal, halves away from zero: 2.667 becomes 26.67, then 27, then 2.7.
double Tenth(double v) { return std::round(v * 10.0) / 10.0; }
// Works on its own copy of the frames, since picking a percentile reorders them. There has to be
// at least one frame, or there is no element to pick.
ExactFigures FromEveryFrame(std::vector<float> frames) {
  double total = 0.0;
  for (float f : frames) total += f;
  auto rateAt = [&](double share) {
    // The index is cut down to a whole number: 0.05 of 7 frames is 0.35 and gives 0, the slowest
    // one. A share below 1 keeps it inside the list.
    auto nth = frames.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(frames.size()));
    // Longest first, so the frames before the chosen one are at least as slow. Only the order
    // changes, not the contents, so the second percentile can be picked from the same list.
    std::nth_element(frames.begin(), nth, frames.end(), std::greater<float>());
    return Tenth(static_cast<double>(1.0f / *nth));
  };
  // The average passes through float before it is rounded, as the rates do: near the middle
  // between two tenths the last bits decide which one comes out.
  return {Tenth(static_cast<double>(static_cast<float>(static_cast<double>(frames.size()) / total))), rateAt(0.01),
          rateAt(0.05)};
}

TEST(FrameRateMeterSummary, GivesTheFiguresOfEveryFrameKeptFromBoundedCounts) {
  // The fixed seed keeps the frames the same from run to run. The cases draw from this one
  // generator by reference, so adding or reordering one changes the frames of those after it.
  std::mt19937 random(11);
  struct Case {
    const char* what;
    std::function<float()> frame;
    int frames;
  };
  // The stalls are about one frame in fifty, of 0.4 to 1.39 s. The last case has rates of 30.05,
  // 30.15 and so on, halfway between tenths, where a summary by tenths is most easily off by one.
  const Case cases[] = {
      {"steady 60", [] { return 1.0f / 60.0f; }, 3000},
      {"jitter 25 to 70", [&] { return std::uniform_real_distribution<float>(1.0f / 70.0f, 1.0f / 25.0f)(random); }, 36000},
      {"stalls", [&] { return random() % 50 == 0 ? 0.4f + static_cast<float>(random() % 100) / 100.0f : 1.0f / 60.0f; }, 20000},
      {"a few frames", [&] { return std::uniform_real_distribution<float>(0.001f, 2.0f)(random); }, 7},
      {"one frame", [] { return 0.05f; }, 1},
      {"rates on the tenths' edges", [&] { return 1.0f / (30.05f + static_cast<float>(random() % 40) * 0.1f); }, 5000},
  };
  for (const Case& c : cases) {
    std::vector<float> frames;
    FrameRateMeter meter;
    meter.Start();
    for (int i = 0; i < c.frames; ++i) {
      frames.push_back(c.frame());
      meter.AddFrame(frames.back());
    }
    // Read while the measurement still runs, when the counts are certain to be there.
    const std::size_t summary = meter.SummarySize();
    const FrameRateMeter::Result r = meter.Stop();
    const ExactFigures exact = FromEveryFrame(frames);
    EXPECT_EQ(r.Frames, frames.size()) << c.what;
    // Both sides are rounded to a tenth and must then be equal, with no tolerance: the summary may
    // lose detail but not change a reported figure.
    EXPECT_EQ(Tenth(r.Average), exact.Average) << c.what;
    EXPECT_EQ(Tenth(r.Percentile1), exact.Percentile1) << c.what;
    EXPECT_EQ(Tenth(r.Percentile5), exact.Percentile5) << c.what;
    // The bound is the same for one frame and for 36000, as the size must follow the number of
    // different rates and not the number of frames.
    EXPECT_LE(summary, 500u) << c.what;
  }
}

TEST(FrameRateMeterSummary, AnHourOfOneLevelHoldsNoMoreThanAMinute) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> jitter(1.0f / 70.0f, 1.0f / 25.0f);
  FrameRateMeter meter;
  meter.Start();
  // 3600 frames stand for a minute at 60 a second; the 59 times as many below complete the hour.
  for (int i = 0; i < 60 * 60; ++i) meter.AddFrame(jitter(random));
  const std::size_t minute = meter.SummarySize();
  for (int i = 0; i < 59 * 60 * 60; ++i) meter.AddFrame(jitter(random));
  EXPECT_EQ(meter.FrameCount(), 60u * 60u * 60u);
  EXPECT_LE(meter.SummarySize(), 451u);  // one count per tenth from 25 to 70 fps
  // The first minute has already met nearly every tenth in the range, so the other 59 may add no
  // more than a few counts.
  EXPECT_LE(meter.SummarySize() - minute, 10u);
  // Frames too fast for any display share one count.
  for (int i = 1; i < 1000; ++i) meter.AddFrame(1e-6f / static_cast<float>(i));
  // One more than before: the 999 added frames have rates from a million fps upwards and still
  // fall into a single count.
  EXPECT_LE(meter.SummarySize(), 452u);
}

class NdjsonFileSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = std::filesystem::temp_directory_path() /
           ("qr-analytics-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    // Clears what an earlier run may have left and does not make the folder again, so a test or
    // the sink has to create it.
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
  // Neither the test's folder nor "data" exists yet, so the sink has to make both.
  const std::string path = (_dir / "data" / NdjsonFileSink::DefaultFileName).string();
  for (const char* level : {"level_1", "level_2"}) {
    Analytics& sdk = Analytics::Create(std::make_unique<NdjsonFileSink>(path));
    sdk.ReportLevelStart(level, false, "", "");
    // Ends one run. The next round opens the same path again and must add to the file, not replace
    // it.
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
  // An ordinary file stands where the sink needs a folder, so the folder cannot be made until it
  // is removed.
  ASSERT_TRUE(FileSystem::WriteTextAtomic((_dir / "blocker").string(), "not a folder"));
  const std::string path = (_dir / "blocker" / NdjsonFileSink::DefaultFileName).string();
  Analytics& sdk = Analytics::Create(std::make_unique<NdjsonFileSink>(path));
  sdk.ReportLevelStart("level_1", false, "", "");
  Engine::Frame(0.02f);
  // Just the event is held. The user property that goes with a level start is not kept while the
  // sink is not ready, which is why the file below has one line.
  EXPECT_EQ(sdk.HeldCount(), 1u);
  // Once the folder can be made, the held report goes out at the next frame.
  std::filesystem::remove((_dir / "blocker"));
  Engine::Frame(0.02f);
  EXPECT_EQ(sdk.HeldCount(), 0u);
  EXPECT_EQ(FileSystem::ReadText(path),
            std::optional<std::string>("{\"event\":\"level_start\",\"params\":{\"level_id\":\"level_1\"}}\n"));
}

TEST_F(NdjsonFileSinkTest, AFullDiskWritesALineWholeOrNotAtAll) {
  const std::string path = (_dir / NdjsonFileSink::DefaultFileName).string();
  Analytics& sdk = Analytics::Create(std::make_unique<NdjsonFileSink>(path));
  sdk.RecordEvent("first", json::object());
  const std::string first = "{\"event\":\"first\",\"params\":{}}\n";
  ASSERT_EQ(FileSystem::ReadText(path), std::optional<std::string>(first));
  {
    // Room for half of the next line: the disk fills up in the middle of it.
    FileSizeLimit full(first.size() + 20);
    // The limit is 50 bytes: 30 for the first line and 20 of the 52 that this one needs. The part
    // that still fits must not stay in the file, or the retry would be added to a broken line.
    sdk.RecordEvent("second", json{{"level_id", "level_12"}});
    EXPECT_EQ(sdk.HeldCount(), 1u);
    EXPECT_EQ(FileSystem::ReadText(path), std::optional<std::string>(first));
    Engine::Frame(0.02f);  // the retry fails the same way
    EXPECT_EQ(FileSystem::ReadText(path), std::optional<std::string>(first));
  }
  // The limit ended with the block above, so the same held record now has room.
  Engine::Frame(0.02f);  // room again: the held line goes out whole
  EXPECT_EQ(sdk.HeldCount(), 0u);
  EXPECT_EQ(FileSystem::ReadText(path),
            std::optional<std::string>(first + "{\"event\":\"second\",\"params\":{\"level_id\":\"level_12\"}}\n"));
}

TEST_F(NdjsonFileSinkTest, ALineACrashCutShortIsDroppedWhenTheFileIsOpened) {
  const std::string path = (_dir / NdjsonFileSink::DefaultFileName).string();
  struct Case {
    std::string before, after;
  };
  const std::string line = "{\"event\":\"next\",\"params\":{}}\n";
  // What follows the last line break is dropped, and with no line break that is the whole content.
  // In the third case the cut part alone is 9000 characters, so the last break lies far from the
  // end. Whole and empty files stay as they are.
  const Case cases[] = {
      {"{\"event\":\"a\"}\n{\"event\":\"lev", "{\"event\":\"a\"}\n"},
      {"{\"event\":\"lev", ""},
      {std::string(10000, 'x') + "\n" + std::string(9000, 'y'), std::string(10000, 'x') + "\n"},  // past one read
      {"{\"event\":\"a\"}\n", "{\"event\":\"a\"}\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Written while no sink is open, since the repair happens when the next one opens the file.
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, c.before));
    Analytics& sdk = Analytics::Create(std::make_unique<NdjsonFileSink>(path));
    sdk.RecordEvent("next", json::object());
    Analytics::Destroy();
    // The new line has to begin right after the last whole one. The message is cut to 40
    // characters to keep the long case readable.
    EXPECT_EQ(FileSystem::ReadText(path), std::optional<std::string>(c.after + line)) << c.before.substr(0, 40);
  }
}

TEST(AnalyticsInstance, ReportsNeedAnInstanceAndEndWithIt) {
  // Holds only if the tests before this one destroyed their instance. This test has no fixture and
  // does its own tidying up at the end.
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
