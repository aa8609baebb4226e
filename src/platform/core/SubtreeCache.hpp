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
    // The listed components and their objects lie apart (a field's thousands of blocks): each
    // component's first two lines are asked for sixteen ahead, its object's flags eight ahead,
    // once the component (which names the object) has arrived.
    const std::vector<T*>& listed = Listed(root);
    const std::size_t n = listed.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (i + 16 < n) {
        __builtin_prefetch(listed[i + 16]);
        if constexpr (sizeof(T) > 64) __builtin_prefetch(reinterpret_cast<const char*>(listed[i + 16]) + 64);
      }
      if (i + 8 < n) listed[i + 8]->Object()->PrefetchFlags();
      T* t = listed[i];
      if (!t->IsDestroyed() && (includeInactive || t->Object()->ActiveInHierarchy())) f(t);
    }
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
