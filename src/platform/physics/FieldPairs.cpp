#include "platform/physics/FieldPairs.hpp"

#include <algorithm>
#include <functional>

#include "platform/physics/BoxGap.hpp"
#include "platform/physics/BulletConvert.hpp"
#include "platform/physics/ColliderState.hpp"
#include "platform/physics/FieldGrid.hpp"
#include "platform/physics/PhysicsLayers.hpp"

namespace qr {

namespace {
std::uint32_t Bit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

// A trigger's box, for the test of a block's bounds below.
struct TriggerBox {
  bool Valid = false;
  btVector3 Axis[3], Origin, Half;
  btVector3 Reach[3];  // each axis's components' sizes, for the reach of a block along it
};

TriggerBox BoxOf(const btCollisionObject& o) {
  TriggerBox t;
  if (o.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return t;
  const btMatrix3x3& basis = o.getWorldTransform().getBasis();
  for (int i = 0; i < 3; ++i) {
    t.Axis[i] = basis.getColumn(i);
    t.Reach[i] = t.Axis[i].absolute();
  }
  t.Origin = o.getWorldTransform().getOrigin();
  t.Half = static_cast<const btBoxShape*>(o.getCollisionShape())->getHalfExtentsWithMargin();
  t.Valid = true;
  return t;
}

// Whether a box block's bounds, less their contact slack (still holding the block, margin and
// all), lie apart from the trigger's box along one of the trigger's axes by well over the box
// gap test's own gap and rounding: the gap test would then part the two boxes too, so the
// block's collider, a cache miss away, need not be read. Most blocks near a trigger part so.
inline bool BoundsApart(const TriggerBox& t, const FieldGrid::Entry& e) {
  constexpr btScalar Beyond = btScalar(0.005);
  if (!t.Valid || !e.Box) return false;
  const btVector3 centre = btScalar(0.5) * (e.Lo + e.Hi);
  const btVector3 half = btScalar(0.5) * (e.Hi - e.Lo) -
                         btVector3(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  const btVector3 d = centre - t.Origin;
  for (int i = 0; i < 3; ++i) {
    const btVector3& a = t.Reach[i];
    const btScalar reach = t.Half[i] + half.x() * a.x() + half.y() * a.y() + half.z() * a.z();
    if (btFabs(t.Axis[i].dot(d)) - reach > Beyond) return true;
  }
  return false;
}

// Two boxes Bullet's box test would find no contact for.
bool ClearlyApart(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb) {
  return a->getShapeType() == BOX_SHAPE_PROXYTYPE && b->getShapeType() == BOX_SHAPE_PROXYTYPE &&
         BoxesClearlyApart(*static_cast<const btBoxShape*>(a), ta, *static_cast<const btBoxShape*>(b), tb);
}
}  // namespace

FieldPairs::FieldPairs(btCollisionConfiguration* config, bool recordFirstTests)
    : _dispatcher(config), _record(recordFirstTests) {}

FieldPairs::~FieldPairs() { Clear(); }

std::uint64_t FieldPairs::Key(const ColliderState* trigger, std::uint32_t slot) {
  return (static_cast<std::uint64_t>(trigger->Id) << 32) | slot;
}

void FieldPairs::Step(const std::vector<ColliderState*>& triggers, const FieldGrid& grid, const btDispatcherInfo& info) {
  Settle();
  if (grid.Size() == 0 && _pairs.empty()) return;
  for (Pair& p : _pairs) p.Seen = false;
  for (ColliderState* t : triggers) {
    const btBroadphaseProxy* tp = t->Object ? t->Object->getBroadphaseHandle() : nullptr;
    if (!tp) continue;
    const auto group = static_cast<std::uint32_t>(tp->m_collisionFilterGroup);
    const auto mask = static_cast<std::uint32_t>(tp->m_collisionFilterMask);
    if (!(mask & PhysicsLayers::TriggersOnlyMask())) continue;
    const TriggerBox box = BoxOf(*t->Object);
    // A field's blocks mostly share one layer: its mask is looked up once per run of them.
    int maskLayer = -1;
    std::uint32_t layerMask = PhysicsLayers::CollisionMask(maskLayer);
    // The same test as the broadphase's filter: both layers' bits, and a trigger on one side.
    grid.Query(tp->m_aabbMin, tp->m_aabbMax, [&](std::uint32_t slot, const FieldGrid::Entry& e) {
      // The filter asks the entry's copy of the collider's layer and kind; a switched-off
      // (parked) block is hidden, never walked. The collider itself, a cache miss away, is read
      // only for a block that may pair.
      if (e.Layer != maskLayer) {
        maskLayer = e.Layer;
        layerMask = PhysicsLayers::CollisionMask(maskLayer);
      }
      if (!(Bit(e.Layer) & mask) || !(group & layerMask)) return;
      if (!t->BuiltTrigger && !e.Trigger) return;
      // Most steps hold no pair at all: then a block apart from the trigger's box is passed by.
      // A pair, though, lives on while the bounds meet.
      const bool unpaired = _pairs.empty();
      if (unpaired && BoundsApart(box, e)) return;
      ColliderState* b = e.State;
      if (!unpaired) {
        if (auto it = _index.find(Key(t, slot)); it != _index.end()) {
          _pairs[it->second].Seen = true;
          return;
        }
        if (BoundsApart(box, e)) return;
      }
      // Until the boxes come near, a pair would only hold an empty manifold.
      if (ClearlyApart(t->Object->getCollisionShape(), t->Object->getWorldTransform(), b->Shape, b->World)) return;
      Add(t, b, slot);
      _pairs.back().Seen = true;
    });
  }
  for (std::size_t i = 0; i < _pairs.size();) {
    Pair& p = _pairs[i];
    // Bounds apart: the pair ends, as the broadphase drops its pairs. It must: a point met head on
    // stays in the manifold however far the trigger goes on along its normal.
    if (!p.Seen) {
      RemoveAt(i);
      continue;
    }
    btCollisionObject* block = p.BlockObject.get();
    block->setWorldTransform(p.Block->World);
    btCollisionObject* o0 = p.TriggerFirst ? p.Trigger->Object : block;
    btCollisionObject* o1 = p.TriggerFirst ? block : p.Trigger->Object;
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
    // Bounds meet but the boxes do not, and nothing is left to refresh: the test would change
    // nothing (most pairs, as a turned trigger's bounds reach well past its box). A pair's
    // algorithm and its empty manifold are made only once the test has to run.
    if ((p.Manifold ? p.Manifold->getNumContacts() == 0 : !p.Algorithm) &&
        ClearlyApart(p.Trigger->Object->getCollisionShape(), p.Trigger->Object->getWorldTransform(),
                     block->getCollisionShape(), block->getWorldTransform())) {
      ++i;
      continue;
    }
    if (!p.Algorithm) {
      if (_record && TryFirstTest(p, w0, w1)) {
        ++i;
        continue;
      }
      p.Algorithm = _dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    }
    if (p.Algorithm) {
      btManifoldResult result(&w0, &w1);
      p.Algorithm->processCollision(&w0, &w1, info, &result);
      if (result.getPersistentManifold()) p.Manifold = result.getPersistentManifold();
    }
    ++i;
  }
}

bool FieldPairs::Touches(const btPersistentManifold& m) {
  for (int j = 0; j < m.getNumContacts(); ++j)
    if (m.getContactPoint(j).getDistance() < btScalar(0)) return true;
  return false;
}

bool FieldPairs::TryFirstTest(Pair& p, const btCollisionObjectWrapper& w0, const btCollisionObjectWrapper& w1) {
  // Only where the dispatcher would make Bullet's box-box algorithm with a manifold of its own.
  const btCollisionObject* o0 = w0.getCollisionObject();
  const btCollisionObject* o1 = w1.getCollisionObject();
  if (w0.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE ||
      w1.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE || !_dispatcher.needsCollision(o0, o1))
    return false;
  FirstTest f;
  f.Points.Run(w0, w1);
  // No point: the manifold would stay empty, and an empty manifold is no different from none.
  if (f.Points.Count() == 0) return true;
  // Touching for sure, the pair is reported at once; anything nearer the edge takes the full path.
  const btCollisionShape* lo = std::min(o0->getCollisionShape(), o1->getCollisionShape(), std::less<>());
  const btCollisionShape* hi = std::max(o0->getCollisionShape(), o1->getCollisionShape(), std::less<>());
  if (lo != _thresholdOf[0] || hi != _thresholdOf[1]) {
    _threshold = BreakingThreshold(_dispatcher, *o0, *o1);
    _thresholdOf[0] = lo;
    _thresholdOf[1] = hi;
  }
  if (!f.Points.SurelyTouches(w0.getWorldTransform(), w1.getWorldTransform(), _threshold)) return false;
  f.TriggerWorld = p.Trigger->Object->getWorldTransform();
  f.BlockWorld = p.BlockObject->getWorldTransform();
  f.TriggerShape = p.Trigger->Object->getCollisionShape();
  p.Waiting = static_cast<int>(_waiting.size());
  _waiting.push_back(f);
  return true;
}

void FieldPairs::Make(Pair& p, const FirstTest& f) {
  // The manifold reads its objects' own places (and the trigger may have moved or been
  // reshaped since): they stand where the test met them while the points go in.
  btCollisionObject* trigger = p.Trigger->Object;
  btCollisionObject* block = p.BlockObject.get();
  const btTransform triggerNow = trigger->getWorldTransform();
  btCollisionShape* shapeNow = trigger->getCollisionShape();
  trigger->setWorldTransform(f.TriggerWorld);
  if (shapeNow != f.TriggerShape) trigger->setCollisionShape(f.TriggerShape);
  block->setWorldTransform(f.BlockWorld);
  btCollisionObject* o0 = p.TriggerFirst ? trigger : block;
  btCollisionObject* o1 = p.TriggerFirst ? block : trigger;
  btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
  p.Algorithm = _dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  btManifoldArray own;
  if (p.Algorithm) p.Algorithm->getAllContactManifolds(own);
  if (own.size() == 1) {
    p.Manifold = own[0];
    btManifoldResult result(&w0, &w1);
    result.setPersistentManifold(p.Manifold);
    f.Points.Replay(result);
  }
  if (shapeNow != f.TriggerShape) trigger->setCollisionShape(shapeNow);
  trigger->setWorldTransform(triggerNow);
  p.Waiting = -1;
}

void FieldPairs::Settle() {
  if (_waiting.empty()) return;
  for (Pair& p : _pairs)
    if (p.Waiting >= 0) Make(p, _waiting[static_cast<std::size_t>(p.Waiting)]);
  _waiting.clear();
}

void FieldPairs::Add(ColliderState* trigger, ColliderState* block, std::uint32_t slot) {
  std::unique_ptr<btCollisionObject> o;
  if (_spare.empty()) {
    o = std::make_unique<btCollisionObject>();
  } else {
    o = std::move(_spare.back());
    _spare.pop_back();
  }
  bullet::SetUpStatic(*o, block->Shape, block->World, block->BuiltTrigger);
  trigger->FieldPaired = true;
  block->FieldPaired = true;
  Pair p{trigger, block, std::move(o)};
  p.TriggerFirst = static_cast<std::uint32_t>(trigger->Object->getBroadphaseHandle()->m_uniqueId) < block->Uid;
  _index.emplace(Key(trigger, slot), _pairs.size());
  _pairs.push_back(std::move(p));
}

void FieldPairs::Release(Pair& p) {
  if (p.Algorithm) {
    p.Algorithm->~btCollisionAlgorithm();
    _dispatcher.freeCollisionAlgorithm(p.Algorithm);
  }
  p.Algorithm = nullptr;
  p.Manifold = nullptr;
  p.Waiting = -1;
  if (p.BlockObject) _spare.push_back(std::move(p.BlockObject));
}

void FieldPairs::RemoveAt(std::size_t i) {
  Pair& p = _pairs[i];
  _index.erase(Key(p.Trigger, p.Block->Slot));
  Release(p);
  if (i + 1 != _pairs.size()) {
    _pairs[i] = std::move(_pairs.back());
    _index[Key(_pairs[i].Trigger, _pairs[i].Block->Slot)] = i;
  }
  _pairs.pop_back();
}

void FieldPairs::DropPairsOf(ColliderState* s) {
  for (std::size_t i = 0; i < _pairs.size();) {
    if (_pairs[i].Trigger == s || _pairs[i].Block == s) RemoveAt(i);
    else ++i;
  }
  s->FieldPaired = false;
}

void FieldPairs::Clear() {
  for (Pair& p : _pairs) Release(p);
  _pairs.clear();
  _index.clear();
  _waiting.clear();
  _thresholdOf[0] = _thresholdOf[1] = nullptr;
}

}  // namespace qr
