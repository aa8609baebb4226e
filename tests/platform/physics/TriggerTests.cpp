#include "PhysicsFixture.hpp"

#include <algorithm>
#include <cmath>

namespace qr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A listener that takes the trigger contacts of "Chunk" colliders only.
class ChunkListener : public Listener {
  QR_COMPONENT(ChunkListener)
 public:
  const char* TriggerTag() const override { return "Chunk"; }
};

class Triggers : public PhysicsTest {
 protected:
  // A ball gliding along +z at 5 units/s (0.1 a step) without gravity.
  static SceneObject* Glider(const std::string& name, float z) {
    SceneObject* b = Ball(name, glm::vec3(0, 0, z));
    auto* rb = b->GetComponent<RigidBody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(glm::vec3(0, 0, 5));
    return b;
  }
  // A body with a box on its root object, solid or a trigger, gliding as the ball does.
  static SceneObject* BoxGlider(const std::string& name, float z, bool trigger) {
    SceneObject* o = Scene::CreateObject(name);
    o->SetLayer(Layer("Body"));
    o->GetNode().SetPosition(glm::vec3(0, 0, z));
    auto* rb = o->AddComponent<RigidBody>();
    auto* box = o->AddComponent<BoxCollider>();
    box->SetTrigger(trigger);
    rb->SetUseGravity(false);
    rb->SetVelocity(glm::vec3(0, 0, 5));
    return o;
  }
  static long Count(const std::vector<std::string>& events, const std::string& e) {
    return std::count(events.begin(), events.end(), e);
  }
};

TEST_F(Triggers, BodyPassingThroughReportsEnterEveryStayThenExitToBothSides) {
  SceneObject* gate = Box("gate", glm::vec3(0), glm::vec3(2), true);
  gate->AddComponent<Listener>();
  Glider("ball", -3.05f)->AddComponent<Listener>();

  Frames(80);
  std::vector<std::string> events = Take();
  std::vector<std::string> gateSide;
  for (const auto& e : events)
    if (e.rfind("gate:", 0) == 0) gateSide.push_back(e);

  // The ball's centre is inside the 1.5 reach of the gate at 30 step positions (-1.45 .. 1.45).
  ASSERT_EQ(gateSide.size(), 31u);
  EXPECT_EQ(gateSide.front(), "gate:TriggerEnter:ball");
  EXPECT_EQ(Count(gateSide, "gate:TriggerStay:ball"), 29);
  EXPECT_EQ(gateSide.back(), "gate:TriggerExit:ball");
  // Each callback reaches the trigger's object first (it joined the world first), then the ball's.
  ASSERT_EQ(events.size(), 62u);
  for (std::size_t i = 0; i < events.size(); i += 2) {
    std::string hook = events[i].substr(5, events[i].rfind(':') - 5);
    EXPECT_EQ(events[i + 1], std::string("ball:") + hook + ":gate");
  }
}

TEST_F(Triggers, NoEventsWithoutABodyOnEitherSide) {
  struct Case {
    const char* name;
    bool otherIsTrigger;
  };
  for (Case c : {Case{"static solid", false}, Case{"static trigger", true}}) {
    SCOPED_TRACE(c.name);
    Box("sensor", glm::vec3(0), glm::vec3(2), true)->AddComponent<Listener>();
    Box("other", glm::vec3(0.5f, 0, 0), glm::vec3(2), c.otherIsTrigger)->AddComponent<Listener>();
    Frames(5);
    EXPECT_THAT(Take(), IsEmpty());
    Engine::Shutdown();
  }
}

TEST_F(Triggers, KinematicBodyCountsAsABody) {
  Box("sensor", glm::vec3(0), glm::vec3(2), true)->AddComponent<Listener>();
  SceneObject* k = Ball("mover", glm::vec3(0.5f, 0, 0));
  k->GetComponent<RigidBody>()->SetKinematic(true);
  Frames(2);
  EXPECT_THAT(Take(), ElementsAre("sensor:TriggerEnter:mover", "sensor:TriggerStay:mover"));
}

