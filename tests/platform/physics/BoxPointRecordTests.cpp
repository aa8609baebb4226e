// A pair's first box test, recorded: where it says the boxes surely touch, Bullet's own algorithm
// must leave a point below distance 0; replayed later, with the objects back where they stood,
// the manifold must come out bit for bit as Bullet's, and stay so over the steps that follow.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <btBulletCollisionCommon.h>

#include "platform/physics/BoxPointRecord.hpp"

namespace qr::test {
namespace {

bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0; }

void ExpectSameManifold(const btPersistentManifold& want, const btPersistentManifold& got, int course, int step) {
  ASSERT_EQ(got.getNumContacts(), want.getNumContacts()) << "course " << course << " step " << step;
  EXPECT_EQ(got.getContactBreakingThreshold(), want.getContactBreakingThreshold());
  for (int j = 0; j < want.getNumContacts(); ++j) {
    const btManifoldPoint& p = want.getContactPoint(j);
    const btManifoldPoint& q = got.getContactPoint(j);
    EXPECT_TRUE(SameBits(q.m_localPointA, p.m_localPointA) && SameBits(q.m_localPointB, p.m_localPointB) &&
                SameBits(q.m_positionWorldOnA, p.m_positionWorldOnA) &&
                SameBits(q.m_positionWorldOnB, p.m_positionWorldOnB) &&
                SameBits(q.m_normalWorldOnB, p.m_normalWorldOnB) &&
                SameBits(q.m_lateralFrictionDir1, p.m_lateralFrictionDir1) &&
                std::memcmp(&q.m_distance1, &p.m_distance1, sizeof(float)) == 0 &&
                std::memcmp(&q.m_combinedFriction, &p.m_combinedFriction, sizeof(float)) == 0)
        << "course " << course << " step " << step << " point " << j;
    EXPECT_EQ(q.m_lifeTime, p.m_lifeTime) << "course " << course << " step " << step;
    EXPECT_EQ(q.m_index0, p.m_index0);
    EXPECT_EQ(q.m_partId1, p.m_partId1);
  }
}

bool Touches(const btPersistentManifold& m) {
  for (int j = 0; j < m.getNumContacts(); ++j)
    if (m.getContactPoint(j).getDistance() < 0) return true;
  return false;
}

// A pickup sensor (a turned, moving trigger box) and a chunk block, each with Bullet's algorithm
// on a dispatcher of its own: one run in full from the start, one made only after the first test.
struct Course {
  btDefaultCollisionConfiguration Config;
  btCollisionDispatcher Full{&Config}, Late{&Config};
  btBoxShape Sensor{btVector3(0.6f, 0.25f, 0.4f)}, Block{btVector3(0.15f, 0.15f, 0.15f)};
  btCollisionObject Trigger, Chunk;

  Course() {
    Trigger.setCollisionShape(&Sensor);
    Trigger.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    Trigger.forceActivationState(DISABLE_DEACTIVATION);
    Chunk.setCollisionShape(&Block);
    Chunk.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    Chunk.forceActivationState(ISLAND_SLEEPING);
  }
};

struct Counts {
  int Sure = 0, Unsure = 0, Empty = 0, TouchedUnsure = 0;
};

// Sensor near the block: centre distances from well inside to just past touching, any turn,
// the quarry's spread of places (far from the origin too).
btTransform SensorPlace(std::mt19937& rng, const btVector3& block, float reach) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  btVector3 axis(unit(rng), unit(rng), unit(rng));
  if (axis.length2() < 1e-4f) axis = btVector3(0, 1, 0);
  const btQuaternion turn(axis.normalized(), unit(rng) * SIMD_PI);
  btVector3 way(unit(rng), unit(rng), unit(rng));
  if (way.length2() < 1e-4f) way = btVector3(1, 0, 0);
  return btTransform(turn, block + way.normalized() * (reach * (0.5f + 0.5f * unit(rng))));
}

