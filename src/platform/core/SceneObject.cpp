/*
 * Holds an object's components and keeps the facts derived from them and from its place in the
 * tree: hook counts, class numbers, a change stamp and whether it is active in the hierarchy.
 * Attaching or removing a component stamps the object and its ancestors. A change of the active
 * flag or of the parent runs down the subtree through RefreshActive, which calls the lifecycle
 * hooks only for objects in the scene during play.
 */
#include "platform/core/SceneObject.hpp"

#include "platform/core/Application.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneIndex.hpp"

namespace qr {

SceneObject::SceneObject(std::string name) : _treeStamp(++_treeClock), _name(std::move(name)) {}

SceneObject::~SceneObject() {
  _node.ForgetMoved();
}

SceneObject* SceneObject::Parent() const {
  Node* p = _node.Parent();
  return p ? p->Object() : nullptr;
}

void SceneObject::RefreshClassList() {
  for (std::size_t i = 0; i < KnownClasses; ++i)
    _classOf[i] = i < _components.size() ? static_cast<std::int16_t>(_components[i]->_class) : std::int16_t{-1};
}

// The same new stamp goes to this object and all its ancestors, so a change deep in a tree shows
// at its root.
void SceneObject::TouchTree() {
  const std::uint64_t stamp = ++_treeClock;
  for (SceneObject* o = this; o; o = o->Parent()) o->_treeStamp = stamp;
}

Component* SceneObject::Attach(std::unique_ptr<Component> c, bool runLifecycle) {
  Component* raw = c.get();
  raw->_object = this;
  if (raw->_hooks & HookPhysics) ++_physicsHandlers;
  if (raw->_hooks & HookTrigger) ++_triggerHandlers;
  if (raw->_hooks & HookCollision) ++_collisionHandlers;
  _components.push_back(std::move(c));
  if (_components.size() <= KnownClasses) _classOf[_components.size() - 1] = static_cast<std::int16_t>(raw->_class);
  TouchTree();
  if (raw->_hooks & HookIndexed) _hasIndexed = true;
  if (_inScene && (raw->_hooks & HookIndexed)) SceneIndex::Add(raw);
  // Comes last because the hook may add components itself: by now this one is owned, counted and
  // indexed.
  if (runLifecycle && _inScene && _activeInHierarchy && Application::IsPlaying()) Scene::OnComponentActivated(raw);
  return raw;
}

void SceneObject::RemoveComponent(Component* c) {
  if (!c || c->_object != this || c->_destroyed) return;
  Scene::DestroyComponent(c);
  TouchTree();
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  ++_activeClock;
  SceneObject* p = Parent();
  // A root counts as having an active parent, so its own flag decides.
  RefreshActive(p ? p->_activeInHierarchy : true);
}

void SceneObject::OnParentChanged() {
  SceneObject* p = Parent();
  RefreshActive(p ? p->_activeInHierarchy : true);
}

void SceneObject::RefreshActive(bool parentActive) {
  bool now = parentActive && _activeSelf;
  if (now == _activeInHierarchy) {
    // Children may still differ when this object was re-parented.
    for (Node* child : _node.Children()) child->Object()->RefreshActive(now);
    return;
  }
  // Set before any hook runs, so hooks already see the new state.
  _activeInHierarchy = now;
  if (now)
    for (const auto& c : _components) Scene::SetUpdateAwake(c.get(), true);
  bool live = _inScene && !_destroyed && Application::IsPlaying();
  if (live) {
    // Index loop: a hook may add components.
    for (std::size_t i = 0; i < _components.size(); ++i) {
      Component* c = _components[i].get();
      if (c->_destroyed) continue;
      if (now) Scene::OnComponentActivated(c);
      else Scene::OnComponentDeactivated(c, true);
    }
  }
  // Children follow after this object's own hooks; the size is read again each round, as those
  // hooks may change the list.
  for (std::size_t i = 0; i < _node.Children().size(); ++i) _node.Children()[i]->Object()->RefreshActive(now);
}

}  // namespace qr
