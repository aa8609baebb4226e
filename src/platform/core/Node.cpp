#include "platform/core/Node.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/MathUtil.hpp"
#include "platform/core/Scene.hpp"

namespace qr {

namespace {

// glm's matrix products, lane for lane: the very multiplications and additions glm makes, in
// its order, four floats at a time (its plain build works them one float at a time), so every
// result keeps glm's bits, signed zeros and all.
#if defined(__GNUC__) || defined(__clang__)
using Lanes = float __attribute__((vector_size(16)));
inline Lanes Load(const glm::vec4& v) {
  Lanes l;
  std::memcpy(&l, &v, sizeof l);
  return l;
}
inline glm::vec4 Unload(Lanes l) {
  glm::vec4 v;
  std::memcpy(&v, &l, sizeof v);
  return v;
}
// Column of a * b whose b column is c: a0 c0 + a1 c1 + a2 c2 + a3 c3, left to right.
inline glm::vec4 Column(const Lanes (&a)[4], const glm::vec4& c) {
  return Unload(a[0] * c[0] + a[1] * c[1] + a[2] * c[2] + a[3] * c[3]);
}
inline glm::mat4 Product(const glm::mat4& a, const glm::mat4& b) {
  const Lanes l[4] = {Load(a[0]), Load(a[1]), Load(a[2]), Load(a[3])};
  glm::mat4 r;
  for (int j = 0; j < 4; ++j) r[j] = Column(l, b[j]);
  return r;
}
inline glm::vec4 Column(const glm::mat4& a, const glm::vec4& c) {
  const Lanes l[4] = {Load(a[0]), Load(a[1]), Load(a[2]), Load(a[3])};
  return Column(l, c);
}
// glm::translate(identity, p)'s last column: e0 p.x + e1 p.y + e2 p.z + e3.
inline glm::vec4 Translation(const glm::vec3& p) {
  const Lanes e0 = {1, 0, 0, 0}, e1 = {0, 1, 0, 0}, e2 = {0, 0, 1, 0}, e3 = {0, 0, 0, 1};
  return Unload(e0 * p.x + e1 * p.y + e2 * p.z + e3);
}
// glm's matrix times vector pairs its terms: (a0 v0 + a1 v1) + (a2 v2 + a3 v3).
inline glm::vec4 Apply(const glm::mat4& a, const glm::vec4& v) {
  return Unload((Load(a[0]) * v[0] + Load(a[1]) * v[1]) + (Load(a[2]) * v[2] + Load(a[3]) * v[3]));
}
#else
inline glm::mat4 Product(const glm::mat4& a, const glm::mat4& b) { return a * b; }
inline glm::vec4 Column(const glm::mat4& a, const glm::vec4& c) {
  return a[0] * c[0] + a[1] * c[1] + a[2] * c[2] + a[3] * c[3];
}
inline glm::vec4 Apply(const glm::mat4& a, const glm::vec4& v) { return a * v; }
inline glm::vec4 Translation(const glm::vec3& p) { return glm::translate(glm::mat4(1.0f), p)[3]; }
#endif

}  // namespace

std::vector<Node*>& Node::Queue() {
  static std::vector<Node*> queue;
  return queue;
}

std::vector<Node*> Node::TakeMovedQueue() {
  std::vector<Node*> taken;
  TakeMovedQueue(taken);
  return taken;
}

void Node::TakeMovedQueue(std::vector<Node*>& into) {
  into.clear();
  into.swap(Queue());
  for (Node* n : into) {
    n->_queued = false;
    if (n->_parent) n->_parent->_childrenMarked = false;
  }
}

void Node::SetWatched(bool watched, bool notice) {
  const bool fresh = watched && !_watched;
  _watched = watched;
  if (fresh && !notice) {
    if (_parent) _parent->_childrenMarked = false;
    return;
  }
  if (watched && !_queued) {
    _queued = true;
    Queue().push_back(this);
  }
}

void Node::ForgetMoved() {
  if (!_queued) return;
  auto& q = Queue();
  q.erase(std::remove(q.begin(), q.end(), this), q.end());
  _queued = false;
}

void Node::ForgetDestroyedMoved() {
  std::erase_if(Queue(), [](Node* n) {
    if (!n->_object->IsDestroyed()) return false;
    n->_queued = false;
    return true;
  });
}

void Node::MarkDirty(bool positionOnly) {
  _worldToLocalValid = false;
  if (_watched && !_queued) {
    _queued = true;
    Queue().push_back(this);
  }
  if (_dirty) {
    // Descendants of a dirty node are dirty already, and marked in full.
    _positionOnly = _positionOnly && positionOnly;
    return;
  }
  _dirty = true;
  _positionOnly = positionOnly;
  // A body moved by code and by the simulation in one frame marks the same children again
  // and again, none of them read in between (parts nobody draws in a headless run).
  if (_childrenMarked) return;
  for (Node* c : _children) c->MarkDirty();
  _childrenMarked = true;
}

std::uint8_t Node::PositionKey(const glm::vec3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
  return static_cast<std::uint8_t>(0x8u | (p.x < 0.0f ? 1u : 0u) | (p.y < 0.0f ? 2u : 0u) | (p.z < 0.0f ? 4u : 0u));
}

void Node::RefreshDirty() const {
  // A block growing back or a body driven along only moves: the rotation columns of the
  // world matrix stay bit for bit what the full product below gives, as long as the
  // position's signs do (it enters them only as signed zeros), and the translation column is
  // that product's last column, with the local matrix's last column equal to translate()'s.
  const std::uint8_t key = PositionKey(_localPosition);
  const glm::vec4 translation = Translation(_localPosition);
  if (_positionOnly && key != 0 && key == _refreshedKey) {
    if (_parent) {
      _world[3] = Column(_parent->LocalToWorld(), translation);
    } else {
      _world[3] = translation;
    }
    _dirty = false;
    if (_parent) _parent->_childrenMarked = false;
    return;
  }
  glm::mat4 move(1.0f);
  move[3] = translation;
  const glm::mat4 local =
      Product(Product(move, glm::mat4_cast(_localRotation)), glm::scale(glm::mat4(1.0f), _localScale));
  if (_parent) {
    _world = Product(_parent->LocalToWorld(), local);
    _worldRotation = glm::normalize(_parent->Rotation() * _localRotation);
  } else {
    _world = local;
    _worldRotation = _localRotation;
  }
  const bool rotationFinite = std::isfinite(_localRotation.x) && std::isfinite(_localRotation.y) &&
                              std::isfinite(_localRotation.z) && std::isfinite(_localRotation.w);
  _refreshedKey = rotationFinite ? key : 0;
  ++_turns;
  _dirty = false;
  if (_parent) _parent->_childrenMarked = false;
}

void Node::SetLocalPosition(const glm::vec3& p) {
  _localPosition = p;
  MarkDirty(true);
}
void Node::SetLocalPositionUnlessSame(const glm::vec3& p) {
  if (std::memcmp(&p, &_localPosition, sizeof p) == 0) return;
  SetLocalPosition(p);
}
void Node::SetLocalRotation(const glm::quat& q) {
  _localRotation = glm::normalize(q);
  MarkDirty();
}
void Node::SetLocalScale(const glm::vec3& s) {
  _localScale = s;
  MarkDirty();
}
void Node::SetLocal(const glm::vec3& p, const glm::quat& q, const glm::vec3& s) {
  _localPosition = p;
  _localRotation = glm::normalize(q);
  _localScale = s;
  MarkDirty();
}
glm::vec3 Node::LocalEulerAngles() const { return MathUtil::QuatToEuler(_localRotation); }
void Node::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(MathUtil::EulerToQuat(degrees)); }

