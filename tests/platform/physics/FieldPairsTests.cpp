// A sensor sweeping a field of blocks: the field's pairs with first box tests recorded must
// report the same touches, step by step, as pairs run the plain way, and a pair that lives on
// must get the very manifold the plain way has, though the sensor moved on before it was made.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "platform/physics/FieldGrid.hpp"
#include "platform/physics/FieldPairs.hpp"
#include "platform/physics/PhysicsLayers.hpp"

namespace qr::test {
namespace {

bool SameBits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

struct Field {
  btDefaultCollisionConfiguration Config;
  btCollisionDispatcher Dispatcher{&Config};
  btDbvtBroadphase Broadphase;
  btCollisionWorld World{&Dispatcher, &Broadphase, &Config};
  btBoxShape SensorShape{btVector3(0.6f, 0.25f, 0.4f)}, BlockShape{btVector3(0.15f, 0.15f, 0.15f)};
  btCollisionObject Sensor;
  ColliderState Trigger;
  std::vector<std::unique_ptr<ColliderState>> Blocks;
  FieldGrid Grid;

  Field() {
    PhysicsLayers::FromText(R"({"layers": ["Default", "Chunk"], "triggersOnly": ["Chunk"]})", "layers.json");
    Sensor.setCollisionShape(&SensorShape);
    Sensor.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    Sensor.forceActivationState(DISABLE_DEACTIVATION);
    Sensor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, -3)));
    World.addCollisionObject(&Sensor, 1, -1);
    Trigger.Object = &Sensor;
    Trigger.Shape = &SensorShape;
    Trigger.BuiltTrigger = true;
    Trigger.Id = 1;
    Trigger.Layer = 0;
    // Blocks in rows, some with ids below the sensor's (the block is then the pair's body 0).
    std::uint32_t uid = 0;
    for (int x = 0; x < 10; ++x)
      for (int z = 0; z < 20; ++z) {
        auto s = std::make_unique<ColliderState>();
        s->Shape = &BlockShape;
        s->World = btTransform(btQuaternion::getIdentity(), btVector3(-1.5f + 0.31f * x, 0.15f, 0.31f * z));
        s->Layer = 1;
        s->Id = 10 + static_cast<std::uint32_t>(Blocks.size());
        s->Uid = (x + z) % 3 == 0 ? 0 : 1000 + ++uid;
        btVector3 lo, hi;
        BlockShape.getAabb(s->World, lo, hi);
        const btVector3 slack(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        s->Slot = Grid.Insert(s.get(), lo - slack, hi + slack, true, 1, false);
        s->InWorld = true;
        Blocks.push_back(std::move(s));
      }
  }
  ~Field() { PhysicsLayers::Reset(); }
  void Place(const btTransform& t) {
    Sensor.setWorldTransform(t);
    World.updateSingleAabb(&Sensor);
  }
};

using Touch = std::pair<const ColliderState*, const ColliderState*>;

std::vector<Touch> Touches(const FieldPairs& f) {
  std::vector<Touch> out;
  f.ForEachTouching([&](ColliderState* t, ColliderState* b) { out.emplace_back(t, b); });
  return out;
}

