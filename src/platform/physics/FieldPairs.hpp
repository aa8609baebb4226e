#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/BoxPointRecord.hpp"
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
  // recordFirstTests off: every pair's first box test runs on its own algorithm and manifold,
  // the plain way, to compare against.
  explicit FieldPairs(btCollisionConfiguration* config, bool recordFirstTests = true);
  ~FieldPairs();
  FieldPairs(const FieldPairs&) = delete;
  FieldPairs& operator=(const FieldPairs&) = delete;

  // Finds the blocks each trigger's bounds meet now, drops pairs that ended and runs the
  // narrowphase of every pair. triggers: body triggers with their own objects.
  void Step(const std::vector<ColliderState*>& triggers, const FieldGrid& grid, const btDispatcherInfo& info);
  // Makes the algorithm and manifold, as the last step's first box tests left them, of the
  // pairs those tests found surely touching and that are still here: most are not, as the
  // trigger took the block and the block's switching off dropped the pair. Step calls it first.
  void Settle();
  // Drops every pair of s (a block switched off, reshaped or gone; a trigger gone).
  // Inline: a field switches its blocks off by the hundred a frame, mostly with no pair at all,
  // and while a trigger takes blocks the pairs are few but the blocks switched off many.
  void Drop(ColliderState* s);
  void Clear();
  std::size_t Count() const { return _pairs.size(); }

  // Calls f(trigger, block, manifold or null) for every pair, in order.
  template <class F>
  void ForEachPair(F&& f) const {
    for (const Pair& p : _pairs) f(p.Trigger, p.Block, p.Manifold);
  }
  // Calls f(trigger, block) for every pair whose manifold holds a point below distance 0.
  template <class F>
  void ForEachTouching(F&& f) const {
    for (const Pair& p : _pairs)
      if (p.Waiting >= 0 || (p.Manifold && Touches(*p.Manifold))) f(p.Trigger, p.Block);
  }

 private:
  struct Pair {
    ColliderState* Trigger;
    ColliderState* Block;
    std::unique_ptr<btCollisionObject> BlockObject;
    btCollisionAlgorithm* Algorithm = nullptr;
    btPersistentManifold* Manifold = nullptr;
    int Waiting = -1;  // its first test's points in _waiting, while its manifold is not made
    bool TriggerFirst = true;
    bool Seen = false;
  };
  // A first box test that surely touched, with what it met: the places and the trigger's shape.
  struct FirstTest {
    BoxPointRecord Points;
    btTransform TriggerWorld, BlockWorld;
    btCollisionShape* TriggerShape;
  };
  static bool Touches(const btPersistentManifold& m);
  // Runs the pair's first box test; false when the pair needs the full path now.
  bool TryFirstTest(Pair& p, const btCollisionObjectWrapper& w0, const btCollisionObjectWrapper& w1);
  void Make(Pair& p, const FirstTest& f);
  static std::uint64_t Key(const ColliderState* trigger, std::uint32_t slot);
  void Add(ColliderState* trigger, ColliderState* block, std::uint32_t slot);
  void DropPairsOf(ColliderState* s);
  void Release(Pair& p);
  void RemoveAt(std::size_t i);

  btCollisionDispatcher _dispatcher;
  std::vector<Pair> _pairs;
  std::unordered_map<std::uint64_t, std::size_t> _index;
  std::vector<std::unique_ptr<btCollisionObject>> _spare;
  std::vector<FirstTest> _waiting;
  // The breaking threshold of the last two shapes met, whichever way round: the shape cache's
  // shapes never change, and a sensor meets block after block of one size.
  const btCollisionShape* _thresholdOf[2] = {nullptr, nullptr};
  btScalar _threshold = 0;
  bool _record;
};

inline void FieldPairs::Drop(ColliderState* s) {
  // The flag is set whenever s joins a pair and cleared only here: unset, s has none.
  if (s->FieldPaired && !_pairs.empty()) DropPairsOf(s);
}

}  // namespace qr
