#pragma once
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace qr {

class RigidBody;
struct ColliderState;

// The physics world's record of one registered rigid body.
struct BodyState {
  RigidBody* Owner = nullptr;
  std::unique_ptr<btRigidBody> Body;
  std::unique_ptr<btCompoundShape> Compound;
  std::vector<ColliderState*> Members;   // solid colliders, in compound order
  std::vector<ColliderState*> Triggers;  // trigger colliders, each with its own object
  bool InWorld = false;
  bool Queued = false;
  bool NeedsRebuild = true;  // mass, flags or shape changed
  bool BuiltKinematic = false;
  // Its placement inverted, and in which pass over the moved nodes it was taken.
  btTransform Inverse = btTransform::getIdentity();
  std::uint64_t InverseTaken = 0;
};

}  // namespace qr
