/*
 * Switches a tile's colliders according to how close the tracked object is. The footprint and
 * collider list are prepared while the field is generated and listed in Fields; in play, the
 * field's activity pass calls CheckActivity on a limited number of groups per frame.
 */
#include "stone/ChunkGroup.hpp"

#include <cmath>

#include "platform/core/Gizmos.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"

namespace qr {

void ChunkGroup::Fields(FieldVisitor& v) {
  v.Field("_colliders", _colliders);
  v.Field("_tractor", _tractor);
  v.Field("_size", _size);
}

void ChunkGroup::InitBounds(SceneObject* tractor, const glm::vec3& size) {
  _tractor = tractor;
  _size = size;
}

void ChunkGroup::InitColliders() { _colliders = GetComponentsInChildren<Collider>(true); }

void ChunkGroup::CheckActivity() {
  // A level without a tracked object has no one near any group.
  bool near = false;
  if (_tractor) {
    const glm::vec3 t = _tractor->GetNode().Position();
    const glm::vec3 g = GetNode().Position();
    // Height is ignored and each axis is tested alone: a tile 1.5 wide needs an x distance below
    // 1.3 + 0.75 = 2.05.
    near = std::abs(t.x - g.x) < NearMargin + _size.x * 0.5f && std::abs(t.z - g.z) < NearMargin + _size.z * 0.5f;
  }
  SetActivity(near);
}

void ChunkGroup::SetActivity(bool value) {
  _activated = value;
  for (Collider* c : _colliders)
    if (c) c->SetEnabled(value);
}

void ChunkGroup::OnDrawGizmos() {
  Gizmos::SetColour({0.2f, 0.2f, 0.2f, 0.3f});
  if (_activated) Gizmos::DrawCube(GetNode().Position(), _size);
  else Gizmos::DrawWireCube(GetNode().Position(), _size);
}

}  // namespace qr
