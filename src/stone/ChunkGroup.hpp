#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class Collider;

// One tile of a stone field: switches the colliders of its chunks on while the tracked
// tractor is over the tile (with a margin), off otherwise.
class ChunkGroup : public Component {
  QR_COMPONENT(ChunkGroup)
 public:
  // Margin around the footprint within which the tracked object counts as near.
  static constexpr float NearMargin = 1.3f;

  void Fields(FieldVisitor& v) override;

  // Sets the tracked object and the footprint (authoring).
  void InitBounds(SceneObject* tractor, const glm::vec3& size);
  // Collects every collider in the subtree, enabled or not (authoring).
  void InitColliders();
  // Tests the tracked object's distance and switches the colliders (play).
  void CheckActivity();
  // Sets every collider of the group to value, whatever its current state.
  void SetActivity(bool value);

  void OnDrawGizmos() override;

  bool IsActivated() const { return _activated; }
  const glm::vec3& Size() const { return _size; }
  SceneObject* TrackedObject() const { return _tractor; }
  const std::vector<Collider*>& Colliders() const { return _colliders; }

 private:
  std::vector<Collider*> _colliders;
  SceneObject* _tractor = nullptr;
  glm::vec3 _size{1.0f};
  bool _activated = false;
};

}  // namespace qr
