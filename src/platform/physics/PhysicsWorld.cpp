#include "platform/physics/PhysicsWorld.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/Engine.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Time.hpp"
#include "platform/physics/BodyState.hpp"
#include "platform/physics/BoxGap.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/BulletConvert.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/LeanBoxBoxAlgorithm.hpp"
#include "platform/physics/LeanBroadphase.hpp"
#include "platform/physics/LeanCompoundAlgorithm.hpp"
#include "platform/physics/LeanDynamicsWorld.hpp"
#include "platform/physics/OrderedPairCache.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/ColliderState.hpp"
#include "platform/physics/ContactTracker.hpp"
#include "platform/physics/FieldGrid.hpp"
#include "platform/physics/FieldPairs.hpp"
#include "platform/physics/PhysicsLayers.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/ShapeCache.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace qr {

using bullet::Same;
using bullet::ToBt;
using bullet::ToGlm;

namespace {

// What a collision object stands for, in its user index.
constexpr int KindCollider = 1;
constexpr int KindBody = 2;

// Solid contacts count from this separation down; Bullet keeps points a little apart too.
constexpr btScalar ContactSlop = 0.005f;
// A burst of new static colliders this large (a scene load) settles the broadphase at once.
constexpr int SettleAfter = 2048;
// A static collider moved by code keeps one broadphase entry over its way up to this long.
constexpr btScalar WidestWay = 4.0f;
// Rays of unbounded length stop here.
constexpr float LongestRay = 1.0e5f;

PhysicsWorld* g_world = nullptr;

std::uint32_t LayerBit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

// What a collision object's own flags say of it: a static collider has the static flag, a
// trigger (static or following a body) has no contact response, a body's own object is
// kinematic only when built so. The owner sets them so whenever it builds an object.
struct Side {
  bool Static = false;
  bool Trigger = false;
  bool Dynamic = false;
};

Side Describe(const btCollisionObject* o) {
  const int flags = o->getCollisionFlags();
  Side s;
  s.Static = (flags & btCollisionObject::CF_STATIC_OBJECT) != 0;
  s.Trigger = (flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
  s.Dynamic = o->getUserIndex() == KindBody && !(flags & btCollisionObject::CF_KINEMATIC_OBJECT);
  return s;
}

const BodyState* BodyOfObject(const btCollisionObject* o) {
  if (o->getUserIndex() == KindBody) return static_cast<const BodyState*>(o->getUserPointer());
  if (o->getUserIndex() == KindCollider) return static_cast<const ColliderState*>(o->getUserPointer())->Body;
  return nullptr;
}

// Which pairs the broadphase keeps: the layer matrix (group and mask bits), then the rules
// that spare the narrowphase pairs nothing would come of. A field's blocks ask this for every
// mover they come near, so the states are read only for the one rule that needs them.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const Side a = Describe(o0);
    const Side b = Describe(o1);
    if (a.Static && b.Static) return false;
    const std::uint32_t only = PhysicsLayers::TriggersOnlyMask();
    if ((p0->m_collisionFilterGroup & only) && !b.Trigger) return false;
    if ((p1->m_collisionFilterGroup & only) && !a.Trigger) return false;
    // Two solids meet only when one of them is pushed around by the simulation.
    if (!a.Trigger && !b.Trigger && !a.Dynamic && !b.Dynamic) return false;
    // Parts of one body never meet (a static collider belongs to none).
    if (!a.Static && !b.Static) {
      const BodyState* body = BodyOfObject(o0);
      if (body && body == BodyOfObject(o1)) return false;
    }
    return true;
  }
};

// Drops every pair of which one side is switched off (group bits cleared).
struct ParkedPairs : btOverlapCallback {
  bool processOverlap(btBroadphasePair& p) override {
    return p.m_pProxy0->m_collisionFilterGroup == 0 || p.m_pProxy1->m_collisionFilterGroup == 0;
  }
};

// Drops every pair the filter would no longer make (after the layer table changed).
struct FilteredPairs : btOverlapCallback {
  const PairFilter* Filter;
  bool processOverlap(btBroadphasePair& p) override {
    return !Filter->needBroadphaseCollision(p.m_pProxy0, p.m_pProxy1);
  }
};

bool Overlap(btBroadphaseProxy* a, btBroadphaseProxy* b) {
  return Intersect(static_cast<btDbvtProxy*>(a)->leaf->volume, static_cast<btDbvtProxy*>(b)->leaf->volume);
}

bool Apart(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
  for (int i = 0; i < 3; ++i)
    if (a->m_aabbMax[i] < b->m_aabbMin[i] || b->m_aabbMax[i] < a->m_aabbMin[i]) return true;
  return false;
}

bool Boxes(const btCollisionObject* a, const btCollisionObject* b) {
  return a->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
         b->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
}

// Calls f on the colliders an object stands for (a body's solid members), till one says yes;
// an object of unknown kind counts as a yes.
template <class F>
bool AnyCollider(const btCollisionObject* o, F&& f) {
  if (o->getUserIndex() == KindCollider) return f(static_cast<const ColliderState*>(o->getUserPointer()));
  if (o->getUserIndex() != KindBody) return true;
  for (const ColliderState* s : static_cast<const BodyState*>(o->getUserPointer())->Members)
    if (f(s)) return true;
  return false;
}

// Whether a trigger pair's contacts would reach any component on either side.
bool Heard(const btCollisionObject* o0, const btCollisionObject* o1) {
  return AnyCollider(o0, [o1](const ColliderState* a) {
    return AnyCollider(o1, [a](const ColliderState* b) {
      return ContactTracker::TriggerHeard(a, b) || ContactTracker::TriggerHeard(b, a);
    });
  });
}

// turnB: b's rotation, b.getRotation() kept.
bool Near(const btTransform& a, const btTransform& b, const btQuaternion& turnB) {
  const btScalar eps = 1e-5f;
  if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
  btQuaternion qa = a.getRotation();
  return std::fabs(std::fabs(qa.dot(turnB)) - 1.0f) < eps;
}

}  // namespace

struct PhysicsWorld::Impl {
  LeanBoxBoxAlgorithm::CreateFunc BoxBox;
  LeanCompoundAlgorithm::CreateFunc Compound;
  LeanCompoundAlgorithm::SwappedCreateFunc SwappedCompound;
  std::unique_ptr<btDefaultCollisionConfiguration> Config;
  std::unique_ptr<btCollisionDispatcher> Dispatcher;
  std::unique_ptr<OrderedPairCache> Pairs;
  std::unique_ptr<LeanBroadphase> Broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> Solver;
  std::unique_ptr<LeanDynamicsWorld> World;
  std::vector<btCollisionObject*> Movers;  // every non-static object, for the lean world's passes
  bool MoversDirty = false;
  PairFilter Filter;
  ShapeCache Shapes;
  // Static colliders of the trigger-only layers (a field's blocks) and their pairs with the
  // moving triggers; Bullet never sees them.
  FieldGrid Field;
  std::unique_ptr<FieldPairs> FieldContacts;
  std::vector<ColliderState*> FieldTriggers;  // every body trigger with its own object
  ContactTracker Contacts;
  glm::vec3 Gravity{0.0f, -9.81f, 0.0f};

