#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

class Renderer;

// Put on a parent object whose children hold many small mesh renderers (a chunk group):
// those renderers are culled together by the group's world bounds and drawn from a batch
// the group rebuilds only when one of them changes.
class RenderGroup : public Component {
  QR_COMPONENT(RenderGroup)
 public:
  ~RenderGroup() override;
  const std::vector<Renderer*>& Members() const { return _members; }
  // World bounds of the members' meshes, as of the last rebuild.
  glm::vec3 BoundsMin() const { return _min; }
  glm::vec3 BoundsMax() const { return _max; }
  // Marks the batch stale (a member moved, switched or changed material).
  void Invalidate() { _dirty = true; }
  bool IsDirty() const { return _dirty; }

  void OnEnable() override;
  void OnDisable() override;

  // Drawing bookkeeping.
  void Add(Renderer* r);
  void Remove(Renderer* r);
  std::uint64_t Version() const { return _version; }
  // Recomputes bounds; called by the drawing when dirty.
  void Rebuild();

 private:
  std::vector<Renderer*> _members;
  glm::vec3 _min{0.0f};
  glm::vec3 _max{0.0f};
  bool _dirty = true;
  std::uint64_t _version = 0;
  int _registry = -1;
};

}  // namespace qr