const glm::mat4& Node::WorldToLocal() const {
  const glm::mat4& world = LocalToWorld();
  if (!_worldToLocalValid) {
    if (!_worldToLocal) _worldToLocal = std::make_unique<glm::mat4>();
    *_worldToLocal = glm::inverse(world);
    _worldToLocalValid = true;
  }
  return *_worldToLocal;
}
glm::vec3 Node::LossyScale() const {
  return _parent ? _parent->LossyScale() * _localScale : _localScale;
}
glm::vec3 Node::EulerAngles() const { return MathUtil::QuatToEuler(Rotation()); }

void Node::SetPosition(const glm::vec3& p) {
  if (_parent) SetLocalPosition(glm::vec3(Apply(_parent->WorldToLocal(), glm::vec4(p, 1.0f))));
  else SetLocalPosition(p);
}
void Node::SetPositionUnlessSame(const glm::vec3& p) {
  const glm::vec3 local = _parent ? glm::vec3(Apply(_parent->WorldToLocal(), glm::vec4(p, 1.0f))) : p;
  if (std::memcmp(&local, &_localPosition, sizeof local) == 0) return;
  SetLocalPosition(local);
}
void Node::SetRotation(const glm::quat& q) {
  if (_parent) SetLocalRotation(glm::inverse(_parent->Rotation()) * q);
  else SetLocalRotation(q);
}
void Node::SetEulerAngles(const glm::vec3& degrees) { SetRotation(MathUtil::EulerToQuat(degrees)); }
void Node::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  if (_parent) {
    _localPosition = glm::vec3(Apply(_parent->WorldToLocal(), glm::vec4(p, 1.0f)));
    _localRotation = glm::normalize(glm::inverse(_parent->Rotation()) * q);
  } else {
    _localPosition = p;
    _localRotation = glm::normalize(q);
  }
  MarkDirty();
}