  std::vector<ColliderState*> PendingColliders;
  std::vector<BodyState*> PendingBodies;
  std::vector<BodyState*> Bodies;  // registered, in registration order
  std::vector<ColliderState*> Graveyard;
  std::vector<ColliderState*> Leaving;  // forgotten since the last step, still in the world
  // States live in blocks, so that a field's blocks, made one after another, sit side by side.
  std::vector<std::unique_ptr<ColliderState[]>> StateBlocks;
  std::vector<ColliderState*> FreeStates;
  std::vector<ColliderState*> Unparked;
  std::vector<Node*> Moved;
  bool PurgeParked = false;
  bool EverAdded = false;
  int AddedSinceSettle = 0;
  std::uint32_t NextId = 0;
  std::uint32_t BodyEpoch = 1;  // bumped when a body joins or leaves
  std::int64_t Steps = 0;
  std::uint64_t MovedPasses = 0;  // passes over the moved nodes
  unsigned LayerRevision = 0;
  Engine::HookId Hook = -1;
  std::uint64_t HookRemovals = 0;  // Engine::HookRemovals() when Hook was last found installed
  bool InSync = false;
  bool Stepping = false;
  std::size_t LiveStates = 0;  // records whose collider has not been forgotten yet

  // Two boxes apart (their broadphase bounds, which carry Bullet's contact slack, or the boxes
  // themselves) with nothing in their manifold: Bullet's box test would add no point and refresh
  // nothing, so it is not run. Many pairs are such: made early, dropped late.
  // A trigger pair feeds no solver; when nobody takes it either, its box tests are not run
  // (LeanBoxBoxAlgorithm::Quiet). The pair keeps the step it was last passed over so, in its
  // spare word: once someone takes it, an overlap found at the next step goes on, as it would
  // have for a pair computed all along, rather than beginning.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Set for a box pair with its algorithm made and no point in its manifold.
    bool emptyBoxes = false;
    if (pair.m_algorithm && Boxes(o0, o1) && typeid(*pair.m_algorithm) == typeid(LeanBoxBoxAlgorithm)) {
      const btPersistentManifold* m = static_cast<const LeanBoxBoxAlgorithm*>(pair.m_algorithm)->Manifold();
      emptyBoxes = !m || m->getNumContacts() == 0;
      if (m && emptyBoxes &&
          (Apart(pair.m_pProxy0, pair.m_pProxy1) ||
           BoxesClearlyApart(*static_cast<const btBoxShape*>(o0->getCollisionShape()), o0->getWorldTransform(),
                             *static_cast<const btBoxShape*>(o1->getCollisionShape()), o1->getWorldTransform())))
        return;
    }
    if ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) {
      Impl& w = *g_world->_impl;
      const int step = static_cast<int>(w.Steps & 0x3FFFFFFF) + 1;
      if (!Heard(o0, o1)) {
        pair.m_internalTmpValue = step;
        // Quiet, the algorithm would only empty a manifold that is empty already (a trigger
        // lying on the ground it crosses, step after step).
        if (emptyBoxes) return;
        LeanBoxBoxAlgorithm::Quiet quiet;
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
      }
      if (pair.m_internalTmpValue != 0) {
        if (pair.m_internalTmpValue == step - 1)
          AnyCollider(o0, [&](const ColliderState* a) {
            return AnyCollider(o1, [&](const ColliderState* b) {
              w.Contacts.GoingOn(a, b);
              return false;
            });
          });
        pair.m_internalTmpValue = 0;
      }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  }

  Impl() { MakeWorld(); }
  ~Impl() { DropWorld(); }

  void MakeWorld() {
    Config = std::make_unique<btDefaultCollisionConfiguration>();
    Dispatcher = std::make_unique<btCollisionDispatcher>(Config.get());
    Dispatcher->setNearCallback(&Impl::NearCallback);
    Dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &BoxBox);
    LeanCompoundAlgorithm::Register(*Dispatcher, Compound, SwappedCompound);
    Pairs = std::make_unique<OrderedPairCache>();
    Broadphase = std::make_unique<LeanBroadphase>(Pairs.get());
    // No re-balancing of the fixed objects' tree on every step: it re-inserts 1 % of tens of
    // thousands of blocks a step, and inserting keeps the tree good enough.
    Broadphase->m_fupdates = 0;
    Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    Movers.clear();
    World = std::make_unique<LeanDynamicsWorld>(Dispatcher.get(), Broadphase.get(), Solver.get(), Config.get(), &Movers);
    // Static colliders sleep; their bounds change only when we move them.
    World->setForceUpdateAllAabbs(false);
    // Pairs are met, and each island's contacts solved, in the order of their objects' ids, not
    // in the order Bullet's arrays happen to hold them: play then hangs on which objects touch,
    // not on how the broadphase found them (its blocks out of Bullet's arrays change that order).
    World->getDispatchInfo().m_deterministicOverlappingPairs = true;
    World->setGravity(ToBt(Gravity));
    World->getPairCache()->setOverlapFilterCallback(&Filter);
    FieldContacts = std::make_unique<FieldPairs>(Config.get());
    Contacts.Clear();
    EverAdded = false;
    AddedSinceSettle = 0;
    LayerRevision = PhysicsLayers::Revision();
  }

  void DropWorld() {
    FieldContacts.reset();
    World.reset();
    Solver.reset();
    Broadphase.reset();
    Pairs.reset();
    Dispatcher.reset();
    Config.reset();
  }

  // A world that has emptied starts again from scratch, so that a run repeated after a
  // shutdown or a scene load meets exactly the same broadphase and solver state.
  void RenewIfEmpty() {
    if (!EverAdded || World->getNumCollisionObjects() != 0 || Field.Size() != 0 || !Bodies.empty()) return;
    DropWorld();
    MakeWorld();
  }

  void EnsureHook() {
    // Asked at every registration (a field's reveal makes thousands): the hooks are looked
    // through again only after some were removed.
    if (Hook >= 0 && HookRemovals == Engine::HookRemovals()) return;
    HookRemovals = Engine::HookRemovals();
    if (Hook >= 0 && Engine::HasHook(Hook)) return;
    Hook = Engine::AddHook(FrameStage::FixedStep, [] {
      if (g_world) g_world->Step(Time::FixedDeltaTime());
    });
  }

  void Queue(ColliderState* s) {
    if (s->Queued) return;
    s->Queued = true;
    PendingColliders.push_back(s);
  }
  void Queue(BodyState* b) {
    if (b->Queued) return;
    b->Queued = true;
    PendingBodies.push_back(b);
  }

  static BodyState* FindBody(const Collider& c) {
    for (const SceneObject* o = c.Object(); o; o = o->Parent())
      if (RigidBody* rb = o->GetComponent<RigidBody>(); rb && rb->_state) return rb->_state;
    return nullptr;
  }

  // The body above a collider, asked at each of its moves: a block growing back moves for
  // dozens of frames, and walking up its parents each time costs more than the move.
  BodyState* BodyAbove(ColliderState* s) {
    const std::uint64_t clock = SceneObject::TreeClock();
    if (s->AboveEpoch != BodyEpoch || s->AboveClock != clock) {
      s->Above = FindBody(*s->Owner);
      s->AboveEpoch = BodyEpoch;
      s->AboveClock = clock;
    }
    return s->Above;
  }

  static btTransform Placement(const Collider& c) {
    const Node& n = c.GetNode();
    return ToBt(n.TransformPoint(c.Center()), n.Rotation());
  }
  static btTransform Placement(const RigidBody& b) {
    const Node& n = b.GetNode();
    return ToBt(n.Position(), n.Rotation());
  }

  btCollisionShape* ShapeFor(const Collider& c) {
    glm::vec3 s = glm::abs(c.GetNode().LossyScale());
    switch (c.Kind()) {
      case Collider::ShapeKind::Box: {
        glm::vec3 h = 0.5f * static_cast<const BoxCollider&>(c).Size() * s;
        return Shapes.Box(ToBt(glm::abs(h)));
      }
      case Collider::ShapeKind::Sphere:
        return Shapes.Sphere(std::fabs(static_cast<const SphereCollider&>(c).Radius()) * std::max({s.x, s.y, s.z}));
      case Collider::ShapeKind::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        int axis = cap.Direction();
        float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float r = std::fabs(cap.Radius()) * across;
        float h = std::fabs(cap.Height()) * s[axis];
        return Shapes.Capsule(r, std::max(0.0f, h - 2.0f * r), axis);
      }
    }
    return Shapes.Point();
  }

  // shape: one of the shape cache's, which live as long as the world.
  btScalar ReachOf(btCollisionShape* shape) {
    // A field's blocks share one shape: its reach is worked out once, not at each block shown.
    if (shape != ReachShape) {
      btVector3 centre;
      btScalar radius = 0;
      shape->getBoundingSphere(centre, radius);
      ReachShape = shape;
      ShapeReach = radius + centre.length();
    }
    return ShapeReach;
  }
  const btCollisionShape* ReachShape = nullptr;
  btScalar ShapeReach = 0;

  // ---- colliders -------------------------------------------------------------------------

  static bool InField(const ColliderState* s) { return s->Slot != FieldGrid::None; }

  // A static collider's bounds with Bullet's contact slack, as Bullet's box works them out
  // (centre less and plus the extent) when its extent is known.
  static void StaticBounds(const ColliderState* s, btVector3& lo, btVector3& hi) {
    if (s->TurnsKnown && s->Shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      lo = s->World.getOrigin() - s->Extent;
      hi = s->World.getOrigin() + s->Extent;
    } else {
      s->Shape->getAabb(s->World, lo, hi);
    }
    const btVector3 slack(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= slack;
    hi += slack;
  }

  void AddStatic(ColliderState* s) {
    if (LayerBit(s->Layer) & PhysicsLayers::TriggersOnlyMask()) {
      // Counted as Bullet would have counted its proxy, so that every proxy keeps its id and
      // a pair keeps the order of its two objects.
      s->Uid = static_cast<std::uint32_t>(++Broadphase->m_gid);
      btVector3 lo, hi;
      StaticBounds(s, lo, hi);
      s->Slot = Field.Insert(s, lo, hi, s->Shape->getShapeType() == BOX_SHAPE_PROXYTYPE, s->Layer, s->BuiltTrigger);
      EverAdded = true;
      ++AddedSinceSettle;
      return;
    }
    auto* o = new btCollisionObject();
    bullet::SetUpStatic(*o, s->Shape, s->World, s->BuiltTrigger);
    o->setUserIndex(KindCollider);
    o->setUserPointer(s);
    LeanDynamicsWorld::MarkStatic(o);
    s->Object = o;
    World->addCollisionObject(o, static_cast<int>(LayerBit(s->Layer)), static_cast<int>(PhysicsLayers::CollisionMask(s->Layer)));
    s->Proxy = o->getBroadphaseHandle();
    EverAdded = true;
    ++AddedSinceSettle;
  }

  void AddBodyTrigger(ColliderState* s, const btTransform& bodyPlace) {
    auto* o = new btCollisionObject();
    o->setCollisionShape(s->Shape);
    o->setWorldTransform(bodyPlace * s->Local);
    o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o->setUserIndex(KindCollider);
    o->setUserPointer(s);
    o->forceActivationState(DISABLE_DEACTIVATION);
    s->Object = o;
    MoversDirty = true;
    World->addCollisionObject(o, static_cast<int>(LayerBit(s->Layer)), static_cast<int>(PhysicsLayers::CollisionMask(s->Layer)));
    s->Proxy = o->getBroadphaseHandle();
    EverAdded = true;
  }

  void RemoveObject(ColliderState* s) {
    if (InField(s)) {
      FieldContacts->Drop(s);
      Field.Remove(s->Slot);
      s->Slot = FieldGrid::None;
      return;
    }
    if (!s->Object) return;
    if (s->Body) {
      MoversDirty = true;
      FieldContacts->Drop(s);
    }
    World->removeCollisionObject(s->Object);
    delete s->Object;
    s->Object = nullptr;
    s->Proxy = nullptr;
  }

  void RemoveFully(ColliderState* s) {
    if (!s->InWorld) return;
    if (BodyState* b = s->Body) {
      if (s->BuiltTrigger) {
        std::erase(b->Triggers, s);
        RemoveObject(s);
      } else {
        std::erase(b->Members, s);
        s->ChildIndex = -1;
        b->NeedsRebuild = true;
        Queue(b);
      }
      s->Body = nullptr;
    } else {
      RemoveObject(s);
    }
    s->InWorld = false;
    s->Parked = false;
  }

  // Switching a static collider off keeps it in the broadphase with no filter bits: far
  // cheaper than taking it out and putting it back, which a field does by the hundred.
  void Park(ColliderState* s) {
    if (InField(s)) {
      s->Parked = true;
      Field.Hide(s->Slot);
      FieldContacts->Drop(s);
      return;
    }
    btBroadphaseProxy* p = s->Proxy;
    p->m_collisionFilterGroup = 0;
    p->m_collisionFilterMask = 0;
    s->Parked = true;
    PurgeParked = true;
  }

  void Unpark(ColliderState* s) {
    if (InField(s)) {
      // The triggers look it up at the next step.
      s->Parked = false;
      if (s->Moved) UpdateStatic(s);
      s->Moved = false;
      Field.Show(s->Slot);
      return;
    }
    btBroadphaseProxy* p = s->Proxy;
    p->m_collisionFilterGroup = static_cast<int>(LayerBit(s->Layer));
    p->m_collisionFilterMask = static_cast<int>(PhysicsLayers::CollisionMask(s->Layer));
    s->Parked = false;
    if (s->Moved) UpdateStatic(s);
    s->Moved = false;
    Unparked.push_back(s);
  }

  // The broadphase finds new pairs only when a bound moves, so a collider switched back on
  // in place asks the moving objects (few) for its pairs itself.
  void PairUnparked() {
    if (Unparked.empty()) return;
    if (MoversDirty) RebuildMovers();
    if (Movers.empty()) {
      Unparked.clear();
      return;
    }
    // Bounds around every mover first: most blocks switched on lie far from all of them.
    btDbvtVolume all = static_cast<btDbvtProxy*>(Movers[0]->getBroadphaseHandle())->leaf->volume;
    for (btCollisionObject* o : Movers) Merge(all, static_cast<btDbvtProxy*>(o->getBroadphaseHandle())->leaf->volume, all);
    btOverlappingPairCache* cache = World->getPairCache();
    for (ColliderState* s : Unparked) {
      if (s->Parked || !s->Proxy) continue;
      btDbvtVolume reach = btDbvtVolume::FromCR(s->World.getOrigin(), s->Reach);
      if (!Intersect(all, reach)) continue;
      btBroadphaseProxy* sp = s->Proxy;
      for (btCollisionObject* o : Movers)
        if (Overlap(o->getBroadphaseHandle(), sp)) cache->addOverlappingPair(o->getBroadphaseHandle(), sp);
    }
    Unparked.clear();
  }

  void UpdateStatic(ColliderState* s) {
    const Collider& c = *s->Owner;
    const Node& n = c.GetNode();
    btTransform t;
    t.setOrigin(ToBt(n.TransformPoint(c.Center())));
    const std::uint32_t turns = n.Turns();
    btCollisionShape* shape = s->Shape;
    // Only moved since it was last placed (a block growing back, a bridge's deck sagging): its
    // shape and turn hold bit for bit, and so does its box's extent.
    const bool turnsHeld = s->TurnsKnown && turns == s->Turns;
    if (turnsHeld) {
      t.setBasis(s->World.getBasis());
    } else {
      shape = ShapeFor(c);
      t.setRotation(ToBt(n.Rotation()));
    }
    const bool reshaped = shape != s->Shape;
    if (!turnsHeld) KnowTurns(s, t, shape, turns, reshaped);
    if (InField(s)) {
      if (reshaped) {
        s->Shape = shape;
        s->Reach = ReachOf(shape);
        // Pair algorithms were made for the old shape.
        FieldContacts->Drop(s);
      }
      if (reshaped || !Same(t, s->World)) {
        s->World = t;
        btVector3 lo, hi;
        StaticBounds(s, lo, hi);
        Field.Move(s->Slot, lo, hi);
      }
      return;
    }
    if (reshaped) {
      s->Shape = shape;
      s->Reach = ReachOf(shape);
      s->Object->setCollisionShape(shape);
      // Pair algorithms were made for the old shape.
      World->getPairCache()->cleanProxyFromPairs(s->Object->getBroadphaseHandle(), Dispatcher.get());
    }
    if (reshaped || !Same(t, s->World)) {
      s->World = t;
      s->Object->setWorldTransform(t);
      FollowStatic(s, reshaped);
    }
  }

  // Keeps the node's turn count with the shape and basis worked out from it, if World will
  // hold that basis bit for bit: Same takes -0 for +0, and a placement Same as World is not
  // written to it.
  static void KnowTurns(ColliderState* s, const btTransform& t, btCollisionShape* shape, std::uint32_t turns,
                        bool reshaped) {
    const btMatrix3x3& kept = s->World.getBasis();
    const btMatrix3x3& now = t.getBasis();
    const bool written = reshaped || !Same(t, s->World);
    s->TurnsKnown = written || std::memcmp(&kept, &now, sizeof kept) == 0;
    s->Turns = turns;
    if (s->TurnsKnown && shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      // Bullet's box bounds are the centre less and plus this, worked out from the basis alone.
      btVector3 lo, hi;
      shape->getAabb(btTransform(now, btVector3(0, 0, 0)), lo, hi);
      s->Extent = hi;
    }
  }

  // A static collider moved by code (a block growing back, a sagging bridge) mostly moves a
  // little at a time. Its broadphase entry grows to cover the way instead of following every
  // step: each change of a static entry takes it out of Bullet's tree of fixed objects and
  // puts it back, which in a tree of tens of thousands of blocks costs more than the step.
  // The narrowphase works on the true placement, so only the pairs looked at change.
  void FollowStatic(ColliderState* s, bool reshaped) {
    btVector3 lo, hi;
    StaticBounds(s, lo, hi);
    btBroadphaseProxy* p = s->Proxy;
    if (!reshaped) {
      const btVector3& oldLo = p->m_aabbMin;
      const btVector3& oldHi = p->m_aabbMax;
      if (lo.x() >= oldLo.x() && lo.y() >= oldLo.y() && lo.z() >= oldLo.z() && hi.x() <= oldHi.x() &&
          hi.y() <= oldHi.y() && hi.z() <= oldHi.z())
        return;
      btVector3 wideLo = lo, wideHi = hi;
      wideLo.setMin(oldLo);
      wideHi.setMax(oldHi);
      // A jump further than this goes to its new place alone.
      if ((wideHi - wideLo - (hi - lo)).length2() <= WidestWay * WidestWay) {
        lo = wideLo;
        hi = wideHi;
      }
    }
    Broadphase->setAabb(p, lo, hi, Dispatcher.get());
  }

  void ProcessCollider(ColliderState* s) {
    s->Queued = false;
    if (!s->Owner) return;
    const Collider& c = *s->Owner;
    // A parked block switched back on where it was left: nothing about it needs reading.
    if (s->Registered && s->Parked && !s->Dirty && !s->Moved && s->BoundEpoch == BodyEpoch) {
      Unpark(s);
      return;
    }
    if (!s->Registered) {
      if (!s->InWorld) return;
      if (!s->Body && !s->Dirty) {
        if (!s->Parked) Park(s);
      } else {
        RemoveFully(s);
      }
      return;
    }
    // Switching a block back on is the common case: the body above it is mostly known already.
    BodyState* body = BodyAbove(s);
    s->BoundEpoch = BodyEpoch;
    bool trigger = c.IsTrigger();
    int layer = c.Layer();
    if (s->InWorld) {
      if (!s->Dirty && body == s->Body && trigger == s->BuiltTrigger && layer == s->Layer) {
        if (s->Parked) Unpark(s);
        return;
      }
      RemoveFully(s);
    }
    s->Dirty = false;
    s->Moved = false;
    s->TurnsKnown = false;
    s->BuiltTrigger = trigger;
    s->Layer = layer;
    s->Shape = ShapeFor(c);
    s->Body = body;
    s->InWorld = true;
    if (body) {
      if (trigger) body->Triggers.push_back(s);
      else body->Members.push_back(s);
      body->NeedsRebuild = true;
      Queue(body);
    } else {
      s->World = Placement(c);
      s->Reach = ReachOf(s->Shape);
      AddStatic(s);
    }
  }

  // ---- bodies ----------------------------------------------------------------------------

  static std::uint32_t MembersGroup(const BodyState* b) {
    std::uint32_t g = 0;
    for (const ColliderState* s : b->Members) g |= LayerBit(s->Layer);
    return g;
  }
  static std::uint32_t MembersMask(const BodyState* b) {
    std::uint32_t m = 0;
    for (const ColliderState* s : b->Members) m |= PhysicsLayers::CollisionMask(s->Layer);
    return m;
  }

  void RebuildBody(BodyState* b) {
    RigidBody& rb = *b->Owner;
    glm::vec3 v = rb._velocity, w = rb._angularVelocity;
    if (b->Body) {
      v = ToGlm(b->Body->getLinearVelocity());
      w = ToGlm(b->Body->getAngularVelocity());
    }
    if (b->InWorld) {
      World->removeRigidBody(b->Body.get());
      b->InWorld = false;
      MoversDirty = true;
    }
    const bool kinematic = rb._isKinematic;
    if (b->Body && kinematic != b->BuiltKinematic) v = w = glm::vec3(0.0f);

    btTransform place = Placement(rb);
    btTransform inverse = place.inverse();
    b->Compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b->Members.size()));
    for (std::size_t i = 0; i < b->Members.size(); ++i) {
      ColliderState* s = b->Members[i];
      s->Shape = ShapeFor(*s->Owner);
      s->Local = inverse * Placement(*s->Owner);
      s->LocalTurn = s->Local.getRotation();
      s->ChildIndex = static_cast<int>(i);
      b->Compound->addChildShape(s->Local, s->Shape);
    }
    btCollisionShape* shape = b->Members.empty() ? Shapes.Point() : b->Compound.get();
    btScalar mass = kinematic ? 0.0f : std::max(rb._mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    if (!b->Body) {
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
      b->Body = std::make_unique<btRigidBody>(info);
    } else {
      b->Body->setCollisionShape(shape);
      b->Body->setMassProps(mass, inertia);
    }
    btRigidBody* body = b->Body.get();
    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT & ~btCollisionObject::CF_STATIC_OBJECT;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    body->setFlags(rb._useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    body->setCenterOfMassTransform(place);
    body->setDamping(rb._linearDamping, rb._angularDamping);
    int locks = rb._locks;
    body->setLinearFactor(btVector3(locks & LockPositionX ? 0 : 1, locks & LockPositionY ? 0 : 1, locks & LockPositionZ ? 0 : 1));
    body->setAngularFactor(btVector3(locks & LockRotationX ? 0 : 1, locks & LockRotationY ? 0 : 1, locks & LockRotationZ ? 0 : 1));
    body->updateInertiaTensor();
    body->setUserIndex(KindBody);
    body->setUserPointer(b);
    body->forceActivationState(DISABLE_DEACTIVATION);
    b->BuiltKinematic = kinematic;
    World->addRigidBody(body, static_cast<int>(MembersGroup(b)), static_cast<int>(MembersMask(b)));
    MoversDirty = true;
    body->setGravity(rb._useGravity ? ToBt(Gravity) : btVector3(0, 0, 0));
    body->setLinearVelocity(kinematic ? btVector3(0, 0, 0) : ToBt(v));
    body->setAngularVelocity(kinematic ? btVector3(0, 0, 0) : ToBt(w));
    b->InWorld = true;
    EverAdded = true;

    for (ColliderState* s : b->Triggers) {
      s->Shape = ShapeFor(*s->Owner);
      s->Local = inverse * Placement(*s->Owner);
      s->LocalTurn = s->Local.getRotation();
      if (!s->Object) AddBodyTrigger(s, place);
      else s->Object->setCollisionShape(s->Shape);
    }
    FollowBody(b);
    b->NeedsRebuild = false;
  }

  // Places the body's trigger objects and refreshes its bounds after the body moved.
  void FollowBody(BodyState* b) {
    const btTransform& place = b->Body->getWorldTransform();
    for (ColliderState* s : b->Triggers) {
      if (!s->Object) continue;
      s->Object->setWorldTransform(place * s->Local);
      s->Object->setInterpolationWorldTransform(place * s->Local);
      World->RefreshAabb(s->Object);
    }
    World->RefreshAabb(b->Body.get());
  }

  void ProcessBody(BodyState* b) {
    b->Queued = false;
    if (b->NeedsRebuild) RebuildBody(b);
  }

  // A node written from code: a static collider moves, a kinematic body is driven, a
  // dynamic body teleports (keeping its velocity).
  void NodeMoved(Node* node) {
    SceneObject* o = node->Object();
    if (!o || o->IsDestroyed()) return;
    const auto& comps = o->Components();
    // A node whose colliders and body have all left the world is no longer watched (a block
    // switched off for good still moves with its field); registering one watches it again.
    bool watched = false;
    for (std::size_t i = 0; i < comps.size(); ++i) {
      if (const int k = o->KnownClass(i); detail::KnownNotA<Collider>(k) && detail::KnownNotA<RigidBody>(k)) continue;
      Component* comp = comps[i].get();
      if (comp->IsDestroyed()) continue;
      if (auto* c = comp->As<Collider>()) {
        ColliderState* s = c->_state;
        if (s && (s->Registered || s->InWorld)) watched = true;
        if (!s || !s->InWorld) continue;
        if (!s->Registered || s->Queued || s->Parked) {
          s->Moved = true;  // followed when it is switched back on or processed
          continue;
        }
        if (!s->Body) {
          // Re-parented under a body? Then it joins it.
          if (node->Parent() && BodyAbove(s)) {
            s->Dirty = true;
            Queue(s);
          } else {
            UpdateStatic(s);
          }
        } else if (BodyAbove(s) != s->Body) {
          s->Dirty = true;
          Queue(s);
        } else if (!LocalUnchanged(s)) {
          s->Body->NeedsRebuild = true;
          Queue(s->Body);
        }
      } else if (auto* rb = comp->As<RigidBody>()) {
        BodyState* b = rb->_state;
        if (b) watched = true;
        if (!b || !b->InWorld || b->NeedsRebuild) continue;
        btTransform t = Placement(*rb);
        if (Same(t, b->Body->getWorldTransform())) continue;
        if (b->BuiltKinematic) b->Body->setWorldTransform(t);
        else b->Body->setCenterOfMassTransform(t);
        FollowBody(b);
      }
    }
    if (!watched) node->SetWatched(false);
  }

  bool LocalUnchanged(const ColliderState* s) {
    BodyState* b = s->Body;
    // No node is written while the moved ones are read: a body's placement holds for all of
    // its colliders' moves in one pass (a tractor's every step).
    if (b->InverseTaken != MovedPasses) {
      b->Inverse = Placement(*b->Owner).inverse();
      b->InverseTaken = MovedPasses;
    }
    btTransform local = b->Inverse * Placement(*s->Owner);
    return Near(local, s->Local, s->LocalTurn);
  }

  void RefreshFilters() {
    LayerRevision = PhysicsLayers::Revision();
    const std::uint32_t only = PhysicsLayers::TriggersOnlyMask();
    // Static colliders whose layer joined or left the trigger-only ones change sides.
    FieldContacts->Clear();
    Field.ForEach([&](std::uint32_t, const FieldGrid::Entry& e) {
      if (!(LayerBit(e.State->Layer) & only)) {
        e.State->Dirty = true;
        Queue(e.State);
      }
    });
    btCollisionObjectArray& all = World->getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
      btCollisionObject* o = all[i];
      btBroadphaseProxy* p = o->getBroadphaseHandle();
      if (o->getUserIndex() == KindCollider) {
        auto* s = static_cast<ColliderState*>(o->getUserPointer());
        if (!s->Body && (LayerBit(s->Layer) & only)) {
          s->Dirty = true;
          Queue(s);
        }
        if (s->Parked) continue;
        p->m_collisionFilterGroup = static_cast<int>(LayerBit(s->Layer));
        p->m_collisionFilterMask = static_cast<int>(PhysicsLayers::CollisionMask(s->Layer));
      } else if (o->getUserIndex() == KindBody) {
        auto* b = static_cast<BodyState*>(o->getUserPointer());
        p->m_collisionFilterGroup = static_cast<int>(MembersGroup(b));
        p->m_collisionFilterMask = static_cast<int>(MembersMask(b));
      }
    }
    FilteredPairs drop;
    drop.Filter = &Filter;
    World->getPairCache()->processAllOverlappingPairs(&drop, Dispatcher.get());
    // Pairs the new table allows: every moving object asks the broadphase again.
    for (BodyState* b : Bodies) {
      if (!b->InWorld) continue;
      Broadphase->setAabbForceUpdate(b->Body->getBroadphaseHandle(), b->Body->getBroadphaseHandle()->m_aabbMin,
                                     b->Body->getBroadphaseHandle()->m_aabbMax, Dispatcher.get());
      for (ColliderState* t : b->Triggers)
        if (t->Object)
          Broadphase->setAabbForceUpdate(t->Object->getBroadphaseHandle(), t->Object->getBroadphaseHandle()->m_aabbMin,
                                         t->Object->getBroadphaseHandle()->m_aabbMax, Dispatcher.get());
    }
  }

  void RebuildMovers() {
    Movers.clear();
    FieldTriggers.clear();
    for (BodyState* b : Bodies) {
      if (!b->InWorld) continue;
      Movers.push_back(b->Body.get());
      for (ColliderState* t : b->Triggers)
        if (t->Object) {
          Movers.push_back(t->Object);
          FieldTriggers.push_back(t);
        }
    }
    MoversDirty = false;
  }

  void Settle() {
    // The dynamic tree moves new leaves to its fixed set over two passes.
    for (int i = 0; i < 3; ++i) Broadphase->calculateOverlappingPairs(Dispatcher.get());
    AddedSinceSettle = 0;
  }

  ColliderState* NewState() {
    if (FreeStates.empty()) {
      constexpr std::size_t BlockSize = 1024;
      StateBlocks.push_back(std::make_unique<ColliderState[]>(BlockSize));
      ColliderState* block = StateBlocks.back().get();
      for (std::size_t i = BlockSize; i-- > 0;) FreeStates.push_back(block + i);
    }
    ColliderState* s = FreeStates.back();
    FreeStates.pop_back();
    return s;
  }

  void FreeGraveyard() {
    std::erase_if(Graveyard, [this](ColliderState* s) {
      if (s->Queued) return false;
      *s = ColliderState();
      FreeStates.push_back(s);
      return true;
    });
  }

  // Colliders of a scene that went since the last step leave the world here. When they are all
  // the world holds, the broadphase is emptied whole instead of taking tens of thousands of
  // entries out of Bullet's tree one by one.
  void LetGo() {
    if (Leaving.empty()) return;
    std::size_t objects = 0, blocks = 0;
    for (ColliderState* s : Leaving) {
      if (s->Object && !s->Body) ++objects;
      if (InField(s)) ++blocks;
    }
    if (blocks != 0 && blocks == Field.Size()) {
      // The whole field goes: emptied at once, not block by block.
      FieldContacts->Clear();
      Field.Clear();
      for (ColliderState* s : Leaving)
        if (InField(s)) {
          s->Slot = FieldGrid::None;
          s->InWorld = false;
          s->Parked = false;
        }
    }
    if (AnyBodyInWorld() || objects == 0 || objects != static_cast<std::size_t>(World->getNumCollisionObjects())) {
      for (ColliderState* s : Leaving) RemoveFully(s);
    } else {
      EmptyBroadphase();
      for (ColliderState* s : Leaving) {
        s->Object = nullptr;
        s->Proxy = nullptr;
        s->InWorld = false;
        s->Parked = false;
      }
    }
    Graveyard.insert(Graveyard.end(), Leaving.begin(), Leaving.end());
    Leaving.clear();
  }

  bool AnyBodyInWorld() const {
    return std::any_of(Bodies.begin(), Bodies.end(), [](const BodyState* b) { return b->InWorld; });
  }

  // Takes every collision object out of the world and deletes it, with every pair. Only when
  // no body is in the world: what is left are colliders' own objects.
  void EmptyBroadphase() {
    struct All : btOverlapCallback {
      bool processOverlap(btBroadphasePair&) override { return true; }
    } all;
    World->getPairCache()->processAllOverlappingPairs(&all, Dispatcher.get());
    btCollisionObjectArray& objects = World->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      objects[i]->setBroadphaseHandle(nullptr);
      delete objects[i];
    }
    objects.clear();
    for (int stage = 0; stage <= btDbvtBroadphase::STAGECOUNT; ++stage) {
      for (btDbvtProxy* p = Broadphase->m_stageRoots[stage]; p;) {
        btDbvtProxy* next = p->links[1];
        btAlignedFree(p);
        p = next;
      }
      Broadphase->m_stageRoots[stage] = nullptr;
    }
    // Emptied as taking the entries out one by one would leave the trees (their walk state
    // kept), so that the next level meets the same broadphase.
    for (btDbvt& set : Broadphase->m_sets) {
      const int lookahead = set.m_lkhd;
      const unsigned path = set.m_opath;
      set.clear();
      set.m_lkhd = lookahead;
      set.m_opath = path;
    }
    Broadphase->m_needcleanup = true;
    Broadphase->Forget();
    Unparked.clear();
    MoversDirty = true;
  }

  // The last collider of a scene clear is gone: the world lets go of all of them now, before
  // the next scene is built, and their records go whole. Inside a step the usual way is kept:
  // its callbacks still read the records.
  void LetGoOfAll() {
    if (Stepping || InSync) return;
    for (const BodyState* b : Bodies)
      if (!b->Members.empty() || !b->Triggers.empty()) return;
    if (AnyBodyInWorld()) {
      LetGo();
    } else {
      FieldContacts->Clear();
      Field.Clear();
      if (World->getNumCollisionObjects() != 0) EmptyBroadphase();
      Leaving.clear();
    }
    Contacts.Clear();
    PendingColliders.clear();
    Graveyard.clear();
    Unparked.clear();
    FieldTriggers.clear();
    MoversDirty = true;
    FreeStates.clear();
    StateBlocks.clear();
  }

  void Sync() {
    if (InSync) return;
    InSync = true;
    LetGo();
    RenewIfEmpty();
    if (LayerRevision != PhysicsLayers::Revision()) RefreshFilters();

    Node::TakeMovedQueue(Moved);
    ++MovedPasses;
    for (Node* n : Moved) NodeMoved(n);
    Moved.clear();

    // Index loops: processing may queue more (a collider joining a body queues the body).
    for (std::size_t i = 0; i < PendingColliders.size(); ++i) ProcessCollider(PendingColliders[i]);
    PendingColliders.clear();
    for (std::size_t i = 0; i < PendingBodies.size(); ++i) ProcessBody(PendingBodies[i]);
    PendingBodies.clear();

    if (PurgeParked) {
      ParkedPairs drop;
      World->getPairCache()->processAllOverlappingPairs(&drop, Dispatcher.get());
      PurgeParked = false;
    }
    PairUnparked();
    if (MoversDirty) RebuildMovers();
    if (AddedSinceSettle >= SettleAfter) Settle();
    if (Contacts.PairCount() == 0) FreeGraveyard();
    InSync = false;
  }

  // Rays through the field's blocks (the game's own rays never ask for a trigger-only layer):
  // the cells under the ray's bounds when they are few, as under a short or steep ray, else
  // every block; a box test each, then Bullet's own ray test on the blocks it passes.
  void RayTestField(const btVector3& from, const btVector3& to, std::uint32_t mask,
                    btCollisionWorld::RayResultCallback& cb) const {
    if (Field.Size() == 0) return;
    const btTransform fromPlace(btQuaternion::getIdentity(), from), toPlace(btQuaternion::getIdentity(), to);
    const btVector3 way = to - from;
    btCollisionObject probe;
    probe.setUserIndex(KindCollider);
    auto test = [&](std::uint32_t, const FieldGrid::Entry& e) {
      ColliderState* s = e.State;
      if (s->Parked || !(LayerBit(s->Layer) & mask)) return;
      btScalar near = 0, far = cb.m_closestHitFraction;
      for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(way[axis]) < SIMD_EPSILON) {
          if (from[axis] < e.Lo[axis] || from[axis] > e.Hi[axis]) return;
          continue;
        }
        btScalar a = (e.Lo[axis] - from[axis]) / way[axis], b = (e.Hi[axis] - from[axis]) / way[axis];
        if (a > b) std::swap(a, b);
        near = std::max(near, a);
        far = std::min(far, b);
        if (near > far) return;
      }
      probe.setCollisionShape(s->Shape);
      probe.setWorldTransform(s->World);
      probe.setUserPointer(s);
      btCollisionWorld::rayTestSingle(fromPlace, toPlace, &probe, s->Shape, s->World, cb);
    };
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    if (Field.CellsWalked(lo, hi) < static_cast<double>(Field.Size())) Field.Query(lo, hi, test);
    else Field.ForEach(test);
  }

  ColliderState* StateOf(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == KindCollider) return static_cast<ColliderState*>(o->getUserPointer());
    if (o->getUserIndex() != KindBody) return nullptr;
    auto* b = static_cast<const BodyState*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(b->Members.size()))
      return b->Members[static_cast<std::size_t>(childIndex)];
    return b->Members.size() == 1 ? b->Members[0] : nullptr;
  }

  void ReadContacts() {
    const int count = Dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
      btPersistentManifold* m = Dispatcher->getManifoldByIndexInternal(i);
      const int points = m->getNumContacts();
      if (points == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      const bool compound = o0->getUserIndex() == KindBody || o1->getUserIndex() == KindBody;
      // A compound's manifold belongs to one pair of its children: its points mostly name the
      // same two, whose first touch is enough.
      int touched0 = -2, touched1 = -2;
      for (int j = 0; j < points; ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.m_index0 == touched0 && pt.m_index1 == touched1) continue;
        ColliderState* a = StateOf(o0, pt.m_index0);
        ColliderState* b = StateOf(o1, pt.m_index1);
        if (!a || !b) continue;
        const bool trigger = a->BuiltTrigger || b->BuiltTrigger;
        // Triggers count real overlap only; the manifold also keeps points just apart.
        if (trigger ? pt.getDistance() >= 0.0f : pt.getDistance() > ContactSlop) continue;
        if (!PhysicsLayers::Collide(a->Layer, b->Layer)) continue;
        Contacts.Touch(a, b, trigger);
        if (!compound) break;
        touched0 = pt.m_index0;
        touched1 = pt.m_index1;
      }
    }
    FieldContacts->ForEachTouching([this](ColliderState* t, ColliderState* b) {
      if (PhysicsLayers::Collide(t->Layer, b->Layer)) Contacts.Touch(t, b, true);
    });
  }

  void WriteBack() {
    for (BodyState* b : Bodies) {
      if (!b->InWorld) continue;
      if (!b->BuiltKinematic) {
        const btTransform& t = b->Body->getWorldTransform();
        b->Owner->GetNode().SetPositionAndRotation(ToGlm(t.getOrigin()), ToGlm(t.getRotation()));
      }
      FollowBody(b);
    }
    // Those moves are the simulation's own, not code's.
    Node::TakeMovedQueue(Moved);
    Moved.clear();
  }
};

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Instance() {
  // Never destroyed: components may still let go of it while the program exits.
  if (!g_world) g_world = new PhysicsWorld();
  return *g_world;
}

