/*
 * Checks which colliders entering the finish volume count as a tractor finishing the level, and
 * that subscribers get that very tractor. Two tests call OnTriggerEnter directly; the last drives
 * a rigid body through the volume with real engine frames. SetUp names the local Tractor as the
 * class to look for and builds one trigger object, and TearDown shuts the engine down between
 * tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "progression/FinishTrigger.hpp"

namespace qr {
// Stands in for the tractors subsystem's class, which builds on this library.
class Tractor : public Component {
  QR_COMPONENT(Tractor)
};
}  // namespace qr

namespace qr::test {
namespace {

class FinishTriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FinishTrigger::UseTractorClass<Tractor>();
    SceneObject* finish = Scene::CreateObject("Finish");
    finish->AddComponent<BoxCollider>()->SetTrigger(true);
    _trigger = finish->AddComponent<FinishTrigger>();
  }
  void TearDown() override { Engine::Shutdown(); }

  // A collider on a child of root (or a root of its own when root is null).
  static BoxCollider* Body(const std::string& tag, SceneObject* root) {
    // The collider sits on an object of its own below the root, so the trigger has to go from the
    // collider to its parent to find a Tractor.
    SceneObject* o = Scene::CreateObject("Body", root ? &root->GetNode() : nullptr);
    o->SetTag(tag);
    return o->AddComponent<BoxCollider>();
  }
  static SceneObject* TractorRoot() {
    SceneObject* root = Scene::CreateObject("Tractor");
    root->AddComponent<Tractor>();
    return root;
  }

  FinishTrigger* _trigger = nullptr;
};

TEST_F(FinishTriggerTest, AnnouncesTheTractorWhoseBodyEntered) {
  SceneObject* root = TractorRoot();
  Tractor* tractor = root->GetComponent<Tractor>();
  std::vector<Tractor*> finished;
  _trigger->LevelFinished.Subscribe([&finished](Tractor& t) { finished.push_back(&t); });

  struct Case {
    const char* what;
    BoxCollider* body;
    Tractor* expected;
  };
  SceneObject* plain = Scene::CreateObject("Plain");
  const Case cases[] = {
      {"tractor body", Body("Tractor", root), tractor},
      {"chunk on the tractor", Body("Chunk", root), nullptr},
      {"tractor-tagged body without a parent", Body("Tractor", nullptr), nullptr},
      {"tractor-tagged body under an object that is no tractor", Body("Tractor", plain), nullptr},
      {"the tractor's root itself tagged", Body("Tractor", nullptr), nullptr},
  };
  for (const Case& c : cases) {
    // Cleared per case, so the announcement of the first row cannot spoil a later one.
    finished.clear();
    _trigger->OnTriggerEnter(*c.body);
    if (c.expected) EXPECT_THAT(finished, ::testing::ElementsAre(c.expected)) << c.what;
    else EXPECT_TRUE(finished.empty()) << c.what;
  }
}

TEST_F(FinishTriggerTest, InstanceIsTheSceneTriggerUntilItGoes) {
  EXPECT_EQ(FinishTrigger::Instance(), _trigger);
  BoxCollider* body = Body("Tractor", TractorRoot());
  _trigger->OnTriggerEnter(*body);  // nobody listens: nothing to do
  // Instance must turn null on destruction itself: no frame runs between Destroy and the check.
  Scene::Destroy(_trigger->Object());
  EXPECT_EQ(FinishTrigger::Instance(), nullptr);
}

TEST_F(FinishTriggerTest, ATractorDrivingThroughThePhysicsWorldIsAnnouncedOnce) {
  _trigger->Object()->GetComponent<BoxCollider>()->SetSize({30.0f, 3.0f, 2.0f});
  SceneObject* root = TractorRoot();
  root->GetNode().SetLocalPosition({0.0f, 0.0f, -4.0f});
  auto* body = root->AddComponent<RigidBody>();
  body->SetUseGravity(false);
  Body("Tractor", root);
  std::vector<Tractor*> finished;
  _trigger->LevelFinished.Subscribe([&finished](Tractor& t) { finished.push_back(&t); });

  body->SetVelocity({0.0f, 0.0f, 5.0f});
  // Up to 30 frames at 5 units per second cover 2.5 units, from z -4 to about -1.5, short of the
  // 2-deep volume around 0. The 60 frames below add 5 more, to about 3.5, so the body enters and
  // leaves again and one announcement must cover the whole pass.
  for (int i = 0; i < 30 && finished.empty(); ++i) Engine::Frame(1.0f / 60.0f);
  EXPECT_TRUE(finished.empty()) << "announced before reaching the volume";
  for (int i = 0; i < 60; ++i) Engine::Frame(1.0f / 60.0f);
  EXPECT_THAT(finished, ::testing::ElementsAre(root->GetComponent<Tractor>()));
}

}  // namespace
}  // namespace qr::test