// A sensor on a child of a moving body, sweeping over small static blocks on a layer that
// meets only triggers: every block it really overlaps is reported once, to the body's object;
// blocks 1 mm clear of it never are (a sphere's contact points start short of touching).
TEST_F(Triggers, ChildTriggerOfMovingBodyReportsTheBlocksItEntersExactly) {
  for (bool sphere : {false, true}) {
    SCOPED_TRACE(sphere ? "sphere sensor" : "box sensor");
    for (int i = 0; i < 3; ++i) {
      float z = 2.0f + static_cast<float>(i);
      Box(std::string("c") + std::to_string(i), glm::vec3(0, 0, z), glm::vec3(0.2f), false, nullptr, "Chunk");
      Box(std::string("left") + std::to_string(i), glm::vec3(-0.351f, 0, z), glm::vec3(0.2f), false, nullptr, "Chunk");
      Box(std::string("right") + std::to_string(i), glm::vec3(0.351f, 0, z), glm::vec3(0.2f), false, nullptr, "Chunk");
    }
    SceneObject* tractor = Scene::CreateObject("tractor");
    tractor->AddComponent<RigidBody>()->SetUseGravity(false);
    tractor->AddComponent<Listener>();
    SceneObject* scoop = Scene::CreateObject("scoop", &tractor->GetNode());
    scoop->SetLayer(Layer("Sensor"));
    scoop->GetNode().SetLocalPosition(glm::vec3(0, 0, 1));
    if (sphere) {
      auto* c = scoop->AddComponent<SphereCollider>();
      c->SetRadius(0.25f);
      c->SetTrigger(true);
    } else {
      auto* c = scoop->AddComponent<BoxCollider>();
      c->SetSize(glm::vec3(0.5f));
      c->SetTrigger(true);
    }
    tractor->GetComponent<RigidBody>()->SetVelocity(glm::vec3(0, 0, 2));

    Frames(100);  // 4 units: past every block
    std::vector<std::string> entered;
    for (const auto& e : Take())
      if (e.find("TriggerEnter") != std::string::npos) entered.push_back(e);
    EXPECT_THAT(entered, ElementsAre("tractor:TriggerEnter:c0", "tractor:TriggerEnter:c1", "tractor:TriggerEnter:c2"));
    Engine::Shutdown();
  }
}

TEST_F(Triggers, BlocksTakenInsideTheCallbackAreEachReportedOnce) {
  // Three blocks the sensor overlaps in the same step; the body's listener switches each off.
  for (int i = 0; i < 3; ++i)
    Box(std::string("c") + std::to_string(i), glm::vec3(-0.15f + 0.15f * static_cast<float>(i), 0, 0), glm::vec3(0.1f), false, nullptr,
        "Chunk");
  SceneObject* tractor = Scene::CreateObject("tractor");
  tractor->GetNode().SetPosition(glm::vec3(0, 0, -3));
  tractor->AddComponent<RigidBody>()->SetKinematic(true);
  auto* l = tractor->AddComponent<Listener>();
  l->Reaction = [](const std::string& hook, Collider& other) {
    if (hook == "TriggerEnter") other.SetEnabled(false);
  };
  Box("scoop", glm::vec3(0), glm::vec3(1), true, &tractor->GetNode(), "Sensor");
  Frame();
  tractor->GetNode().SetPosition(glm::vec3(0));
  Frames(5);
  EXPECT_THAT(Take(), ElementsAre("tractor:TriggerEnter:c0", "tractor:TriggerEnter:c1", "tractor:TriggerEnter:c2"));

  // Switched back on under the still sensor: a new overlap, found without anything moving.
  Scene::Find("c1")->GetComponent<BoxCollider>()->SetEnabled(true);
  l->Reaction = nullptr;
  Frames(2);
  EXPECT_THAT(Take(), ElementsAre("tractor:TriggerEnter:c1", "tractor:TriggerStay:c1"));
}

