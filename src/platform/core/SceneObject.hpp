#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Node.hpp"
#include "platform/core/ObjectPool.hpp"
#include "platform/core/Prefetch.hpp"

namespace qr {

// A named thing in the scene tree: tag, layer, active flag, a node and its components.
// Objects are made and destroyed through Scene; a destroyed object leaves the tree at once
// and its memory is released between frames.
class SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();
  QR_POOLED_ALLOCATION

  const std::string& Name() const { return _name; }
  // Copied once, not into a parameter first: a level names tens of thousands of objects.
  void SetName(const std::string& name) { _name = name; }
  void SetName(std::string&& name) { _name = std::move(name); }
  const std::string& Tag() const { return _tag; }
  void SetTag(const std::string& tag) { _tag = tag; }
  void SetTag(std::string&& tag) { _tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  int Layer() const { return _layer; }
  void SetLayer(int layer) { _layer = layer; }

  // Own flag and the flag as the hierarchy makes it (own and every parent's).
  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const { return _activeInHierarchy; }
  // Asks for the memory of the flags above ahead of reading them, in walks over many objects.
  void PrefetchFlags() const { __builtin_prefetch(&_activeInHierarchy); }
  // A walk over a whole scene (its creation steps, its clear) waits on memory at every object:
  // it asks for the children ahead of it, a few steps early, in the order their fields are
  // reached (the node, the object's head, its component list, the components). A walk that
  // deletes them reads every line of the object (its names last) and more of the components.
  static void PrefetchChildrenAhead(const std::vector<Node*>& children, std::size_t i, bool whole = false) {
    const std::size_t n = children.size();
    // Deleting reads more of each child and waits longer on it, so it asks further ahead.
    const std::size_t step = whole ? 2 : 1;
    if (i + 6 * step < n) Prefetch(children[i + 6 * step]);
    if (i + 4 * step - (whole ? 2 : 0) < n) {
      const char* o = reinterpret_cast<const char*>(children[i + 4 * step - (whole ? 2 : 0)]->Object());
      Prefetch(o);
      if (whole)
        for (std::size_t at = 64; at < sizeof(SceneObject); at += 64) Prefetch(o + at);
    }
    if (i + 2 * step < n) Prefetch(children[i + 2 * step]->Object()->_components.data());
    if (i + step < n) {
      const ComponentList& list = children[i + step]->Object()->_components;
      for (std::size_t k = 0; k < list.size() && k < KnownClasses; ++k) {
        const char* c = reinterpret_cast<const char*>(list[k].get());
        Prefetch(c);
        if (whole) {
          Prefetch(c + 64);
          Prefetch(c + 128);
        }
      }
    }
  }
  // Switches the object; children follow. Switching off stops its components' timed work.
  void SetActive(bool active);
  // Changes whenever any object's own flag changes, so that a count of shown objects can be
  // kept until then.
  static std::uint64_t ActiveClock() { return _activeClock; }

  Node& GetNode() { return _node; }
  const Node& GetNode() const { return _node; }
  SceneObject* Parent() const;

  // Adds a component; its creation step runs at once when the object is active in play.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    // Classes made in code can then be copied and saved like those named in files.
    if constexpr (std::is_default_constructible_v<T>)
      if (!ComponentRegistry::IsRegistered(T::StaticTypeName)) ComponentRegistry::Register<T>();
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    InitComponentHooks<T>(c.get());
    T* raw = c.get();
    Attach(std::move(c), true);
    return raw;
  }
  // Adds a made component without lifecycle (loading, copying).
  Component* AttachLoaded(std::unique_ptr<Component> c) { return Attach(std::move(c), false); }
  // Room for count components in all, so that loading them grows the list once.
  void ReserveComponents(std::size_t count) { _components.reserve(count); }
  // Removes and destroys one component at once.
  void RemoveComponent(Component* c);

