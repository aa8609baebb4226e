#include "stone/StoneComponents.hpp"

#include <memory>

#include "platform/core/AssetRef.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/render/Mesh.hpp"
#include "stone/Chunk.hpp"
#include "stone/ChunkGroup.hpp"
#include "stone/ChunkMaster.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr {

namespace {
// The chunk is scaled by (100 v, 100 v, 100) for voxel size v and turned -90 degrees about x,
// so its mesh stands along local z: 0.002 x 0.002 across, 0.01 high, top face (+z) in slot 1.
// That makes a cell of 0.2 v x 0.2 v and one unit high in the world.
std::unique_ptr<Mesh> MakeChunkBlock() {
  auto mesh = std::make_unique<Mesh>(Mesh::SplitBox());
  mesh->Name = "ChunkBlock";
  for (Mesh::Vertex& v : mesh->Vertices) {
    // +y becomes +z, so the split box's top face ends up on top once the chunk is turned.
    v.Position = glm::vec3(v.Position.x, -v.Position.z, v.Position.y) * glm::vec3(0.002f, 0.002f, 0.01f);
    v.Normal = glm::vec3(v.Normal.x, -v.Normal.z, v.Normal.y);
  }
  mesh->Changed();
  return mesh;
}
}  // namespace

void RegisterStoneComponents() {
  ComponentRegistry::Register<Chunk>();
  ComponentRegistry::Register<ChunkGroup>();
  ComponentRegistry::Register<ChunkMaster>();
  ComponentRegistry::Register<StoneGenerator>();
  AssetStore<Mesh>::Add("ChunkBlock", MakeChunkBlock());
}

}  // namespace qr
