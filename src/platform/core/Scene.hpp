#pragma once
#include <string>
#include <vector>

#include "platform/core/SceneIndex.hpp"
#include "platform/core/SceneObject.hpp"

namespace qr {

// The live scene: its root objects in scene order, the lifecycle queues, and the operations
// that make, copy, find and destroy objects. One per program.
class Scene {
 public:
  // Makes an active object under parent (nullptr: a new root, last in scene order).
  static SceneObject* CreateObject(const std::string& name, Node* parent = nullptr);
  // Deep copy of original (a template or a live object) under parent, with the original's
  // local placement. References inside the copied tree point into the copy; references to
  // objects outside it stay as they are. The copy's creation steps run at once in play.
  static SceneObject* Instantiate(const SceneObject& original, Node* parent = nullptr);
  // Same, then placed at a world position and rotation.
  static SceneObject* Instantiate(const SceneObject& original, const glm::vec3& position,
                                  const glm::quat& rotation, Node* parent = nullptr);
  // Removes the object and its subtree at once: OnDisable, OnDestroy, their timed work and
  // subscriptions end. Safe from any hook, also on the object running it; memory is released
  // at the frame's flush point.
  static void Destroy(SceneObject* object);
  // Keeps a root object (and its subtree) across scene loads.
  static void MarkPersistent(SceneObject* object);

  static const std::vector<SceneObject*>& Roots() { return _roots; }
  // First active object with this name, depth-first in scene order.
  static SceneObject* Find(const std::string& name);
  // First component of class T on an active object, in scene order.
  template <class T> static T* FindObjectOfType(bool includeInactive = false) {
    if constexpr (requires { T::IndexedInScene; }) {
      if (T::IndexedInScene) {
        const std::vector<T*> found = SceneIndex::InSceneOrder<T>(includeInactive);
        return found.empty() ? nullptr : found.front();
      }
    }
    for (SceneObject* root : _roots)
      if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    if constexpr (requires { T::IndexedInScene; })
      if (T::IndexedInScene) return SceneIndex::InSceneOrder<T>(includeInactive);
    std::vector<T*> out;
    for (SceneObject* root : _roots) root->CollectComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  // Number of live objects in the scene (templates excluded).
  static std::size_t ObjectCount() { return _objectCount; }

  // Makes an object outside the scene (templates, objects being loaded); no lifecycle runs.
  static SceneObject* CreateDetached(const std::string& name);
  // Deletes a detached object tree that never entered the scene.
  static void DeleteDetached(SceneObject* object);
  // Puts a detached tree into the scene under parent; runs creation steps when runLifecycle.
  static void AddToScene(SceneObject* object, Node* parent, bool runLifecycle);
  // Creation steps (Awake, OnEnable) for the active part of a subtree, queueing start steps.
  static void Activate(SceneObject* object);
  // Runs every queued start step (those queued while running too).
  static void RunStartSteps();
  // Calls Update on every enabled, started component that has one, in order of creation.
  static void RunUpdates();
  // Releases destroyed objects; called at the frame's flush point.
  static void FlushDestroyed();
  // Destroys every object that is not persistent (a scene load), or every object at all.
  static void Clear(bool keepPersistent);
  // True while Clear takes the scene down (systems may then let go of everything at once).
  static bool Clearing() { return _clearing; }
  // True while c's switch-off and destruction hooks run because a clear takes it down with its
  // object: the object is deleted before the same clear ends, so what its destructor undoes
  // anyway need not be undone by the hooks first.
  static bool GoesWithClear(const Component* c) { return c == _goingWithClear; }

  // Lifecycle bookkeeping used by SceneObject and Component.
  static void OnComponentActivated(Component* c);
  static void OnComponentDeactivated(Component* c, bool stopWork);
  static void QueueStart(Component* c);
  static void RegisterUpdate(Component* c);
  static void UnregisterUpdate(Component* c);
  // Marks whether a registered component's Update may run; false only while it is known to
  // be switched off or idle (every change that may make it run again marks it true).
  static void SetUpdateAwake(Component* c, bool awake) {
    if (c->_updateIndex >= 0) _updateAwake[static_cast<std::size_t>(c->_updateIndex)] = awake ? 1 : 0;
  }
  static void DestroyComponent(Component* c);
  static void RemoveRoot(SceneObject* object);
  static void InsertRoot(SceneObject* object);

 private:
  static void DestroyTree(SceneObject* object);
  static void DestroyComponent(Component* c, bool objectGoes);
  static void SetInScene(SceneObject* o, std::size_t& count);

  static inline std::vector<SceneObject*> _roots;
  static inline std::vector<Component*> _startQueue;
  static inline std::vector<Component*> _updates;
  // Beside _updates: 0 for an entry known to have nothing to do, so that the loop passes over
  // switched-off and idle ones without reading them.
  static inline std::vector<unsigned char> _updateAwake;
  static inline std::size_t _deadUpdates = 0;
  static inline std::vector<SceneObject*> _destroyed;
  static inline std::vector<std::unique_ptr<Component>> _destroyedComponents;
  static inline std::vector<SceneObject*> _compactObjects;
  static inline std::size_t _objectCount = 0;
  static inline bool _clearing = false;
  static inline const Component* _goingWithClear = nullptr;
};

}  // namespace qr
