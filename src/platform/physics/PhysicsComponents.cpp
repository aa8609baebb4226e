/*
 * Hands the rigid body class and the three collider classes to the component registry, one call
 * for each; a further class would need its own.
 */
#include "platform/physics/PhysicsComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/physics/CapsuleCollider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/physics/SphereCollider.hpp"

namespace qr {

void RegisterPhysicsComponents() {
  ComponentRegistry::Register<RigidBody>();
  ComponentRegistry::Register<BoxCollider>();
  ComponentRegistry::Register<SphereCollider>();
  ComponentRegistry::Register<CapsuleCollider>();
}

}  // namespace qr
