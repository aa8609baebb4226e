#include "construction/ConstructionComponents.hpp"

#include <memory>

#include "construction/BrushMaster.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"
#include "construction/PlatformCollider.hpp"
#include "construction/StoneBrush.hpp"
#include "platform/core/AssetRef.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/render/Mesh.hpp"

namespace qr {

namespace {
// 20 x 20 at scale 1 in the local xy plane, its surface at local z = 0 facing -z: the plane
// object is turned 90 degrees about x so that local y runs along the course and -z is up.
std::unique_ptr<Mesh> MakeGroundPlane() {
  auto mesh = std::make_unique<Mesh>(Mesh::FromBoxes({MeshBox{{0.0f, 0.0f, 0.05f}, {20.0f, 20.0f, 0.1f}, 0, -1}}));
  mesh->Name = "GroundPlane";
  return mesh;
}
}  // namespace

void RegisterConstructionComponents() {
  ComponentRegistry::Register<BrushMaster>();
  ComponentRegistry::Register<LevelConstructor>();
  ComponentRegistry::Register<Platform>();
  ComponentRegistry::Register<PlatformCollider>();
  ComponentRegistry::Register<StoneBrush>();
  AssetStore<Mesh>::Add("GroundPlane", MakeGroundPlane());
}

}  // namespace qr
