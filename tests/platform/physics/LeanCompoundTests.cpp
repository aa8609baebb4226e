// The lean compound algorithm must leave every manifold exactly as Bullet's own does: the same
// manifolds in the same places of the dispatcher's array (they are solved in that order), each
// with the same points, bit for bit, over a course where children come near, touch and part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "platform/physics/LeanBoxBoxAlgorithm.hpp"
#include "platform/physics/LeanCompoundAlgorithm.hpp"

namespace qr::test {
namespace {

struct World {
  btDefaultCollisionConfiguration Config;
  btCollisionDispatcher Dispatcher{&Config};
  btDbvtBroadphase Broadphase;
  btCollisionWorld Collision{&Dispatcher, &Broadphase, &Config};
  LeanBoxBoxAlgorithm::CreateFunc BoxBox;
  LeanCompoundAlgorithm::CreateFunc Compound;
  LeanCompoundAlgorithm::SwappedCreateFunc SwappedCompound;
  std::vector<std::unique_ptr<btCollisionObject>> Objects;

  explicit World(bool lean) {
    // Both sides run the same box test, so only the compound algorithm differs.
    Dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &BoxBox);
    if (lean) LeanCompoundAlgorithm::Register(Dispatcher, Compound, SwappedCompound);
    Collision.getDispatchInfo().m_deterministicOverlappingPairs = true;
  }
  btCollisionObject* Add(btCollisionShape* shape, const btTransform& place, bool fixed) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(place);
    o->setCollisionFlags(fixed ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT);
    o->setUserIndex(static_cast<int>(Objects.size()));
    if (fixed) Collision.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::DefaultFilter);
    else Collision.addCollisionObject(o.get());
    Objects.push_back(std::move(o));
    return Objects.back().get();
  }
};

bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(float)) == 0; }

// Compares both worlds' manifolds, place by place; counts points met.
void ExpectSameManifolds(World& bullet, World& lean, int step, int& points) {
  ASSERT_EQ(lean.Dispatcher.getNumManifolds(), bullet.Dispatcher.getNumManifolds()) << "step " << step;
  for (int i = 0; i < bullet.Dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* b = bullet.Dispatcher.getManifoldByIndexInternal(i);
    const btPersistentManifold* l = lean.Dispatcher.getManifoldByIndexInternal(i);
    ASSERT_EQ(l->getBody0()->getUserIndex(), b->getBody0()->getUserIndex()) << "step " << step;
    ASSERT_EQ(l->getBody1()->getUserIndex(), b->getBody1()->getUserIndex()) << "step " << step;
    ASSERT_EQ(l->getNumContacts(), b->getNumContacts()) << "step " << step << " manifold " << i;
    for (int j = 0; j < b->getNumContacts(); ++j) {
      const btManifoldPoint& p = b->getContactPoint(j);
      const btManifoldPoint& q = l->getContactPoint(j);
      EXPECT_TRUE(SameBits(q.m_localPointA, p.m_localPointA) && SameBits(q.m_localPointB, p.m_localPointB) &&
                  SameBits(q.m_positionWorldOnA, p.m_positionWorldOnA) &&
                  SameBits(q.m_positionWorldOnB, p.m_positionWorldOnB) &&
                  SameBits(q.m_normalWorldOnB, p.m_normalWorldOnB) &&
                  std::memcmp(&q.m_distance1, &p.m_distance1, sizeof(float)) == 0)
          << "step " << step << " manifold " << i << " point " << j;
      EXPECT_EQ(q.m_lifeTime, p.m_lifeTime);
      EXPECT_EQ(q.m_index0, p.m_index0);
      EXPECT_EQ(q.m_index1, p.m_index1);
      EXPECT_EQ(q.m_partId0, p.m_partId0);
      EXPECT_EQ(q.m_partId1, p.m_partId1);
      ++points;
    }
  }
}

