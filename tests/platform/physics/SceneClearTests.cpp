// A scene going takes its colliders out of the world together: what stays (a persistent
// object's collider) still works, what went is never met again, and the next scene's
// colliders are met from its first step.
#include "PhysicsFixture.hpp"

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

}  // namespace
}  // namespace qr::test
