/*
 * Advances rigid bodies frame by frame and checks what their nodes, velocities and colliders show
 * afterwards. The tests build a scene, change components or nodes between frames, step on, and
 * read the result from the node or through a ray, which shows where the collider really is.
 * Expected numbers follow from a fixed step of 0.02 s. Where one test runs several scenes,
 * Engine::Shutdown between them keeps the objects of one run out of the next.
 */
#include "PhysicsFixture.hpp"

#include <cstring>

namespace qr::test {
namespace {

class Bodies : public PhysicsTest {
 protected:
  // Returns seven floats per body per frame, position then rotation. It adds to whatever scene
  // exists, so the engine must be shut down between two runs that are to be compared.
  static std::vector<float> RunPile();
};

TEST_F(Bodies, KinematicFreezesTheBodyAndReleasingItFallsAgainFromRest) {
  SceneObject* ball = Ball("ball", glm::vec3(0, 50, 0));
  auto* rb = ball->GetComponent<RigidBody>();
  Frames(10);
  float y1 = ball->GetNode().Position().y;
  // Ten steps that update speed before position fall 9.81 * 0.02 * 0.02 * 55 = 0.216, to about
  // 49.78, with a speed near -1.96.
  EXPECT_LT(y1, 49.8f);
  EXPECT_LT(rb->Velocity().y, -1.5f);

  rb->SetKinematic(true);
  Frames(10);
  // Exact equality is meant: a kinematic body is not integrated, so its height may not drift even
  // by rounding.
  EXPECT_EQ(ball->GetNode().Position().y, y1);
  EXPECT_EQ(rb->Velocity(), glm::vec3(0.0f));

  rb->SetKinematic(false);
  Frame();
  // One step of gravity from rest gives -0.196; the speed of about -1.96 held before the freeze
  // must not come back.
  EXPECT_NEAR(rb->Velocity().y, -9.81f * Step, 1e-4f);
  Frames(10);
  EXPECT_LT(ball->GetNode().Position().y, y1 - 0.1f);
}

TEST_F(Bodies, KinematicBodyFollowsItsNodeAndPushesDynamicOnes) {
  Box("ground", glm::vec3(0, -0.5f, 0), glm::vec3(20, 1, 20), false, nullptr, "Ground");
  SceneObject* ball = Ball("ball", glm::vec3(0, 0.5f, 0));
  SceneObject* pusher = Box("pusher", glm::vec3(-2, 0.5f, 0), glm::vec3(1), false, nullptr, "Body");
  pusher->AddComponent<RigidBody>()->SetKinematic(true);
  // Lets the ball settle on the ground before the push begins.
  Frames(5);
  for (int i = 0; i < 50; ++i) {
    // Moves 0.05 a step, which is 2.5 units/s; over 50 steps the pusher goes from x = -2 to 0.5.
    pusher->GetNode().Translate(glm::vec3(0.05f, 0, 0));
    Frame();
  }
  EXPECT_NEAR(pusher->GetNode().Position().x, 0.5f, 1e-4f);
  // The pusher's face ends at x = 1, so a ball that started at x = 0 can be beyond 0.9 only by
  // having been pushed.
  EXPECT_GT(ball->GetNode().Position().x, 0.9f) << "pushed ahead of the pusher's face";
}

TEST_F(Bodies, WritingADynamicBodysNodeTeleportsItKeepingItsVelocity) {
  SceneObject* ball = Ball("ball", glm::vec3(0));
  auto* rb = ball->GetComponent<RigidBody>();
  rb->SetUseGravity(false);
  rb->SetVelocity(glm::vec3(1, 0, 0));
  Frames(5);
  ball->GetNode().SetPosition(glm::vec3(0, 0, 10));
  Frame();
  // The write also put x back to 0, so one step at 1 unit/s gives 0.02; carrying on from the old
  // place would give 0.12.
  EXPECT_NEAR(ball->GetNode().Position().x, Step, 1e-5f);
  EXPECT_NEAR(ball->GetNode().Position().z, 10.0f, 1e-5f);
  EXPECT_NEAR(rb->Velocity().x, 1.0f, 1e-5f);
}

TEST_F(Bodies, GravityOffOrHeightLockedBodiesStayUp) {
  for (bool lock : {false, true}) {
    SCOPED_TRACE(lock ? "height locked" : "gravity off");
    SceneObject* ball = Ball("ball", glm::vec3(0, 3, 0));
    auto* rb = ball->GetComponent<RigidBody>();
    // Gravity stays on in the locked case, so the lock alone has to hold the height.
    if (lock) rb->SetLocks(LockPositionY);
    else rb->SetUseGravity(false);
    rb->SetVelocity(glm::vec3(1, 0, 0));
    Frames(25);
    EXPECT_NEAR(ball->GetNode().Position().y, 3.0f, 1e-5f);
    // 25 steps of 0.02 s at 1 unit/s; the lock on y must not slow the motion along x.
    EXPECT_NEAR(ball->GetNode().Position().x, 0.5f, 1e-3f);
    // Without this the second round's ball would start in the same scene as the first one.
    Engine::Shutdown();
  }
}

TEST_F(Bodies, ChildCollidersMoveWithTheirBodyAndAReparentedStaticJoinsIt) {
  SceneObject* cart = Scene::CreateObject("cart");
  cart->SetLayer(Layer("Body"));
  cart->GetNode().SetPosition(glm::vec3(0, 10, 0));
  cart->AddComponent<RigidBody>();
  Box("hull", glm::vec3(0), glm::vec3(1), false, &cart->GetNode(), "Body");
  // A static marker block off to the side, later attached to the falling cart.
  SceneObject* tag = Box("tag", glm::vec3(3, 10, 0), glm::vec3(0.5f), false, nullptr, "Sensor");
  // Brings the tag into the world as a static collider first, so that attaching it below is a real
  // change of owner. The cart also falls one step here, which is why the offset is measured
  // afterwards and not taken as 0.
  Frame();
  float offset = tag->GetNode().Position().y - cart->GetNode().Position().y;
  // The tag keeps its world position, so from here on it should stay at the measured offset from
  // the cart.
  tag->GetNode().SetParent(&cart->GetNode(), true);
  Frames(20);
  float cartY = cart->GetNode().Position().y;
  EXPECT_LT(cartY, 9.5f);
  auto hit = Physics::Raycast(glm::vec3(3, 20, 0), glm::vec3(0, -1, 0), 30.0f, Physics::LayerMask("Sensor"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->HitCollider->Object(), tag);
  // The tag is 0.5 high, so its top is 0.25 above its centre. The ray tests the collider itself,
  // not just the node's position.
  EXPECT_NEAR(hit->Point.y, cartY + offset + 0.25f, 1e-3f);
  EXPECT_EQ(tag->GetComponent<BoxCollider>()->AttachedRigidBody(), cart->GetComponent<RigidBody>());
}

// The world remembers that nothing above a moving static block carries a body; a body coming
// above it by a change further up the tree (its holder re-parented) must still be found.
TEST_F(Bodies, AMovingStaticJoinsABodyThatComesAboveItThroughItsHolder) {
  SceneObject* cart = Scene::CreateObject("cart");
  cart->SetLayer(Layer("Body"));
  cart->GetNode().SetPosition(glm::vec3(0, 10, 0));
  cart->AddComponent<RigidBody>();
  Box("hull", glm::vec3(0), glm::vec3(1), false, &cart->GetNode(), "Body");
  SceneObject* holder = Scene::CreateObject("holder");
  holder->GetNode().SetPosition(glm::vec3(3, 10, 0));
  SceneObject* tag = Box("tag", glm::vec3(0), glm::vec3(0.5f), false, &holder->GetNode(), "Sensor");
  for (int i = 0; i < 3; ++i) {
    tag->GetNode().Translate(glm::vec3(0, 0.01f, 0));  // a static collider moved by code
    Frame();
  }
  // Confirms the starting point: three moves with no body above the tag have left it unattached.
  ASSERT_EQ(tag->GetComponent<BoxCollider>()->AttachedRigidBody(), nullptr);
  // Neither the tag's own parent nor its local position changes, so the world has to notice a
  // change two levels up.
  holder->GetNode().SetParent(&cart->GetNode(), true);
  Frames(20);
  EXPECT_EQ(tag->GetComponent<BoxCollider>()->AttachedRigidBody(), cart->GetComponent<RigidBody>());
  auto hit = Physics::Raycast(glm::vec3(3, 20, 0), glm::vec3(0, -1, 0), 30.0f, Physics::LayerMask("Sensor"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->HitCollider->Object(), tag);
  EXPECT_NEAR(hit->Point.y, tag->GetNode().Position().y + 0.25f, 1e-3f) << "its collider went with it";
  // Left behind, the tag's top would still be at 10.28; falling with the cart for 20 frames brings
  // it to about 9.2.
  EXPECT_LT(hit->Point.y, 9.8f) << "fell with the cart";
}

// A collider switched off stops the world watching its node; switched on again, every move of
// it is followed once more: with its body, and on its own.
TEST_F(Bodies, AColliderSwitchedOffAndOnAgainFollowsItsNodesMoves) {
  SceneObject* cart = Scene::CreateObject("cart");
  cart->SetLayer(Layer("Body"));
  cart->AddComponent<RigidBody>()->SetKinematic(true);
  SceneObject* plate = Box("plate", glm::vec3(0, 1, 0), glm::vec3(1, 0.2f, 1), false, &cart->GetNode(), "Sensor");
  auto* collider = plate->GetComponent<BoxCollider>();
  auto top = [] {
    auto hit = Physics::Raycast(glm::vec3(0, 20, 0), glm::vec3(0, -1, 0), 40.0f, Physics::LayerMask("Sensor"));
    // A miss gives a height the plate never reaches, so it cannot be mistaken for a hit.
    return hit ? hit->Point.y : -100.0f;
  };
  Frame();
  EXPECT_NEAR(top(), 1.1f, 1e-4f);
  collider->SetEnabled(false);
  // The body rises 3 units while the collider is off; the plate must later turn up at 1.1 + 3 =
  // 4.1, not where it was switched off.
  for (int i = 0; i < 3; ++i) {
    cart->GetNode().Translate(glm::vec3(0, 1, 0));
    Frame();
  }
  EXPECT_EQ(top(), -100.0f);
  collider->SetEnabled(true);
  Frame();
  EXPECT_NEAR(top(), 4.1f, 1e-4f);
  cart->GetNode().Translate(glm::vec3(0, 1, 0));
  Frame();
  EXPECT_NEAR(top(), 5.1f, 1e-4f) << "moved with its body";
  // The cart is at y = 4 by now, so a local height of 2 puts the plate's centre at 6 and its top
  // at 6.1.
  plate->GetNode().SetLocalPosition(glm::vec3(0, 2, 0));
  Frame();
  EXPECT_NEAR(top(), 6.1f, 1e-4f) << "moved on its own";
}

TEST_F(Bodies, StoredFieldsSurviveACopy) {
  SceneObject* original = Scene::CreateObject("original");
  auto* rb = original->AddComponent<RigidBody>();
  rb->SetMass(3.5f);
  rb->SetKinematic(true);
  rb->SetUseGravity(false);
  rb->SetLocks(LockRotation);
  // The two dampings differ so that swapping them in the copy would show.
  rb->SetDamping(0.25f, 0.5f);
  auto* box = original->AddComponent<BoxCollider>();
  box->SetCenter(glm::vec3(1, 2, 3));
  box->SetSize(glm::vec3(0.2f, 0.3f, 0.4f));
  box->SetTrigger(true);
  auto* cap = original->AddComponent<CapsuleCollider>();
  cap->SetRadius(0.3f);
  cap->SetHeight(1.7f);
  cap->SetDirection(2);
  original->AddComponent<SphereCollider>()->SetRadius(0.7f);

  SceneObject* copy = Scene::Instantiate(*original);
  auto* crb = copy->GetComponent<RigidBody>();
  EXPECT_EQ(crb->Mass(), 3.5f);
  EXPECT_TRUE(crb->IsKinematic());
  EXPECT_FALSE(crb->UseGravity());
  EXPECT_EQ(crb->Locks(), LockRotation);
  EXPECT_EQ(crb->LinearDamping(), 0.25f);
  EXPECT_EQ(crb->AngularDamping(), 0.5f);
  auto* cbox = copy->GetComponent<BoxCollider>();
  EXPECT_EQ(cbox->Center(), glm::vec3(1, 2, 3));
  EXPECT_EQ(cbox->Size(), glm::vec3(0.2f, 0.3f, 0.4f));
  EXPECT_TRUE(cbox->IsTrigger());
  auto* ccap = copy->GetComponent<CapsuleCollider>();
  EXPECT_EQ(ccap->Radius(), 0.3f);
  EXPECT_EQ(ccap->Height(), 1.7f);
  EXPECT_EQ(ccap->Direction(), 2);
  EXPECT_EQ(copy->GetComponent<SphereCollider>()->Radius(), 0.7f);
}

// A small pile: balls dropped onto boxes and onto each other, with a pushed capsule.
std::vector<float> Bodies::RunPile() {
  Box("ground", glm::vec3(0, -0.5f, 0), glm::vec3(20, 1, 20), false, nullptr, "Ground");
  Box("step", glm::vec3(0.3f, 0.5f, 0.2f), glm::vec3(1, 1, 1), false, nullptr, "Ground");
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 6; ++i) {
    SceneObject* b = Scene::CreateObject(std::string("ball") + std::to_string(i));
    b->SetLayer(Physics::NameToLayer("Body"));
    // Centres are 0.9 apart in height and the balls 0.8 wide, so they start without touching; the
    // small sideways offsets make them topple off one another instead of stacking straight.
    b->GetNode().SetPosition(glm::vec3(0.13f * static_cast<float>(i % 3), 2.0f + 0.9f * static_cast<float>(i),
                                       -0.11f * static_cast<float>(i % 2)));
    bodies.push_back(b->AddComponent<RigidBody>());
    if (i == 3) b->AddComponent<CapsuleCollider>()->SetDirection(0);
    else b->AddComponent<SphereCollider>()->SetRadius(0.4f);
  }
  bodies[3]->SetVelocity(glm::vec3(1.5f, 0, 0.5f));
  std::vector<float> trace;
  for (int f = 0; f < 150; ++f) {
    // A frame of 1/60 s is shorter than a step of 0.02 s, so some frames run no step.
    Engine::Frame(1.0f / 60.0f);  // frames and fixed steps out of phase, as in play
    for (RigidBody* rb : bodies) {
      glm::vec3 p = rb->GetNode().Position();
      glm::quat q = rb->GetNode().Rotation();
      trace.insert(trace.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
  }
  return trace;
}

TEST_F(Bodies, SameInputsGiveBitIdenticalTrajectoriesRunAfterRun) {
  std::vector<float> first = RunPile();
  Engine::Shutdown();
  std::vector<float> second = RunPile();
  // Must stop the test on a mismatch, since memcmp below reads the first run's length from both
  // buffers.
  ASSERT_EQ(first.size(), second.size());
  // Comparing bytes is stricter than comparing floats: even 0.0 against -0.0 counts as a
  // difference.
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
  // The pile did move: a trace of resting objects would prove nothing.
  EXPECT_NE(first[1], first[first.size() - 7 * 6 + 1]);
}

}  // namespace
}  // namespace qr::test
