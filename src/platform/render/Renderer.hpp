#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/render/Material.hpp"

namespace qr {

class RenderGroup;

// Base of everything drawn in the 3D scene: a list of material slots and the on/off switch
// (the component's enabled flag). Registers with the drawing while enabled and active.
class Renderer : public Component {
 public:
  ~Renderer() override;

  // Switches drawing on or off (same as SetEnabled).
  void SetVisible(bool visible) { SetEnabled(visible); }

  std::size_t MaterialCount() const { return _materials.size(); }
  // The material drawn in slot i: the renderer's own copy if it has one, else the shared one.
  Material* GetMaterial(std::size_t i) const;
  // The slots' materials in order (the list a caller edits and gives back with SetMaterials).
  std::vector<Material*> Materials() const;
  // Puts mat in slot i (growing the list as needed). A shared material stays shared; any
  // other material is copied into the renderer, so later changes to the caller's object do
  // not reach it.
  void SetMaterial(std::size_t i, const Material* mat);
  void SetMaterials(const std::vector<Material*>& mats);
  // The renderer's own copy of slot i, made from the shared material on first use; change
  // its colour without touching other renderers.
  Material& MaterialInstance(std::size_t i);
  // Shared material names per slot, as stored in scene files.
  using MaterialList = std::vector<MaterialRef, PoolAllocator<MaterialRef>>;
  MaterialList& SharedMaterials() { return _materials; }

  bool CastShadows() const { return _castShadows; }
  void SetCastShadows(bool cast) { _castShadows = cast; }

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // Drawing bookkeeping: bumps on every change a cached batch must notice.
  std::uint64_t ChangeCount() const { return _changes; }
  RenderGroup* Group() const { return _group; }

 protected:
  Renderer() = default;
  // A copy of a renderer never drawn (see Component's): its materials, switches and change
  // count; no own slots, group or place in the drawing's registry.
  Renderer(const Renderer& other)
      : Component(other), _materials(other._materials), _castShadows(other._castShadows), _changes(other._changes) {}
  void MarkChanged();

 private:
  friend class RenderGroup;
  void OwnSlot(std::size_t i);
  MaterialList _materials;  // in the pool: every chunk has one
  std::vector<std::unique_ptr<Material>> _slots;  // own copies, never longer than _materials; nullptr = shared
  bool _castShadows = true;
  std::uint64_t _changes = 0;
  RenderGroup* _group = nullptr;
  int _registry = -1;
};

}  // namespace qr
