/*
 * Holds the mesh either by store name or as a bare pointer; setting one clears the other, and
 * GetMesh prefers the pointer.
 */
#include "platform/render/MeshRenderer.hpp"

#include "platform/core/FieldVisitor.hpp"

namespace qr {

void MeshRenderer::SetMesh(const std::string& name) {
  _mesh = MeshRef(name);
  _ownMesh = nullptr;
  MarkChanged();
}

void MeshRenderer::SetMesh(Mesh* mesh) {
  // A mesh the store finds under its own name is kept by that name, so Fields can store it.
  if (mesh && !mesh->Name.empty() && AssetStore<Mesh>::Find(mesh->Name) == mesh) {
    SetMesh(mesh->Name);
    return;
  }
  _ownMesh = mesh;
  _mesh = MeshRef();
  MarkChanged();
}

void MeshRenderer::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  v.Field("_mesh", _mesh);
  if (v.IsLoading()) _ownMesh = nullptr;
}

}  // namespace qr
