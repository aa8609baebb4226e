#pragma once
#include <cstdint>

#include <btBulletDynamicsCommon.h>

namespace qr {

class Collider;
struct BodyState;

// The physics world's record of one collider, kept from its first registration until the
// world has let go of every reference to it (its pairs are dropped after the step following
// the collider's end). The fields read when a block is switched off or on come first, in one
// cache line: a field switches hundreds of them a frame.
struct ColliderState {
  Collider* Owner = nullptr;            // null once the component's memory is gone
  btBroadphaseProxy* Proxy = nullptr;   // its broadphase entry, kept here to switch it cheaply
  BodyState* Body = nullptr;            // body it belongs to, null when static
  std::uint32_t Id = 0;                 // stable order of pairs, the same run after run
  std::uint32_t Serial = 0;             // bumped when the collider joins or leaves: ends its overlaps
  std::uint32_t BoundEpoch = 0;         // when Body was last looked up (bodies joining or leaving bump it)
  int Layer = 0;
  bool Registered = false;  // enabled on an active object
  bool Dirty = false;       // shape, centre or trigger flag changed
  bool Queued = false;      // waiting in the world's list of changes
  bool Moved = false;       // its node moved while it could not follow (switched off, queued)
  bool InWorld = false;
  bool Parked = false;      // static, switched off, filtered out of the broadphase
  bool BuiltTrigger = false;
  bool FieldPaired = false;  // may be in a pair of the field's: dropping its pairs must look
  std::uint32_t Slot = 0xFFFFFFFFu;  // place in the field grid, for a block kept out of Bullet's broadphase
  std::uint32_t Uid = 0;             // the broadphase id Bullet would have given such a block

  // The body above it as last found, and when: valid while neither the bodies nor any tree change.
  BodyState* Above = nullptr;
  std::uint32_t AboveEpoch = 0;
  std::uint64_t AboveClock = 0;
  int ChildIndex = -1;                  // place in the body's compound (solid members)
  btCollisionObject* Object = nullptr;  // own object: static colliders and body triggers
  btCollisionShape* Shape = nullptr;    // shared, owned by the shape cache
  btScalar Reach = 0;                   // radius of a sphere around the shape
  btTransform Local = btTransform::getIdentity();  // relative to the body
  btQuaternion LocalTurn = btQuaternion::getIdentity();  // Local's rotation
  btTransform World = btTransform::getIdentity();  // last placement given to a static object
  // A static collider's node's Turns() when Shape and World's basis were last worked out from
  // it, bit for bit (TurnsKnown): while the count stays, a move changes only World's origin.
  std::uint32_t Turns = 0;
  bool TurnsKnown = false;
  btVector3 Extent{0, 0, 0};  // with TurnsKnown, a box's bounds about World's origin, without slack
};

}  // namespace qr
