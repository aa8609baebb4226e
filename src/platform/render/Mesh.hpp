#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/AssetRef.hpp"

namespace qr {

// One box of a mesh built from boxes; Slot is the material slot its faces use.
struct MeshBox {
  glm::vec3 Centre{0.0f};
  glm::vec3 Size{1.0f};
  int Slot = 0;
  // Slot of the top face (+y); -1: the same as Slot.
  int TopSlot = -1;
};

// Triangles with normals, split into sub-meshes, one per material slot. Built in code from
// primitives so voxel models need no modelling tool. Named meshes live in AssetStore<Mesh>:
// "Box", "Plane", "Quad", "Cylinder", "SplitBox" are always there.
class Mesh {
 public:
  struct Vertex {
    glm::vec3 Position;
    glm::vec3 Normal;
  };

  std::string Name;
  std::vector<Vertex> Vertices;
  // Triangle indices per material slot.
  std::vector<std::vector<std::uint32_t>> SubMeshes;

  std::size_t SubMeshCount() const { return SubMeshes.size(); }
  // Local bounds (min, max) of the vertices.
  glm::vec3 BoundsMin() const { return _min; }
  glm::vec3 BoundsMax() const { return _max; }
  // The box around the mesh's bounds placed by world (its eight corners' extremes).
  void WorldBounds(const glm::mat4& world, glm::vec3& lo, glm::vec3& hi) const;
  // Changes whenever the data is rebuilt, so drawing knows to upload it again.
  std::uint64_t Version() const { return _version; }
  // Recomputes the bounds and bumps the version; call after editing the vectors.
  void Changed();

  // Unit cube centred on the origin, one slot.
  static Mesh Box();
  // Unit cube, top face (+y) in slot 1 and the other faces in slot 0 (side, then top material).
  static Mesh SplitBox();
  // 1 x 1 square in the xz plane facing +y (ground sprites, floors).
  static Mesh Plane();
  // 1 x 1 square in the xy plane facing -z (toward a camera looking along +z).
  static Mesh Quad();
  // Cylinder of diameter 1 and height 1 along y.
  static Mesh Cylinder(int segments = 16);
  // Boxes merged into one mesh; the slot count is the largest slot used + 1.
  static Mesh FromBoxes(const std::vector<MeshBox>& boxes);

  // A shared mesh by name (built-ins, or content/meshes/NAME.json: {"boxes":[{"centre":[..],
  // "size":[..],"slot":0,"topSlot":-1}]}), or nullptr.
  static Mesh* Find(const std::string& name);
  static void InstallLoader();

 private:
  void AddBox(const MeshBox& box);
  glm::vec3 _min{0.0f};
  glm::vec3 _max{0.0f};
  std::uint64_t _version = 0;
};

using MeshRef = AssetRef<Mesh>;

}  // namespace qr
