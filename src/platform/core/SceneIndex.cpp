/*
 * Keeps a list of components for each class number and puts a gathered list into scene order on
 * request. Each listed component stores its own position in _indexSlot, with a negative value
 * meaning not listed, so adding and removing need no search. Removal disturbs the order of a list,
 * so Sort works out the order afresh from the object tree.
 */
#include "platform/core/SceneIndex.hpp"

#include <algorithm>
#include <utility>

#include "platform/core/Scene.hpp"

namespace qr {

void SceneIndex::Add(Component* c) {
  if (c->_indexSlot >= 0 || c->_class < 0) return;
  const auto k = static_cast<std::size_t>(c->_class);
  if (k >= _byClass.size()) _byClass.resize(k + 1);
  c->_indexSlot = static_cast<int>(_byClass[k].size());
  _byClass[k].push_back(c);
}

void SceneIndex::Remove(Component* c) {
  if (c->_indexSlot < 0) return;
  std::vector<Component*>& list = _byClass[static_cast<std::size_t>(c->_class)];
  const auto slot = static_cast<std::size_t>(c->_indexSlot);
  // The last entry fills the gap: taking slot 1 out of four moves slot 3 there. When c is itself
  // the last, it is written over itself, so its own slot can be cleared only after this.
  list[slot] = list.back();
  list[slot]->_indexSlot = static_cast<int>(slot);
  list.pop_back();
  c->_indexSlot = -1;
}

void SceneIndex::Sort(std::vector<Component*>& list, bool includeInactive) {
  // A component's place in the walk: the index of its root, of each object among its
  // siblings on the way down, then -1 and the component's index on its object (the -1 puts
  // an object's own components before its children's).
  std::vector<std::pair<std::vector<int>, Component*>> keyed;
  keyed.reserve(list.size());
  const std::vector<SceneObject*>& roots = Scene::Roots();
  for (Component* c : list) {
    if (c->IsDestroyed()) continue;
    const SceneObject* o = c->Object();
    const auto& own = o->Components();
    // Built from the component upwards and reversed at the end: the second component on the first
    // child of root 2 gives {1, -1, 0, 2}, then {2, 0, -1, 1}.
    std::vector<int> key{static_cast<int>(
        std::find_if(own.begin(), own.end(), [c](const auto& p) { return p.get() == c; }) - own.begin()), -1};
    bool reached = true;
    for (; o->Parent(); o = o->Parent()) {
      if (o->IsDestroyed() || (!includeInactive && !o->ActiveInHierarchy())) reached = false;
      key.push_back(o->GetNode().SiblingIndex());
    }
    const auto root = std::find(roots.begin(), roots.end(), o);
    if (root == roots.end() || o->IsDestroyed() || (!includeInactive && !o->ActiveInHierarchy())) reached = false;
    if (!reached) continue;
    key.push_back(static_cast<int>(root - roots.begin()));
    std::reverse(key.begin(), key.end());
    keyed.emplace_back(std::move(key), c);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  list.clear();
  for (auto& [key, c] : keyed) list.push_back(c);
}

}  // namespace qr
