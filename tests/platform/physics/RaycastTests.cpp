/*
 * Casts rays against a small stack of boxes and checks which collider answers, how far away and
 * with what normal. SetUp builds the stack for each test, and a test may add, move or switch off
 * objects before it asks. Down shoots along -y from y = 10, and Name turns its result into a
 * string, so a miss compares as easily as a hit. Several queries follow a scene change with no
 * frame between, so the ray must see the scene as it stands now.
 */
#include "PhysicsFixture.hpp"

namespace qr::test {
namespace {

class Raycasts : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // Straight below the ray's origin at y = 10: a sensor volume, a block, the ground.
    Box("sensor", glm::vec3(0, 6, 0), glm::vec3(2), true, nullptr, "Sensor");  // top at 7
    Box("block", glm::vec3(0, 2, 0), glm::vec3(1), false, nullptr, "Chunk");   // top at 2.5
    // Its top is at 0, so a ray from y = 10 meets it at distance 10.
    Box("ground", glm::vec3(0, -0.5f, 0), glm::vec3(10, 1, 10), false, nullptr, "Ground");
  }
  static std::optional<RaycastHit> Down(float length = Physics::Infinity, std::uint32_t mask = Physics::AllLayers) {
    return Physics::Raycast(glm::vec3(0, 10, 0), glm::vec3(0, -1, 0), length, mask);
  }
  static std::string Name(const std::optional<RaycastHit>& h) { return h ? h->HitCollider->Object()->Name() : "-"; }
};

TEST_F(Raycasts, NearestHitOnTheMaskedLayersWithinLength) {
  struct Case {
    const char* what;
    float length;
    std::uint32_t mask;
    const char* hit;
    float distance;
  };
  const std::uint32_t ground = Physics::LayerMask("Ground"), chunk = Physics::LayerMask("Chunk");
  // Distances are 10 minus the box tops: 10 - 7 = 3 for the sensor, 10 - 2.5 = 7.5 for the block.
  // A length of 9.9 ends 0.1 above the ground.
  const Case cases[] = {
      {"triggers are hit", Physics::Infinity, Physics::AllLayers, "sensor", 3.0f},
      {"mask skips nearer layers", 30.0f, ground | chunk, "block", 7.5f},
      {"one layer", 30.0f, ground, "ground", 10.0f},
      {"too short", 9.9f, ground, "-", 0.0f},
      {"unknown layer mask", 30.0f, Physics::LayerMask("NoSuchLayer"), "-", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto hit = Down(c.length, c.mask);
    EXPECT_EQ(Name(hit), c.hit);
    // An unexpected miss has already failed on the name; the guard keeps the empty optional from
    // being dereferenced.
    if (hit) {
      EXPECT_NEAR(hit->Distance, c.distance, 1e-3f);
      EXPECT_NEAR(hit->Point.y, 10.0f - c.distance, 1e-3f);
      EXPECT_NEAR(hit->Normal.y, 1.0f, 1e-4f);
    }
  }
}

TEST_F(Raycasts, SeesCollidersAsCodeLeftThemSinceTheLastStep) {
  const std::uint32_t mask = Physics::LayerMask("Ground") | Physics::LayerMask("Chunk");
  // The world takes in the block at its old place first, so the move below must override something
  // already known.
  Frame();
  SceneObject* block = Scene::Find("block");
  block->GetNode().SetPosition(glm::vec3(0, 4, 0));
  // The block's top is now 4.5, and 10 - 4.5 = 5.5.
  EXPECT_NEAR(Down(30, mask)->Distance, 5.5f, 1e-3f);

  block->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(Name(Down(30, mask)), "ground");
  Frame();
  block->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(Name(Down(30, mask)), "block");

  block->SetActive(false);
  EXPECT_EQ(Name(Down(30, mask)), "ground");
}

TEST_F(Raycasts, FindsAFallingBodyWhereTheLastStepLeftIt) {
  SceneObject* ball = Ball("ball", glm::vec3(5, 20, 0));
  Frames(30);
  float y = ball->GetNode().Position().y;
  auto hit = Physics::Raycast(glm::vec3(0, y, 0), glm::vec3(1, 0, 0), 10.0f, Physics::LayerMask("Body"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->HitCollider->Object(), ball);
  // The ball's centre is 5 along the ray and its surface 0.5 nearer.
  EXPECT_NEAR(hit->Distance, 4.5f, 1e-3f);
}

TEST_F(Raycasts, ReportsTheChildColliderOfABody) {
  SceneObject* cart = Scene::CreateObject("cart");
  cart->GetNode().SetPosition(glm::vec3(20, 1, 0));
  cart->AddComponent<RigidBody>()->SetKinematic(true);
  Box("front", glm::vec3(0, 0, 1), glm::vec3(1), false, &cart->GetNode(), "Body");
  Box("back", glm::vec3(0, 0, -1), glm::vec3(1), false, &cart->GetNode(), "Sensor");
  auto at = [](float z, std::uint32_t mask) {
    auto h = Physics::Raycast(glm::vec3(20, 10, z), glm::vec3(0, -1, 0), 20.0f, mask);
    return h ? h->HitCollider->Object()->Name() : std::string("-");
  };
  // At x = 20 the ray is clear of the SetUp boxes, which end at x = 5.
  EXPECT_EQ(at(1, Physics::AllLayers), "front");
  EXPECT_EQ(at(-1, Physics::AllLayers), "back");
  EXPECT_EQ(at(-1, Physics::LayerMask("Body")), "-");  // the mask applies to each child
}

// A tractor's delivery ray starts inside the tractor's own collider: that one is not hit.
TEST_F(Raycasts, ColliderAroundTheOriginIsNotHit) {
  // Spans y = 8.5 to 10.5, around the ray's origin; the mask leaves out the sensor and the block,
  // so the ground is next.
  Box("around", glm::vec3(0, 9.5f, 0), glm::vec3(2));
  EXPECT_EQ(Name(Down(30, Physics::LayerMask("Default") | Physics::LayerMask("Ground"))), "ground");
}

TEST_F(Raycasts, DegenerateRaysHitNothing) {
  EXPECT_FALSE(Physics::Raycast(glm::vec3(0, 10, 0), glm::vec3(0), 30.0f));
  EXPECT_FALSE(Physics::Raycast(glm::vec3(0, 10, 0), glm::vec3(0, -1, 0), 0.0f));
  // A direction that is not of unit length still measures distance in world units.
  auto hit = Physics::Raycast(glm::vec3(0, 10, 0), glm::vec3(0, -4, 0), 30.0f, Physics::LayerMask("Ground"));
  ASSERT_TRUE(hit);
  // Counting in multiples of the direction would give 2.5 here.
  EXPECT_NEAR(hit->Distance, 10.0f, 1e-3f);
}

}  // namespace
}  // namespace qr::test
