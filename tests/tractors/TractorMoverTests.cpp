/*
 * Drives a tractor with simulated touches on an on-screen joystick and checks its speed, heading,
 * height band, shaking, strafing, respawn position and state changes. The fixture builds a canvas,
 * a stick and a type 0 tractor for each test; Push places the touch, a frame lets the mover act on
 * it, and the assertions read the body, the nodes and the animator. Tests that loop over pushes
 * reuse that tractor, so a case first resets the pose it depends on and ends with a release and a
 * frame. The state test steers nothing and calls a bare mover's methods directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "construction/Platform.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/InputComponents.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/UiRect.hpp"
#include "tractors/TractorFixture.hpp"

namespace qr::test {
namespace {

// A player's tractor on the on-screen joystick, pushed by touches on a 540 × 960 display
// (radius 75 pixels).
class TractorMoverTest : public TractorTest {
 protected:
  // In pixels. Push scales its fraction by this, so a push of 0.3 puts the touch 22.5 pixels from
  // Centre.
  static constexpr float Radius = 75.0f;
  static inline const glm::vec2 Centre{200.0f, 300.0f};

  void SetUp() override {
    TractorTest::SetUp();
    RegisterInputComponents();
    Screen::SetSize(540, 960);
    Input::Install();
    SceneObject* canvas = Scene::CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* stick = Scene::CreateObject("Joystick", &canvas->GetNode());
    Stick = stick->AddComponent<Joystick>();
    Stick->SetImages(MakeImage("Base", stick, 300.0f), MakeImage("Knob", stick, 120.0f));
    P = MakeTractor(0);
    P.Mover->SetJoystick(Stick);
    Rotator = Child("Wheels", P.Root);
    P.Mover->SetAnimation(&Rotator->GetNode(), P.Anim, "shaking", "strafing");
    // Runs the start of the newly made parts, so a test's first push meets a tractor that is
    // already wired.
    Frame();
  }
  // Some tests end with the touch still held, so the input state is reset before the next test
  // installs input again.
  void TearDown() override {
    Input::Uninstall();
    Input::Reset();
    TractorTest::TearDown();
  }
  static Image* MakeImage(const std::string& name, SceneObject* parent, float size) {
    SceneObject* o = Scene::CreateObject(name, &parent->GetNode());
    auto* r = o->AddComponent<UiRect>();
    r->AnchorMin = r->AnchorMax = {0, 0};
    r->Size = {size, size};
    return o->AddComponent<Image>();
  }
  // Holds the knob at this fraction of the radius, at this angle (degrees from screen right).
  void Push(float length, float angleDegrees) {
    const float a = angleDegrees * MathUtil::Deg2Rad;
    // Only an idle stick gets a new press at Centre; while it is held, the same finger 0 just
    // moves. Push(0.8f, 0.0f) ends 60 pixels to the right of Centre.
    if (!Stick->IsActive()) Input::Press(0, Centre);
    Input::Move(0, Centre + glm::vec2(std::cos(a), std::sin(a)) * (length * Radius));
  }
  float Yaw() const { return P.Root->GetNode().LocalEulerAngles().y; }
  glm::vec3 Velocity() const { return P.Body->Velocity(); }

  Joystick* Stick = nullptr;
  TestTractor P;
  SceneObject* Rotator = nullptr;
};

// The cases straddle the threshold: 0.29 stops and 0.3 drives. A push of 0.3 must reach the same
// speed as 1.0, so the length chooses between stop and go and does not scale the speed.
TEST_F(TractorMoverTest, ShortPushesStopTheTractorAndLongerOnesDriveAtFullSpeed) {
  struct Case {
    float Push;
    bool Drives;
  };
  for (const Case& c : std::vector<Case>{{0.2f, false}, {0.29f, false}, {0.3f, true}, {0.6f, true}, {1.0f, true}}) {
    SCOPED_TRACE("push " + std::to_string(c.Push));
    P.Root->GetNode().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    Rotator->GetNode().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The sideways and forward motion shows that a short push actively zeroes both, while the -1
    // shows that the vertical part is left alone.
    P.Body->SetVelocity({1.0f, -1.0f, 2.0f});
    Push(c.Push, 90.0f);
    Frame();
    const glm::vec3 v = Velocity();
    if (c.Drives) {
      EXPECT_NEAR(glm::length(glm::vec2(v.x, v.z)), Pifagor::PlayerTractorSpeed, 1e-3f);
      EXPECT_GT(v.z, 0.0f);  // pushing up drives along the course
      EXPECT_GT(MathUtil::AngleBetween(Rotator->GetNode().LocalRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)), 1.0f);
    } else {
      EXPECT_FLOAT_EQ(v.x, 0.0f);
      EXPECT_FLOAT_EQ(v.z, 0.0f);
      EXPECT_NEAR(v.y, -1.0f, 1e-4f);
      EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);
      EXPECT_FLOAT_EQ(MathUtil::AngleBetween(Rotator->GetNode().LocalRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)),
                      0.0f);
    }
    // Returns the stick to rest, so the next Push starts a new touch at Centre.
    Input::Release(0, Centre);
    Frame();
  }
}

TEST_F(TractorMoverTest, TheTractorTurnsTheShortWayRoundTowardThePush) {
  struct Case {
    float From;
    float PushAngle;  // the heading asked for is 90 minus this
    float Expected;
  };
  // The share of the remaining angle closed in one frame. From 350 toward 10 the short way is 20
  // degrees, so the frame turns by 20 * k; the long way would be 340 degrees in the other
  // direction.
  const float k = Step * Pifagor::PlayerTractorRotationSpeed;
  const std::vector<Case> cases = {
      {350.0f, 80.0f, 350.0f + 20.0f * k},  // toward 10 through 0
      {10.0f, 100.0f, 10.0f - 20.0f * k},   // toward 350 through 0
      {0.0f, 0.0f, 90.0f * k},              // pushed right: toward +x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.From));
    P.Root->GetNode().SetLocalEulerAngles({0.0f, c.From, 0.0f});
    Push(0.8f, c.PushAngle);
    Frame();
    // Compared as an angle difference, because 350 plus the step may be read back wrapped past
    // 360.
    EXPECT_NEAR(MathUtil::DeltaAngle(Yaw(), c.Expected), 0.0f, 1e-2f);
    Input::Release(0, Centre);
    Frame();
  }
}

// While steering, height is held between -5 and 0 and vertical velocity between -3 and 0. The
// cases start above the band, below it and inside it; the last must come through unchanged.
TEST_F(TractorMoverTest, SteeringKeepsTheTractorInItsHeightBandWithoutClimbing) {
  struct Case {
    float Y;
    float VelocityY;
    float ExpectedY;
    float ExpectedVelocityY;
  };
  for (const Case& c :
       std::vector<Case>{{0.4f, 2.0f, 0.0f, 0.0f}, {-7.0f, -6.0f, -5.0f, -3.0f}, {-1.0f, -1.0f, -1.0f, -1.0f}}) {
    SCOPED_TRACE("height " + std::to_string(c.Y));
    P.Root->GetNode().SetPosition({0.0f, c.Y, 0.0f});
    // Moves the death height far below the cases, so that a tractor placed at -7 is not treated as
    // fallen.
    P.Core->SetDeathPosY(-100.0f);
    P.Body->SetVelocity({0.0f, c.VelocityY, 0.0f});
    Push(1.0f, 90.0f);
    Engine::Frame(0.0f);  // no physics step: only the mover acts
    EXPECT_NEAR(P.Root->GetNode().Position().y, c.ExpectedY, 1e-4f);
    EXPECT_NEAR(Velocity().y, c.ExpectedVelocityY, 1e-4f);
    Input::Release(0, Centre);
    Engine::Frame(0.0f);
  }
  // Released, neither clamp applies.
  P.Root->GetNode().SetPosition({0.0f, 0.4f, 0.0f});
  P.Body->SetVelocity({0.0f, 2.0f, 0.0f});
  Engine::Frame(0.0f);
  EXPECT_NEAR(P.Root->GetNode().Position().y, 0.4f, 1e-4f);
  EXPECT_NEAR(Velocity().y, 2.0f, 1e-4f);
}

TEST_F(TractorMoverTest, BreakingChunksShakesAndSlowsTheTractorAndTheShakeDiesAway) {
  // Repeated until the shaking is close to its full value of 1, where the slowdown factor is
  // practically TractorSlowdownLimit. As the shaking fades, the factor returns to 1 and full speed
  // comes back.
  for (int i = 0; i < 200; ++i) P.Mover->SetShaking(1.0f);
  const float shaking = P.Mover->Shaking();
  ASSERT_GT(shaking, 0.99f);
  EXPECT_NEAR(P.Anim->GetFloat("shaking"), shaking, 1e-6f);
  Push(1.0f, 90.0f);
  Frame();
  EXPECT_NEAR(glm::length(Velocity()), Pifagor::PlayerTractorSpeed * Pifagor::TractorSlowdownLimit, 0.01f);
  RunSeconds(2.0f);
  EXPECT_LT(P.Mover->Shaking(), 0.01f);
  EXPECT_NEAR(glm::length(Velocity()), Pifagor::PlayerTractorSpeed, 0.02f);
}

TEST_F(TractorMoverTest, TurningRightStrafesNegativeSaturatesAndSettlesOnceTheTurnEnds) {
  P.Root->GetNode().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
  // The heading asked for is 90 - (-90) = 180, half a turn from 0, which keeps the tractor turning
  // long enough for strafing to get near its limit of -1.
  Push(1.0f, -90.0f);  // straight back: a long turn
  RunSeconds(0.1f);
  EXPECT_LT(P.Mover->Strafing(), -0.9f);
  EXPECT_GE(P.Mover->Strafing(), -1.0f);
  EXPECT_NEAR(P.Anim->GetFloat("strafing"), P.Mover->Strafing(), 1e-6f);
  RunSeconds(4.0f);
  EXPECT_GT(P.Mover->Strafing(), -0.1f);
}

// A run that draws nothing leaves the looks alone (the drum, the lean into turns, the
// animator's values) and drives exactly as before: the shaking still slows the tractor.
TEST_F(TractorMoverTest, ARunThatDrawsNothingSkipsTheLooksOnly) {
  // This switch is static and outlives the test's objects, so it is set back to false below,
  // before the checks.
  RenderSystem::SetUnseen(true);
  const glm::quat drum = Rotator->GetNode().LocalRotation();
  for (int i = 0; i < 200; ++i) P.Mover->SetShaking(1.0f);
  P.Root->GetNode().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
  Push(1.0f, -90.0f);
  Frame();
  EXPECT_NEAR(glm::length(Velocity()), Pifagor::PlayerTractorSpeed * Pifagor::TractorSlowdownLimit, 0.02f);
  RunSeconds(1.0f);
  RenderSystem::SetUnseen(false);
  EXPECT_GT(std::abs(P.Root->GetNode().LocalEulerAngles().y), 10.0f) << "the tractor still turns";
  EXPECT_LT(P.Mover->Shaking(), 0.5f);
  EXPECT_EQ(P.Mover->Strafing(), 0.0f);
  EXPECT_EQ(P.Anim->GetFloat("strafing"), 0.0f);
  // Exactly zero although SetShaking ran 200 times: the mover kept the value for its slowdown but
  // did not pass it to the animator.
  EXPECT_EQ(P.Anim->GetFloat("shaking"), 0.0f);
  EXPECT_EQ(Rotator->GetNode().LocalRotation(), drum);
}

TEST_F(TractorMoverTest, ARespawnPutsTheTractorOneUnitIntoItsPlatformFacingItsStartDirection) {
  SceneObject* first = Scene::CreateObject("Platform 0");
  auto* platform = first->AddComponent<Platform>();
  first->GetNode().SetPosition({0.0f, 0.0f, 30.0f});
  P.Mover->SetPlatform(platform);
  SceneObject* again = Scene::CreateObject("Platform copy");
  again->GetNode().SetPosition({0.0f, 0.0f, 30.0f});
  P.Mover->SetPlatform(again->AddComponent<Platform>());
  EXPECT_EQ(P.Mover->GetPlatform(), platform);  // the same place is the same platform

  // Away from the start in x, y and heading and well along the platform, so that each check below
  // can pass only if Respawn really moved the tractor. The platform stands at z 30, hence the
  // expected 31.
  P.Root->GetNode().SetPositionAndRotation({4.0f, -3.0f, 44.0f}, MathUtil::EulerToQuat({0.0f, 120.0f, 0.0f}));
  P.Mover->OnBridgeCompleted();
  P.Mover->Respawn();
  const glm::vec3 p = P.Root->GetNode().Position();
  EXPECT_NEAR(p.x, P.Mover->StartPos().x, 1e-4f);
  EXPECT_NEAR(p.y, P.Mover->StartPos().y, 1e-4f);
  EXPECT_NEAR(p.z, 31.0f, 1e-4f);
  EXPECT_NEAR(MathUtil::AngleBetween(P.Root->GetNode().Rotation(), P.Mover->StartRot()), 0.0f, 1e-2f);
  // The player's state changes but its driving does not care.
  EXPECT_EQ(P.Mover->CurrentState(), TractorMover::State::GettingIntoBridgePos);
  Push(1.0f, 90.0f);
  Frame();
  EXPECT_NEAR(glm::length(Velocity()), Pifagor::PlayerTractorSpeed, 1e-3f);
}

TEST_F(TractorMoverTest, AComputerTractorStandsStillUntilItsActivation) {
  TestTractor enemy = MakeTractor(2, {5.0f, 0.0f, 0.0f});
  Frame();
  // A mover that was already driving would overwrite this velocity; finding it intact just before
  // the delay ends shows that it has not acted yet.
  enemy.Body->SetVelocity({0.0f, 0.0f, 1.0f});
  RunSeconds(static_cast<float>(Pifagor::EnemyStartGameDelay) - 0.1f);
  EXPECT_FALSE(enemy.Mover->Inited());
  EXPECT_NEAR(enemy.Body->Velocity().z, 1.0f, 1e-4f);  // left to physics
  RunSeconds(0.2f);
  EXPECT_TRUE(enemy.Mover->Inited());
  // With no shown chunk of its type to chase it heads for its collector.
  EXPECT_EQ(enemy.Mover->CurrentState(), TractorMover::State::GoingToCollector);
}

TEST_F(TractorMoverTest, StateRequestsMoveOnlyBetweenTheStatesTheyName) {
  using S = TractorMover::State;
  // Setup brings a new mover into the starting state, with null leaving it as created, and Request
  // is the call under test. A request that does not apply leaves the state alone: GoMining while
  // crossing stays at CrossingBridge.
  struct Case {
    const char* Name;
    void (TractorMover::*Setup)();
    void (TractorMover::*Request)();
    S Expected;
  };
  const std::vector<Case> cases = {
      {"to bridge from collecting", nullptr, &TractorMover::GoToBridge, S::GoingToCollector},
      {"to bridge when lining up", &TractorMover::OnBridgeCompleted, &TractorMover::GoToBridge,
       S::GettingIntoBridgePos},
      {"mining when going", &TractorMover::GoToBridge, &TractorMover::GoMining, S::CollectingChunks},
      {"mining when lining up", &TractorMover::OnBridgeCompleted, &TractorMover::GoMining, S::GettingIntoBridgePos},
      {"mining when crossing", &TractorMover::StartCrossingBridge, &TractorMover::GoMining, S::CrossingBridge},
      {"completed when crossing", &TractorMover::StartCrossingBridge, &TractorMover::OnBridgeCompleted,
       S::GettingIntoBridgePos},
      {"crossed", &TractorMover::StartCrossingBridge, &TractorMover::CrossedBridge, S::CollectingChunks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new mover per case, with no frame run, so the state comes from these calls alone.
    auto* mover = Scene::CreateObject("Mover")->AddComponent<TractorMover>();
    if (c.Setup) (mover->*c.Setup)();
    (mover->*c.Request)();
    EXPECT_EQ(mover->CurrentState(), c.Expected);
  }
}

}  // namespace
}  // namespace qr::test
