/*
 * Tests the pause panel in a launched level, driven by taps on the overlay's buttons and by Pause
 * itself. A pause must hold back the game clock, fades, delayed calls and the joystick while the
 * panel still answers touches. Time passes through Frames and RunSeconds, so a test counts game
 * seconds by the frames it runs while not paused. TakeEvents empties the log as it reads it, so
 * each call gives what happened since the one before.
 */
#include <gmock/gmock.h>

#include "LevelOverlayFixture.hpp"
#include "interface/PausePanel.hpp"
#include "platform/core/Pause.hpp"
#include "platform/core/Time.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "progression/LevelMaster.hpp"
#include "progression/SettingsMaster.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;

class PausePanelTest : public LevelOverlayTest {
 protected:
  void SetUp() override {
    LevelOverlayTest::SetUp();
    SettingsMaster::LoadData();  // the defaults: the data folder is new
  }
  static LevelMaster* Master() { return LevelMaster::Instance(); }
  // The label of a button, shown or not.
  static std::string Label(const std::string& button) {
    return FindInScene(button)->GetComponentInChildren<Text>(true)->GetText();
  }
  // Launched, past the fade-in, the first touch made.
  void Playing() {
    // The first frame of Launch loads the level, so this has to come before the master is asked
    // for. The second run at the end counts towards the duration that the restart test expects.
    Launch();
    Master()->StartLevel();
    RunSeconds(1.0f);
  }
};

TEST_F(PausePanelTest, ThePauseButtonShowsThePanelAndResumeContinuesWithTheClockWhereItStood) {
  Playing();
  EXPECT_FALSE(Shown("Paused Screen"));
  Tap("Pause Button");
  EXPECT_TRUE(Pause::IsPaused());
  EXPECT_TRUE(Shown("Paused Screen"));
  EXPECT_TRUE(Shown("Main Card"));
  EXPECT_FALSE(Shown("Settings Card"));
  const double at = Time::Now();
  Frames(120);
  // Compared exactly: two seconds' worth of paused frames may not move the clock by even a
  // rounding error.
  EXPECT_EQ(Time::Now(), at);
  Tap("Resume Button");
  EXPECT_FALSE(Pause::IsPaused());
  EXPECT_FALSE(Shown("Paused Screen"));
  Frames(1);
  EXPECT_DOUBLE_EQ(Time::Now(), at + FrameTime) << "one frame on, not the paused ones";
}

TEST_F(PausePanelTest, APausedFadeAndAPausedDelayedLoadWaitAndGoOnFromWhereTheyStood) {
  Launch();
  // A tenth of a second in, the fade is under way but not over. The two asserts below make sure of
  // it, since a finished fade would stand still without any pause.
  Frames(6);
  auto* black = FindInScene("Black Screen")->GetComponent<Image>();
  const float faded = black->Alpha();
  ASSERT_GT(faded, 0.0f);
  ASSERT_LT(faded, 1.0f);
  ASSERT_TRUE(Pause::Request());
  Frames(300);
  EXPECT_EQ(black->Alpha(), faded) << "a timed sequence stands still";
  Pause::Resume();
  Frames(1);
  EXPECT_LT(black->Alpha(), faded);

  // The restart's scene load is a delayed call 0.6 s of game time after the tap.
  RunSeconds(1.0f);
  // Drops the events of the launch, so that the lists below begin with the tap.
  TakeEvents();
  Tap("Pause Button");
  Tap("Restart Level Button");
  RunSeconds(0.3f);
  ASSERT_TRUE(Pause::Request());
  Frames(600);
  // The level ran for 68 unpaused frames, about 1.13 s, which is reported as 1. The 300 paused
  // frames before the tap would have added five seconds.
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: FINISHED (level_1, result: manual_restart, duration: 1)"))
      << "no load while paused";
  Pause::Resume();
  RunSeconds(0.2f);
  EXPECT_THAT(TakeEvents(), ::testing::IsEmpty()) << "0.5 s of game time since the tap";
  // Brings the game time since the tap to 0.7 s, past the 0.6 s of the delayed load. The 600
  // frames spent paused have not brought it nearer.
  RunSeconds(0.2f);
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_1)"));
}

