#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/ColliderState.hpp"

namespace qr {

class FieldGrid;

// The pairs of moving triggers with the blocks of a FieldGrid. Each pair runs Bullet's own
// collision algorithm and persistent manifold on the same two objects in the same order as
// Bullet's pair cache would (the proxy made first is body 0), so its contact points are the
// ones Bullet's own pair would report. A pair is made once the two bounds meet and the boxes
// are not clearly apart (before that its manifold could only be empty) and lives while the
// bounds meet; the manifolds live on a dispatcher of their own.
class FieldPairs {
 public:
  explicit FieldPairs(btCollisionConfiguration* config);
  ~FieldPairs();
  FieldPairs(const FieldPairs&) = delete;
  FieldPairs& operator=(const FieldPairs&) = delete;

  // Finds the blocks each trigger's bounds meet now, drops pairs that ended and runs the
  // narrowphase of every pair. triggers: body triggers with their own objects.
  void Step(const std::vector<ColliderState*>& triggers, const FieldGrid& grid, const btDispatcherInfo& info);
  // Drops every pair of s (a block switched off, reshaped or gone; a trigger gone).
  // Inline: a field switches its blocks off by the hundred a frame, mostly with no pair at all,
  // and while a trigger takes blocks the pairs are few but the blocks switched off many.
  void Drop(ColliderState* s);
  void Clear();
  std::size_t Count() const { return _pairs.size(); }

  // Calls f(trigger, block, manifold) for every pair whose manifold holds points.
  template <class F>
  void ForEachTouching(F&& f) const {
    for (const Pair& p : _pairs)
      if (p.Manifold && p.Manifold->getNumContacts() > 0) f(p.Trigger, p.Block, *p.Manifold);
  }

 private:
  struct Pair {
    ColliderState* Trigger;
    ColliderState* Block;
    std::unique_ptr<btCollisionObject> BlockObject;
    btCollisionAlgorithm* Algorithm = nullptr;
    btPersistentManifold* Manifold = nullptr;
    bool TriggerFirst = true;
    bool Seen = false;
  };
  static std::uint64_t Key(const ColliderState* trigger, std::uint32_t slot);
  void Add(ColliderState* trigger, ColliderState* block, std::uint32_t slot);
  void DropPairsOf(ColliderState* s);
  void Release(Pair& p);
  void RemoveAt(std::size_t i);

  btCollisionDispatcher _dispatcher;
  std::vector<Pair> _pairs;
  std::unordered_map<std::uint64_t, std::size_t> _index;
  std::vector<std::unique_ptr<btCollisionObject>> _spare;
};

inline void FieldPairs::Drop(ColliderState* s) {
  // The flag is set whenever s joins a pair and cleared only here: unset, s has none.
  if (s->FieldPaired && !_pairs.empty()) DropPairsOf(s);
}

}  // namespace qr