PhysicsWorld* PhysicsWorld::Existing() { return g_world; }

void PhysicsWorld::Register(Collider& c) {
  Impl& m = *_impl;
  m.EnsureHook();
  ColliderState* s = c._state;
  if (!s) {
    s = m.NewState();
    s->Owner = &c;
    s->Id = ++m.NextId;
    c._state = s;
    ++m.LiveStates;
  }
  if (s->Registered) return;
  s->Registered = true;
  ++s->Serial;
  m.Queue(s);
  // Processing reads its placement: a node nothing watched yet needs no notice (a field's
  // reveal registers thousands); one watched already is noticed as ever, for its other parts.
  c.GetNode().SetWatched(true, false);
}

void PhysicsWorld::Unregister(Collider& c) {
  ColliderState* s = c._state;
  if (!s || !s->Registered) return;
  s->Registered = false;
  ++s->Serial;
  _impl->Queue(s);
}

void PhysicsWorld::Forget(Collider& c) {
  ColliderState* s = c._state;
  if (!s) return;
  c._state = nullptr;
  s->Owner = nullptr;
  s->Registered = false;
  ++s->Serial;
  --_impl->LiveStates;
  // A scene going takes its colliders out together, at its last one or else at the next step;
  // one collider going in play leaves at once, so that the pairs change in the order they
  // always have.
  if (Scene::Clearing()) {
    _impl->Leaving.push_back(s);
    if (_impl->LiveStates == 0) _impl->LetGoOfAll();
    return;
  }
  _impl->RemoveFully(s);
  _impl->Graveyard.push_back(s);
}