// Overlaps that begin in the same step are reported in the order their colliders joined the
// world, whatever their places: play must not hang on how the broadphase happens to find them.
TEST_F(Triggers, OverlapsBeginningInOneStepComeInTheOrderTheCollidersJoined) {
  // A ring of blocks around the sensor's landing spot, made in an order unrelated to their places.
  const int order[] = {5, 2, 7, 0, 3, 6, 1, 4};
  std::vector<std::string> expected;
  for (int k : order) {
    const float a = 0.785398f * static_cast<float>(k);
    const std::string name = "c" + std::to_string(k);
    Box(name, glm::vec3(0.3f * std::cos(a), 0, 0.3f * std::sin(a)), glm::vec3(0.1f), false, nullptr, "Chunk");
    expected.push_back("tractor:TriggerEnter:" + name);
  }
  SceneObject* tractor = Scene::CreateObject("tractor");
  tractor->GetNode().SetPosition(glm::vec3(0, 0, -3));
  tractor->AddComponent<RigidBody>()->SetKinematic(true);
  tractor->AddComponent<Listener>();
  Box("scoop", glm::vec3(0), glm::vec3(1), true, &tractor->GetNode(), "Sensor");
  Frame();
  tractor->GetNode().SetPosition(glm::vec3(0));
  Frame();
  EXPECT_EQ(Take(), expected);
}

// A block moved back up from below step by step, as a field's block grows back, under a
// still sensor: the overlap begins at the step its box really reaches the sensor, and a ray
// finds it where it is on its way, not where it started.
TEST_F(Triggers, BlockRisingStepByStepIsMetWhereItIsNow) {
  SceneObject* tractor = Scene::CreateObject("tractor");
  tractor->AddComponent<RigidBody>()->SetKinematic(true);
  tractor->AddComponent<Listener>();
  Box("scoop", glm::vec3(0, 0.5f, 0), glm::vec3(1), true, &tractor->GetNode(), "Sensor");  // bottom at 0
  SceneObject* block = Box("block", glm::vec3(2, 0, 0), glm::vec3(0.2f), false, nullptr, "Chunk");
  Frame();
  block->GetNode().SetPosition(glm::vec3(0, -2.4f, 0));  // taken and put back below
  const std::uint32_t chunks = Physics::LayerMask("Chunk");
  int enteredAt = -1;
  for (int i = 0; i <= 24; ++i) {
    const float y = -2.4f + 0.1f * static_cast<float>(i);  // top at y + 0.1
    block->GetNode().SetPosition(glm::vec3(0, y, 0));
    auto hit = Physics::Raycast(glm::vec3(0, -5, 0), glm::vec3(0, 1, 0), 10.0f, chunks);
    ASSERT_TRUE(hit) << "step " << i;
    EXPECT_NEAR(hit->Point.y, y - 0.1f, 0.02f) << "step " << i;  // small boxes are hit a margin early
    Frame();
    for (const auto& e : Take())
      if (e == "tractor:TriggerEnter:block" && enteredAt < 0) enteredAt = i;
  }
  // Its top passes the sensor's bottom (y = 0) between y = -0.1 and y = 0.
  EXPECT_EQ(enteredAt, 24);
}

