#pragma once
#include <cstdint>

#include <btBulletDynamicsCommon.h>

namespace qr {

class Collider;
struct BodyState;

// The physics world's record of one collider, kept from its first registration until the
// world has let go of every reference to it (its pairs are dropped after the step following
// the collider's end).
struct ColliderState {
  Collider* Owner = nullptr;  // null once the component's memory is gone
  std::uint32_t Id = 0;       // stable order of pairs, the same run after run
  std::uint32_t Serial = 0;   // bumped when the collider joins or leaves: ends its overlaps
  bool Registered = false;    // enabled on an active object
  bool Dirty = false;         // shape, centre or trigger flag changed
  bool Queued = false;        // waiting in the world's list of changes

  // What the world built for it.
  bool InWorld = false;
  bool Parked = false;        // static, switched off, filtered out of the broadphase
  bool BuiltTrigger = false;
  int Layer = 0;
  BodyState* Body = nullptr;  // body it belongs to, null when static
  int ChildIndex = -1;        // place in the body's compound (solid members)
  btCollisionObject* Object = nullptr;  // own object: static colliders and body triggers
  btCollisionShape* Shape = nullptr;    // shared, owned by the shape cache
  btTransform Local = btTransform::getIdentity();  // relative to the body
  btTransform World = btTransform::getIdentity();  // last placement given to a static object
};

}  // namespace qr