TEST_F(PausePanelTest, RestartFromThePanelReportsAndReloadsExactlyAsTheRestartButtonDoes) {
  std::vector<std::vector<std::string>> reports;
  for (bool fromPanel : {false, true}) {
    SCOPED_TRACE(fromPanel ? "from the pause panel" : "from the restart button");
    // Each round starts from a new launch, so the second does not inherit the level, clock or
    // pause of the first.
    Engine::Shutdown();
    Playing();
    // With the second spent in Playing this makes 3.5 s of play, reported as a duration of 3.
    RunSeconds(2.5f);
    if (fromPanel) {
      Tap("Pause Button");
      Frames(600);  // ten seconds paused count for nothing
      Tap("Restart Level Button");
      // The tap itself has to end the pause: the scene load waits in game time and would not come
      // while the clock stands.
      EXPECT_FALSE(Pause::IsPaused());
    } else {
      Tap("Button");
    }
    // Just long enough for the delayed load, so the report ends with the new level's start.
    RunSeconds(0.6f);
    reports.push_back(TakeEvents());
  }
  EXPECT_THAT(reports[0], ElementsAre("EVENT: STARTED (level_1)", "EVENT: FINISHED (level_1, result: manual_restart, duration: 3)",
                                      "EVENT: STARTED (level_1)"));
  EXPECT_EQ(reports[1], reports[0]);
}

TEST_F(PausePanelTest, WhilePausedTouchesReachThePanelButNotTheJoystick) {
  Launch();
  RunSeconds(1.0f);
  auto* stick = Scene::FindObjectOfType<Joystick>();
  const glm::vec2 field(270.0f, 300.0f);
  // A finger already steering when the pause comes, lifted during it.
  Input::Press(1, field);
  // Touches given to Input take effect in the next frame, so a frame is run after each change
  // before the stick is looked at. Tap goes straight to the UiSystem and needs none.
  Frames(1);
  ASSERT_TRUE(stick->IsActive());
  ASSERT_TRUE(Pause::Request());
  Input::Release(1, field);
  Frames(1);
  EXPECT_FALSE(stick->IsActive()) << "a lifted finger lets go even while paused";
  Input::Press(2, field);
  Input::Move(2, field + glm::vec2(40.0f, 0.0f));
  Frames(1);
  EXPECT_FALSE(stick->IsActive()) << "a paused game steers nothing";
  // The finger is lifted before the resume, so an active stick at the end could come just from the
  // paused press or from the tap on the button.
  Input::Release(2, field);
  Tap("Resume Button");
  Frames(1);
  EXPECT_FALSE(stick->IsActive());
}

TEST_F(PausePanelTest, AfterTheFinishThePanelOffersNoRestart) {
  Playing();
  Pause::Request();
  // Checked before the finish as well, so that the missing button below is the finish's doing.
  EXPECT_TRUE(Shown("Restart Level Button"));
  Pause::Resume();
  Master()->FinishLevel(true);
  Pause::Request();
  EXPECT_TRUE(Shown("Resume Button"));
  EXPECT_FALSE(Shown("Restart Level Button"));
}

TEST_F(PausePanelTest, SettingsSwitchesFlipTheirSettingWriteTheFileAndShowTheNewValue) {
  Playing();
  Tap("Pause Button");
  Tap("Settings Button");
  EXPECT_TRUE(Shown("Settings Card"));
  EXPECT_FALSE(Shown("Main Card"));
  EXPECT_EQ(Label("Sound Button"), "SOUND: ON");
  EXPECT_EQ(Label("Vibration Button"), "VIBRATION: ON");
  EXPECT_EQ(Label("Quality Button"), "QUALITY: LOW");
  Tap("Sound Button");
  Tap("Vibration Button");
  Tap("Quality Button");
  EXPECT_EQ(Label("Sound Button"), "SOUND: OFF");
  EXPECT_EQ(Label("Vibration Button"), "VIBRATION: OFF");
  EXPECT_EQ(Label("Quality Button"), "QUALITY: HIGH");
  EXPECT_EQ(SettingsMaster::Current(), (GameSettings{false, false, GameSettings::HighQuality}));
  // The whole text is compared, so key order and spacing count along with the values.
  EXPECT_EQ(FileSystem::ReadText(SettingsMaster::Path()),
            std::optional<std::string>("{\"Quality\":\"high\",\"Sound\":false,\"Vibration\":false}"));
  Tap("Sound Button");
  EXPECT_EQ(Label("Sound Button"), "SOUND: ON");
  Tap("Back Button");
  EXPECT_TRUE(Shown("Main Card"));
  // The next pause opens on the main card even when left on the settings.
  Tap("Settings Button");
  // Resumed with the settings card still open, without the back button, so the next request has to
  // choose the main card by itself.
  Pause::Resume();
  Pause::Request();
  EXPECT_TRUE(Shown("Main Card"));
  EXPECT_FALSE(Shown("Settings Card"));
  // A new level shows the settings as they stand.
  Pause::Resume();
  Engine::Shutdown();
  Launch();
  Frames(1);
  EXPECT_EQ(Label("Sound Button"), "SOUND: ON");
  // High differs from the default of low, so this label shows that the choice outlived the
  // shutdown; sound is back at its default and could not tell.
  EXPECT_EQ(Label("Quality Button"), "QUALITY: HIGH");
}

}  // namespace
}  // namespace qr::test
