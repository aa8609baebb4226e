/*
 * Drops balls onto boxes in a stepped physics scene and checks which collision callbacks come, in
 * what order, and where the bodies end up. Listeners on the objects log each callback as
 * "who:event:other". A test steps frames, then calls Take for the events logged since the last
 * call, so each Take marks the start of the next stretch to be judged.
 */
#include "PhysicsFixture.hpp"

#include <algorithm>

namespace qr::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Contacts : public PhysicsTest {
 protected:
  // Centre at -0.5 and height 1 put the top face at y = 0, so a ball of radius 0.5 rests with its
  // centre at 0.5.
  static SceneObject* Ground(const char* layer = "Ground") {
    return Box("ground", glm::vec3(0, -0.5f, 0), glm::vec3(10, 1, 10), false, nullptr, layer);
  }
  // Matches only at the start of the event, so "ball" does not pick up
  // "ground:CollisionEnter:ball"; the order of events is kept.
  static std::vector<std::string> Side(const std::vector<std::string>& events, const std::string& who) {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(who + ":", 0) == 0) out.push_back(e);
    return out;
  }
};

TEST_F(Contacts, BodyLandingOnAStaticBoxStartsThenStaysEveryStep) {
  Ground()->AddComponent<Listener>();
  SceneObject* ball = Ball("ball", glm::vec3(0, 1.5f, 0));
  ball->AddComponent<Listener>();

  Frames(20);
  EXPECT_THAT(Take(), IsEmpty()) << "still falling";
  Frames(80);
  std::vector<std::string> events = Take();
  std::vector<std::string> ground = Side(events, "ground");
  // Must stop the test here when too few events came: front() and begin() + 1 below need a
  // non-empty list.
  ASSERT_GE(ground.size(), 50u);
  EXPECT_EQ(ground.front(), "ground:CollisionEnter:ball");
  EXPECT_THAT(std::vector<std::string>(ground.begin() + 1, ground.end()), Each("ground:CollisionStay:ball"));
  EXPECT_EQ(Side(events, "ball").size(), ground.size());
  EXPECT_NEAR(ball->GetNode().Position().y, 0.5f, 0.03f);

  // Lifted off: the contact ends with one exit.
  ball->GetNode().SetPosition(glm::vec3(0, 5, 0));
  Frame();
  EXPECT_THAT(Side(Take(), "ground"), ElementsAre("ground:CollisionExit:ball"));
}

TEST_F(Contacts, LayerTableDecidesWhatABodyMeets) {
  struct Case {
    const char* ball;
    const char* ground;
    bool rests;
  };
  const Case cases[] = {
      {"Body", "Ground", true},
      {"Ghost", "Ground", false},   // the pair is ignored in the table
      {"Chunk", "Default", false},  // chunks meet only trigger volumes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ball) + " on " + c.ground);
    Ground(c.ground)->AddComponent<Listener>();
    // Starts 0.1 above its resting height, so a ball that is held settles at 0.5 while one that
    // passes through is well below the ground after the same 40 frames.
    SceneObject* ball = Ball("ball", glm::vec3(0, 0.6f, 0), 0.5f, c.ball);
    Frames(40);
    if (c.rests) {
      EXPECT_NEAR(ball->GetNode().Position().y, 0.5f, 0.03f);
      EXPECT_FALSE(Take().empty());
    } else {
      EXPECT_LT(ball->GetNode().Position().y, -1.0f);
      EXPECT_THAT(Take(), IsEmpty());
    }
    Engine::Shutdown();
  }
}

TEST_F(Contacts, SwitchingTheGroundOffDropsTheBodyWithoutAnExit) {
  SceneObject* ground = Ground();
  ground->AddComponent<Listener>();
  SceneObject* ball = Ball("ball", glm::vec3(0, 0.55f, 0));
  Frames(10);
  // Throws away the landing's events, so the empty check below covers only what follows the
  // switch-off.
  Take();
  ground->GetComponent<BoxCollider>()->SetEnabled(false);
  Frames(30);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_LT(ball->GetNode().Position().y, -0.5f);
}

TEST_F(Contacts, TwoBodiesReportTheirOwnChildColliders) {
  Ground();
  // A body whose solid collider sits on a child object: callbacks reach both the child's
  // object and the body's, each carrying the other side's collider.
  SceneObject* cart = Scene::CreateObject("cart");
  cart->GetNode().SetPosition(glm::vec3(0, 0.5f, 0));
  cart->SetLayer(Layer("Body"));
  cart->AddComponent<RigidBody>();
  cart->AddComponent<Listener>();
  // Sits at the cart's own origin, so with the cart at 0.5 the unit box spans 0 to 1 in height,
  // and the ball comes to rest at 1 + 0.5 = 1.5.
  SceneObject* hull = Box("hull", glm::vec3(0), glm::vec3(1), false, &cart->GetNode(), "Body");
  hull->AddComponent<Listener>();
  SceneObject* ball = Ball("ball", glm::vec3(0, 2.0f, 0));
  ball->AddComponent<Listener>();
  Frames(60);
  std::vector<std::string> events = Take();
  // Searched for rather than matched as a whole list, since the hull also meets the ground and
  // stays are logged in between.
  EXPECT_NE(std::find(events.begin(), events.end(), "hull:CollisionEnter:ball"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "cart:CollisionEnter:ball"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "ball:CollisionEnter:hull"), events.end());
  EXPECT_NEAR(ball->GetNode().Position().y, 1.5f, 0.05f);
}

}  // namespace
}  // namespace qr::test
