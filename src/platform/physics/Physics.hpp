#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/physics/RaycastHit.hpp"

namespace qr {

// The game's door to the physics world: ray casts, layers and world settings. The world itself
// (PhysicsWorld) is made on first use and steps in the frame's fixed steps.
class Physics {
 public:
  static constexpr std::uint32_t AllLayers = 0xFFFFFFFFu;
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  // Nearest collider (triggers included) that the ray from origin along direction meets within
  // length, on a layer of layerMask; nothing for a zero direction or a miss. Sees colliders as
  // they are now, including ones switched or moved since the last step.
  static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float length = Infinity, std::uint32_t layerMask = AllLayers);

  // Mask with the bit of one named layer; 0 for a name no layer has.
  static std::uint32_t LayerMask(const std::string& name);
  // Index 0..31 of a named layer, or -1.
  static int NameToLayer(const std::string& name);
  // Name of a layer, or "" for an unnamed or out-of-range index.
  static const std::string& LayerToName(int layer);
  // Whether colliders on the two layers meet at all (the collision matrix).
  static bool LayersCollide(int a, int b);
  static void SetLayersCollide(int a, int b, bool collide);
  // Reads the layer names and collision matrix (content/physics/layers.json unless told);
  // throws FileError on a broken file. Loaded on first use when never called.
  static void LoadLayers(const std::string& path = "");

  static glm::vec3 Gravity();
  static void SetGravity(const glm::vec3& gravity);

  // Settles the broadphase after a big batch of new colliders (a scene load), so that the cost
  // falls here rather than in the first fixed step. Safe to call any time.
  static void Prepare();
};

}  // namespace qr
