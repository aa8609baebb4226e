#pragma once
#include <vector>

#include "platform/core/Component.hpp"

namespace qr {

// The in-scene components of the classes that whole-scene lookups ask for in play, listed by
// class, so that Scene::FindObjectsOfType answers from a short list instead of a walk over
// tens of thousands of objects. A class takes part by declaring, in its public part,
//   static constexpr bool IndexedInScene = true;
// Its derived classes inherit that and must not turn it off, or lookups by the base miss them.
class SceneIndex {
 public:
  // Lists a component whose object is in the scene (once; listing it again does nothing).
  static void Add(Component* c);
  // Takes it off the list (destroyed, or deleted without destruction).
  static void Remove(Component* c);
  // The listed components that are a T, as a walk of the scene in scene order finds them:
  // roots in order, each object's components before its children, inactive subtrees skipped
  // unless includeInactive.
  template <class T> static std::vector<T*> InSceneOrder(bool includeInactive) {
    std::vector<Component*> found;
    for (const std::vector<Component*>& list : _byClass)
      if (!list.empty() && list.front()->template As<T>()) found.insert(found.end(), list.begin(), list.end());
    Sort(found, includeInactive);
    std::vector<T*> out;
    out.reserve(found.size());
    for (Component* c : found) out.push_back(c->template As<T>());
    return out;
  }

 private:
  // Drops the components a walk would not reach and puts the rest in scene order.
  static void Sort(std::vector<Component*>& list, bool includeInactive);

  static inline std::vector<std::vector<Component*>> _byClass;  // by class number
};

}  // namespace qr