void ExpectSamePairs(const FieldPairs& plain, const FieldPairs& lean, int step, int& points) {
  std::vector<std::pair<const ColliderState*, const btPersistentManifold*>> a, b;
  plain.ForEachPair([&](ColliderState*, ColliderState* s, const btPersistentManifold* m) { a.emplace_back(s, m); });
  lean.ForEachPair([&](ColliderState*, ColliderState* s, const btPersistentManifold* m) { b.emplace_back(s, m); });
  ASSERT_EQ(a.size(), b.size()) << "step " << step;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].first, b[i].first) << "step " << step;
    const int na = a[i].second ? a[i].second->getNumContacts() : 0;
    const int nb = b[i].second ? b[i].second->getNumContacts() : 0;
    ASSERT_EQ(na, nb) << "step " << step << " pair " << i;
    for (int j = 0; j < na; ++j) {
      const btManifoldPoint& p = a[i].second->getContactPoint(j);
      const btManifoldPoint& q = b[i].second->getContactPoint(j);
      EXPECT_TRUE(SameBits(&p.m_localPointA, &q.m_localPointA, 12) && SameBits(&p.m_localPointB, &q.m_localPointB, 12) &&
                  SameBits(&p.m_positionWorldOnA, &q.m_positionWorldOnA, 12) &&
                  SameBits(&p.m_normalWorldOnB, &q.m_normalWorldOnB, 12) && SameBits(&p.m_distance1, &q.m_distance1, 4))
          << "step " << step << " pair " << i << " point " << j;
      EXPECT_EQ(p.m_lifeTime, q.m_lifeTime) << "step " << step;
      ++points;
    }
  }
}

// Takes (switches off) a share of the blocks the sensor touched, as a pickup's callback does;
// the rest stay and their pairs live on.
void Take(Field& field, FieldPairs& plain, FieldPairs& lean, const std::vector<Touch>& touched, std::mt19937& rng,
          float share) {
  std::uniform_real_distribution<float> coin(0.0f, 1.0f);
  for (const Touch& t : touched) {
    if (coin(rng) >= share) continue;
    auto* b = const_cast<ColliderState*>(t.second);
    // Both sides share the block's record, whose mark of pairs the first drop clears.
    plain.Drop(b);
    b->FieldPaired = true;
    lean.Drop(b);
    b->Parked = true;
    field.Grid.Hide(b->Slot);
  }
}

TEST(FieldPairs, RecordedFirstTestsLeaveThePlainPairsBitForBit) {
  struct Case {
    const char* Name;
    float Share;  // of the touched blocks taken
    float Sink;   // how low the sensor runs: deep, grazing, above
  };
  // The blocks' tops are at 0.3; the sensor's tilt dips its corners by about a hundredth.
  const Case cases[] = {{"takes most", 0.9f, 0.2f}, {"takes none", 0.0f, 0.2f}, {"grazes", 0.3f, 0.2995f},
                        {"grazes and takes none", 0.0f, 0.3f}, {"passes over", 0.5f, 0.35f}};
  for (const Case& k : cases) {
    Field field;
    FieldPairs plain(&field.Config, false), lean(&field.Config, true);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> wobble(-1.0f, 1.0f);
    btDispatcherInfo info;
    int points = 0, touches = 0;
    std::vector<ColliderState*> triggers{&field.Trigger};
    for (int step = 0; step < 400 && !HasFailure(); ++step) {
      // A sweep across the rows and back, turning a little, its height about the blocks' tops.
      const float along = -1.0f + 0.02f * static_cast<float>(step % 350);
      const btQuaternion turn(btVector3(0, 1, 0), 0.3f * std::sin(0.05f * step) + 0.01f * wobble(rng));
      const btQuaternion tilt(btVector3(1, 0, 0), 0.02f * wobble(rng));
      field.Place(btTransform(turn * tilt, btVector3(0.1f * std::sin(0.1f * step), k.Sink + 0.25f, along)));
      plain.Step(triggers, field.Grid, info);
      lean.Step(triggers, field.Grid, info);
      const std::vector<Touch> want = Touches(plain);
      ASSERT_EQ(Touches(lean), want) << k.Name << " step " << step;
      touches += static_cast<int>(want.size());
      Take(field, plain, lean, want, rng, k.Share);
      // The sensor moves on before the lean pairs' manifolds are made.
      field.Place(btTransform(turn, btVector3(5, 5, 5)));
      lean.Settle();
      ExpectSamePairs(plain, lean, step, points);
    }
    if (k.Sink < 0.31f) {
      EXPECT_GT(touches, 20) << k.Name;
      EXPECT_GT(points, 20) << k.Name;
    }
  }
}

}  // namespace
}  // namespace qr::test
