#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qr {

struct ColliderState;

// Touching pairs of colliders from one fixed step to the next: turns "these pairs touch now"
// into enter, stay and exit callbacks, in the order the pairs first touched. A pair whose
// collider left the world (switched off, destroyed, switched off and on again) ends without
// an exit; every callback checks both colliders are still in the world before it runs.
class ContactTracker {
 public:
  enum class Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };

  // Marks a pair as touching in the step just taken; repeats within a step count once.
  void Touch(ColliderState* a, ColliderState* b, bool trigger);
  // An overlap of the two found in this step goes on rather than begins: the pair was not
  // computed at the step before, while nobody took it.
  void GoingOn(const ColliderState* a, const ColliderState* b);
  // Compares with the step before and delivers the callbacks of this step.
  void Finish();
  // Forgets every pair without callbacks (a new world).
  void Clear();
  std::size_t PairCount() const { return _pairs.size(); }
  // Whether a trigger contact of self with other would reach a component on self's side (its
  // own object or its body's): one that takes trigger calls and other's tag. Destroyed
  // components count no more; switched-off ones still do, as they may be switched on.
  static bool TriggerHeard(const ColliderState* self, const ColliderState* other);

 private:
  struct Pair {
    ColliderState* A;
    ColliderState* B;
    std::uint32_t SerialA;
    std::uint32_t SerialB;
    bool Trigger;
    bool Touched;
    bool Fresh;
  };
  struct Call {
    ColliderState* A;
    ColliderState* B;
    std::uint32_t SerialA;
    std::uint32_t SerialB;
    Kind What;
  };
  static std::uint64_t Key(const ColliderState* a, const ColliderState* b);
  static bool Alive(const ColliderState* s, std::uint32_t serial);
  // Calls the hook on the behaviours of self's object and, when different, its body's object.
  static void CallSide(const Call& call, ColliderState* self, std::uint32_t selfSerial, ColliderState* other,
                       std::uint32_t otherSerial);

  struct Touched {
    std::uint64_t Key;
    ColliderState* A;
    ColliderState* B;
    bool Trigger;
  };
  struct Keyed {
    std::uint64_t Key;
    std::size_t Index;
  };

  std::vector<Pair> _pairs;       // in the order they first touched
  std::vector<Keyed> _keys;       // the pairs' keys in order, with their places in _pairs
  std::vector<Touched> _touched;  // this step's, in the order reported
  std::vector<Call> _calls;
  std::vector<std::uint64_t> _goingOn;  // keys, for this step only
};

}  // namespace qr
