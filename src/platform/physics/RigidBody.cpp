/*
 * Keeps a body's settings and passes changes on to the physics world. While _state is set and a
 * world exists, velocities are read from and written to the world; otherwise the body's own fields
 * hold them. Setters store the new value first and then report the body, and the world applies it
 * at its next step or query.
 */
#include "platform/physics/RigidBody.hpp"

#include "platform/core/Application.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace qr {

namespace {
void Report(RigidBody& b, BodyState* state) {
  if (state)
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->Changed(b);
}
}  // namespace

RigidBody::~RigidBody() {
  // Existing() rather than Instance(), so that destroying a body never creates a world.
  if (_state)
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->Unregister(*this);
}

void RigidBody::SetMass(float mass) {
  if (mass == _mass) return;
  _mass = mass;
  Report(*this, _state);
}

glm::vec3 RigidBody::Velocity() const {
  PhysicsWorld* w = _state ? PhysicsWorld::Existing() : nullptr;
  return w ? w->Velocity(*this) : _velocity;
}

void RigidBody::SetVelocity(const glm::vec3& velocity) {
  PhysicsWorld* w = _state ? PhysicsWorld::Existing() : nullptr;
  // The world takes both velocities together, so the current angular one is read back and passed
  // along; setting (1,0,0) on a body spinning at (0,2,0) keeps the spin.
  if (w) w->SetVelocity(*this, velocity, w->AngularVelocity(*this));
  else _velocity = velocity;
}

glm::vec3 RigidBody::AngularVelocity() const {
  PhysicsWorld* w = _state ? PhysicsWorld::Existing() : nullptr;
  return w ? w->AngularVelocity(*this) : _angularVelocity;
}

void RigidBody::SetAngularVelocity(const glm::vec3& velocity) {
  PhysicsWorld* w = _state ? PhysicsWorld::Existing() : nullptr;
  if (w) w->SetVelocity(*this, w->Velocity(*this), velocity);
  else _angularVelocity = velocity;
}

void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic == _isKinematic) return;
  _isKinematic = kinematic;
  // Clears only the stored velocities, on a switch in either direction.
  _velocity = glm::vec3(0.0f);
  _angularVelocity = glm::vec3(0.0f);
  Report(*this, _state);
}

void RigidBody::SetUseGravity(bool useGravity) {
  if (useGravity == _useGravity) return;
  _useGravity = useGravity;
  Report(*this, _state);
}

void RigidBody::SetLocks(int locks) {
  if (locks == _locks) return;
  _locks = locks;
  Report(*this, _state);
}

void RigidBody::SetDamping(float linear, float angular) {
  // No equality check here, unlike the other setters, so each call with _state set reports a
  // change.
  _linearDamping = linear;
  _angularDamping = angular;
  Report(*this, _state);
}

void RigidBody::AddForce(const glm::vec3& force) {
  // Without _state or a world the force is dropped, not kept for later.
  if (PhysicsWorld* w = _state ? PhysicsWorld::Existing() : nullptr) w->AddForce(*this, force, false);
}

void RigidBody::AddImpulse(const glm::vec3& impulse) {
  if (PhysicsWorld* w = _state ? PhysicsWorld::Existing() : nullptr) w->AddForce(*this, impulse, true);
}

void RigidBody::Fields(FieldVisitor& v) {
  // The velocities are not visited.
  v.Field("_mass", _mass);
  v.Field("_isKinematic", _isKinematic);
  v.Field("_useGravity", _useGravity);
  v.Field("_locks", _locks);
  v.Field("_linearDamping", _linearDamping);
  v.Field("_angularDamping", _angularDamping);
}

void RigidBody::OnEnable() {
  if (Application::IsPlaying()) PhysicsWorld::Instance().Register(*this);
}

void RigidBody::OnDisable() {
  if (_state)
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->Unregister(*this);
}

void RigidBody::OnDestroy() { OnDisable(); }

}  // namespace qr
