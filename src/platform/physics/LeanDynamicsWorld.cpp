#include "platform/physics/LeanDynamicsWorld.hpp"

#include <cstring>
#include <new>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace qr {

namespace {

class LeanIslandManager : public btSimulationIslandManager {
 public:
  explicit LeanIslandManager(const std::vector<btCollisionObject*>* movers) : _movers(movers) {}

  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
    int index = 0;
    for (btCollisionObject* o : *_movers) {
      if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
      o->setCompanionId(-1);
      o->setHitFraction(btScalar(1.));
    }
    initUnionFind(index);
    findUnions(dispatcher, world);
  }

  void storeIslandActivationState(btCollisionWorld*) override {
    int index = 0;
    for (btCollisionObject* o : *_movers) {
      if (!o->isStaticOrKinematicObject()) {
        o->setIslandTag(getUnionFind().find(index));
        // Island building finds objects by their place in the world's array.
        getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
        o->setCompanionId(-1);
        ++index;
      } else {
        LeanDynamicsWorld::MarkStatic(o);
      }
    }
  }

 private:
  const std::vector<btCollisionObject*>* _movers;
};

}  // namespace

LeanDynamicsWorld::LeanDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                                     btConstraintSolver* solver, btCollisionConfiguration* config,
                                     const std::vector<btCollisionObject*>* movers)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), _movers(movers) {
  // Swap in the lean island manager; the base class frees it as it would its own.
  m_islandManager->~btSimulationIslandManager();
  btAlignedFree(m_islandManager);
  void* mem = btAlignedAlloc(sizeof(LeanIslandManager), 16);
  m_islandManager = new (mem) LeanIslandManager(movers);
  m_ownsIslandManager = true;
}

void LeanDynamicsWorld::updateAabbs() {
  for (btCollisionObject* o : *_movers)
    if (o->isActive()) RefreshAabb(o);
}

void LeanDynamicsWorld::RefreshAabb(btCollisionObject* o) {
  // The bounds as updateSingleAabb makes them.
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  const btVector3 slack(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= slack;
  hi += slack;
  if (getDispatchInfo().m_useContinuous && o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
      !o->isStaticOrKinematicObject()) {
    btVector3 lo2, hi2;
    o->getCollisionShape()->getAabb(o->getInterpolationWorldTransform(), lo2, hi2);
    lo2 -= slack;
    hi2 += slack;
    lo.setMin(lo2);
    hi.setMax(hi2);
  }
  const auto* p = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
  const auto* broadphase = static_cast<const btDbvtBroadphase*>(getBroadphase());
  // Bit for bit: only then is the entry exactly what the call would leave.
  if (p && p->stage == broadphase->m_stageCurrent &&
      std::memcmp(lo.m_floats, p->m_aabbMin.m_floats, 3 * sizeof(btScalar)) == 0 &&
      std::memcmp(hi.m_floats, p->m_aabbMax.m_floats, 3 * sizeof(btScalar)) == 0)
    return;
  // As updateSingleAabb goes on, without working the bounds out again; bounds too large to be
  // true take its own way (it takes the object out of the simulation).
  if (o->isStaticObject() || (hi - lo).length2() < btScalar(1e12))
    getBroadphase()->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
  else
    updateSingleAabb(o);
}

void LeanDynamicsWorld::saveKinematicState(btScalar timeStep) {
  for (btCollisionObject* o : *_movers)
    if (btRigidBody* body = btRigidBody::upcast(o))
      if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
}

void LeanDynamicsWorld::MarkStatic(btCollisionObject* o) {
  o->setIslandTag(-1);
  o->setCompanionId(-2);
}

}  // namespace qr
