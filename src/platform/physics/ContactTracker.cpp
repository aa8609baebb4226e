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
  std::uint64_t key = Key(a, b);
  auto it = _index.find(key);
  if (it == _index.end()) {
    const bool fresh = std::find(_goingOn.begin(), _goingOn.end(), key) == _goingOn.end();
    _index.emplace(key, _pairs.size());
    _pairs.push_back({a, b, a->Serial, b->Serial, trigger, true, fresh});
    return;
  }
  Pair& p = _pairs[it->second];
  if (p.SerialA != a->Serial || p.SerialB != b->Serial || p.Trigger != trigger) {
    // The old overlap ended silently (a collider left and came back, or turned into a trigger).
    p = {a, b, a->Serial, b->Serial, trigger, true, true};
    return;
  }
  p.Touched = true;
}

void ContactTracker::GoingOn(const ColliderState* a, const ColliderState* b) { _goingOn.push_back(Key(a, b)); }

void ContactTracker::Finish() {
  _calls.clear();
  _goingOn.clear();
  // Pairs new in this step: in collider order, not in the order the broadphase found them.
  if (_settled < _pairs.size()) {
    std::sort(_pairs.begin() + static_cast<std::ptrdiff_t>(_settled), _pairs.end(),
              [](const Pair& x, const Pair& y) { return Key(x.A, x.B) < Key(y.A, y.B); });
    for (std::size_t i = _settled; i < _pairs.size(); ++i) _index[Key(_pairs[i].A, _pairs[i].B)] = i;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < _pairs.size(); ++i) {
    Pair p = _pairs[i];
    std::uint64_t key = Key(p.A, p.B);
    if (!Alive(p.A, p.SerialA) || !Alive(p.B, p.SerialB)) {
      _index.erase(key);
      continue;
    }
    if (!p.Touched) {
      _calls.push_back({p.A, p.B, p.SerialA, p.SerialB, p.Trigger ? Kind::TriggerExit : Kind::CollisionExit});
      _index.erase(key);
      continue;
    }
    Kind k = p.Trigger ? (p.Fresh ? Kind::TriggerEnter : Kind::TriggerStay)
                       : (p.Fresh ? Kind::CollisionEnter : Kind::CollisionStay);
    _calls.push_back({p.A, p.B, p.SerialA, p.SerialB, k});
    p.Fresh = false;
    p.Touched = false;
    if (kept != i) _index[key] = kept;
    _pairs[kept++] = p;
  }
  _pairs.resize(kept);
  _settled = kept;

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
  for (int side = 0; side < 2; ++side) {
    if (!Alive(self, selfSerial) || !Alive(other, otherSerial)) return;
    SceneObject* own = self->Owner->Object();
    SceneObject* target = own;
    if (side == 1) {
      if (!self->Body || !self->Body->Owner) return;
      target = self->Body->Owner->Object();
      if (target == own) return;
    }
    if (!target->HasPhysicsHandlers()) continue;
    // Index loop: a callback may add components, or take the objects down (a scene clear
    // deletes them at once), so liveness comes before the object is read again.
    for (std::size_t i = 0;; ++i) {
      if (!Alive(self, selfSerial) || !Alive(other, otherSerial)) return;
      if (i >= target->Components().size()) break;
      Component* comp = target->Components()[i].get();
      if (!(comp->Hooks() & HookPhysics) || !comp->IsActiveAndEnabled()) continue;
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
    }
  }
}

void ContactTracker::Clear() {
  _pairs.clear();
  _settled = 0;
  _index.clear();
  _calls.clear();
  _goingOn.clear();
}

}  // namespace qr
