#include "platform/render/RenderGroup.hpp"

#include <algorithm>

#include "platform/core/SceneObject.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderSystem.hpp"

namespace qr {

RenderGroup::~RenderGroup() {
  if (_registry >= 0) RenderSystem::UnregisterGroup(this, _registry);
  for (Renderer* r : _members) r->_group = nullptr;
}

void RenderGroup::OnEnable() {
  if (_registry < 0) _registry = RenderSystem::RegisterGroup(this);
}

void RenderGroup::OnDisable() {
  if (_registry >= 0) {
    RenderSystem::UnregisterGroup(this, _registry);
    _registry = -1;
  }
}

void RenderGroup::Add(Renderer* r) {
  _members.push_back(r);
  _dirty = true;
}

void RenderGroup::Remove(Renderer* r) {
  auto it = std::find(_members.begin(), _members.end(), r);
  if (it == _members.end()) return;
  *it = _members.back();
  _members.pop_back();
  _dirty = true;
}

void RenderGroup::Rebuild() {
  bool any = false;
  for (Renderer* base : _members) {
    auto* r = static_cast<MeshRenderer*>(base);
    Mesh* m = r->GetMesh();
    if (!m) continue;
    const glm::mat4& w = r->GetNode().LocalToWorld();
    glm::vec3 lo = m->BoundsMin(), hi = m->BoundsMax();
    for (int c = 0; c < 8; ++c) {
      glm::vec3 p((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
      glm::vec3 q = glm::vec3(w * glm::vec4(p, 1.0f));
      if (!any) {
        _min = _max = q;
        any = true;
      } else {
        _min = glm::min(_min, q);
        _max = glm::max(_max, q);
      }
    }
  }
  if (!any) _min = _max = GetNode().Position();
  _dirty = false;
  ++_version;
}

}  // namespace qr
