/*
 * Follows a message that tracks a cargo on screen: it waits out a start delay, jumps onto a point
 * above the cargo, then follows with a weight falling from one to zero over the duration. Run
 * moves the cargo and records each frame, and the tests check those records against the formula.
 * Starting also plays a clip that makes the message visible, while hiding it leaves the following
 * running.
 */
#include <vector>

#include "InterfaceFixture.hpp"
#include "interface/FullMessage.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/ui/Text.hpp"

namespace qr::test {
namespace {

// The message over a cargo 10 units in front of a camera at the origin.
class FullMessageTest : public InterfaceTest {
 protected:
  // A second is 16 frames, and the start delay of 0.25 set below is 4.
  static constexpr float Dt = 1.0f / 16.0f;  // exact in binary, so the seconds add up exactly

  void SetUp() override {
    InterfaceTest::SetUp();
    CameraObject = Scene::CreateObject("Main Camera");
    View = CameraObject->AddComponent<Camera>();
    Cargo = Scene::CreateObject("Cargo");
    Cargo->GetNode().SetPosition({0.0f, 0.0f, 10.0f});

    SceneObject* o = Element("Full Message", glm::vec4(0.0f));
    Words = Scene::CreateObject("Text", &o->GetNode())->AddComponent<Text>();
    Words->SetText("FULL!");
    Words->SetColour(glm::vec4(0.0f));
    Rect = o->GetComponent<UiRect>();
    Picture = o->GetComponent<Image>();
    auto* clips = o->AddComponent<ClipPlayer>();
    AnimationClip show;
    show.Name = "Show";
    show.Length = 0.1f;
    // This track names no target and the next one names the child text. Both have their key at
    // time 0, so the colours are in place as soon as the clip starts.
    show.Tracks.push_back(ClipTrack{nullptr, ClipProperty::Colour, {{0.0f, glm::vec4(1.0f, 0.3f, 0.2f, 1.0f)}}});
    show.Tracks.push_back(ClipTrack{Words->Object(), ClipProperty::Colour, {{0.0f, glm::vec4(1.0f)}}});
    clips->AddClip(show);
    Message = o->AddComponent<FullMessage>();
    Message->SetDuration(1.0f);
    Message->SetStartDelay(0.25f);
  }

  // The point the message aims for, 1.5 units above the cargo, projected to the screen.
  glm::vec2 PointAboveCargo() const {
    return glm::vec2(View->WorldToScreenPoint(Cargo->GetNode().Position() + glm::vec3(0.0f, 1.5f, 0.0f)));
  }

  // One frame as seen from outside. Point is taken before the frame and the cargo moves after it,
  // so it is the same target the message had during that frame.
  struct Step {
    float Elapsed;  // seconds since the start, at the end of the frame
    glm::vec2 Before, After, Point;
    float Weight;
  };
  // Frames with the cargo driving right; what the message did in each.
  std::vector<Step> Run(int frames) {
    std::vector<Step> steps;
    for (int i = 1; i <= frames; ++i) {
      Step s;
      s.Before = Rect->ScreenPosition();
      s.Point = PointAboveCargo();
      Frame(Dt);
      s.After = Rect->ScreenPosition();
      s.Weight = Message->weight;
      s.Elapsed = static_cast<float>(i) * Dt;
      steps.push_back(s);
      Cargo->GetNode().SetPosition(Cargo->GetNode().Position() + glm::vec3(0.5f, 0.0f, 0.0f));
    }
    return steps;
  }
  // The index of the first frame in which the message moved, or -1 if it stayed put throughout.
  static int FirstMove(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i)
      if (steps[i].After != steps[i].Before) return static_cast<int>(i);
    return -1;
  }

