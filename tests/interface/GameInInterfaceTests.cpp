/*
 * Plays whole levels from a written save and checks the overlay on top of them: level number,
 * fade, restart button, finish panel, fullness bar and message. A test launches, makes the first
 * touch through Play, then finishes the level or taps a button and runs frames until the result
 * shows. Leaving goes through a fade to black before the scene loads, and the new scene brings a
 * new overlay. Pointers to the old one must not be used after that, so the helpers look everything
 * up afresh on each call.
 */
#include <gmock/gmock.h>

#include "LevelOverlayFixture.hpp"
#include "interface/BlackScreen.hpp"
#include "interface/GameInInterface.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "progression/FinishPanel.hpp"
#include "progression/LevelMaster.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GameInInterfaceTest : public LevelOverlayTest {
 protected:
  static GameInInterface* Overlay() { return GameInInterface::Instance(); }
  static LevelMaster* Master() { return LevelMaster::Instance(); }
  static Image* Picture(const std::string& name) { return FindInScene(name)->GetComponent<Image>(); }
  static std::string Words(const std::string& name) { return FindInScene(name)->GetComponent<Text>()->GetText(); }
  static std::string LevelText() { return FindInScene("Level Number")->GetComponentInChildren<Text>()->GetText(); }
  // Hides the class of the same name inside these tests, which is why they write qr::Scene when
  // they mean the class.
  static int Scene() { return SceneManager::ActiveSceneIndex(); }
  // Past the fade-in, with the player's first touch made: the restart button is in.
  static void Play() {
    Master()->StartLevel();
    RunSeconds(0.5f);
  }
};

TEST_F(GameInInterfaceTest, ShowsTheSavedLevelNumberFromOneAndFadesInFromBlack) {
  // -1 stands for no save at all and comes first, before a save has been written. The saved number
  // counts from zero, so 41 shows as 42.
  for (auto [saved, shown] : {std::pair{-1, "LEVEL 1"}, {0, "LEVEL 1"}, {3, "LEVEL 4"}, {41, "LEVEL 42"}}) {
    SCOPED_TRACE(shown);
    Engine::Shutdown();
    if (saved >= 0) WriteSave(saved);
    Launch();
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_EQ(LevelText(), shown);
    // Stored switched off so the level can be seen while editing; on and black at the start.
    EXPECT_TRUE(Shown("Black Screen"));
    EXPECT_FLOAT_EQ(Picture("Black Screen")->Alpha(), 1.0f);
    // The fade in takes 18 frames: after 17 of them 1/18 of the black is left, and one more clears
    // it.
    Frames(17);
    EXPECT_NEAR(Picture("Black Screen")->Alpha(), 1.0f / 18.0f, 1e-5f);
    Frames(1);
    EXPECT_FLOAT_EQ(Picture("Black Screen")->Alpha(), 0.0f);
  }
}

TEST_F(GameInInterfaceTest, RestartButtonComesInAtTheFirstTouchAndGoesOutAtTheFinish) {
  Launch();
  RunSeconds(1.0f);
  EXPECT_FALSE(Shown("Button"));
  Tap("Restart Button");  // nothing there to take the tap
  // TakeEvents hands over what was reported since the last call, so each check sees just the new
  // events.
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_1)"));
  EXPECT_FALSE(Overlay()->Leaving());

  Master()->StartLevel();
  auto* clips = FindInScene("Restart Button")->GetComponent<ClipPlayer>();
  // The clip is current as soon as the level starts, before a frame has run; the button itself is
  // checked half a second later.
  EXPECT_EQ(clips->CurrentClip(), "RestartButton_enter");
  RunSeconds(0.5f);
  EXPECT_TRUE(Shown("Button"));
  EXPECT_FLOAT_EQ(Picture("Button")->Alpha(), 1.0f);

  Master()->FinishLevel(false);
  EXPECT_EQ(clips->CurrentClip(), "RestartButton_close");
  RunSeconds(0.5f);
  EXPECT_FALSE(Shown("Button"));
}

struct FinishCase {
  bool Win;
  const char* Clip;
  const char* Headline;
  const char* Button;
};

