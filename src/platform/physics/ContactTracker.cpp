#include "platform/physics/ContactTracker.hpp"

#include <algorithm>

#include "platform/core/SceneObject.hpp"
#include "platform/physics/BodyState.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/ColliderState.hpp"
#include "platform/physics/RigidBody.hpp"

namespace qr {

std::uint64_t ContactTracker::Key(const ColliderState* a, const ColliderState* b) {
  std::uint32_t lo = a->Id < b->Id ? a->Id : b->Id, hi = a->Id < b->Id ? b->Id : a->Id;
  return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

namespace {
// A component's trigger calls are for colliders of the tag it names, or for all.
bool Takes(const Component& c, const Collider& other) {
  const char* tag = c.TriggerTag();
  return !tag || other.CompareTag(tag);
}

bool TakesTriggersFrom(const SceneObject& target, const Collider& other) {
  if (!target.HasTriggerHandlers()) return false;
  for (const auto& c : target.Components())
    if ((c->Hooks() & HookTrigger) && !c->IsDestroyed() && Takes(*c, other)) return true;
  return false;
}
}  // namespace

bool ContactTracker::TriggerHeard(const ColliderState* self, const ColliderState* other) {
  // A collider on its way out: left to the usual path, which checks at each call.
  if (!self->Owner || !other->Owner) return true;
  const SceneObject* own = self->Owner->Object();
  if (TakesTriggersFrom(*own, *other->Owner)) return true;
  const SceneObject* body = self->Body && self->Body->Owner ? self->Body->Owner->Object() : nullptr;
  return body && body != own && TakesTriggersFrom(*body, *other->Owner);
}

bool ContactTracker::Alive(const ColliderState* s, std::uint32_t serial) {
  return s->Owner && s->Registered && s->Serial == serial;
}

void ContactTracker::Touch(ColliderState* a, ColliderState* b, bool trigger) {
  if (b->Id < a->Id) std::swap(a, b);
  _touched.push_back({Key(a, b), a, b, trigger});
}

void ContactTracker::GoingOn(const ColliderState* a, const ColliderState* b) { _goingOn.push_back(Key(a, b)); }

void ContactTracker::Finish() {
  _calls.clear();
  // The step's touches in key order, each pair once, met against the pairs kept so far (in
  // key order too). Pairs new in this step join in that order: in collider order, not in the
  // order the broadphase found them. A handful of pairs a step: sorting beats any map.
  const auto byKey = [](const auto& x, const auto& y) { return x.Key < y.Key; };
  std::sort(_touched.begin(), _touched.end(), byKey);
  _touched.erase(std::unique(_touched.begin(), _touched.end(), [](const Touched& x, const Touched& y) { return x.Key == y.Key; }),
                 _touched.end());
  const std::size_t known = _pairs.size();
  std::size_t j = 0;
  for (const Touched& t : _touched) {
    while (j < _keys.size() && _keys[j].Key < t.Key) ++j;
    if (j < _keys.size() && _keys[j].Key == t.Key) {
      Pair& p = _pairs[_keys[j].Index];
      if (p.SerialA != t.A->Serial || p.SerialB != t.B->Serial || p.Trigger != t.Trigger) {
        // The old overlap ended silently (a collider left and came back, or turned into a trigger).
        p = {t.A, t.B, t.A->Serial, t.B->Serial, t.Trigger, true, true};
      } else {
        p.Touched = true;
      }
      continue;
    }
    const bool fresh = std::find(_goingOn.begin(), _goingOn.end(), t.Key) == _goingOn.end();
    _pairs.push_back({t.A, t.B, t.A->Serial, t.B->Serial, t.Trigger, true, fresh});
  }
  _touched.clear();
  _goingOn.clear();

  std::size_t kept = 0;
  for (std::size_t i = 0; i < _pairs.size(); ++i) {
    Pair p = _pairs[i];
    if (!Alive(p.A, p.SerialA) || !Alive(p.B, p.SerialB)) continue;
    if (!p.Touched) {
      _calls.push_back({p.A, p.B, p.SerialA, p.SerialB, p.Trigger ? Kind::TriggerExit : Kind::CollisionExit});
      continue;
    }
    Kind k = p.Trigger ? (p.Fresh ? Kind::TriggerEnter : Kind::TriggerStay)
                       : (p.Fresh ? Kind::CollisionEnter : Kind::CollisionStay);
    _calls.push_back({p.A, p.B, p.SerialA, p.SerialB, k});
    p.Fresh = false;
    p.Touched = false;
    _pairs[kept++] = p;
  }
  // The keys hold while no pair came or went, as in most steps (a pair renewed in place keeps
  // its key and its place).
  if (kept != known || _pairs.size() != known) {
    _pairs.resize(kept);
    _keys.clear();
    for (std::size_t i = 0; i < kept; ++i) _keys.push_back({Key(_pairs[i].A, _pairs[i].B), i});
    std::sort(_keys.begin(), _keys.end(), byKey);
  }

  // Calls may switch colliders off or destroy them; each one checks before it runs.
  for (const Call& c : _calls) {
    CallSide(c, c.A, c.SerialA, c.B, c.SerialB);
    CallSide(c, c.B, c.SerialB, c.A, c.SerialA);
  }
  _calls.clear();
}

void ContactTracker::CallSide(const Call& call, ColliderState* self, std::uint32_t selfSerial, ColliderState* other,
                              std::uint32_t otherSerial) {
  const bool trigger =
      call.What == Kind::TriggerEnter || call.What == Kind::TriggerStay || call.What == Kind::TriggerExit;
  // Only classes that override a hook of this kind are called: for the others it does nothing.
  const unsigned hook = trigger ? HookTrigger : HookCollision;
  for (int side = 0; side < 2; ++side) {
    if (!Alive(self, selfSerial) || !Alive(other, otherSerial)) return;
    SceneObject* own = self->Owner->Object();
    SceneObject* target = own;
    if (side == 1) {
      if (!self->Body || !self->Body->Owner) return;
      target = self->Body->Owner->Object();
      if (target == own) return;
    }
    if (!(trigger ? target->HasTriggerHandlers() : target->HasCollisionHandlers())) continue;
    // Index loop: a callback may add components, or take the objects down (a scene clear
    // deletes them at once), so after each call liveness comes before the object is read again.
    for (std::size_t i = 0; i < target->Components().size(); ++i) {
      Component* comp = target->Components()[i].get();
      if (!(comp->Hooks() & hook) || !comp->IsActiveAndEnabled()) continue;
      Collider& o = *other->Owner;
      if (trigger && !Takes(*comp, o)) continue;
      switch (call.What) {
        case Kind::TriggerEnter: comp->OnTriggerEnter(o); break;
        case Kind::TriggerStay: comp->OnTriggerStay(o); break;
        case Kind::TriggerExit: comp->OnTriggerExit(o); break;
        case Kind::CollisionEnter: comp->OnCollisionEnter(o); break;
        case Kind::CollisionStay: comp->OnCollisionStay(o); break;
        case Kind::CollisionExit: comp->OnCollisionExit(o); break;
      }
      if (!Alive(self, selfSerial) || !Alive(other, otherSerial)) return;
    }
  }
}

void ContactTracker::Clear() {
  _pairs.clear();
  _keys.clear();
  _touched.clear();
  _calls.clear();
  _goingOn.clear();
}

}  // namespace qr
