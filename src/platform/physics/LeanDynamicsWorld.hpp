#pragma once
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace qr {

// Bullet's dynamics world without its passes over every collision object: a level holds tens
// of thousands of sleeping static blocks and a handful of moving objects, and the stock world
// walks all of them four times a step (bounds, kinematic state, island set-up and store). Here
// those passes walk only the moving objects the owner lists; static objects keep island tag -1
// from the moment they are added, and their bounds are refreshed by the owner when it moves them.
class LeanDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  // movers: every object that is not static (bodies and the objects following them); the list
  // must outlive the world and be current before each step.
  LeanDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                    btCollisionConfiguration* config, const std::vector<btCollisionObject*>* movers);

  void updateAabbs() override;
  // updateSingleAabb, except that bounds the broadphase entry holds already, in the moving
  // set and refreshed since the last broadphase pass, are not written again: Bullet would only
  // put the entry first in its stage's list, and the moving objects, refreshed every step,
  // never stay in a list long enough for its order to matter (it decides which fixed objects
  // join the fixed tree first).
  void RefreshAabb(btCollisionObject* o);
  // Marks a static object as outside every island (the stock pass does it each step).
  static void MarkStatic(btCollisionObject* o);

 protected:
  void saveKinematicState(btScalar timeStep) override;

 private:
  const std::vector<btCollisionObject*>* _movers;
};

}  // namespace qr