  using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
  const ComponentList& Components() const { return _components; }
  // The class number of component i as the object keeps it, or -1 (then read the component):
  // lets a walk over the components pass those of other classes by without touching them.
  int KnownClass(std::size_t i) const { return i < KnownClasses ? _classOf[i] : -1; }
  template <class T> T* GetComponent() const {
    for (std::size_t i = 0; i < _components.size(); ++i) {
      // One look at the class list answers both ways for the first components.
      const int known = Known<T>(i);
      if (known == 0) continue;
      Component* c = _components[i].get();
      if (c->_destroyed) continue;
      if constexpr (std::is_base_of_v<Component, T>)
        if (known > 0) return static_cast<T*>(c);
      if (auto* t = c->template As<T>()) return t;
    }
    return nullptr;
  }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (std::size_t i = 0; i < _components.size(); ++i) {
      if (Passes<T>(i)) continue;
      Component* c = _components[i].get();
      if (!c->_destroyed)
        if (auto* t = c->template As<T>()) out.push_back(t);
    }
    return out;
  }
  // This object first, then up the parents.
  template <class T> T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->Parent())
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  // This object first, then the subtree depth-first.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Node* child : _node.Children())
      if (auto* t = child->Object()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> void CollectComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return;
    for (std::size_t i = 0; i < _components.size(); ++i) {
      if (Passes<T>(i)) continue;
      Component* c = _components[i].get();
      if (!c->_destroyed)
        if (auto* t = c->template As<T>()) out.push_back(t);
    }
    // A field's groups hold thousands of small objects, each on lines of its own: the child's
    // node (which names its object) is asked for eight ahead, the object four ahead and its
    // component list two ahead, each once the step before has arrived.
    const std::vector<Node*>& children = _node.Children();
    const std::size_t n = children.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (i + 8 < n) __builtin_prefetch(children[i + 8]);
      if (i + 4 < n) __builtin_prefetch(children[i + 4]->Object());
      if (i + 2 < n) __builtin_prefetch(children[i + 2]->Object()->_components.data());
      children[i]->Object()->CollectComponentsInChildren<T>(out, includeInactive);
    }
  }
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectComponentsInChildren<T>(out, includeInactive);
    return out;
  }

  // Changes whenever an object or component joins, leaves or moves within the subtree (not
  // when active flags change), so that a lookup over the subtree can keep its answer till then.
  std::uint64_t TreeStamp() const { return _treeStamp; }
  // Changes whenever any object or component anywhere joins, leaves or moves in a tree.
  static std::uint64_t TreeClock() { return _treeClock; }

  bool IsDestroyed() const { return _destroyed; }
  // False when no component here takes physics callbacks: a contact with a block, whose
  // components take none, then costs no walk over them.
  bool HasPhysicsHandlers() const { return _physicsHandlers != 0; }
  // The same for the trigger callbacks alone, and for the contact callbacks alone.
  bool HasTriggerHandlers() const { return _triggerHandlers != 0; }
  bool HasCollisionHandlers() const { return _collisionHandlers != 0; }
  // Kept across scene loads (roots only: a child follows its root).
  bool IsPersistent() const { return _persistent; }
  bool InScene() const { return _inScene; }
  // Name of the template this object was copied from, or empty.
  const std::string& TemplateName() const { return _templateName; }
  void SetTemplateName(const std::string& name) { _templateName = name; }
  void SetTemplateName(std::string&& name) { _templateName = std::move(name); }

 private:
  friend class Scene;
  friend class Node;
  friend class Component;
  explicit SceneObject(std::string name);

  Component* Attach(std::unique_ptr<Component> c, bool runLifecycle);
  // Whether component i is a T as far as the class list tells without reading it: 1 yes,
  // 0 no, -1 not known.
  template <class T> int Known(std::size_t i) const {
    if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<T, Component>)
      return i < KnownClasses ? detail::KnownIsA<T>(_classOf[i]) : -1;
    else
      return -1;
  }
  // True when component i is known not to be a T without reading it.
  template <class T> bool Passes(std::size_t i) const { return Known<T>(i) == 0; }
  // Takes the class numbers of the first components again (after the list was compacted).
  void RefreshClassList();
  void RefreshActive(bool parentActive);
  void OnParentChanged();
  // Gives this object and its parents a new tree stamp.
  void TouchTree();

  // The fields the walks over a whole scene read (creation steps, lookups, the clear) come
  // first, in one or two cache lines, then the node with its tree; names last.
  ComponentList _components;
  // Class numbers of the first components, kept on the object so that a typed lookup passes
  // over components of other classes without reading them: a walk over a field's chunks
  // would otherwise touch every collider and renderer on the way.
  static constexpr std::size_t KnownClasses = 4;
  std::int16_t _classOf[KnownClasses] = {-1, -1, -1, -1};
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  bool _destroyed = false;
  bool _persistent = false;
  bool _inScene = false;
  // Some component was attached that SceneIndex lists, so entering the scene must look at them.
  bool _hasIndexed = false;
  std::uint16_t _physicsHandlers = 0;  // components with a physics hook, not destroyed
  std::uint16_t _triggerHandlers = 0;    // of them, those with a trigger hook
  std::uint16_t _collisionHandlers = 0;  // and those with a contact hook
  std::uint64_t _treeStamp;
  Node _node{this};
  std::string _name;
  std::string _tag = "Untagged";
  std::string _templateName;

  static inline std::uint64_t _treeClock = 0;
  static inline std::uint64_t _activeClock = 0;
};

template <class T> T* Component::GetComponent() const { return _object->GetComponent<T>(); }
template <class T> T* Component::GetComponentInParent() const { return _object->GetComponentInParent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return _object->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return _object->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace qr
