/*
 * Resolves each material slot to the renderer's own copy or the shared material, and enters an
 * enabled renderer either in a RenderGroup above it or in the RenderSystem registry. OnEnable
 * picks the place; OnDisable and the destructor leave it. Material edits made here end in
 * MarkChanged, which bumps the change count and invalidates the group.
 */
#include "platform/render/Renderer.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/RenderSystem.hpp"

namespace qr {

Renderer::~Renderer() {
  if (_registry >= 0) RenderSystem::Unregister(this, _registry);
  if (_group) _group->Remove(this);
}

// Own copies are rare (a chunk has none): the list of them grows only as far as one is made.
void Renderer::OwnSlot(std::size_t i) {
  if (_materials.size() <= i) _materials.resize(i + 1);
  if (_slots.size() <= i) _slots.resize(i + 1);
}

// An own copy wins over the shared name; a slot past the end gives nullptr.
Material* Renderer::GetMaterial(std::size_t i) const {
  if (i < _slots.size() && _slots[i]) return _slots[i].get();
  if (i < _materials.size()) return _materials[i].Get();
  return nullptr;
}

std::vector<Material*> Renderer::Materials() const {
  std::vector<Material*> out;
  for (std::size_t i = 0; i < _materials.size(); ++i) out.push_back(GetMaterial(i));
  return out;
}

void Renderer::SetMaterial(std::size_t i, const Material* mat) {
  if (_materials.size() <= i) _materials.resize(i + 1);
  // Setting the material already in place counts as no change; null goes on, to clear the slot.
  if (mat == GetMaterial(i) && mat) return;
  if (!mat || mat->IsShared()) {
    _materials[i] = mat ? MaterialRef(mat->Name) : MaterialRef();
    // A leftover own copy would hide the shared material in GetMaterial.
    if (i < _slots.size()) _slots[i].reset();
  } else {
    auto copy = std::make_unique<Material>(*mat);
    copy->Name.clear();
    OwnSlot(i);
    _slots[i] = std::move(copy);
  }
  MarkChanged();
}

void Renderer::SetMaterials(const std::vector<Material*>& mats) {
  for (std::size_t i = 0; i < mats.size(); ++i) SetMaterial(i, mats[i]);
  if (_materials.size() > mats.size()) {
    _materials.resize(mats.size());
    if (_slots.size() > mats.size()) _slots.resize(mats.size());
    // Needed even if each SetMaterial returned early: going from 3 slots to the same first 2 is
    // still a change.
    MarkChanged();
  }
}

Material& Renderer::MaterialInstance(std::size_t i) {
  OwnSlot(i);
  if (!_slots[i]) {
    const Material* shared = _materials[i].Get();
    _slots[i] = shared ? std::make_unique<Material>(*shared) : std::make_unique<Material>();
    _slots[i]->Name.clear();
  }
  // The caller is about to change it.
  MarkChanged();
  return *_slots[i];
}

void Renderer::MarkChanged() {
  ++_changes;
  if (_group) _group->Invalidate();
}

void Renderer::Fields(FieldVisitor& v) {
  v.Field("_materials", _materials);
  v.Field("_castShadows", _castShadows);
  if (v.IsLoading()) {
    // Own copies from before the load would hide the loaded names.
    _slots.clear();
    MarkChanged();
  }
}

void Renderer::OnEnable() {
  // Nothing to draw it into: no group or registry needs to know it is on.
  if (RenderSystem::Unseen()) return;
  auto* mesh = As<MeshRenderer>();
  RenderGroup* group = nullptr;
  // The search starts at the parent, so a root object's renderer goes to the registry.
  if (mesh && Object()->Parent()) group = Object()->Parent()->GetComponentInParent<RenderGroup>();
  if (group && group->IsActiveAndEnabled()) {
    _group = group;
    group->Add(this);
  } else if (_registry < 0) {
    _registry = RenderSystem::Register(this);
  }
}

void Renderer::OnDisable() {
  if (_group) {
    _group->Remove(this);
    _group = nullptr;
  }
  if (_registry >= 0) {
    RenderSystem::Unregister(this, _registry);
    // Back to -1, so the next OnEnable registers again and the destructor does not unregister
    // twice.
    _registry = -1;
  }
}

}  // namespace qr
