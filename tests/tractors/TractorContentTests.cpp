// The tractors of the base level as stored: every level built from it carries them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameRunner.hpp"
#include "construction/LevelConstructor.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/physics/PhysicsLayers.hpp"
#include "platform/render/Camera.hpp"
#include "tractors/TractorEnemy.hpp"
#include "tractors/TractorFixture.hpp"
#include "tractors/TractorMaterialist.hpp"
#include "tractors/TractorNickname.hpp"
#include "tractors/TractorPlayer.hpp"

namespace qr::test {
namespace {

// Each test reads the stored level anew and looks at the components as loaded. No frame is run, so
// positions and links are the stored ones.
class BaseLevelTractors : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::SetContentDir(QR_CONTENT_DIR);
    // Play is off while the level is read. TearDown turns it back on, so that a test running later
    // in the same process does not start with it off.
    Application::SetPlaying(false);
    // The base level holds objects of every subsystem.
    RegisterAllComponents();
    // The tests ask for layers by name, so the layer table has to be loaded before they run.
    Physics::LoadLayers(std::string(QR_CONTENT_DIR) + "/physics/layers.json");
    for (SceneObject* root : SceneFile::Read(std::string(QR_CONTENT_DIR) + "/templates/Level.json"))
      Scene::AddToScene(root, nullptr, false);
    // Stays null when the level holds no constructor, which is why the test that uses it asserts
    // it first.
    Constructor = Scene::FindObjectOfType<LevelConstructor>(true);
  }
  void TearDown() override {
    Engine::Shutdown();
    Templates::Clear();
    PlatformCourse::SetCurrent(nullptr);
    Application::SetPlaying(true);
  }
  LevelConstructor* Constructor = nullptr;
};

TEST_F(BaseLevelTractors, TheConstructorListsThePlayerFirstThenARivalOfEveryOtherType) {
  ASSERT_NE(Constructor, nullptr);
  // An assertion that stops the test, because the loop below indexes slots 0 to 3 and would read
  // past a shorter list.
  ASSERT_EQ(Constructor->Tractors.size(), 4u);
  ASSERT_NE(Constructor->Tractors[0], nullptr);
  EXPECT_NE(Constructor->Tractors[0]->GetComponent<TractorPlayer>(), nullptr);
  // The chunk groups follow the player's tractor.
  EXPECT_EQ(Constructor->Tractor, Constructor->Tractors[0]);
  // Slot and type are the same number: slot 0 holds type 0, and slots 1 to 3 hold types 1 to 3.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("tractor " + std::to_string(i));
    SceneObject* o = Constructor->Tractors[static_cast<std::size_t>(i)];
    ASSERT_NE(o, nullptr);
    Tractor* tractor = o->GetComponent<Tractor>();
    ASSERT_NE(tractor, nullptr);
    EXPECT_EQ(tractor->Type(), i);
    // Comparing two booleans checks both directions: slot 0 must have no TractorEnemy, and slots 1
    // to 3 must each have one.
    EXPECT_EQ(o->GetComponent<TractorEnemy>() != nullptr, i != 0);
    // On the first platform's extra ground, facing down the course.
    const glm::vec3 at = o->GetNode().Position();
    EXPECT_GT(at.z, -3.0f);
    EXPECT_LT(at.z, 0.0f);
    EXPECT_LT(std::abs(at.x), 7.5f);
    // A unit vector whose z is 1 has nothing left for x and y, so this one component settles the
    // whole direction.
    EXPECT_NEAR(o->GetNode().Forward().z, 1.0f, 1e-5f);
  }
}

TEST_F(BaseLevelTractors, ThePlayersMoverHasTheOverlaysJoystickAndThePlayerTheLevelCamera) {
  auto* player = Scene::FindObjectOfType<TractorPlayer>(true);
  ASSERT_NE(player, nullptr);
  Joystick* joystick = Scene::FindObjectOfType<Joystick>(true);
  ASSERT_NE(joystick, nullptr);
  // Compares addresses: the mover must hold the very joystick found in the scene, not just one of
  // its own.
  EXPECT_EQ(player->GetComponent<TractorMover>()->GetJoystick(), joystick);
  SceneObject* camera = Scene::Find("Main Camera");
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(camera->GetComponent<Camera>(), nullptr);
  // Cam() gives a node and not a Camera, so it is the camera object's node that is compared.
  EXPECT_EQ(player->Cam(), &camera->GetNode());
  for (TractorEnemy* enemy : Scene::FindObjectsOfType<TractorEnemy>(true))
    EXPECT_EQ(enemy->GetComponent<TractorMover>()->GetJoystick(), nullptr);
}