TEST_F(GameInInterfaceTest, FinishPanelTellsAWinFromALoss) {
  const FinishCase cases[] = {
      {true, "FinishPanel_win", "FINISHED!", "NEXT"},
      {false, "FinishPanel_lose", "FAILED!", "RESTART"},
  };
  for (const FinishCase& c : cases) {
    SCOPED_TRACE(c.Headline);
    // Each case gets a newly launched level, since the one before has already ended.
    Engine::Shutdown();
    Launch();
    Play();
    EXPECT_FALSE(Shown("Panel"));
    // The level's finish reaches the overlay through the panel it made current.
    EXPECT_EQ(FinishPanel::Current(), Overlay());
    Master()->FinishLevel(c.Win);
    // Clip, headline and button label change within FinishLevel itself, while the panel is checked
    // after its clip has had time to run.
    EXPECT_EQ(FindInScene("Finish Panel")->GetComponent<ClipPlayer>()->CurrentClip(), c.Clip);
    EXPECT_EQ(Words("Result"), c.Headline);
    EXPECT_EQ(Words("Label"), c.Button);
    RunSeconds(0.5f);
    EXPECT_TRUE(Shown("Panel"));
    EXPECT_FLOAT_EQ(FindInScene("Result")->GetComponent<Text>()->Alpha(), 1.0f);
  }
}

TEST_F(GameInInterfaceTest, FinishPanelGivesTheLevelsTimeAsReportedAndWhoWon) {
  Launch();
  Play();
  RunSeconds(61.7f);  // 62.2 s since the start report, as the finish report counts them
  Master()->FinishLevel(false);
  // Play's 0.5 seconds and the 61.7 here make 62.2, cut to 62 whole seconds, the same count as in
  // the report.
  EXPECT_EQ(Words("Info"), "TIME 1:02");
  EXPECT_THAT(TakeEvents(), ::testing::Contains("EVENT: FINISHED (level_1, result: lose, duration: 62)"));
  // Puts the name in capitals in place of the word TIME and keeps the time.
  Overlay()->ShowWinner("Rocky");
  EXPECT_EQ(Words("Info"), "ROCKY WON \xC2\xB7 1:02");
  // The panel pops: its card grows past its size and settles back.
  auto* card = FindInScene("Card");
  // No frame has run since the finish, so this is the card's starting size.
  EXPECT_LT(card->GetNode().LocalScale().x, 1.0f);
  RunSeconds(0.2f);
  EXPECT_GT(card->GetNode().LocalScale().x, 1.0f);
  RunSeconds(0.3f);
  EXPECT_FLOAT_EQ(card->GetNode().LocalScale().x, 1.0f);
}

struct LeaveCase {
  bool Win;
  int SceneAfter;
  const char* LevelAfter;
};

TEST_F(GameInInterfaceTest, FinishedButtonFadesOutThenLoadsWhatTheProgressSays) {
  // A save of 1 plays scene 2 as LEVEL 2. A win moves on to scene 3 and a loss loads scene 2
  // again.
  const LeaveCase cases[] = {{true, 3, "LEVEL 3"}, {false, 2, "LEVEL 2"}};
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.LevelAfter);
    Engine::Shutdown();
    WriteSave(1);
    Launch();
    Play();
    Master()->FinishLevel(c.Win);
    RunSeconds(0.5f);
    GameInInterface* first = Overlay();
    Tap("Finished Button");
    // The second tap comes while the overlay is already leaving and must not lead to a second
    // load.
    Tap("Finished Button");
    EXPECT_TRUE(first->Leaving());
    // The fade counts 18 frames: half way after 9 at 60 frames per second.
    Frames(9);
    EXPECT_NEAR(Picture("Black Screen")->Alpha(), 0.5f, 1e-5f);
    RunSeconds(0.4f);
    // 0.55 seconds after the tap. The 18 fade frames are over by 0.3 at this frame rate, but the
    // load comes later, before 0.65.
    EXPECT_EQ(Scene(), 2) << "loaded before the fade ended";
    RunSeconds(0.1f);
    EXPECT_EQ(Scene(), c.SceneAfter);
    // A fresh overlay (it may sit where the old one's memory was: compare states, not addresses).
    EXPECT_FALSE(Overlay()->Leaving());
    EXPECT_EQ(FinishPanel::Current(), Overlay());
    EXPECT_EQ(LevelText(), c.LevelAfter);
    EXPECT_FALSE(Shown("Panel"));
    RunSeconds(1.0f);
    EXPECT_EQ(Scene(), c.SceneAfter) << "a second tap loaded again";
  }
}

