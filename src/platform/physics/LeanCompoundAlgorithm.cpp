/*
 * Runs one contact pass between a compound and a single other shape: points kept from before are
 * refreshed, each child whose bounds meet the other shape goes to its own child algorithm, and the
 * algorithms of children now apart are freed. The child algorithms sit in the base class's array,
 * slot i for child i, where null stands for a child without one. The two create functions differ
 * only in the swapped flag, which tells the pass which of its objects is the compound.
 */
#include "platform/physics/LeanCompoundAlgorithm.hpp"

#include <initializer_list>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

namespace qr {

// Bullet's pool hands out blocks of the largest of its own algorithms: this one must fit.
static_assert(sizeof(LeanCompoundAlgorithm) == sizeof(btCompoundCollisionAlgorithm));

void LeanCompoundAlgorithm::processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                             const btDispatcherInfo& info, btManifoldResult* out) {
  const btCollisionObjectWrapper* own = m_isSwapped ? b : a;
  const btCollisionObjectWrapper* other = m_isSwapped ? a : b;
  const auto* compound = static_cast<const btCompoundShape*>(own->getCollisionShape());
  // The child limit is also the size of the meets array below: a compound of 16 children is
  // handled here, one of 17 must leave.
  if (compound->getDynamicAabbTree() || gCompoundChildShapePairCallback || out->m_closestPointDistanceThreshold != 0 ||
      compound->getNumChildShapes() > MaxChildren) {
    btCompoundCollisionAlgorithm::processCollision(a, b, info, out);
    return;
  }
  // A new revision means children came or went, so slot i may no longer belong to child i. The
  // slots are rebuilt, and the revision is stored so that the next pass keeps its algorithms and
  // their points.
  if (compound->getUpdateRevision() != m_compoundShapeRevision) {
    removeChildAlgorithms();
    preallocateChildAlgorithms(a, b);
    m_compoundShapeRevision = compound->getUpdateRevision();
  }
  const int children = m_childCollisionAlgorithms.size();
  if (children == 0) return;

  // Points kept from the last step first, for every child that has an algorithm.
  static thread_local btManifoldArray manifolds;
  for (int i = 0; i < children; ++i) {
    btCollisionAlgorithm* algo = m_childCollisionAlgorithms[i];
    if (!algo) continue;
    manifolds.resize(0);
    algo->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) {
      if (!manifolds[m]->getNumContacts()) continue;
      // The refresh works on whichever manifold the result holds, so each is lent to it in turn
      // and taken away again before the child calls below.
      out->setPersistentManifold(manifolds[m]);
      out->refreshContactPoints();
      out->setPersistentManifold(nullptr);
    }
  }
  // The array outlives this call and the manifolds may not, so no pointer is left in it; its
  // storage stays for the next pass.
  manifolds.resize(0);

  // Then each child whose bounds meet the other shape's, in child order. Nothing below moves
  // either object, so the bounds hold for the pass that drops child algorithms too.
  const btTransform& place = own->getWorldTransform();
  btVector3 otherLo, otherHi;
  other->getCollisionShape()->getAabb(other->getWorldTransform(), otherLo, otherHi);
  bool meets[MaxChildren];
  for (int i = 0; i < children; ++i) {
    const btCollisionShape* shape = compound->getChildShape(i);
    const btTransform& local = compound->getChildTransform(i);
    const btTransform childPlace = place * local;
    btVector3 lo, hi;
    shape->getAabb(childPlace, lo, hi);
    // Written for each child before any skip, because the last loop reads every entry.
    meets[i] = TestAabbAgainstAabb2(lo, hi, otherLo, otherHi);
    if (!meets[i]) continue;
    btTransform pre = local;
    if (own->m_preTransform) pre = pre * *own->m_preTransform;
    btCollisionObjectWrapper child(own, shape, own->getCollisionObject(), childPlace, pre, -1, i);
    // The slot is empty when an earlier pass dropped the algorithm; the child has come near again.
    if (!m_childCollisionAlgorithms[i])
      m_childCollisionAlgorithms[i] = m_dispatcher->findAlgorithm(&child, other, m_sharedManifold, BT_CONTACT_POINT_ALGORITHMS);
    btCollisionAlgorithm* algo = m_childCollisionAlgorithms[i];
    const btCollisionObjectWrapper* kept;
    // The compound may be either body of the result, so its side is found by object. The child's
    // wrapper stands in during the call and the former one is put back after it, as child dies
    // with this turn of the loop.
    if (out->getBody0Internal() == own->getCollisionObject()) {
      kept = out->getBody0Wrap();
      out->setBody0Wrap(&child);
      out->setShapeIdentifiersA(-1, i);
    } else {
      kept = out->getBody1Wrap();
      out->setBody1Wrap(&child);
      out->setShapeIdentifiersB(-1, i);
    }
    algo->processCollision(&child, other, info, out);
    if (out->getBody0Internal() == own->getCollisionObject()) out->setBody0Wrap(kept);
    else out->setBody1Wrap(kept);
  }

  // Children no longer near let go of their algorithms (and manifolds), in child order.
  for (int i = 0; i < children; ++i) {
    btCollisionAlgorithm* algo = m_childCollisionAlgorithms[i];
    if (!algo || meets[i]) continue;
    // The memory is the dispatcher's, so the destructor is run by hand and the block given back.
    // The null keeps the next pass off the freed algorithm.
    algo->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(algo);
    m_childCollisionAlgorithms[i] = nullptr;
  }
}

btCollisionAlgorithm* LeanCompoundAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(LeanCompoundAlgorithm));
  return new (mem) LeanCompoundAlgorithm(ci, a, b, false);
}

btCollisionAlgorithm* LeanCompoundAlgorithm::SwappedCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(LeanCompoundAlgorithm));
  return new (mem) LeanCompoundAlgorithm(ci, a, b, true);
}

// The dispatcher keeps the addresses of both functors, so they must live as long as it uses them.
// Its table is looked up by ordered type pair, hence both orders for each shape.
void LeanCompoundAlgorithm::Register(btCollisionDispatcher& dispatcher, CreateFunc& plain, SwappedCreateFunc& swapped) {
  // The shapes colliders are made of; a compound against a compound keeps Bullet's own pair.
  for (const int shape : {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}) {
    dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, shape, &plain);
    dispatcher.registerCollisionCreateFunc(shape, COMPOUND_SHAPE_PROXYTYPE, &swapped);
  }
}

}  // namespace qr
