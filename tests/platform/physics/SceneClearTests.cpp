// A scene going takes its colliders out of the world together: what stays (a persistent
// object's collider) still works, what went is never met again, and the next scene's
// colliders are met from its first step.
#include "PhysicsFixture.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace qr::test {
namespace {

class SceneClear : public PhysicsTest {
 protected:
  static std::string Hit(const glm::vec3& from) {
    auto h = Physics::Raycast(from, glm::vec3(0, -1, 0), 20.0f, Physics::AllLayers);
    return h ? h->HitCollider->Object()->Name() : "-";
  }
};

TEST_F(SceneClear, WhatStaysStillWorksAndWhatWentIsGone) {
  for (bool keepOne : {false, true}) {
    SCOPED_TRACE(keepOne ? "a persistent collider stays" : "everything goes");
    SceneObject* kept = Box("kept", glm::vec3(-3, 0, 0), glm::vec3(1));
    if (keepOne) Scene::MarkPersistent(kept);
    for (int i = 0; i < 50; ++i)
      Box("old" + std::to_string(i), glm::vec3(0.3f * static_cast<float>(i), 0, 3), glm::vec3(0.2f), false, nullptr,
          "Chunk");
    SceneObject* ball = Ball("ball", glm::vec3(3, 5, 0));
    Frames(3);
    ASSERT_EQ(Hit(glm::vec3(0, 5, 3)), "old0");

    Scene::Clear(true);
    Box("new", glm::vec3(0, 0, 3), glm::vec3(1));
    SceneObject* sensor = Box("sensor", glm::vec3(3, 0, 0), glm::vec3(2), true);
    sensor->AddComponent<Listener>();
    ball = Ball("ball", glm::vec3(3, 0.5f, 0));
    ball->GetComponent<RigidBody>()->SetUseGravity(false);
    Take();
    Frame();
    EXPECT_EQ(Hit(glm::vec3(0, 5, 3)), "new");
    EXPECT_EQ(Hit(glm::vec3(0.3f, 5, 3)), "new");
    EXPECT_EQ(Hit(glm::vec3(3.3f, 5, 3)), "-") << "a block of the old scene";
    EXPECT_EQ(Hit(glm::vec3(-3, 5, 0)), keepOne ? "kept" : "-");
    EXPECT_EQ(Take(), std::vector<std::string>{"sensor:TriggerEnter:ball"});
    Engine::Shutdown();
  }
}

// With nothing kept, the world holds nothing of the old scene once the clear is over, before the
// next scene is built; with a collider kept, the rest leaves at the next step.
TEST_F(SceneClear, WorldIsEmptyAsSoonAsEverythingWent) {
  for (bool keepOne : {false, true}) {
    SCOPED_TRACE(keepOne ? "a persistent collider stays" : "everything goes");
    if (keepOne) Scene::MarkPersistent(Box("kept", glm::vec3(-3, 0, 0), glm::vec3(1)));
    for (int i = 0; i < 50; ++i)
      Box("old" + std::to_string(i), glm::vec3(0.3f * static_cast<float>(i), 0, 3), glm::vec3(0.2f), false, nullptr,
          "Chunk");
    Box("ground", glm::vec3(0, -1, 0), glm::vec3(20, 1, 20));
    Box("sensor", glm::vec3(0, 0, 3), glm::vec3(2), true);
    Ball("ball", glm::vec3(0, 0.2f, 3));
    Frames(3);
    PhysicsWorld& world = PhysicsWorld::Instance();
    ASSERT_GT(world.OverlappingPairCount(), 0u);

    Scene::Clear(true);
    EXPECT_EQ(world.CollisionObjectCount(), keepOne ? 53u : 0u);
    EXPECT_EQ(world.OverlappingPairCount(), 0u);
    Frame();
    EXPECT_EQ(world.CollisionObjectCount(), keepOne ? 1u : 0u);
    EXPECT_EQ(Hit(glm::vec3(-3, 5, 0)), keepOne ? "kept" : "-");
    Engine::Shutdown();
  }
}

// Switches a collider off when it is destroyed.
class SwitchOff : public Component {
  QR_COMPONENT(SwitchOff)
 public:
  Collider* Target = nullptr;
  void OnDestroy() override {
    if (Target) Target->SetEnabled(false);
  }
};

// Colliders going with their objects in a clear leave the world by being forgotten; one that a
// destruction hook switches off on a kept object leaves as a switched-off one does, and so does
// one removed alone in play. A body's child collider goes with the body.
TEST_F(SceneClear, CollidersSwitchedOffDuringAClearStillLeave) {
  SceneObject* kept = Box("kept", glm::vec3(-3, 0, 0), glm::vec3(1));
  Scene::MarkPersistent(kept);
  SceneObject* alone = Box("alone", glm::vec3(3, 0, 0), glm::vec3(1));
  Scene::MarkPersistent(alone);
  Box("old", glm::vec3(0, 0, 3), glm::vec3(1))->AddComponent<SwitchOff>()->Target = kept->GetComponent<Collider>();
  SceneObject* body = Ball("body", glm::vec3(0, 0, -3));
  body->GetComponent<RigidBody>()->SetUseGravity(false);
  Box("part", glm::vec3(0, 0, -1), glm::vec3(0.5f), false, &body->GetNode());
  Frames(2);
  ASSERT_EQ(Hit(glm::vec3(-3, 5, 0)), "kept");
  ASSERT_EQ(Hit(glm::vec3(0, 5, -4)), "part");

  Scene::Clear(true);
  Frame();
  PhysicsWorld& world = PhysicsWorld::Instance();
  EXPECT_EQ(Hit(glm::vec3(-3, 5, 0)), "-") << "switched off by a hook of the clear";
  EXPECT_EQ(Hit(glm::vec3(0, 5, 3)), "-");
  EXPECT_EQ(Hit(glm::vec3(0, 5, -4)), "-");
  EXPECT_EQ(Hit(glm::vec3(3, 5, 0)), "alone");
  // The switched-off one is parked where it stood, as one switched off in play would be.
  EXPECT_EQ(world.CollisionObjectCount(), 2u);
  alone->RemoveComponent(alone->GetComponent<Collider>());
  Frame();
  EXPECT_EQ(Hit(glm::vec3(3, 5, 0)), "-");
  EXPECT_EQ(world.CollisionObjectCount(), 1u);
  kept->GetComponent<Collider>()->SetEnabled(true);
  Frame();
  EXPECT_EQ(Hit(glm::vec3(-3, 5, 0)), "kept");
}

// A callback of a step may take the whole scene down; the step still ends cleanly and the next
// scene's colliders meet as usual.
TEST_F(SceneClear, ClearFromInsideACallback) {
  for (int i = 0; i < 20; ++i)
    Box("old" + std::to_string(i), glm::vec3(0.3f * static_cast<float>(i), 0, 0), glm::vec3(0.2f), false, nullptr,
        "Chunk");
  SceneObject* sensor = Box("sensor", glm::vec3(0, 0, 0), glm::vec3(2), true);
  Ball("ball", glm::vec3(0, 0, 0))->GetComponent<RigidBody>()->SetUseGravity(false);
  sensor->AddComponent<Listener>()->Reaction = [](const std::string& hook, Collider&) {
    if (hook == "TriggerEnter") Scene::Clear(true);
  };
  Frame();
  EXPECT_EQ(Scene::ObjectCount(), 0u);
  Take();
  SceneObject* next = Box("next", glm::vec3(5, 0, 0), glm::vec3(2), true);
  next->AddComponent<Listener>();
  Ball("ball", glm::vec3(5, 0, 0))->GetComponent<RigidBody>()->SetUseGravity(false);
  Frames(2);
  EXPECT_EQ(Take(), (std::vector<std::string>{"next:TriggerEnter:ball", "next:TriggerStay:ball"}));
  EXPECT_EQ(PhysicsWorld::Instance().CollisionObjectCount(), 2u);
}

}  // namespace
}  // namespace qr::test
