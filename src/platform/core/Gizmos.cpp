#include "platform/core/Gizmos.hpp"

#include "platform/core/Scene.hpp"

namespace qr {

void Gizmos::Add(GizmoItem::Kind kind, const glm::vec3& a, const glm::vec3& b) {
  if (!_enabled) return;
  _items.push_back({kind, a, b, _colour, _matrix});
}

void Gizmos::DrawWireCube(const glm::vec3& c, const glm::vec3& s) { Add(GizmoItem::Kind::WireBox, c, s); }
void Gizmos::DrawCube(const glm::vec3& c, const glm::vec3& s) { Add(GizmoItem::Kind::Box, c, s); }
void Gizmos::DrawLine(const glm::vec3& a, const glm::vec3& b) { Add(GizmoItem::Kind::Line, a, b); }

void Gizmos::Clear() {
  _items.clear();
  _colour = glm::vec4(1.0f);
  _matrix = glm::mat4(1.0f);
}

void Gizmos::CollectFromScene() {
  Clear();
  if (!_enabled) return;
  // Switched-off objects draw nothing, as they show nothing: a level's unused platforms keep
  // their field's size but hold no stone.
  for (Component* c : Scene::FindObjectsOfType<Component>(false)) {
    _colour = glm::vec4(1.0f);
    _matrix = glm::mat4(1.0f);
    c->OnDrawGizmos();
  }
}

}  // namespace qr
