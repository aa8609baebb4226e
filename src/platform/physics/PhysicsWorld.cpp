#include "platform/physics/PhysicsWorld.hpp"

namespace qr {

struct PhysicsWorld::Impl {
  glm::vec3 Gravity{0.0f, -9.81f, 0.0f};
};

namespace {
std::unique_ptr<PhysicsWorld>& Slot() {
  static std::unique_ptr<PhysicsWorld> world;
  return world;
}
}  // namespace

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Instance() {
  if (!Slot()) Slot().reset(new PhysicsWorld());
  return *Slot();
}
PhysicsWorld* PhysicsWorld::Existing() { return Slot().get(); }

void PhysicsWorld::Register(Collider&) {}
void PhysicsWorld::Unregister(Collider&) {}
void PhysicsWorld::Forget(Collider&) {}
void PhysicsWorld::Changed(Collider&) {}
void PhysicsWorld::Register(RigidBody&) {}
void PhysicsWorld::Unregister(RigidBody&) {}
void PhysicsWorld::Changed(RigidBody&) {}
void PhysicsWorld::SetVelocity(RigidBody&, const glm::vec3&, const glm::vec3&) {}
glm::vec3 PhysicsWorld::Velocity(const RigidBody&) const { return glm::vec3(0.0f); }
glm::vec3 PhysicsWorld::AngularVelocity(const RigidBody&) const { return glm::vec3(0.0f); }
void PhysicsWorld::AddForce(RigidBody&, const glm::vec3&, bool) {}
RigidBody* PhysicsWorld::BodyOf(const Collider&) const { return nullptr; }
bool PhysicsWorld::IsRegistered(const Collider&) const { return false; }
void PhysicsWorld::Step(float) {}
void PhysicsWorld::Sync() {}
std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3&, const glm::vec3&, float, std::uint32_t) {
  return std::nullopt;
}
void PhysicsWorld::Prepare() {}
glm::vec3 PhysicsWorld::Gravity() const { return _impl->Gravity; }
void PhysicsWorld::SetGravity(const glm::vec3& g) { _impl->Gravity = g; }
std::size_t PhysicsWorld::CollisionObjectCount() const { return 0; }
std::size_t PhysicsWorld::OverlappingPairCount() const { return 0; }
std::int64_t PhysicsWorld::StepCount() const { return 0; }

}  // namespace qr
