// Refreshing a moving object's bounds through the lean world leaves Bullet's broadphase exactly
// as Bullet's own refresh would, step after step: the same bounds, stages, tree volumes and pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physics/LeanDynamicsWorld.hpp"

namespace qr::test {
namespace {

// A world of resting blocks, falling boxes and a still trigger, refreshed as the game's world
// does it: once when code places the movers, once in the step.
struct Rig {
  // World is given the address of Movers while that list is still empty; the loops below fill it.
  // Objects are added in a fixed order, so index k means the same object in both rigs.
  explicit Rig(bool lean) : Lean(lean) {
    World = std::make_unique<Refreshing>(&Dispatcher, &Broadphase, &Solver, &Config, &Movers, lean);
    World->setForceUpdateAllAabbs(false);
    for (int i = 0; i < 12; ++i) {
      auto* o = new btCollisionObject();
      o->setCollisionShape(&Block);
      // Centres run from x = -6 to 5, so the unit blocks stand edge to edge with their tops at y =
      // 0.5.
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(btScalar(i) - 6, 0, 0)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      LeanDynamicsWorld::MarkStatic(o);
      World->addCollisionObject(o);
      Owned.emplace_back(o);
    }
    for (int i = 0; i < 3; ++i) {
      btVector3 inertia;
      Block.calculateLocalInertia(1, inertia);
      auto* b = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &Block, inertia));
      // Starts at x = -3, 0 and 3, about one unit above the blocks. The second and third box are
      // turned by 0.1 and 0.2 radians, so their bounds are larger than the boxes.
      const btVector3 at(btScalar(i) * 3 - 3, 2, 0);
      b->setCenterOfMassTransform(btTransform(btQuaternion(0.1f * btScalar(i), 0, 0), at));
      b->forceActivationState(DISABLE_DEACTIVATION);
      World->addRigidBody(b);
      Owned.emplace_back(b);
      Movers.push_back(b);
    }
    auto* t = new btCollisionObject();
    t->setCollisionShape(&Block);
    t->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.8f, 0)));
    t->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    t->forceActivationState(DISABLE_DEACTIVATION);
    World->addCollisionObject(t);
    Owned.emplace_back(t);
    Movers.push_back(t);
  }
  // Runs before members are destroyed, so the world can still let go of each object. Owned is
  // declared last and thus frees the objects before World goes.
  ~Rig() {
    for (auto& o : Owned) World->removeCollisionObject(o.get());
  }

  void Step(int i) {
    // A jump from near x = -3 to x = 5 leaves the old tree volume altogether, which Bullet's tree
    // updates differently from a small move that still overlaps it.
    if (i == 40) Movers[0]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(5, 3, 0)));
    for (btCollisionObject* o : Movers) Refresh(o);
    // With zero substeps allowed, Bullet takes the given time as one whole step of 0.02 s, with no
    // remainder carried over.
    World->stepSimulation(btScalar(1) / 50, 0, btScalar(1) / 50);
    for (btCollisionObject* o : Movers) Refresh(o);
  }
  void Refresh(btCollisionObject* o) {
    if (Lean) World->RefreshAabb(o);
    else World->updateSingleAabb(o);
  }

  // Both rigs run this same class, so the way bounds are refreshed is all that differs between
  // them.
  struct Refreshing : LeanDynamicsWorld {
    Refreshing(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
               const std::vector<btCollisionObject*>* movers, bool lean)
        : LeanDynamicsWorld(d, b, s, c, movers), Lean(lean), All(movers) {}
    void updateAabbs() override {
      if (Lean) LeanDynamicsWorld::updateAabbs();
      else
        for (btCollisionObject* o : *All) updateSingleAabb(o);
    }
    bool Lean;
    // Points at the rig's live list, not a copy, since the movers are added after construction.
    const std::vector<btCollisionObject*>* All;
  };

  bool Lean;
  btDefaultCollisionConfiguration Config;
  btCollisionDispatcher Dispatcher{&Config};
  btDbvtBroadphase Broadphase;
  btSequentialImpulseConstraintSolver Solver;
  btBoxShape Block{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<btCollisionObject*> Movers;
  std::unique_ptr<Refreshing> World;
  std::vector<std::unique_ptr<btCollisionObject>> Owned;
};

bool Bits(const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

TEST(LeanWorld, RefreshingBoundsLeavesTheBroadphaseAsBulletsOwnRefreshDoes) {
  Rig lean(true), stock(false);
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(i);
    lean.Step(i);
    stock.Step(i);
    ASSERT_EQ(lean.Broadphase.m_stageCurrent, stock.Broadphase.m_stageCurrent);
    for (std::size_t k = 0; k < lean.Owned.size(); ++k) {
      const auto* a = static_cast<const btDbvtProxy*>(lean.Owned[k]->getBroadphaseHandle());
      const auto* b = static_cast<const btDbvtProxy*>(stock.Owned[k]->getBroadphaseHandle());
      ASSERT_EQ(a->stage, b->stage) << "object " << k;
      // Compares x, y and z only; the fourth float is padding in a bound.
      ASSERT_TRUE(Bits(a->m_aabbMin.m_floats, b->m_aabbMin.m_floats, 3 * sizeof(btScalar))) << "object " << k;
      ASSERT_TRUE(Bits(a->m_aabbMax.m_floats, b->m_aabbMax.m_floats, 3 * sizeof(btScalar))) << "object " << k;
      // The leaf's volume may be wider than the proxy's bounds, as the tree adds a margin for
      // moving objects, so it needs its own check.
      ASSERT_TRUE(Bits(&a->leaf->volume, &b->leaf->volume, sizeof(btDbvtVolume))) << "object " << k;
      ASSERT_TRUE(Bits(&lean.Owned[k]->getWorldTransform(), &stock.Owned[k]->getWorldTransform(), sizeof(btTransform)));
    }
    ASSERT_EQ(lean.World->getPairCache()->getNumOverlappingPairs(), stock.World->getPairCache()->getNumOverlappingPairs());
  }
  // The boxes did fall onto the blocks and make pairs: a world at rest would prove nothing.
  EXPECT_LT(lean.Movers[1]->getWorldTransform().getOrigin().y(), btScalar(1.6));
  EXPECT_GT(lean.World->getPairCache()->getNumOverlappingPairs(), 3);
}

}  // namespace
}  // namespace qr::test