TEST(LeanCompound, LeavesBulletsManifoldsBitForBit) {
  struct Case {
    const char* name;
    bool compoundFirst;  // made before the fixed shapes: body 0 of its pairs, else body 1
    unsigned seed;
  };
  const Case cases[] = {{"compound made first", true, 1}, {"compound made last (swapped pairs)", false, 2},
                        {"another course", true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A tractor-like compound (a hull, a cab set off and turned, a ball, wheels) and a one-box one.
    btBoxShape hull(btVector3(0.7f, 0.5f, 1.15f)), cab(btVector3(0.4f, 0.3f, 0.4f)), block(btVector3(0.5f, 0.5f, 0.5f)),
        ground(btVector3(10.0f, 0.5f, 10.0f)), post(btVector3(0.1f, 0.5f, 0.1f));
    btSphereShape ball(0.3f), rock(0.6f);
    btCapsuleShape pole(0.2f, 1.0f);
    btBoxShape wheel(btVector3(0.15f, 0.3f, 0.3f));
    btCompoundShape tractor(false, 7), crate(false, 1);
    tractor.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, 0)), &hull);
    tractor.addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(0.2f, 1.2f, -0.5f)), &cab);
    tractor.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.2f, 1.4f)), &ball);
    // Wheels, a post's width apart: one often parts from a post as the next meets one.
    for (int i = 0; i < 4; ++i)
      tractor.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(i % 2 ? 0.8f : -0.8f, 0.3f, i < 2 ? 0.9f : -0.9f)), &wheel);
    crate.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, 0)), &block);

    World bullet(false), lean(true);
    auto both = [&](auto&& f) {
      f(bullet);
      f(lean);
    };
    std::vector<btCollisionObject*> movers[2];
    auto addMovers = [&] {
      both([&](World& w) {
        movers[&w == &lean].push_back(w.Add(&tractor, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.45f, 0)), false));
        movers[&w == &lean].push_back(w.Add(&crate, btTransform(btQuaternion::getIdentity(), btVector3(3, 0.0f, 3)), false));
      });
    };
    if (c.compoundFirst) addMovers();
    both([&](World& w) { w.Add(&ground, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), true); });
    for (int i = 0; i < 120; ++i) {
      const btVector3 at(unit(rng) * 16 - 8, 0.5f, unit(rng) * 16 - 8);
      const btQuaternion turn(btVector3(0, 1, 0), unit(rng) * 3.0f);
      btCollisionShape* shape = i % 5 == 0 ? static_cast<btCollisionShape*>(&rock)
                                : i % 7 == 0 ? static_cast<btCollisionShape*>(&pole)
                                             : static_cast<btCollisionShape*>(&post);
      both([&](World& w) { w.Add(shape, btTransform(turn, at), true); });
    }
    if (!c.compoundFirst) addMovers();

    btVector3 at[2] = {btVector3(0, 0.45f, 0), btVector3(3, 0.0f, 3)};
    btVector3 velocity[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};
    float heading[2] = {0, 0};
    int points = 0, most = 0;
    for (int step = 0; step < 1500; ++step) {
      for (int m = 0; m < 2; ++m) {
        velocity[m] += btVector3(unit(rng) - 0.5f, 0, unit(rng) - 0.5f) * 0.04f;
        velocity[m] *= 0.98f;
        at[m] += velocity[m];
        at[m].setX(btClamped(at[m].x(), btScalar(-9), btScalar(9)));
        at[m].setZ(btClamped(at[m].z(), btScalar(-9), btScalar(9)));
        // Sinking into the ground and lifting off it, so that children touch and part.
        at[m].setY((m == 0 ? 0.45f : 0.0f) + 0.06f * std::sin(static_cast<float>(step) * 0.05f + static_cast<float>(m)));
        heading[m] += (unit(rng) - 0.5f) * 0.1f;
        // A parked stretch: the same placement step after step.
        if (step % 300 >= 280) continue;
        const btTransform place(btQuaternion(btVector3(0, 1, 0), heading[m]), at[m]);
        both([&](World& w) { movers[&w == &lean][static_cast<std::size_t>(m)]->setWorldTransform(place); });
      }
      both([](World& w) {
        w.Collision.updateAabbs();
        w.Collision.performDiscreteCollisionDetection();
      });
      ExpectSameManifolds(bullet, lean, step, points);
      if (HasFatalFailure() || HasFailure()) return;
      most = std::max(most, bullet.Dispatcher.getNumManifolds());
    }
    // The course met contacts, and several children's manifolds at once.
    EXPECT_GT(points, 2000);
    EXPECT_GT(most, 3);
    both([](World& w) {
      for (auto& o : w.Objects) w.Collision.removeCollisionObject(o.get());
    });
  }
}

}  // namespace
}  // namespace qr::test
