#pragma once
#include <string>

#include "platform/render/Mesh.hpp"
#include "platform/render/Renderer.hpp"

namespace qr {

// Draws a mesh with one material per sub-mesh, at its node's world placement. Renderers
// that share a mesh and materials are drawn instanced; under a RenderGroup they are culled
// and batched with their group.
class MeshRenderer : public Renderer {
  QR_COMPONENT(MeshRenderer)
 public:
  // Copies of recorded trees copy it whole (see ComponentRegistry::Register): a level has
  // tens of thousands.
  static constexpr bool CopiedWhole = true;
  Mesh* GetMesh() const { return _ownMesh ? _ownMesh : _mesh.Get(); }
  void SetMesh(const std::string& name);
  void SetMesh(Mesh* mesh);

  void Fields(FieldVisitor& v) override;

 private:
  MeshRef _mesh{"Box"};
  Mesh* _ownMesh = nullptr;  // a mesh set in code without a name (not stored)
  friend class RenderSystem;
};

}  // namespace qr