void RunCourse(int course, std::mt19937& rng, Counts& counts) {
  Course c;
  std::uniform_real_distribution<float> spread(-400.0f, 400.0f), unit(-1.0f, 1.0f);
  const btVector3 block(spread(rng), unit(rng) * 20.0f, spread(rng));
  c.Chunk.setWorldTransform(btTransform(btQuaternion::getIdentity(), block));
  // The reach where the two boxes just meet, roughly: the course runs about it.
  const float reach = 0.2f + 1.2f * (0.5f + 0.5f * unit(rng));
  btTransform first = SensorPlace(rng, block, reach);
  c.Trigger.setWorldTransform(first);

  btCollisionObjectWrapper w0(nullptr, &c.Sensor, &c.Trigger, c.Trigger.getWorldTransform(), -1, -1);
  btCollisionObjectWrapper w1(nullptr, &c.Block, &c.Chunk, c.Chunk.getWorldTransform(), -1, -1);
  btCollisionAlgorithm* full = c.Full.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  btManifoldResult fullOut(&w0, &w1);
  full->processCollision(&w0, &w1, btDispatcherInfo(), &fullOut);
  const btPersistentManifold& want = *fullOut.getPersistentManifold();

  BoxPointRecord record;
  record.Run(w0, w1);
  const btScalar threshold = BreakingThreshold(c.Late, c.Trigger, c.Chunk);
  if (record.Count() == 0) {
    ++counts.Empty;
    EXPECT_EQ(want.getNumContacts(), 0) << "course " << course;
  } else if (record.SurelyTouches(first, c.Chunk.getWorldTransform(), threshold)) {
    ++counts.Sure;
    EXPECT_TRUE(Touches(want)) << "course " << course;
  } else {
    ++counts.Unsure;
    if (Touches(want)) ++counts.TouchedUnsure;
  }
  EXPECT_EQ(threshold, want.getContactBreakingThreshold());

  // The trigger moved on since; the late manifold is made with it back where the test met it.
  c.Trigger.setWorldTransform(SensorPlace(rng, block, reach));
  const btTransform now = c.Trigger.getWorldTransform();
  c.Trigger.setWorldTransform(first);
  btCollisionObjectWrapper l0(nullptr, &c.Sensor, &c.Trigger, c.Trigger.getWorldTransform(), -1, -1);
  btCollisionAlgorithm* late = c.Late.findAlgorithm(&l0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  btManifoldArray own;
  late->getAllContactManifolds(own);
  ASSERT_EQ(own.size(), 1);
  btManifoldResult lateOut(&l0, &w1);
  lateOut.setPersistentManifold(own[0]);
  record.Replay(lateOut);
  c.Trigger.setWorldTransform(now);
  ExpectSameManifold(want, *own[0], course, 0);

  // Both go on alike: the sensor drifts through and away, the points age and part.
  btVector3 drift(unit(rng), unit(rng), unit(rng));
  drift *= 0.05f;
  for (int step = 1; step <= 12; ++step) {
    btTransform t = c.Trigger.getWorldTransform();
    t.setOrigin(t.getOrigin() + drift);
    c.Trigger.setWorldTransform(t);
    btCollisionObjectWrapper s0(nullptr, &c.Sensor, &c.Trigger, c.Trigger.getWorldTransform(), -1, -1);
    btManifoldResult a(&s0, &w1), b(&s0, &w1);
    full->processCollision(&s0, &w1, btDispatcherInfo(), &a);
    late->processCollision(&s0, &w1, btDispatcherInfo(), &b);
    ExpectSameManifold(want, *own[0], course, step);
  }
  full->~btCollisionAlgorithm();
  c.Full.freeCollisionAlgorithm(full);
  late->~btCollisionAlgorithm();
  c.Late.freeCollisionAlgorithm(late);
}

TEST(BoxPointRecord, FirstTestAndLateManifoldMatchBulletsOwn) {
  std::mt19937 rng(1234);
  Counts counts;
  for (int course = 0; course < 4000 && !HasFailure(); ++course) RunCourse(course, rng, counts);
  // The course must meet every case: sure touches, apart, and near the edge either way.
  EXPECT_GT(counts.Sure, 500);
  EXPECT_GT(counts.Empty, 200);
  EXPECT_GT(counts.Unsure, 5);
  EXPECT_GT(counts.TouchedUnsure, 0);
}

// Points barely inside: a block resting on the sensor's face to within a hair, or just apart.
TEST(BoxPointRecord, GrazingPointsAreNeverSure) {
  struct Case {
    float Gap;  // sensor's face to the block's face, below 0 overlapping
    bool Sure;
  };
  const Case cases[] = {{-0.05f, true}, {-0.02f, true}, {-1e-3f, false}, {-1e-5f, false}, {0.0f, false}, {1e-4f, false}};
  for (const Case& k : cases) {
    Course c;
    const btVector3 block(120.0f, 3.0f, -75.0f);
    c.Chunk.setWorldTransform(btTransform(btQuaternion::getIdentity(), block));
    c.Trigger.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), block + btVector3(0, 0.15f + 0.25f + k.Gap, 0)));
    btCollisionObjectWrapper w0(nullptr, &c.Sensor, &c.Trigger, c.Trigger.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, &c.Block, &c.Chunk, c.Chunk.getWorldTransform(), -1, -1);
    BoxPointRecord record;
    record.Run(w0, w1);
    EXPECT_EQ(record.SurelyTouches(c.Trigger.getWorldTransform(), c.Chunk.getWorldTransform(),
                                   BreakingThreshold(c.Late, c.Trigger, c.Chunk)),
              k.Sure)
        << "gap " << k.Gap;
  }
}

}  // namespace
}  // namespace qr::test