TEST_F(GameInInterfaceTest, RestartTapFadesOutReportsOnceAndReloadsTheSameLevel) {
  WriteSave(2);
  Launch();
  Play();
  RunSeconds(4.0f);
  // Drops the start report, so that the next check sees what the taps cause.
  TakeEvents();
  Tap("Button");
  Tap("Button");
  // Reported at the tap and not at the load. 4.5 seconds have passed since the launch, counted as
  // 4.
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: FINISHED (level_3, result: manual_restart, duration: 4)"));
  EXPECT_TRUE(Overlay()->Leaving());
  RunSeconds(0.55f);
  EXPECT_EQ(Scene(), 3);
  // Still the old overlay, fully black and waiting for the load.
  EXPECT_FLOAT_EQ(Picture("Black Screen")->Alpha(), 1.0f);
  RunSeconds(0.1f);
  EXPECT_THAT(TakeEvents(), ElementsAre("EVENT: STARTED (level_3)"));
  EXPECT_EQ(LevelText(), "LEVEL 3");
  // A fresh overlay: black again, fading in, restart button out until the next first touch.
  EXPECT_GT(Picture("Black Screen")->Alpha(), 0.5f);
  EXPECT_FALSE(Shown("Button"));
}

TEST_F(GameInInterfaceTest, RestartAfterTheFinishIsIgnored) {
  Launch();
  Play();
  Master()->FinishLevel(false);
  TakeEvents();
  // The button is still sliding out and can be hit.
  Tap("Button");
  // Called directly as well, so the refusal is tested even if the tap did not reach the button.
  Overlay()->Restart();
  EXPECT_THAT(TakeEvents(), IsEmpty());
  EXPECT_FALSE(Overlay()->Leaving());
  RunSeconds(1.0f);
  EXPECT_TRUE(Shown("Panel"));
  EXPECT_FLOAT_EQ(Picture("Black Screen")->Alpha(), 0.0f);
}

TEST_F(GameInInterfaceTest, FullnessFillsTheBarAndTheMessageShowsAndHides) {
  Launch();
  Play();
  Overlay()->SetFullness(0.5f);
  Image* bar = Picture("Fill");
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.5f);
  // Half full means filled up to the middle across the width: 0.49 is inside and 0.51 is outside.
  EXPECT_TRUE(bar->IsFilledAt({0.49f, 0.5f}));
  EXPECT_FALSE(bar->IsFilledAt({0.51f, 0.5f}));

  SceneObject* cargo = qr::Scene::CreateObject("Cargo");
  cargo->GetNode().SetPosition({0.0f, 0.0f, 8.0f});
  EXPECT_FLOAT_EQ(Picture("Full Message")->Alpha(), 0.0f);
  Overlay()->PlayFullnessMessage(&cargo->GetNode());
  RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(Picture("Full Message")->Alpha(), 1.0f);
  Overlay()->CloseFullnessMessage();
  // Checked without running a frame: closing hides the picture and its text at once.
  EXPECT_FLOAT_EQ(Picture("Full Message")->Alpha(), 0.0f);
  EXPECT_FLOAT_EQ(FindInScene("Full Message")->GetComponentInChildren<Text>()->Alpha(), 0.0f);
}

TEST_F(GameInInterfaceTest, AGoneOverlayIsNoLongerTheFinishPanel) {
  Launch();
  ASSERT_EQ(FinishPanel::Current(), Overlay());
  qr::Scene::Destroy(FindInScene("Interface"));
  // Both pointers must be cleared by the destruction itself, with no frame in between.
  EXPECT_EQ(FinishPanel::Current(), nullptr);
  EXPECT_EQ(GameInInterface::Instance(), nullptr);
  // With no panel to tell, the finish must still go through and mark the level completed.
  Master()->FinishLevel(true);
  EXPECT_TRUE(Master()->Completed());
}

TEST_F(GameInInterfaceTest, TheLevelCarriesTheCountTextTheTractorWritesInto) {
  Launch();
  // Looked up by name, so renaming the object in the scene breaks this lookup.
  SceneObject* count = qr::Scene::Find("T_Fullness");
  ASSERT_NE(count, nullptr);
  EXPECT_NE(count->GetComponent<Text>(), nullptr);
}

}  // namespace
}  // namespace qr::test
