/*
 * Runs Bullet's box-box collision only when it could change something: a pair with no contact
 * points whose boxes are clearly apart is skipped, and a quiet one just loses its points.
 */
#include "platform/physics/LeanBoxBoxAlgorithm.hpp"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "platform/physics/BoxGap.hpp"

namespace qr {

LeanBoxBoxAlgorithm::LeanBoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
    : btBoxBoxCollisionAlgorithm(nullptr, ci, a, b) {
  // The base keeps its manifold to itself; it lists it only when it made it.
  btManifoldArray own;
  getAllContactManifolds(own);
  // The list is empty when the dispatcher finds that the two objects need no collision, as the
  // base then makes no manifold.
  if (own.size() == 1) _manifold = own[0];
}

bool LeanBoxBoxAlgorithm::Idle(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) const {
  // With points left, the base must still run to refresh them, or they would outlive the contact.
  return _manifold && _manifold->getNumContacts() == 0 &&
         BoxesClearlyApart(*static_cast<const btBoxShape*>(a->getCollisionShape()), a->getWorldTransform(),
                           *static_cast<const btBoxShape*>(b->getCollisionShape()), b->getWorldTransform());
}

void LeanBoxBoxAlgorithm::processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                           const btDispatcherInfo& info, btManifoldResult* out) {
  if (_quiet) {
    if (_manifold && _manifold->getNumContacts() != 0) _manifold->clearManifold();
    return;
  }
  // This return leaves out without a manifold, so a caller must accept null from it.
  if (Idle(a, b)) return;
  btBoxBoxCollisionAlgorithm::processCollision(a, b, info, out);
}

btCollisionAlgorithm* LeanBoxBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
  // The memory is the dispatcher's: end the algorithm by its destructor and
  // freeCollisionAlgorithm, not delete.
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(LeanBoxBoxAlgorithm));
  return new (mem) LeanBoxBoxAlgorithm(ci, a, b);
}

}  // namespace qr