void PhysicsWorld::Changed(Collider& c) {
  ColliderState* s = c._state;
  if (!s) return;
  s->Dirty = true;
  _impl->Queue(s);
}

void PhysicsWorld::Register(RigidBody& rb) {
  Impl& m = *_impl;
  m.EnsureHook();
  if (rb._state) return;
  ++m.BodyEpoch;
  auto* b = new BodyState();
  b->Owner = &rb;
  rb._state = b;
  m.Bodies.push_back(b);
  m.Queue(b);
  rb.GetNode().SetWatched(true, false);
  // Colliders already in the world below it now belong to it.
  for (Collider* c : rb.Object()->GetComponentsInChildren<Collider>())
    if (c->_state && c->_state->Registered) m.Queue(c->_state);
}

void PhysicsWorld::Unregister(RigidBody& rb) {
  Impl& m = *_impl;
  BodyState* b = rb._state;
  if (!b) return;
  ++m.BodyEpoch;
  if (b->Body) {
    rb._velocity = b->BuiltKinematic ? glm::vec3(0.0f) : ToGlm(b->Body->getLinearVelocity());
    rb._angularVelocity = b->BuiltKinematic ? glm::vec3(0.0f) : ToGlm(b->Body->getAngularVelocity());
    if (b->InWorld) m.World->removeRigidBody(b->Body.get());
    m.MoversDirty = true;
  }
  // Its colliders stay registered and find their new place (static, or a body further up).
  for (ColliderState* s : b->Members) {
    s->InWorld = false;
    s->Body = nullptr;
    s->ChildIndex = -1;
    if (s->Owner && s->Registered) m.Queue(s);
  }
  for (ColliderState* s : b->Triggers) {
    m.RemoveObject(s);
    s->InWorld = false;
    s->Body = nullptr;
    if (s->Owner && s->Registered) m.Queue(s);
  }
  std::erase(m.Bodies, b);
  std::erase(m.PendingBodies, b);
  rb._state = nullptr;
  delete b;
}

