/*
 * Checks keyframe clips from the bottom up: first how a single track is evaluated, then how a
 * player runs clips on scene objects, then how an animator drives a player and a pose from named
 * parameters. Small helpers build tracks and clips in memory, so no asset files are involved. Play
 * writes the first pose at once, and time then moves on only through the Engine frame calls, which
 * is why the expected values follow directly from the summed frame times.
 */
#include "platform/core/Engine.hpp"
#include "platform/render/Animator.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/Sprite.hpp"
#include "RenderFixture.hpp"

namespace qr::test {
namespace {

// A null target stands for the player's own node: the clips of MakePlayer are built without one,
// and the tests read their effect from the player's node.
ClipTrack Track(ClipProperty prop, std::vector<ClipKey> keys, SceneObject* target = nullptr) {
  ClipTrack t;
  t.Property = prop;
  t.Keys = std::move(keys);
  t.Target = target;
  return t;
}

AnimationClip Clip(const std::string& name, float length, std::vector<ClipTrack> tracks, bool loop = false) {
  AnimationClip c;
  c.Name = name;
  c.Length = length;
  c.Loop = loop;
  c.Tracks = std::move(tracks);
  return c;
}

TEST(ClipTrackTest, EvaluatesBetweenKeysAndHoldsBeyondThem) {
  // Time 1.0 is half way from 0.5 to 1.5 and gives (1, 2); time 1.75 is half way from 1.5 to 2.0,
  // where y falls from 4 to 2. The first key sits at 0.5 so that time 0 tests holding the first
  // value. These numbers are exact in binary, so plain equality works.
  ClipTrack pos = Track(ClipProperty::LocalPosition, {{0.5f, {0, 0, 0, 0}}, {1.5f, {2, 4, 0, 0}}, {2.0f, {2, 0, 0, 0}}});
  ClipTrack active = Track(ClipProperty::Active, {{0.0f, {0, 0, 0, 0}}, {1.0f, {1, 0, 0, 0}}});
  struct Case {
    const ClipTrack* TrackPtr;
    float Time;
    glm::vec4 Expected;
  } cases[] = {
      {&pos, 0.0f, {0, 0, 0, 0}},     // before the first key
      {&pos, 1.0f, {1, 2, 0, 0}},     // half way
      {&pos, 1.75f, {2, 2, 0, 0}},    // second segment
      {&pos, 9.0f, {2, 0, 0, 0}},     // after the last key
      {&active, 0.99f, {0, 0, 0, 0}}, // steps, no blending
      {&active, 1.0f, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.TrackPtr->Evaluate(c.Time), c.Expected) << c.Time;
  // A track without keys must evaluate to zeros rather than read a key that is not there.
  EXPECT_EQ(ClipTrack().Evaluate(1.0f), glm::vec4(0.0f));
}

class ClipPlayerTest : public RenderTest {
 protected:
  // Gives the player two clips and no default. Rise climbs 10 units in one second, so y is ten
  // times the clip time; Spin lasts two seconds and is the only one that loops.
  ClipPlayer* MakePlayer() {
    SceneObject* o = Scene::CreateObject("Animated");
    auto* p = o->AddComponent<ClipPlayer>();
    p->AddClip(Clip("Rise", 1.0f, {Track(ClipProperty::LocalPosition, {{0, {0, 0, 0, 0}}, {1, {0, 10, 0, 0}}})}));
    p->AddClip(Clip("Spin", 2.0f, {Track(ClipProperty::LocalRotation, {{0, {0, 0, 0, 0}}, {2, {0, 180, 0, 0}}})}, true));
    return p;
  }
  static float Y(ClipPlayer* p) { return p->GetNode().LocalPosition().y; }
};

TEST_F(ClipPlayerTest, PlayByNameShowsTheFirstPoseAtOnceAndRunsInGameTime) {
  ClipPlayer* p = MakePlayer();
  // Starting at 5 proves that Play itself writes the first key: y is 0 before a single frame has
  // run.
  p->GetNode().SetLocalPosition({0, 5, 0});
  ASSERT_TRUE(p->Play("Rise"));
  EXPECT_FLOAT_EQ(Y(p), 0.0f);
  Engine::Frame(0.25f);
  EXPECT_FLOAT_EQ(Y(p), 2.5f);
  // This brings the total to 1.25 s, past the 1 s length, so y must stop at 10 and not reach 12.5.
  Engine::RunFrames(4, 0.25f);
  EXPECT_FLOAT_EQ(Y(p), 10.0f);
  EXPECT_FALSE(p->IsPlaying()) << "a clip that does not loop ends on its last pose";
}

TEST_F(ClipPlayerTest, PlayingAgainRestartsAndUnknownNamesChangeNothing) {
  ClipPlayer* p = MakePlayer();
  p->Play("Rise");
  Engine::Frame(0.5f);
  // A failed Play must leave the running clip alone: Rise is still playing at 0.5 s with y at 5.
  EXPECT_FALSE(p->Play("NoSuchClip"));
  EXPECT_TRUE(p->IsPlaying("Rise"));
  EXPECT_FLOAT_EQ(Y(p), 5.0f);
  p->Play("Rise");
  EXPECT_FLOAT_EQ(Y(p), 0.0f);
  EXPECT_FLOAT_EQ(p->ClipTime(), 0.0f);
}

TEST_F(ClipPlayerTest, DefaultClipPlaysWithoutAName) {
  ClipPlayer* p = MakePlayer();
  EXPECT_FALSE(p->Play()) << "two clips and no default";
  p->SetDefaultClip("Spin");
  ASSERT_TRUE(p->Play());
  EXPECT_EQ(p->CurrentClip(), "Spin");
  Engine::RunFrames(5, 0.5f);  // 2.5 s of a 2 s looping clip
  EXPECT_TRUE(p->IsPlaying());
  EXPECT_NEAR(p->ClipTime(), 0.5f, 1e-5f);
}

// A player at rest is passed over by the frame's updates; a new Play runs in game time again.
TEST_F(ClipPlayerTest, FinishedClipPlaysAgainAfterFramesAtRest) {
  ClipPlayer* p = MakePlayer();
  p->Play("Rise");
  Engine::RunFrames(3, 0.5f);
  EXPECT_FALSE(p->IsPlaying());
  // Rise only yields y from 0 to 10, so -1 can survive the next frames only if the finished player
  // writes nothing.
  p->GetNode().SetLocalPosition({0, -1, 0});
  Engine::RunFrames(3, 0.5f);
  EXPECT_FLOAT_EQ(Y(p), -1.0f) << "nothing moves a player at rest";
  p->Play("Rise");
  Engine::Frame(0.5f);
  EXPECT_FLOAT_EQ(Y(p), 5.0f);
}

TEST_F(ClipPlayerTest, ClipStartedOnAnInactiveObjectRunsOnceItIsSwitchedOn) {
  ClipPlayer* p = MakePlayer();
  p->Object()->SetActive(false);
  // Play on an inactive object still sets the clip, but the half second spent inactive does not
  // count. After one active frame of 0.5 s y is 5; had the earlier frame counted, it would be 10.
  p->Play("Rise");
  Engine::Frame(0.5f);
  EXPECT_FLOAT_EQ(Y(p), 0.0f);
  p->Object()->SetActive(true);
  Engine::Frame(0.5f);
  EXPECT_FLOAT_EQ(Y(p), 5.0f);
}

TEST_F(ClipPlayerTest, TracksSwitchChildrenAndFadeColours) {
  ClipPlayer* p = MakePlayer();
  SceneObject* child = Scene::CreateObject("Block", &p->GetNode());
  auto* sprite = child->AddComponent<Sprite>();
  sprite->SetColour({1, 0, 0, 1});
  // Both tracks aim at the child, not the player's node, and carry their value in the x component.
  // At 0.5 s alpha has blended to 0.5 and leaves red, green and blue alone, while Active steps and
  // stays 1 until its key at 1 s.
  p->AddClip(Clip("Vanish", 1.0f,
                  {Track(ClipProperty::Alpha, {{0, {1, 0, 0, 0}}, {1, {0, 0, 0, 0}}}, child),
                   Track(ClipProperty::Active, {{0, {1, 0, 0, 0}}, {1, {0, 0, 0, 0}}}, child)}));
  p->Play("Vanish");
  Engine::Frame(0.5f);
  EXPECT_EQ(sprite->Colour(), glm::vec4(1, 0, 0, 0.5f));
  EXPECT_TRUE(child->ActiveSelf());
  Engine::Frame(0.5f);
  EXPECT_FALSE(child->ActiveSelf());
}

class AnimatorTest : public RenderTest {};

TEST_F(AnimatorTest, BoolParameterPlaysItsClipsAndFloatParameterMovesThePose) {
  SceneObject* o = Scene::CreateObject("Tractor");
  SceneObject* body = Scene::CreateObject("Body", &o->GetNode());
  // This position is the rest pose that the strafe offset is later added to, so y must still be 1
  // once x has moved.
  body->GetNode().SetLocalPosition({0, 1, 0});
  auto* player = o->AddComponent<ClipPlayer>();
  player->AddClip(Clip("Jump", 1.0f, {Track(ClipProperty::LocalScale, {{0, {1, 1, 1, 0}}, {1, {2, 2, 2, 0}}})}));
  // With a single key the scale holds at 1 for the whole clip.
  player->AddClip(Clip("Rest", 1.0f, {Track(ClipProperty::LocalScale, {{0, {1, 1, 1, 0}}})}));
  auto* anim = o->AddComponent<Animator>();
  AnimatorBinding win;
  win.Parameter = "win";
  win.Player = player;
  win.ClipWhenTrue = "Jump";
  win.ClipWhenFalse = "Rest";
  AnimatorBinding strafe;
  // A binding with a target node scales its offset and angles by the float parameter: 0.5 gives
  // 0.5 * 0.5 = 0.25 in x and 20 * 0.5 = 10 degrees about z. Going back to 0 must return the node
  // to rest, so the offset may not pile up over frames.
  strafe.Parameter = "Strafing";
  strafe.Target = &body->GetNode();
  strafe.Euler = {0, 0, 20};
  strafe.Offset = {0.5f, 0, 0};
  anim->Bindings() = {win, strafe};
  Engine::Frame(0.1f);

  // A parameter that was never set reads as false.
  EXPECT_FALSE(anim->GetBool("win"));
  anim->SetBool("win", true);
  EXPECT_EQ(player->CurrentClip(), "Jump");
  anim->SetBool("win", true);  // no change: the clip is not restarted
  Engine::Frame(0.5f);
  EXPECT_NEAR(player->ClipTime(), 0.5f, 1e-5f);
  anim->SetBool("win", false);
  EXPECT_EQ(player->CurrentClip(), "Rest");

  anim->SetFloat("Strafing", 0.5f);
  Engine::Frame(0.1f);
  EXPECT_NEAR(body->GetNode().LocalPosition().x, 0.25f, 1e-5f);
  EXPECT_NEAR(body->GetNode().LocalPosition().y, 1.0f, 1e-5f) << "moves from the rest pose";
  EXPECT_NEAR(body->GetNode().LocalEulerAngles().z, 10.0f, 1e-3f);
  anim->SetFloat("Strafing", 0.0f);
  Engine::Frame(0.1f);
  EXPECT_NEAR(body->GetNode().LocalPosition().x, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(anim->GetFloat("Strafing"), 0.0f);
}

}  // namespace
}  // namespace qr::test
