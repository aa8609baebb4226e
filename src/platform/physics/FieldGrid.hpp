#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <LinearMath/btVector3.h>

namespace qr {

struct ColliderState;

// Static colliders that meet only triggers (a stone field's blocks), kept out of Bullet's
// broadphase: tens of thousands of them sit in a regular layout, switch on and off by the
// hundred and move while they grow back, and only a few moving triggers ever ask for them.
// Each entry lives in one square cell of the ground plane, the one holding its bounds' centre;
// a query widens its box by the largest half size seen so that no entry is missed.
class FieldGrid {
 public:
  static constexpr std::uint32_t None = 0xFFFFFFFFu;

  struct Entry {
    ColliderState* State = nullptr;  // null while the slot is free
    btVector3 Lo, Hi;                // bounds, with Bullet's contact slack
    std::uint64_t Cell = 0;
    std::uint32_t Place = 0;  // index in its cell's list
  };

  // Returns the entry's slot, stable until it is removed.
  std::uint32_t Insert(ColliderState* s, const btVector3& lo, const btVector3& hi);
  void Move(std::uint32_t slot, const btVector3& lo, const btVector3& hi);
  void Remove(std::uint32_t slot);
  void Clear();
  std::size_t Size() const { return _entries.size() - _free.size(); }
  const Entry& At(std::uint32_t slot) const { return _entries[slot]; }

  // How many cells a query of [lo, hi] walks.
  double CellsWalked(const btVector3& lo, const btVector3& hi) const {
    if (Size() == 0) return 0;
    return (static_cast<double>(Coord(hi.x() + _reach) - Coord(lo.x() - _reach)) + 1) *
           (static_cast<double>(Coord(hi.z() + _reach) - Coord(lo.z() - _reach)) + 1);
  }
  // Calls f(slot, entry) for every entry whose bounds meet [lo, hi].
  template <class F>
  void Query(const btVector3& lo, const btVector3& hi, F&& f) const {
    if (Size() == 0) return;
    const long x0 = Coord(lo.x() - _reach), x1 = Coord(hi.x() + _reach);
    const long z0 = Coord(lo.z() - _reach), z1 = Coord(hi.z() + _reach);
    for (long x = x0; x <= x1; ++x)
      for (long z = z0; z <= z1; ++z) {
        auto it = _cells.find(Key(x, z));
        if (it == _cells.end()) continue;
        for (std::uint32_t slot : it->second) {
          const Entry& e = _entries[slot];
          if (e.Lo.x() <= hi.x() && e.Hi.x() >= lo.x() && e.Lo.y() <= hi.y() && e.Hi.y() >= lo.y() &&
              e.Lo.z() <= hi.z() && e.Hi.z() >= lo.z())
            f(slot, e);
        }
      }
  }
  // Calls f(slot, entry) for every entry.
  template <class F>
  void ForEach(F&& f) const {
    for (std::uint32_t slot = 0; slot < _entries.size(); ++slot)
      if (_entries[slot].State) f(slot, _entries[slot]);
  }

 private:
  long Coord(btScalar v) const;
  static std::uint64_t Key(long x, long z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
  }
  std::uint64_t CellOf(const btVector3& lo, const btVector3& hi) const;
  void Link(std::uint32_t slot);
  void Unlink(std::uint32_t slot);

  btScalar _cell = 0;   // side of a cell, from the first entry of an empty grid
  btScalar _reach = 0;  // largest half size of an entry across the plane
  std::vector<Entry> _entries;
  std::vector<std::uint32_t> _free;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> _cells;
};

}  // namespace qr