void PhysicsWorld::Changed(RigidBody& rb) {
  BodyState* b = rb._state;
  if (!b) return;
  b->NeedsRebuild = true;
  _impl->Queue(b);
}

void PhysicsWorld::SetVelocity(RigidBody& rb, const glm::vec3& linear, const glm::vec3& angular) {
  BodyState* b = rb._state;
  if (!b || !b->Body || b->BuiltKinematic) {
    rb._velocity = linear;
    rb._angularVelocity = angular;
    if (!b || !b->Body) return;
  }
  if (b->BuiltKinematic) return;
  b->Body->setLinearVelocity(ToBt(linear));
  b->Body->setAngularVelocity(ToBt(angular));
}

glm::vec3 PhysicsWorld::Velocity(const RigidBody& rb) const {
  const BodyState* b = rb._state;
  if (!b || !b->Body) return rb._velocity;
  return ToGlm(b->Body->getLinearVelocity());
}

glm::vec3 PhysicsWorld::AngularVelocity(const RigidBody& rb) const {
  const BodyState* b = rb._state;
  if (!b || !b->Body) return rb._angularVelocity;
  return ToGlm(b->Body->getAngularVelocity());
}

void PhysicsWorld::AddForce(RigidBody& rb, const glm::vec3& force, bool impulse) {
  BodyState* b = rb._state;
  if (!b || !b->Body || b->BuiltKinematic || rb._isKinematic) return;
  if (impulse) b->Body->applyCentralImpulse(ToBt(force));
  else b->Body->applyCentralForce(ToBt(force));
}