TEST_F(BaseLevelTractors, ComputerTractorsDriveThroughEachOtherButNotThroughThePlayer) {
  // They steer straight at their targets and ignore each other: solid to each other, two of
  // them meeting nose to nose would push against each other for good.
  const int player = Physics::NameToLayer("Tractor"), enemy = Physics::NameToLayer("EnemyTractor");
  // A negative number is no layer, so the test stops here before using it as one in the queries
  // below.
  ASSERT_GE(enemy, 0);
  EXPECT_FALSE(PhysicsLayers::Collide(enemy, enemy));
  EXPECT_TRUE(PhysicsLayers::Collide(enemy, player));
  // The two layers are compared with each other and not with a fixed answer. Changing how tractors
  // meet the ground, say, passes as long as both rows of the table change together.
  for (const char* other : {"Ground", "Collector", "Trigger", "TractorSensor"})
    EXPECT_EQ(PhysicsLayers::Collide(enemy, Physics::NameToLayer(other)),
              PhysicsLayers::Collide(player, Physics::NameToLayer(other)))
        << other;
}

TEST_F(BaseLevelTractors, EveryTractorCarriesItsSensorsCargoAndLooks) {
  // The lookup goes by the base class, so the same demands are made of the player's tractor and of
  // its rivals.
  for (Tractor* tractor : Scene::FindObjectsOfType<Tractor>(true)) {
    SCOPED_TRACE(tractor->Object()->Name());
    SceneObject* root = tractor->Object();
    ASSERT_NE(root->GetComponent<RigidBody>(), nullptr);
    ASSERT_NE(root->GetComponent<TractorMover>(), nullptr);
    ASSERT_NE(root->GetComponent<TractorTrigger>(), nullptr);
    ASSERT_NE(root->GetComponent<TractorCollider>(), nullptr);
    // The solid collider tagged "Tractor" and the pickup trigger sit on direct children.
    int solid = 0, pickup = 0;
    // Only direct children are counted. A collider moved one level deeper would leave its count at
    // 0 and fail the test.
    for (Node* child : root->GetNode().Children())
      for (Collider* c : child->Object()->GetComponents<Collider>()) {
        if (c->IsTrigger() && child->Object()->Layer() == Physics::NameToLayer("TractorSensor")) ++pickup;
        // The child must share its root's layer: a rival's solid box left on "Tractor" would
        // escape the rule that lets rivals pass through each other.
        if (!c->IsTrigger() && child->Object()->CompareTag("Tractor") && child->Object()->Layer() == root->Layer())
          ++solid;
      }
    EXPECT_EQ(root->Layer(), Physics::NameToLayer(tractor->Type() == 0 ? "Tractor" : "EnemyTractor"));
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(pickup, 1);
    auto* ray = root->GetComponentInChildren<TractorRaycaster>(true);
    ASSERT_NE(ray, nullptr);
    // The mask holds one bit per layer. Only the collector bit is required, and others may be set
    // beside it.
    EXPECT_NE(ray->LayerMask() & Physics::LayerMask("Collector"), 0u);
    auto* cargo = root->GetComponentInChildren<Cargo>(true);
    ASSERT_NE(cargo, nullptr);
    const std::size_t cells = cargo->GetNode().Children().size();
    EXPECT_GE(cells, 10u);
    // The cells are the cargo node's direct children, and each needs its own clip player with a
    // clip of the name Cargo defines. One cell without it fails the test.
    for (Node* cell : cargo->GetNode().Children()) {
      auto* clip = cell->Object()->GetComponent<ClipPlayer>();
      ASSERT_NE(clip, nullptr);
      bool spawn = false;
      for (const AnimationClip& c : clip->Clips()) spawn = spawn || c.Name == Cargo::CellSpawnClip;
      EXPECT_TRUE(spawn);
    }
    auto* materialist = root->GetComponent<TractorMaterialist>();
    ASSERT_NE(materialist, nullptr);
    // One paint for each type from 0 to 3, since the type picks the entry in this list.
    EXPECT_EQ(materialist->Materials().size(), 4u);
    EXPECT_FALSE(materialist->RenderingObjects().empty());
    auto* animator = root->GetComponentInChildren<Animator>(true);
    ASSERT_NE(animator, nullptr);
    std::vector<std::string> parameters;
    for (const AnimatorBinding& b : animator->Bindings()) parameters.push_back(b.Parameter);
    // Only the presence of these four is required, so an animator may bind further parameters.
    for (const char* wanted : {"win", "Respawn", "shaking", "strafing"})
      EXPECT_NE(std::find(parameters.begin(), parameters.end(), wanted), parameters.end()) << wanted;
    // The poses it moves are looks (a run that draws nothing skips them): no collider rides on them.
    for (const AnimatorBinding& b : animator->Bindings()) {
      // A binding without a target stands for the animator's own object.
      const SceneObject* moved = b.Target ? b.Target->Object() : animator->Object();
      EXPECT_EQ(moved->GetComponentInChildren<Collider>(true), nullptr) << b.Parameter;
    }
    EXPECT_EQ(root->GetComponentInChildren<TractorTrigger>()->FarmingPSs().size(), 4u);
  }
}

}  // namespace
}  // namespace qr::test
