#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "platform/physics/RaycastHit.hpp"

namespace qr {

class Collider;
class RigidBody;

// The one physics world (Bullet behind it), made on first use. It steps in the frame's fixed
// steps: it takes in the changes made since the last step (switched, moved or reshaped
// colliders and bodies), steps, writes dynamic bodies back to their nodes and then delivers
// the trigger and contact callbacks of that step.
class PhysicsWorld {
 public:
  static PhysicsWorld& Instance();
  // Null until something made the world.
  static PhysicsWorld* Existing();

  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  ~PhysicsWorld();

  // Components report here; the world applies the changes at the next step or query.
  void Register(Collider& c);
  void Unregister(Collider& c);
  // The collider's memory is going away.
  void Forget(Collider& c);
  void Changed(Collider& c);
  void Register(RigidBody& b);
  void Unregister(RigidBody& b);
  void Changed(RigidBody& b);
  void SetVelocity(RigidBody& b, const glm::vec3& linear, const glm::vec3& angular);
  glm::vec3 Velocity(const RigidBody& b) const;
  glm::vec3 AngularVelocity(const RigidBody& b) const;
  void AddForce(RigidBody& b, const glm::vec3& force, bool impulse);
  RigidBody* BodyOf(const Collider& c) const;
  bool IsRegistered(const Collider& c) const;

  // One fixed step of dt seconds with its callbacks (the frame's fixed-step hook calls this).
  void Step(float dt);
  // Applies every pending change now.
  void Sync();
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float length,
                                    std::uint32_t layerMask);
  void Prepare();
  glm::vec3 Gravity() const;
  void SetGravity(const glm::vec3& g);

  // Figures for tests and benchmarks.
  std::size_t CollisionObjectCount() const;
  std::size_t OverlappingPairCount() const;
  std::int64_t StepCount() const;

 private:
  PhysicsWorld();
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace qr
