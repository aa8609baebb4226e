#include "platform/physics/Collider.hpp"

#include "platform/core/Application.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/PhysicsWorld.hpp"

namespace qr {

Collider::~Collider() {
  if (_state)
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->Forget(*this);
}

void Collider::SetCenter(const glm::vec3& center) {
  if (center == _center) return;
  _center = center;
  ShapeChanged();
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == _isTrigger) return;
  _isTrigger = trigger;
  ShapeChanged();
}

int Collider::Layer() const { return Object() ? Object()->Layer() : 0; }

RigidBody* Collider::AttachedRigidBody() const {
  PhysicsWorld* w = _state ? PhysicsWorld::Existing() : nullptr;
  return w ? w->BodyOf(*this) : nullptr;
}

bool Collider::IsRegistered() const {
  PhysicsWorld* w = _state ? PhysicsWorld::Existing() : nullptr;
  return w && w->IsRegistered(*this);
}

void Collider::ShapeChanged() {
  if (_state)
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->Changed(*this);
}

void Collider::Fields(FieldVisitor& v) {
  v.Field("_center", _center);
  v.Field("_isTrigger", _isTrigger);
}

void Collider::OnEnable() {
  if (Application::IsPlaying()) PhysicsWorld::Instance().Register(*this);
}

void Collider::OnDisable() {
  // Taken down with its object by a scene clear: the destructor, before the clear ends, has the
  // world forget it, which takes it out just the same (a level's blocks, by the ten thousand).
  if (Scene::GoesWithClear(this)) return;
  if (_state)
    if (PhysicsWorld* w = PhysicsWorld::Existing()) w->Unregister(*this);
}

void Collider::OnDestroy() { OnDisable(); }

}  // namespace qr