RigidBody* PhysicsWorld::BodyOf(const Collider& c) const {
  if (!c._state || !c._state->Registered) return nullptr;
  BodyState* b = Impl::FindBody(c);
  return b ? b->Owner : nullptr;
}

bool PhysicsWorld::IsRegistered(const Collider& c) const { return c._state && c._state->Registered; }

void PhysicsWorld::Step(float dt) {
  Impl& m = *_impl;
  // The step's callbacks may clear the scene: its records must outlast them.
  struct Flag {
    bool& On;
    explicit Flag(bool& on) : On(on) { On = true; }
    ~Flag() { On = false; }
  } stepping(m.Stepping);
  m.Sync();
  m.World->stepSimulation(dt, 0, dt);
  // Triggers stand where the step's narrowphase met them: the field's pairs are met there too.
  m.FieldContacts->Step(m.FieldTriggers, m.Field, m.World->getDispatchInfo());
  ++m.Steps;
  m.WriteBack();
  m.ReadContacts();
  m.Contacts.Finish();
  m.FreeGraveyard();
}

void PhysicsWorld::Sync() { _impl->Sync(); }


std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float length,
                                                std::uint32_t layerMask) {
  Impl& m = *_impl;
  float len = glm::length(direction);
  if (!(len > 0.0f) || !(length > 0.0f) || layerMask == 0) return std::nullopt;
  glm::vec3 dir = direction / len;
  float reach = std::min(length, LongestRay);
  m.Sync();
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  struct Callback : btCollisionWorld::RayResultCallback {
    const Impl* W;
    std::uint32_t Mask;
    ColliderState* Hit = nullptr;
    btVector3 Normal{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & Mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderState* s = W->StateOf(r.m_collisionObject, child);
      if (!s || !(LayerBit(s->Layer) & Mask)) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      Hit = s;
      Normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  } cb;
  cb.W = &m;
  cb.Mask = layerMask;
  m.World->rayTest(from, to, cb);
  if (layerMask & PhysicsLayers::TriggersOnlyMask()) m.RayTestField(from, to, layerMask, cb);
  if (!cb.Hit || !cb.Hit->Owner) return std::nullopt;
  RaycastHit hit;
  hit.HitCollider = cb.Hit->Owner;
  hit.Distance = cb.m_closestHitFraction * reach;
  hit.Point = origin + dir * hit.Distance;
  hit.Normal = glm::normalize(ToGlm(cb.Normal));
  return hit;
}

void PhysicsWorld::Prepare() {
  _impl->Sync();
  _impl->Settle();
}

glm::vec3 PhysicsWorld::Gravity() const { return _impl->Gravity; }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  _impl->Gravity = g;
  _impl->World->setGravity(ToBt(g));
}

std::size_t PhysicsWorld::CollisionObjectCount() const {
  return static_cast<std::size_t>(_impl->World->getNumCollisionObjects()) + _impl->Field.Size();
}

std::size_t PhysicsWorld::OverlappingPairCount() const {
  return static_cast<std::size_t>(_impl->World->getPairCache()->getNumOverlappingPairs()) + _impl->FieldContacts->Count();
}

std::int64_t PhysicsWorld::StepCount() const { return _impl->Steps; }

}  // namespace qr
