/*
 * Queues touches or sets steering keys, runs a frame of 1/60 s and checks what the Joystick
 * reports: direction, angle, whether it is held, the first tap and where its images stand. Touches
 * reach the control only when a frame hands them out, so the tests queue, call Frame and then
 * read, while the direction from keys can be read at once. The fixture builds a canvas with the
 * stick and its two images on a 540 by 960 screen, and its own first frame lets the stick start.
 * The angle rule is tested by itself at the end, without a scene.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Pause.hpp"
#include "platform/core/Scene.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/InputComponents.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/UiComponents.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr::test {
namespace {

class JoystickTest : public ::testing::Test {
 protected:
  // The order matters: the radius is worked out once, in the first frame, from the base image and
  // the screen size, so both must be in place before Frame is called.
  void SetUp() override {
    RegisterUiComponents();
    RegisterInputComponents();
    Screen::SetSize(540, 960);
    Input::Install();
    SceneObject* canvas = Scene::CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* stick = Scene::CreateObject("Joystick", &canvas->GetNode());
    _base = MakeImage("Base", stick, 300.0f);
    _knob = MakeImage("Knob", stick, 120.0f);
    _stick = stick->AddComponent<Joystick>();
    _stick->SetImages(_base, _knob);
    _stick->FirstTap.Subscribe([this] {
      ++_taps;
      // Noted inside the handler, because after the frame nobody could tell whether the control
      // was shown before or after the tap was raised.
      _shownAtTap = _base->Object()->ActiveSelf() && _stick->IsActive();
    });
    Frame();  // start step fixes the radius
  }
  void TearDown() override {
    Engine::Shutdown();
    Input::Uninstall();
    Input::Reset();
    // The screen size outlives the fixture, and one test changes it.
    Screen::SetSize(540, 960);
  }
  // The size is in canvas units, not pixels: a base of 300 is 150 pixels wide on the 540 pixel
  // screen.
  static Image* MakeImage(const std::string& name, SceneObject* parent, float size) {
    SceneObject* o = Scene::CreateObject(name, &parent->GetNode());
    auto* r = o->AddComponent<UiRect>();
    r->AnchorMin = r->AnchorMax = {0, 0};
    r->Size = {size, size};
    return o->AddComponent<Image>();
  }
  static void Frame() { Engine::Frame(1.0f / 60.0f); }

  Joystick* _stick = nullptr;
  Image* _base = nullptr;
  Image* _knob = nullptr;
  int _taps = 0;
  bool _shownAtTap = false;
};

TEST_F(JoystickTest, RadiusIsHalfTheBaseWidthScaledToTheDisplayAndFixedAtStart) {
  // Half of 300 is 150 units, and 540/1080 of that is 75 pixels. On the doubled screen a radius
  // worked out anew would be 150, so 75 there shows that it is kept.
  EXPECT_FLOAT_EQ(_stick->Radius(), 150.0f * 540.0f / 1080.0f);
  Screen::SetSize(1080, 1920);
  Frame();
  EXPECT_FLOAT_EQ(_stick->Radius(), 75.0f);
}

TEST_F(JoystickTest, HiddenUntilTouched) {
  EXPECT_FALSE(_base->Object()->ActiveSelf());
  EXPECT_FALSE(_knob->Object()->ActiveSelf());
  EXPECT_FALSE(_stick->IsActive());
  EXPECT_EQ(_stick->Direction(), glm::vec2(0.0f));
}

// One event to queue and the state expected after its frame. Taps is the running total since the
// start of the test, not the taps of this step.
struct TouchStep {
  const char* What;
  TouchEvent::Phase Phase;
  int Finger;
  glm::vec2 At;
  bool Active;
  glm::vec2 Direction;
  float Angle;
  int Taps;
  glm::vec2 Knob;  // knob centre in pixels, when active
};

TEST_F(JoystickTest, FollowsTheTouchSequence) {
  using P = TouchEvent::Phase;
  const glm::vec2 c(100, 200);  // radius 75 px
  // The rows build on each other and cannot be reordered. Direction is the offset over the radius,
  // cut to length 1: 37.5 of 75 pixels gives 0.5, while 300 pixels up gives 1 and leaves the knob
  // 75 pixels from the centre. Finger 7 changes nothing while finger 3 holds the control, and
  // after the release finger 5 sets a new centre.
  const TouchStep steps[] = {
      {"press", P::Down, 3, c, true, {0, 0}, 0.0f, 1, c},
      {"drag right, inside", P::Move, 3, c + glm::vec2(37.5f, 0), true, {0.5f, 0}, 0.0f, 1, c + glm::vec2(37.5f, 0)},
      {"drag up past the radius", P::Move, 3, c + glm::vec2(0, 300), true, {0, 1}, 90.0f, 1, c + glm::vec2(0, 75)},
      {"left", P::Move, 3, c + glm::vec2(-75, 0), true, {-1, 0}, -180.0f, 1, c + glm::vec2(-75, 0)},
      {"down", P::Move, 3, c + glm::vec2(0, -30), true, {0, -0.4f}, -90.0f, 1, c + glm::vec2(0, -30)},
      {"up-left diagonal", P::Move, 3, c + glm::vec2(-30, 30), true, {-0.4f, 0.4f}, 135.0f, 1, c + glm::vec2(-30, 30)},
      {"second finger pressed", P::Down, 7, {400, 800}, true, {-0.4f, 0.4f}, 135.0f, 1, c + glm::vec2(-30, 30)},
      {"second finger drags", P::Move, 7, {500, 900}, true, {-0.4f, 0.4f}, 135.0f, 1, c + glm::vec2(-30, 30)},
      {"second finger lifted", P::Up, 7, {500, 900}, true, {-0.4f, 0.4f}, 135.0f, 1, c + glm::vec2(-30, 30)},
      {"release", P::Up, 3, c, false, {0, 0}, 0.0f, 1, {}},
      {"move after release", P::Move, 3, c + glm::vec2(50, 0), false, {0, 0}, 0.0f, 1, {}},
      {"second press elsewhere", P::Down, 5, {400, 600}, true, {0, 0}, 0.0f, 1, {400, 600}},
      {"drag", P::Move, 5, {400, 650}, true, {0, 50.0f / 75.0f}, 90.0f, 1, {400, 650}},
      {"release again", P::Up, 5, {400, 650}, false, {0, 0}, 0.0f, 1, {}},
  };
  for (const auto& s : steps) {
    Input::Queue({s.Phase, s.Finger, s.At});
    Frame();
    EXPECT_EQ(_stick->IsActive(), s.Active) << s.What;
    EXPECT_NEAR(_stick->Direction().x, s.Direction.x, 1e-5f) << s.What;
    EXPECT_NEAR(_stick->Direction().y, s.Direction.y, 1e-5f) << s.What;
    EXPECT_NEAR(_stick->Angle(), s.Angle, 1e-3f) << s.What;
    EXPECT_EQ(_taps, s.Taps) << s.What;
    EXPECT_EQ(_base->Object()->ActiveSelf(), s.Active) << s.What;
    EXPECT_EQ(_knob->Object()->ActiveSelf(), s.Active) << s.What;
    // Rows with a hidden control give no knob position, so it is compared only while active.
    if (s.Active) {
      glm::vec2 knob = _knob->Rect().ScreenPosition();
      EXPECT_NEAR(knob.x, s.Knob.x, 1e-3f) << s.What;
      EXPECT_NEAR(knob.y, s.Knob.y, 1e-3f) << s.What;
      EXPECT_LE(glm::length(_stick->Direction()), 1.0f + 1e-6f) << s.What;
    }
  }
  EXPECT_TRUE(_shownAtTap) << "the first tap is raised after the control is shown";
}

TEST_F(JoystickTest, BaseIsCentredOnThePress) {
  Input::Press(0, {321, 654});
  Frame();
  glm::vec2 base = _base->Rect().ScreenPosition();
  EXPECT_NEAR(base.x, 321.0f, 1e-3f);
  EXPECT_NEAR(base.y, 654.0f, 1e-3f);
}

TEST_F(JoystickTest, PressAndReleaseInOneFrameStillCountsAsTheFirstTap) {
  Input::Press(0, {100, 100});
  Input::Release(0, {100, 100});
  // Both events are handed out in this one frame, so the control is let go again by its end and
  // the tap count is the only trace of the press.
  Frame();
  EXPECT_EQ(_taps, 1);
  EXPECT_FALSE(_stick->IsActive());
}

TEST_F(JoystickTest, SwitchedOffControlLetsGoAndIgnoresTouches) {
  Input::Press(0, {100, 100});
  Input::Move(0, {150, 100});
  Frame();
  _stick->SetEnabled(false);
  // Checked before the next frame: switching off lets go at once, not when the finger is lifted.
  EXPECT_FALSE(_stick->IsActive());
  EXPECT_EQ(_stick->Direction(), glm::vec2(0.0f));
  Input::Release(0, {150, 100});
  Input::Press(1, {100, 100});
  Frame();
  EXPECT_FALSE(_stick->IsActive());
}

TEST_F(JoystickTest, SteeringKeysGiveADirectionOnlyWhileNoFingerHoldsTheControl) {
  Input::SetKeyAxis({1, 1});
  // No frame is needed for keys. The axis (1, 1) is about 1.41 long, so a length of 1 shows that
  // diagonals are shortened.
  EXPECT_NEAR(glm::length(_stick->Direction()), 1.0f, 1e-5f);
  EXPECT_NEAR(_stick->Angle(), 45.0f, 1e-3f);
  EXPECT_FALSE(_stick->IsActive());
  Input::Press(0, {100, 100});
  Input::Move(0, {100, 50});
  Frame();
  // The keys still say 45 degrees here, but the finger, dragged straight down, wins.
  EXPECT_NEAR(_stick->Angle(), -90.0f, 1e-3f);
}

TEST_F(JoystickTest, HeldSteeringKeysCountAsTheFirstTapOnce) {
  Input::SetKeyAxis({0, 0});
  Frame();
  EXPECT_EQ(_taps, 0) << "no key held";
  Input::SetKeyAxis({-1, 0});
  Frame();
  EXPECT_EQ(_taps, 1);
  EXPECT_TRUE(_stick->HadFirstTap());
  EXPECT_FALSE(_stick->IsActive()) << "keys steer without showing the control";
  // Neither a key held for another frame nor a later press of the finger may raise the tap again.
  Frame();
  Input::SetKeyAxis({0, 0});
  Input::Press(0, {100, 100});
  Frame();
  EXPECT_EQ(_taps, 1);
}

TEST_F(JoystickTest, AMoveMadeWhilePausedSteersFromTheFirstFrameAfterThePause) {
  // Something must listen for a pause to be granted (the level's pause panel does).
  Pause::Changed.Subscribe([](bool) {});
  Input::Press(0, {100, 100});
  Frame();
  // Queued in the frame before the pause, handed out while it lasts.
  Input::Move(0, {100 + _stick->Radius(), 100});
  ASSERT_TRUE(Pause::Request());
  Frame();
  Input::Move(0, {100, 100 + _stick->Radius()});
  Frame();
  EXPECT_EQ(_stick->Direction(), glm::vec2(0.0f)) << "a paused game steers nothing";
  Pause::Resume();
  Frame();
  // The first move points right (0 degrees) and the second up (90), so 90 shows that the later one
  // counts although both were handed out during the pause.
  EXPECT_NEAR(_stick->Angle(), 90.0f, 1e-3f) << "the latest move of the finger";
  EXPECT_NEAR(glm::length(_stick->Direction()), 1.0f, 1e-4f);
}

TEST_F(JoystickTest, KeysHeldOnASwitchedOffControlAreNoTap) {
  _stick->SetEnabled(false);
  Input::SetKeyAxis({0, 1});
  Frame();
  EXPECT_EQ(_taps, 0);
}

TEST(JoystickAngleTest, AngleRuleCoversTheWholeCircle) {
  struct Case {
    glm::vec2 Offset;
    float Angle;
  } cases[] = {
      {{1, 0}, 0.0f},       {{0, 1}, 90.0f},     {{0, -1}, -90.0f},   {{-1, 0}, -180.0f},
      {{1, 1}, 45.0f},      {{1, -1}, -45.0f},   {{-1, -1}, -135.0f}, {{-1, 1e-6f}, -180.0f}, {{-1, 0.01f}, 179.427f},
      {{0, 0}, 0.0f},       {{3, 0}, 0.0f},
  };
  for (const auto& c : cases) {
    float a = Joystick::AngleOf(c.Offset);
    EXPECT_NEAR(a, c.Angle, 1e-3f) << c.Offset.x << "," << c.Offset.y;
    EXPECT_GE(a, -180.0f);
    if (c.Offset.y <= 0.0f) {
      EXPECT_LE(a, 0.0f) << "negated when y is 0 or below";
    }
  }
  EXPECT_LT(Joystick::AngleOf({-1, 1e-6f}), 180.0f);
}

}  // namespace
}  // namespace qr::test
