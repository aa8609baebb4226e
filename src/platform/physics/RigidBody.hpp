#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

class PhysicsWorld;
struct BodyState;

// Axes a body may not move or turn along (combine with |).
enum BodyLock : int {
  LockPositionX = 1 << 0,
  LockPositionY = 1 << 1,
  LockPositionZ = 1 << 2,
  LockRotationX = 1 << 3,
  LockRotationY = 1 << 4,
  LockRotationZ = 1 << 5,
  LockRotation = LockRotationX | LockRotationY | LockRotationZ,
};

// A simulated body on a scene object; the solid colliders on its object and below it (up to
// another body) are its shape. A dynamic body moves under gravity and contacts and writes its
// placement to the node after each fixed step; writing the node from code teleports it. A
// kinematic body follows its node and pushes dynamic bodies without being pushed.
class RigidBody : public Component {
  QR_COMPONENT(RigidBody)
 public:
  ~RigidBody() override;

  float Mass() const { return _mass; }
  void SetMass(float mass);
  // Linear velocity in world units per second.
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  // Angular velocity in radians per second about world axes.
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& velocity);
  // Switching kinematic on or off stops the body (both velocities become zero).
  bool IsKinematic() const { return _isKinematic; }
  void SetKinematic(bool kinematic);
  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool useGravity);
  int Locks() const { return _locks; }
  void SetLocks(int locks);
  // Fraction of velocity lost per second (0: none, 1: all).
  float LinearDamping() const { return _linearDamping; }
  float AngularDamping() const { return _angularDamping; }
  void SetDamping(float linear, float angular);
  // A force (mass × acceleration) applied over the next step; ignored while kinematic.
  void AddForce(const glm::vec3& force);
  // An instant change of momentum; ignored while kinematic.
  void AddImpulse(const glm::vec3& impulse);

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  float _mass = 1.0f;
  bool _isKinematic = false;
  bool _useGravity = true;
  int _locks = 0;
  float _linearDamping = 0.0f;
  float _angularDamping = 0.05f;

  // Held here while the body is not in the world, and read back when it leaves.
  glm::vec3 _velocity{0.0f};
  glm::vec3 _angularVelocity{0.0f};

  BodyState* _state = nullptr;  // the world's record while registered
};

}  // namespace qr
