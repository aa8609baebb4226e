#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Event.hpp"
#include "platform/core/ObjectPool.hpp"

namespace qr {

class SceneObject;
class Node;
class Collider;
class FieldVisitor;

// Declares a component class's stored name; put it in the public part of the class body.
#define QR_COMPONENT(T)                                      \
 public:                                                     \
  static constexpr const char* StaticTypeName = #T;          \
  const char* TypeName() const override { return #T; }

namespace detail {
// Dense numbers of the component classes in use, handed out as each is first made.
int NextComponentClass();
template <class T> int ComponentClassOf() {
  static const int number = NextComponentClass();
  return number;
}
// Per class number, whether its components are a T: 1 yes, 0 no, -1 not asked yet.
template <class T> std::vector<signed char>& IsATable() {
  static std::vector<signed char> table;
  return table;
}
// Whether the components of class number k are a T: 1 yes, 0 no, -1 not known yet.
template <class T> int KnownIsA(int k) {
  const std::vector<signed char>& table = IsATable<T>();
  return k >= 0 && static_cast<std::size_t>(k) < table.size() ? table[static_cast<std::size_t>(k)] : -1;
}
// True only when the components of class number k are known not to be a T.
template <class T> bool KnownNotA(int k) { return KnownIsA<T>(k) == 0; }
}  // namespace detail

// Which hooks a class overrides; found at compile time so idle components cost nothing.
enum ComponentHook : unsigned {
  HookUpdate = 1u << 0,
  HookPhysics = 1u << 1,
  HookIndexed = 1u << 2,  // listed in SceneIndex while in the scene
  HookStart = 1u << 3,
  HookAwake = 1u << 4,
  HookEnable = 1u << 5,
  HookDisable = 1u << 6,
  HookDestroy = 1u << 7,
  HookTrigger = 1u << 8,    // one of the OnTrigger* hooks (HookPhysics is set too)
  HookCollision = 1u << 9,  // one of the OnCollision* hooks (HookPhysics is set too)
};

// A C++ class attached to one scene object. The engine calls the hooks below; none of them
// may delete the component or its object directly (use Scene::Destroy, which is safe anywhere).
class Component {
 public:
  Component() = default;
  Component& operator=(const Component&) = delete;
  virtual ~Component();
  QR_POOLED_ALLOCATION

  virtual const char* TypeName() const = 0;
  // Declares the stored fields by name, for scene files and copies.
  virtual void Fields(FieldVisitor&) {}

  SceneObject* Object() const { return _object; }
  Node& GetNode() const;
  const std::string& Tag() const;
  // Takes a literal without making a string of it: contacts compare tags by the thousand.
  bool CompareTag(std::string_view tag) const;

  bool Enabled() const { return _enabled; }
  // Switches the component; calls OnEnable/OnDisable when its object is active.
  void SetEnabled(bool enabled);
  // Enabled and on an object active in the hierarchy, and not destroyed.
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return _destroyed; }
  // Its start step has run; a class with neither Start nor Update counts as started once active.
  bool HasStarted() const { return _started; }
  unsigned Hooks() const { return _hooks; }
  // False only when the class is known not to override that hook, so calling it does nothing.
  bool MayRun(ComponentHook hook) const { return _class < 0 || (_hooks & hook); }
  // The component as a T, or null: what dynamic_cast answers, looked up once per class, so
  // that typed lookups over tens of thousands of objects stay cheap.
  template <class T> T* As();

  // Creation step: once, when the object is first active (before any Start of the scene).
  virtual void Awake() {}
  // Each time the component becomes enabled on an active object.
  virtual void OnEnable() {}
  // Start step: once, before the first Update, after every Awake of the same load.
  virtual void Start() {}
  // Per-frame step, in scene order, while enabled and active.
  virtual void Update() {}
  // Each time the component stops being enabled and active (also before destruction).
  virtual void OnDisable() {}
  // Destruction, for components that had their creation step; must not destroy other objects' parents.
  virtual void OnDestroy() {}
  // Editor drawings (Gizmos) of this component; called only when drawings are collected.
  virtual void OnDrawGizmos() {}

  // Physics callbacks after a fixed step; `other` is the collider on the other side.
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(Collider&) {}
  virtual void OnCollisionStay(Collider&) {}
  virtual void OnCollisionExit(Collider&) {}
  // The tag of the colliders whose trigger contacts this component takes, or null for every
  // collider. Trigger callbacks come only for that tag, and a trigger pair no component takes
  // is not computed at all (a pickup sensor sliding over the ground, which it never takes).
  virtual const char* TriggerTag() const { return nullptr; }

  // Lookups relative to this component's object.
  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInParent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Token that dies with the component, for handlers and sequences that may outlive it.
  std::weak_ptr<LifeToken> GetLifeToken();

 protected:
  // What a copy takes of a component that was never in a scene (ComponentRegistry's copier,
  // for copies of recorded trees): its class and its switch, no place in a scene or a list.
  Component(const Component& other) : _hooks(other._hooks), _class(other._class), _enabled(other._enabled) {}
  // Called when the object is deactivated or destroyed, for classes that own timed work.
  virtual void StopOwnedWork() {}
  // Says whether Update has work: an idle component is passed over by the frame's updates
  // until it says otherwise or is switched on again. Only for an Update that would do nothing.
  void SetUpdateIdle(bool idle);

 private:
  friend class SceneObject;
  friend class Scene;
  friend class ComponentRegistry;
  friend class Engine;
  friend class SceneIndex;
  template <class T> friend void InitComponentHooks(Component*);

  SceneObject* _object = nullptr;
  std::shared_ptr<LifeToken> _token;
  unsigned _hooks = 0;
  int _class = -1;  // number of its class; -1 until the class is known
  int _updateIndex = -1;
  int _indexSlot = -1;  // place in SceneIndex's list of its class; -1 when not listed
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enableCalled = false;  // OnEnable delivered and OnDisable not yet
  bool _startQueued = false;
  bool _destroyed = false;
};

// Marks which hooks T overrides.
template <class T>
void InitComponentHooks(Component* c) {
  unsigned hooks = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= HookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) hooks |= HookStart;
  if constexpr (!std::is_same_v<decltype(&T::Awake), void (Component::*)()>) hooks |= HookAwake;
  if constexpr (!std::is_same_v<decltype(&T::OnEnable), void (Component::*)()>) hooks |= HookEnable;
  if constexpr (!std::is_same_v<decltype(&T::OnDisable), void (Component::*)()>) hooks |= HookDisable;
  if constexpr (!std::is_same_v<decltype(&T::OnDestroy), void (Component::*)()>) hooks |= HookDestroy;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)>)
    hooks |= HookPhysics | HookTrigger;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::OnCollisionStay), void (Component::*)(Collider&)> ||
                !std::is_same_v<decltype(&T::OnCollisionExit), void (Component::*)(Collider&)>)
    hooks |= HookPhysics | HookCollision;
  if constexpr (requires { T::IndexedInScene; })
    if (T::IndexedInScene) hooks |= HookIndexed;
  c->_hooks = hooks;
  c->_class = detail::ComponentClassOf<T>();
}

template <class T> T* Component::As() {
  if constexpr (std::is_same_v<T, Component>) {
    return this;
  } else if constexpr (!std::is_base_of_v<Component, T>) {
    return dynamic_cast<T*>(this);
  } else {
    if (_class < 0) return dynamic_cast<T*>(this);
    std::vector<signed char>& isA = detail::IsATable<T>();
    const auto k = static_cast<std::size_t>(_class);
    if (k >= isA.size()) isA.resize(k + 1, -1);
    if (isA[k] < 0) isA[k] = dynamic_cast<T*>(this) ? 1 : 0;
    return isA[k] ? static_cast<T*>(this) : nullptr;
  }
}

}  // namespace qr