// The ball's listener acts on the gate inside the gate's first callback: the gate hears
// nothing of it, and nothing more comes of the pair.
TEST_F(Triggers, ColliderSwitchedOffOrDestroyedInsideACallbackEndsItsOverlapSilently) {
  struct Case {
    const char* name;
    void (*act)(Collider&);
  };
  const Case cases[] = {
      {"collider off", [](Collider& c) { c.SetEnabled(false); }},
      {"object off", [](Collider& c) { c.Object()->SetActive(false); }},
      {"object destroyed", [](Collider& c) { Scene::Destroy(c.Object()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* l = Glider("ball", -1.0f)->AddComponent<Listener>();
    auto act = c.act;
    l->Reaction = [act](const std::string& hook, Collider& other) {
      if (hook == "TriggerEnter") act(other);
    };
    Box("gate", glm::vec3(0, 0, 0.5f), glm::vec3(2), true)->AddComponent<Listener>();
    Frames(60);
    EXPECT_THAT(Take(), ElementsAre("ball:TriggerEnter:gate"));
    Engine::Shutdown();
  }
}

// An object's callbacks follow the components it has now: one added during an overlap hears
// the rest of it, one removed hears no more, and an object with none is passed over. Box pairs
// nobody hears are not computed; their overlap still goes on for one who comes to hear it.
TEST_F(Triggers, HandlersAddedOrRemovedDuringAnOverlapHearTheRestOfIt) {
  struct Case {
    const char* name;
    SceneObject* (*ball)();
    bool gateIsTrigger;
  };
  const Case cases[] = {
      {"ball through a trigger box", [] { return Glider("ball", -1.0f); }, true},
      {"box body through a trigger box", [] { return BoxGlider("ball", -1.0f, false); }, true},
      {"trigger box on a body through a solid box", [] { return BoxGlider("ball", -1.0f, true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* gate = Box("gate", glm::vec3(0, 0, 0.5f), glm::vec3(2), c.gateIsTrigger);
    SceneObject* ball = c.ball();
    Frames(3);
    EXPECT_THAT(Take(), IsEmpty());
    Listener* late = gate->AddComponent<Listener>();
    Frame();
    EXPECT_THAT(Take(), ElementsAre("gate:TriggerStay:ball"));
    Listener* own = ball->AddComponent<Listener>();
    gate->RemoveComponent(late);
    Frame();
    EXPECT_THAT(Take(), ElementsAre("ball:TriggerStay:gate"));
    // Nobody hears it for a while, then the gate again, still within the overlap.
    ball->RemoveComponent(own);
    Frames(3);
    gate->AddComponent<Listener>();
    Frame();
    EXPECT_THAT(Take(), ElementsAre("gate:TriggerStay:ball"));
    Engine::Shutdown();
  }
}

// A sensor nobody hears that lies across a solid box is not tested again while its manifold
// stays empty; heard again, its overlap goes on or begins as where it stood all along says.
TEST_F(Triggers, SensorNobodyHeardIsMetWhereItStandsWhenHeardAgain) {
  struct Case {
    const char* name;
    std::vector<float> quietHeights;  // the sensor's body, a frame each while nobody hears
    float heardAt;                    // where it is at the frame it is heard again
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"lying on the ground all along", {0, 0, 0, 0}, 0, {"tractor:TriggerStay:ground"}},
      {"lifted off and still off", {0, 2, 2, 2}, 2, {}},
      // Clear of the ground but within the broadphase's slack: the pair stays, its points must not.
      {"lifted just clear", {0, 0.4f, 0.4f}, 0.4f, {}},
      {"lifted off and put back", {0, 2, 2, 0, 0}, 0, {"tractor:TriggerStay:ground"}},
      {"lifted off, put back as it is heard", {0, 2, 2, 2}, 0, {"tractor:TriggerEnter:ground"}},
      {"nudged along the ground", {0, 0.01f, 0.02f, 0.03f}, 0.04f, {"tractor:TriggerStay:ground"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Box("ground", glm::vec3(0), glm::vec3(4, 0.2f, 4));
    SceneObject* tractor = Scene::CreateObject("tractor");
    tractor->SetLayer(Layer("Body"));
    tractor->AddComponent<RigidBody>()->SetKinematic(true);
    Box("scoop", glm::vec3(0), glm::vec3(0.5f), true, &tractor->GetNode(), "Body");
    Listener* ear = tractor->AddComponent<Listener>();
    Frames(2);
    EXPECT_THAT(Take(), ElementsAre("tractor:TriggerEnter:ground", "tractor:TriggerStay:ground"));
    tractor->RemoveComponent(ear);
    for (float y : c.quietHeights) {
      tractor->GetNode().SetPosition(glm::vec3(0, y, 0));
      Frame();
    }
    EXPECT_THAT(Take(), IsEmpty());
    tractor->GetNode().SetPosition(glm::vec3(0, c.heardAt, 0));
    tractor->AddComponent<Listener>();
    Frame();
    EXPECT_EQ(Take(), c.expected);
    Engine::Shutdown();
  }
}

// Trigger calls of a component that names a tag come only for colliders of that tag, whether
// the component sits on the sensor's body, on a static trigger or sees a field's blocks; one
// that names none hears them all.
TEST_F(Triggers, AComponentNamingATagHearsOnlyCollidersOfThatTag) {
  struct Case {
    const char* name;
    const char* blockTag;
    const char* blockLayer;
    bool blockListens;  // a plain listener on the block's own object
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"tag taken", "Chunk", "Default", false, {"tractor:TriggerEnter:block", "tractor:TriggerStay:block"}},
      {"another tag", "Ground", "Default", false, {}},
      {"another tag, the block listens", "Ground", "Default", true,
       {"block:TriggerEnter:scoop", "block:TriggerStay:scoop"}},
      {"field block, tag taken", "Chunk", "Chunk", false, {"tractor:TriggerEnter:block", "tractor:TriggerStay:block"}},
      {"field block, another tag", "Ground", "Chunk", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* block = Box("block", glm::vec3(0), glm::vec3(0.2f), false, nullptr, c.blockLayer);
    block->SetTag(c.blockTag);
    if (c.blockListens) block->AddComponent<Listener>();
    SceneObject* tractor = Scene::CreateObject("tractor");
    tractor->AddComponent<RigidBody>()->SetKinematic(true);
    tractor->AddComponent<ChunkListener>();
    Box("scoop", glm::vec3(0), glm::vec3(0.5f), true, &tractor->GetNode(), "Sensor");
    Frames(2);
    EXPECT_EQ(Take(), c.expected);
    Engine::Shutdown();
  }
  // A body's solid box through a static trigger that takes one tag.
  for (const char* tag : {"Chunk", "Ground"}) {
    SCOPED_TRACE(tag);
    Box("gate", glm::vec3(0, 0, 0.5f), glm::vec3(2), true)->AddComponent<ChunkListener>();
    BoxGlider("ball", -1.0f, false)->SetTag(tag);
    Frames(3);  // the boxes overlap from the second step
    const std::vector<std::string> heard = {"gate:TriggerEnter:ball", "gate:TriggerStay:ball"};
    EXPECT_EQ(Take(), std::string(tag) == "Chunk" ? heard : std::vector<std::string>{});
    Engine::Shutdown();
  }
}

TEST_F(Triggers, TriggerFlagSwitchedOnStopsBlockingAndStartsReporting) {
  SceneObject* deck = Box("deck", glm::vec3(0, -0.5f, 0), glm::vec3(4, 1, 4));
  deck->AddComponent<Listener>();
  SceneObject* ball = Ball("ball", glm::vec3(0, 0.6f, 0));
  Frames(50);
  EXPECT_NEAR(ball->GetNode().Position().y, 0.5f, 0.03f);
  std::vector<std::string> before = Take();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.back(), "deck:CollisionStay:ball");

  deck->GetComponent<BoxCollider>()->SetTrigger(true);
  Frame();
  EXPECT_THAT(Take(), ElementsAre("deck:TriggerEnter:ball"));
  Frames(60);
  EXPECT_LT(ball->GetNode().Position().y, -1.5f);
  std::vector<std::string> after = Take();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), "deck:TriggerExit:ball");
  EXPECT_EQ(Count(after, "deck:TriggerExit:ball"), 1);
}

// A box sensor driven past a block and back, along each axis and across: every overlap begins
// at the step the two boxes first really overlap, however long they were near or apart before
// (pairs that are apart with nothing in their manifold skip the narrowphase), and each pass ends
// with one exit. Bullet keeps a point of a head-on parting for one more step, so the exit may
// come a step after the boxes part.
TEST_F(Triggers, BoxSensorLeavingAndComingBackMeetsTheBlockAtTheStepTheBoxesOverlap) {
  struct Case {
    const char* name;
    glm::vec3 way;  // unit direction of the drive
  };
  const Case cases[] = {
      {"along x", {1, 0, 0}},
      {"along y", {0, 1, 0}},
      {"along z", {0, 0, 1}},
      {"across", {0.6f, 0, 0.8f}},
  };
  // Sensor 0.5 wide, block 0.2: they overlap while every axis is nearer than 0.35.
  auto overlapping = [](const glm::vec3& d) {
    return std::fabs(d.x) < 0.35f && std::fabs(d.y) < 0.35f && std::fabs(d.z) < 0.35f;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Box("block", glm::vec3(0), glm::vec3(0.2f), false, nullptr, "Chunk");
    SceneObject* tractor = Scene::CreateObject("tractor");
    tractor->AddComponent<RigidBody>()->SetKinematic(true);
    tractor->AddComponent<Listener>();
    Box("scoop", glm::vec3(0), glm::vec3(0.5f), true, &tractor->GetNode(), "Sensor");
    // Out to 1.013 on one side, over to the other and back: two passes.
    std::vector<float> along;
    for (int i = 0; i <= 20; ++i) along.push_back(-1.013f + 0.1f * static_cast<float>(i));
    for (int i = 20; i >= 0; --i) along.push_back(-1.013f + 0.1f * static_cast<float>(i));
    std::vector<int> enters, exits, expectedEnters, parted;
    bool inside = false;
    for (std::size_t i = 0; i < along.size(); ++i) {
      const glm::vec3 at = along[i] * c.way;
      tractor->GetNode().SetPosition(at);
      Frame();
      const bool now = overlapping(at);
      if (now && !inside) expectedEnters.push_back(static_cast<int>(i));
      if (!now && inside) parted.push_back(static_cast<int>(i));
      inside = now;
      for (const auto& e : Take()) {
        if (e == "tractor:TriggerEnter:block") enters.push_back(static_cast<int>(i));
        if (e == "tractor:TriggerExit:block") exits.push_back(static_cast<int>(i));
      }
    }
    ASSERT_EQ(expectedEnters.size(), 2u);
    EXPECT_EQ(enters, expectedEnters);
    ASSERT_EQ(exits.size(), parted.size());
    for (std::size_t k = 0; k < exits.size(); ++k) {
      EXPECT_GE(exits[k], parted[k]);
      EXPECT_LE(exits[k], parted[k] + 1);
    }
    Engine::Shutdown();
  }
}

// A sensor resting beside a block, within Bullet's contact slack of it or further off, then
// moved in by a hair: the overlap begins at that very step, not a step late.
TEST_F(Triggers, SensorRestingJustApartMeetsTheBlockTheStepItMovesIn) {
  for (float gap : {0.004f, 0.05f}) {
    SCOPED_TRACE("gap " + std::to_string(gap));
    Box("block", glm::vec3(0), glm::vec3(0.2f), false, nullptr, "Chunk");
    SceneObject* tractor = Scene::CreateObject("tractor");
    const float apart = 0.35f + gap;
    tractor->GetNode().SetPosition(glm::vec3(apart, 0, 0));
    tractor->AddComponent<RigidBody>()->SetKinematic(true);
    tractor->AddComponent<Listener>();
    Box("scoop", glm::vec3(0), glm::vec3(0.5f), true, &tractor->GetNode(), "Sensor");
    Frames(10);
    EXPECT_THAT(Take(), IsEmpty());
    tractor->GetNode().SetPosition(glm::vec3(apart - gap - 0.01f, 0, 0));
    Frame();
    EXPECT_THAT(Take(), ElementsAre("tractor:TriggerEnter:block"));
    Engine::Shutdown();
  }
}

// Two sensors share a block: whatever ends the block's pairs ends them for both, and a pair
// made again is made for the block as it is now. Shrunk within Bullet's contact slack of both
// sensors, the block must be met with its new size (a pair kept from before would still hold
// the old one); switched off, it leaves silently and, switched on, is met again by each.
TEST_F(Triggers, ABlockTwoSensorsShareEndsAndBeginsBothPairsAsItChanges) {
  // Block c reaches 0.08 into each sensor; d lies inside the first only.
  SceneObject* c = Box("c", glm::vec3(0, 0, 0.62f), glm::vec3(0.4f), false, nullptr, "Chunk");
  Box("d", glm::vec3(0, 0, -0.2f), glm::vec3(0.2f), false, nullptr, "Chunk");
  for (const auto& [name, z] : {std::pair{"a", 0.0f}, std::pair{"b", 1.24f}}) {
    SceneObject* tractor = Scene::CreateObject(name);
    tractor->GetNode().SetPosition(glm::vec3(0, 0, z));
    tractor->AddComponent<RigidBody>()->SetKinematic(true);
    tractor->AddComponent<Listener>();
    Box(std::string(name) + " scoop", glm::vec3(0), glm::vec3(1), true, &tractor->GetNode(), "Sensor");
  }
  Frame();
  std::vector<std::string> events = Take();
  EXPECT_EQ(Count(events, "a:TriggerEnter:c"), 1);
  EXPECT_EQ(Count(events, "a:TriggerEnter:d"), 1);
  EXPECT_EQ(Count(events, "b:TriggerEnter:c"), 1);

  c->GetNode().SetLocalScale(glm::vec3(0.5f));  // 0.02 short of each sensor now
  Frames(2);
  events = Take();
  EXPECT_EQ(Count(events, "a:TriggerExit:c"), 1);
  EXPECT_EQ(Count(events, "b:TriggerExit:c"), 1);
  EXPECT_EQ(Count(events, "a:TriggerStay:d"), 2);
  EXPECT_EQ(events.size(), 4u);

  c->GetNode().SetLocalScale(glm::vec3(1.0f));
  Frame();
  events = Take();
  EXPECT_EQ(Count(events, "a:TriggerEnter:c"), 1);
  EXPECT_EQ(Count(events, "b:TriggerEnter:c"), 1);

  c->GetComponent<BoxCollider>()->SetEnabled(false);
  Frames(2);
  EXPECT_THAT(Take(), ElementsAre("a:TriggerStay:d", "a:TriggerStay:d"));
  c->GetComponent<BoxCollider>()->SetEnabled(true);
  Frame();
  events = Take();
  EXPECT_EQ(Count(events, "a:TriggerEnter:c"), 1);
  EXPECT_EQ(Count(events, "b:TriggerEnter:c"), 1);

  // The first sensor gone: its pairs go with it, the second's stays.
  Scene::Destroy(Scene::Find("a scoop"));
  Frames(2);
  EXPECT_THAT(Take(), ElementsAre("b:TriggerStay:c", "b:TriggerStay:c"));
}

glm::quat Eighth() { return glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)); }

// A static block that has only moved keeps its shape and turn between moves; once it or the
// node above it turns or is scaled, it is met as it is now. The sensor waits 0.02 beyond the
// block's side, where only its new corner or size reaches: a field's block and a block of
// Bullet's own broadphase alike.
TEST_F(Triggers, StaticBlockMovedThenTurnedOrScaledIsMetAsItIsNow) {
  struct Case {
    const char* name;
    void (*act)(Node& block, Node& field);
  };
  const Case cases[] = {
      {"moved", [](Node& b, Node&) { b.SetLocalPosition(b.LocalPosition() + glm::vec3(0.1f, 0, 0)); }},
      {"turned", [](Node& b, Node&) { b.SetLocalRotation(Eighth()); }},
      {"field turned", [](Node&, Node& f) { f.SetLocalRotation(Eighth()); }},
      {"field scaled", [](Node&, Node& f) { f.SetLocalScale(glm::vec3(1.3f)); }},
      {"field scaled, block moved", [](Node& b, Node& f) {
         f.SetLocalScale(glm::vec3(1.3f));
         b.SetLocalPosition(b.LocalPosition() + glm::vec3(0, 0.01f, 0));
       }},
  };
  for (const char* layer : {"Chunk", "Default"})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(layer) + ", " + c.name);
      SceneObject* field = Scene::CreateObject("field");
      SceneObject* block = Box("block", glm::vec3(0), glm::vec3(1), false, &field->GetNode(), layer);
      SceneObject* tractor = Scene::CreateObject("tractor");
      tractor->GetNode().SetPosition(glm::vec3(0.62f, 0, 0));
      tractor->AddComponent<RigidBody>()->SetKinematic(true);
      tractor->AddComponent<Listener>();
      Box("scoop", glm::vec3(0), glm::vec3(0.2f), true, &tractor->GetNode(), "Sensor");
      Frame();
      for (int i = 0; i < 3; ++i) {  // rising, as a block growing back
        block->GetNode().SetLocalPosition(block->GetNode().LocalPosition() + glm::vec3(0, 0.01f, 0));
        Frame();
      }
      EXPECT_THAT(Take(), IsEmpty());
      c.act(block->GetNode(), field->GetNode());
      Frame();
      EXPECT_THAT(Take(), ElementsAre("tractor:TriggerEnter:block"));
      Engine::Shutdown();
    }
}

}  // namespace
}  // namespace qr::test
