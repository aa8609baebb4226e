/*
 * Forwards the game's static calls to the physics world's single instance or to the layer table,
 * and keeps no state of its own.
 */
#include "platform/physics/Physics.hpp"

#include "platform/core/Application.hpp"
#include "platform/physics/PhysicsLayers.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace qr {

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float length,
                                           std::uint32_t layerMask) {
  return PhysicsWorld::Instance().Raycast(origin, direction, length, layerMask);
}

// An unknown name gives -1, which must not reach the shift, so it becomes a mask that selects
// nothing. Layer 3 gives 1u << 3 = 8; the unsigned 1 keeps layer 31 valid too.
std::uint32_t Physics::LayerMask(const std::string& name) {
  int layer = PhysicsLayers::NameToLayer(name);
  return layer < 0 ? 0u : 1u << layer;
}

int Physics::NameToLayer(const std::string& name) { return PhysicsLayers::NameToLayer(name); }
const std::string& Physics::LayerToName(int layer) { return PhysicsLayers::Name(layer); }
bool Physics::LayersCollide(int a, int b) { return PhysicsLayers::Collide(a, b); }
void Physics::SetLayersCollide(int a, int b, bool collide) { PhysicsLayers::SetCollide(a, b, collide); }

// Errors from the load pass through to the caller, with the former table still in place.
void Physics::LoadLayers(const std::string& path) {
  PhysicsLayers::Load(path.empty() ? Application::ContentPath("physics/layers.json") : path);
}

glm::vec3 Physics::Gravity() { return PhysicsWorld::Instance().Gravity(); }
void Physics::SetGravity(const glm::vec3& gravity) { PhysicsWorld::Instance().SetGravity(gravity); }
void Physics::Prepare() { PhysicsWorld::Instance().Prepare(); }

}  // namespace qr
