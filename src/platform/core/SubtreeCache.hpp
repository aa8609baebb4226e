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
    if (_root != &root || _stamp != root.TreeStamp()) {
      _all.clear();
      root.CollectComponentsInChildren<T>(_all, true);
      _root = &root;
      _stamp = root.TreeStamp();
    }
    // Active flags are read now: a walk skips an inactive subtree, and an object is active in
    // the hierarchy only while every parent is.
    std::vector<T*> out;
    out.reserve(_all.size());
    for (T* t : _all)
      if (!t->IsDestroyed() && (includeInactive || t->Object()->ActiveInHierarchy())) out.push_back(t);
    return out;
  }

 private:
  const SceneObject* _root = nullptr;
  std::uint64_t _stamp = 0;
  std::vector<T*> _all;
};

}  // namespace qr
