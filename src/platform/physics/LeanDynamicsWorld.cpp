#include "platform/physics/LeanDynamicsWorld.hpp"

#include <new>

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
    if (o->isActive()) updateSingleAabb(o);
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