glm::vec3 Node::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Node::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Node::Up() const { return Rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Node::TransformPoint(const glm::vec3& p) const { return glm::vec3(Apply(LocalToWorld(), glm::vec4(p, 1.0f))); }
glm::vec3 Node::InverseTransformPoint(const glm::vec3& p) const { return glm::vec3(Apply(WorldToLocal(), glm::vec4(p, 1.0f))); }
glm::vec3 Node::TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
glm::vec3 Node::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(Rotation()) * d; }
void Node::Translate(const glm::vec3& worldOffset) { SetPosition(Position() + worldOffset); }
void Node::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 dir = target - Position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  SetRotation(MathUtil::LookRotation(glm::normalize(dir), worldUp));
}
void Node::Rotate(const glm::vec3& eulerDegrees) { SetLocalRotation(_localRotation * MathUtil::EulerToQuat(eulerDegrees)); }

int Node::SiblingIndex() const {
  if (!_parent) return -1;
  const auto& s = _parent->_children;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* n = _parent; n; n = n->_parent)
    if (n == ancestor) return true;
  return false;
}

Node* Node::Find(const std::string& name) const {
  for (Node* c : _children) {
    if (c->_object->Name() == name) return c;
    if (Node* f = c->Find(name)) return f;
  }
  return nullptr;
}

void Node::AttachChild(Node* child, int index) {
  _childrenMarked = false;
  if (index < 0 || index >= static_cast<int>(_children.size())) _children.push_back(child);
  else _children.insert(_children.begin() + index, child);
  _object->TouchTree();
}

void Node::DetachChild(Node* child) {
  auto it = std::find(_children.begin(), _children.end(), child);
  if (it == _children.end()) return;
  _children.erase(it);
  _object->TouchTree();
}

void Node::SetParent(Node* parent, bool keepWorld) {
  if (parent == _parent || parent == this || (parent && parent->IsChildOf(this))) return;
  glm::vec3 worldPos{0.0f};
  glm::quat worldRot{1, 0, 0, 0};
  glm::vec3 worldScale{1.0f};
  if (keepWorld) {
    worldPos = Position();
    worldRot = Rotation();
    worldScale = LossyScale();
  }
  if (_parent) _parent->DetachChild(this);
  else if (_object->InScene()) Scene::RemoveRoot(_object);
  _parent = parent;
  if (_parent) _parent->AttachChild(this);
  else if (_object->InScene()) Scene::InsertRoot(_object);
  if (keepWorld) {
    if (_parent) {
      _localPosition = glm::vec3(_parent->WorldToLocal() * glm::vec4(worldPos, 1.0f));
      _localRotation = glm::normalize(glm::inverse(_parent->Rotation()) * worldRot);
      glm::vec3 ps = _parent->LossyScale();
      _localScale = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                              ps.z != 0 ? worldScale.z / ps.z : 0.0f);
    } else {
      _localPosition = worldPos;
      _localRotation = worldRot;
      _localScale = worldScale;
    }
  }
  _dirty = false;  // force the change notice to walk the whole subtree
  MarkDirty();
  _object->OnParentChanged();
}

}  // namespace qr
