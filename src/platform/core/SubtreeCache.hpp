#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/SceneObject.hpp"

namespace qr {

// GetComponentsInChildren<T> of one object, kept between calls until the subtree's objects or
// components change: for lookups over big, settled subtrees (a stone field's chunks).
template <class T> class SubtreeCache {
 public:
  // What root.GetComponentsInChildren<T>(includeInactive) answers now.
  std::vector<T*> Get(const SceneObject& root, bool includeInactive) {
    std::vector<T*> out;
    out.reserve(Listed(root).size());
    ForEach(root, includeInactive, [&](T* t) { out.push_back(t); });
    return out;
  }

  // Calls f with each of those in turn, without making the list; f must neither change the
  // subtree nor ask this cache again.
  template <class F> void ForEach(const SceneObject& root, bool includeInactive, F&& f) {
    // Active flags are read now: a walk skips an inactive subtree, and an object is active in
    // the hierarchy only while every parent is.
    for (T* t : Listed(root))
      if (!t->IsDestroyed() && (includeInactive || t->Object()->ActiveInHierarchy())) f(t);
  }

 private:
  const std::vector<T*>& Listed(const SceneObject& root) {
    if (_root != &root || _stamp != root.TreeStamp()) {
      _all.clear();
      root.CollectComponentsInChildren<T>(_all, true);
      _root = &root;
      _stamp = root.TreeStamp();
    }
    return _all;
  }

  const SceneObject* _root = nullptr;
  std::uint64_t _stamp = 0;
  std::vector<T*> _all;
};

}  // namespace qr
