#include "LevelOverlayFixture.hpp"
#include "interface/GameInInterface.hpp"
#include "interface/PreGameInterface.hpp"
#include "interface/TutorialScreen.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Image.hpp"
#include "progression/LevelMaster.hpp"

namespace qr::test {
namespace {

// The overlay template in a launched level; touches go through the frame's Input stage as
// the player's finger does.
class TutorialScreenTest : public LevelOverlayTest {
 protected:
  static Joystick* Stick() { return FindInScene("Joystick")->GetComponent<Joystick>(); }
  static ClipPlayer* TutorialClips() { return FindInScene("Tutorial")->GetComponent<ClipPlayer>(); }
  static glm::vec2 Middle(const std::string& name) {
    return FindInScene(name)->GetComponent<UiRect>()->ScreenPosition();
  }
  // Counts the LevelStarted raises of the level loaded now.
  void CountStarts() {
    LevelMaster::Instance()->LevelStarted.Subscribe([this] { ++Starts; });
  }
  static void PressAt(const glm::vec2& at) {
    Input::Press(0, at);
    Frames(1);
  }
  static void Release() {
    Input::Release(0, {0.0f, 0.0f});
    Frames(1);
  }
  int Starts = 0;
};

TEST_F(TutorialScreenTest, TheStoredContentWiresTheScreenToTheOverlaysJoystick) {
  Launch();
  auto* pre = FindInScene("Interface")->GetComponent<PreGameInterface>();
  ASSERT_NE(pre, nullptr);
  TutorialScreen* screen = pre->GetTutorialScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetJoystick(), Stick());
  ASSERT_NE(TutorialClips()->FindClip(screen->CloseAnimName()), nullptr) << screen->CloseAnimName();
  ASSERT_NE(Stick()->Base(), nullptr);
  ASSERT_NE(Stick()->Knob(), nullptr);
  // Half the base's width on the reference canvas, in display pixels (540 wide: half a pixel a unit).
  EXPECT_FLOAT_EQ(Stick()->Radius(), Stick()->Base()->Rect().LaidOutSize().x * 0.5f * 0.5f);
  EXPECT_GT(Stick()->Radius(), 0.0f);
}

TEST_F(TutorialScreenTest, LevelObjectsReachTheJoystickByItsElementNumberInTheCopy) {
  // The player's mover points at the joystick through this number (content/README.md): a
  // change of the overlay's shape before it must move the number with it.
  constexpr int JoystickElement = 161;
  WriteScenes(nlohmann::json::array(
      {{{"id", 1},
        {"name", "Reader"},
        {"active", false},
        {"components",
         {{{"id", 2}, {"type", "TutorialScreen"}, {"fields", {{"_joystick", 7000 + JoystickElement}}}}}}}}));
  Launch();
  EXPECT_EQ(FindInScene("Reader")->GetComponent<TutorialScreen>()->GetJoystick(), Stick());
}

TEST_F(TutorialScreenTest, FirstPressClosesTheScreenStartsTheLevelAndSteers) {
  Launch();
  CountStarts();
  // Stored off for editing; on from the level's start, hint and joystick hidden until touched.
  EXPECT_TRUE(Shown("Tutorial"));
  EXPECT_FALSE(Stick()->Base()->Object()->ActiveInHierarchy());
  EXPECT_FALSE(Shown("Button"));

  // On the hint itself: the screen takes no touches of its own, so the press reaches the joystick.
  const glm::vec2 at = Middle("Hint Label");
  PressAt(at);
  EXPECT_EQ(Starts, 1);
  EXPECT_TRUE(TutorialClips()->IsPlaying("Tutorial_close"));
  EXPECT_TRUE(Stick()->IsActive());
  EXPECT_TRUE(Stick()->Base()->Object()->ActiveInHierarchy());
  Input::Move(0, at + glm::vec2(Stick()->Radius() * 0.5f, 0.0f));
  Frames(1);
  EXPECT_NEAR(Stick()->Direction().x, 0.5f, 1e-4f);
  EXPECT_NEAR(Stick()->Angle(), 0.0f, 1e-4f);

  RunSeconds(0.5f);
  EXPECT_FALSE(Shown("Tutorial"));
  EXPECT_TRUE(Shown("Button"));
  EXPECT_TRUE(Stick()->IsActive()) << "the finger is still down";
}

TEST_F(TutorialScreenTest, ClosingFadesEveryPartOfTheScreenOut) {
  Launch();
  PressAt(Middle("Hint Label"));
  RunSeconds(0.15f);
  // Half way through the clip every drawn part is on its way out.
  for (Graphic* g : FindInScene("Tutorial")->GetComponentsInChildren<Graphic>()) {
    SCOPED_TRACE(g->Object()->Name());
    EXPECT_GT(g->Alpha(), 0.0f);
    EXPECT_LT(g->Alpha(), 0.8f);
  }
  RunSeconds(0.2f);
  EXPECT_FALSE(Shown("Tutorial"));
}

TEST_F(TutorialScreenTest, ASecondPressStillSteersButStartsNothing) {
  Launch();
  CountStarts();
  PressAt(Middle("Hint Label"));
  Release();
  RunSeconds(1.0f);
  auto* restartClips = FindInScene("Restart Button")->GetComponent<ClipPlayer>();
  ASSERT_FALSE(restartClips->IsPlaying());

  const glm::vec2 at(100.0f, 200.0f);
  PressAt(at);
  EXPECT_EQ(Starts, 1);
  EXPECT_FALSE(Shown("Tutorial"));
  EXPECT_FALSE(TutorialClips()->IsPlaying());
  EXPECT_FALSE(restartClips->IsPlaying()) << "the restart button came in again";
  Input::Move(0, at + glm::vec2(0.0f, Stick()->Radius() * 2.0f));
  Frames(1);
  EXPECT_NEAR(Stick()->Direction().y, 1.0f, 1e-4f);
  EXPECT_NEAR(Stick()->Angle(), 90.0f, 1e-3f);
}

TEST_F(TutorialScreenTest, ARestartShowsTheScreenAgainAndItsFirstTouchStartsTheLevelAgain) {
  Launch();
  PressAt(Middle("Hint Label"));
  Release();
  RunSeconds(1.0f);
  Tap("Button");
  RunSeconds(0.7f);
  ASSERT_FALSE(qr::LevelMaster::Instance()->Completed());
  CountStarts();
  EXPECT_TRUE(Shown("Tutorial"));
  EXPECT_FALSE(Shown("Button"));
  EXPECT_FALSE(Stick()->HadFirstTap());

  PressAt(Middle("Hint Label"));
  EXPECT_EQ(Starts, 1);
  EXPECT_TRUE(TutorialClips()->IsPlaying("Tutorial_close"));
  RunSeconds(0.5f);
  EXPECT_FALSE(Shown("Tutorial"));
  EXPECT_TRUE(Shown("Button"));
}

TEST_F(TutorialScreenTest, AHeldSteeringKeyIsTheFirstTouch) {
  Launch();
  CountStarts();
  Input::SetKeyAxis({0.0f, 1.0f});
  Frames(1);
  EXPECT_EQ(Starts, 1);
  EXPECT_TRUE(TutorialClips()->IsPlaying("Tutorial_close"));
  RunSeconds(0.5f);
  EXPECT_FALSE(Shown("Tutorial"));
  EXPECT_TRUE(Shown("Button"));
  Input::SetKeyAxis({0.0f, 0.0f});
  Frames(1);
  Input::SetKeyAxis({1.0f, 0.0f});
  Frames(1);
  EXPECT_EQ(Starts, 1);
}

// A finished level, touched before its end or not: the tutorial goes, the restart button
// stays out unless it came in, and the finish panel keeps every touch it covers from the
// joystick while its own button still works.
TEST_F(TutorialScreenTest, AtTheFinishTheTutorialGoesAndThePanelKeepsItsTouchesFromTheJoystick) {
  struct Case {
    const char* What;
    bool Win;
    bool TouchedBefore;
  } cases[] = {
      {"lost without a touch", false, false},
      {"won without a touch", true, false},
      {"lost after a touch", false, true},
      {"won after a touch", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Engine::Shutdown();
    Input::Reset();
    Launch();
    CountStarts();
    RunSeconds(1.0f);
    if (c.TouchedBefore) {
      PressAt(Middle("Hint Label"));
      Release();
      RunSeconds(0.5f);
    }
    LevelMaster::Instance()->FinishLevel(c.Win);
    bool buttonFlashed = false;
    for (int i = 0; i < 60; ++i) {
      Frames(1);
      buttonFlashed = buttonFlashed || (!c.TouchedBefore && Shown("Button"));
    }
    EXPECT_FALSE(buttonFlashed) << "the restart button, never in, came in at the finish";
    EXPECT_FALSE(Shown("Tutorial"));
    EXPECT_FALSE(Shown("Button"));
    const int startsAtFinish = Starts;

    for (const glm::vec2& at : {Middle("Card"), Middle("Result"), glm::vec2(20.0f, 20.0f)}) {
      PressAt(at);
      EXPECT_FALSE(Stick()->IsActive()) << at.x << "," << at.y;
      EXPECT_FALSE(Stick()->Base()->Object()->ActiveInHierarchy());
      Release();
    }
    EXPECT_EQ(Stick()->HadFirstTap(), c.TouchedBefore);
    EXPECT_EQ(Starts, startsAtFinish);
    RunSeconds(0.5f);
    EXPECT_FALSE(Shown("Button"));

    Tap("Finished Button");
    EXPECT_TRUE(GameInInterface::Instance()->Leaving());
  }
}

}  // namespace
}  // namespace qr::test