  SceneObject* CameraObject = nullptr;
  Camera* View = nullptr;
  SceneObject* Cargo = nullptr;
  UiRect* Rect = nullptr;
  Image* Picture = nullptr;
  Text* Words = nullptr;
  FullMessage* Message = nullptr;
};

void ExpectNear(const glm::vec2& a, const glm::vec2& b, const char* what, int frame) {
  EXPECT_NEAR(a.x, b.x, 1e-2f) << what << " at following frame " << frame;
  EXPECT_NEAR(a.y, b.y, 1e-2f) << what << " at following frame " << frame;
}

TEST_F(FullMessageTest, PinsOnTheCargoFirstThenLoosensItsHoldUntilItStops) {
  Message->StartAnimation(&Cargo->GetNode());
  std::vector<Step> steps = Run(40);
  const int first = FirstMove(steps);
  ASSERT_GE(first, 0);
  EXPECT_GE(steps[first].Elapsed, Message->StartDelay()) << "moved before the start delay";
  // The first move may come on the frame that reaches the delay or on the next one, so later
  // frames are counted from it and not from the start.
  EXPECT_LT(steps[first].Elapsed, Message->StartDelay() + 2 * Dt);

  for (int k = 0; k <= 20; ++k) {
    const Step& s = steps[static_cast<std::size_t>(first + k)];
    // Falls by 1/16 each frame: 1 on the first following frame, 0.5 on the ninth, 0 from the
    // seventeenth on.
    const float weight = k < 16 ? 1.0f - static_cast<float>(k) / 16.0f : 0.0f;
    EXPECT_NEAR(s.Weight, weight, 1e-5f) << "following frame " << k;
    // Each frame covers the weight's share of the gap left to the target: all of it at 1, half at
    // 0.5, nothing at 0.
    ExpectNear(s.After, s.Before + (s.Point - s.Before) * weight, "position", k);
  }
  ExpectNear(steps[static_cast<std::size_t>(first)].After, steps[static_cast<std::size_t>(first)].Point, "pinned", 0);
  EXPECT_FLOAT_EQ(steps[static_cast<std::size_t>(first + 8)].Weight, 0.5f);
  // Once the duration is used up the message stays where it stopped.
  EXPECT_EQ(steps.back().After, steps[static_cast<std::size_t>(first + 16)].Before);
}

TEST_F(FullMessageTest, StartPlaysTheDefaultClipAndDeactivateHidesTheWholeMessageWhereItIs) {
  Message->StartAnimation(&Cargo->GetNode());
  EXPECT_FLOAT_EQ(Picture->Alpha(), 1.0f);
  EXPECT_FLOAT_EQ(Words->Alpha(), 1.0f);
  // Half a second, past the delay, so the message is already following when it is hidden.
  Run(8);
  glm::vec2 at = Rect->ScreenPosition();
  float weight = Message->weight;

  Message->Deactivate();
  EXPECT_EQ(Picture->Colour(), glm::vec4(0.0f));
  EXPECT_EQ(Words->Colour(), glm::vec4(0.0f));
  EXPECT_EQ(Rect->ScreenPosition(), at);
  // The following is not stopped: the hidden message still trails the cargo.
  Run(2);
  EXPECT_LT(Message->weight, weight);
  EXPECT_NE(Rect->ScreenPosition(), at);
}

TEST_F(FullMessageTest, ZeroDurationEndsAtOnceWithoutMoving) {
  Message->SetDuration(0.0f);
  glm::vec2 at = Rect->ScreenPosition();
  Message->StartAnimation(&Cargo->GetNode());
  // 0.625 seconds, longer than the start delay, so a late move would show.
  Run(10);
  EXPECT_FLOAT_EQ(Message->weight, 0.0f);
  EXPECT_EQ(Rect->ScreenPosition(), at);
}

TEST_F(FullMessageTest, ACameraGoneDuringTheDelayLeavesTheMessageInPlace) {
  Message->StartAnimation(&Cargo->GetNode());
  glm::vec2 at = Rect->ScreenPosition();
  Scene::Destroy(CameraObject);
  // Plain frames and not Run, which projects through the camera that has just been destroyed. They
  // last 1.875 seconds, more than the delay and the duration together.
  Frames(30, Dt);
  EXPECT_EQ(Rect->ScreenPosition(), at);
  EXPECT_FLOAT_EQ(Message->weight, 0.0f);
}

}  // namespace
}  // namespace qr::test
