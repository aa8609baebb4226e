#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <LinearMath/btVector3.h>

namespace qr {

struct ColliderState;

// Static colliders that meet only triggers (a stone field's blocks), kept out of Bullet's
// broadphase: tens of thousands of them sit in a regular layout, switch on and off by the
// hundred and move while they grow back, and only a few moving triggers ever ask for them.
// Each entry lives in one square cell of the ground plane, the one holding its bounds' centre;
// a query widens its box by the largest half size seen so that no entry is missed. The cells
// are one flat array over the rectangle the entries cover (fields are regular, close-packed
// layouts), grown as entries arrive outside it; entries live in fixed-size chunks, so neither
// growing ever copies the entries or rehashes a table in the middle of a field's reveal.
class FieldGrid {
 public:
  static constexpr std::uint32_t None = 0xFFFFFFFFu;

  // One cache line each: a query reads every entry of the cells it walks, scattered in memory.
  struct alignas(64) Entry {
    ColliderState* State = nullptr;  // null while the slot is free
    btVector3 Lo, Hi;                // bounds, with Bullet's contact slack
    std::uint64_t Cell = 0;
    // Neighbours in its cell's list (None at either end): linking and unlinking allocate nothing.
    std::uint32_t Prev = None, Next = None;
    bool Hidden = false;  // out of its cell's list: queries never walk it
    bool Stale = false;   // hidden, and Cell no longer the one its bounds fall in
    // What a query's filter asks of the collider, kept here so that it need not be read.
    bool Box = false;      // a box
    bool Trigger = false;  // built as a trigger
    int Layer = 0;
  };

  // Returns the entry's slot, stable until it is removed.
  std::uint32_t Insert(ColliderState* s, const btVector3& lo, const btVector3& hi, bool box = false,
                       int layer = 0, bool trigger = false);
  void Move(std::uint32_t slot, const btVector3& lo, const btVector3& hi);
  void Remove(std::uint32_t slot);
  // A hidden entry keeps its slot and moves, but leaves its cell's list, so that queries do not
  // even walk it (a block switched off: most blocks under a trigger are, once it has swept over
  // them). Either way is a few links changed: a field switches its blocks by the hundred a frame.
  void Hide(std::uint32_t slot);
  void Show(std::uint32_t slot);
  void Clear();
  std::size_t Size() const { return _count - _free.size(); }
  const Entry& At(std::uint32_t slot) const { return Slot(slot); }

  // How many cells a query of [lo, hi] walks.
  double CellsWalked(const btVector3& lo, const btVector3& hi) const {
    if (Size() == 0) return 0;
    return (static_cast<double>(Coord(hi.x() + _reach) - Coord(lo.x() - _reach)) + 1) *
           (static_cast<double>(Coord(hi.z() + _reach) - Coord(lo.z() - _reach)) + 1);
  }
  // Calls f(slot, entry) for every shown entry whose bounds meet [lo, hi]; f must not change
  // the grid.
  template <class F>
  void Query(const btVector3& lo, const btVector3& hi, F&& f) const {
    if (Size() == 0) return;
    const long x0 = Coord(lo.x() - _reach), x1 = Coord(hi.x() + _reach);
    const long z0 = Coord(lo.z() - _reach), z1 = Coord(hi.z() + _reach);
    const long cx0 = std::max(x0, _x0), cx1 = std::min(x1, _x0 + _nx - 1);
    const long cz0 = std::max(z0, _z0), cz1 = std::min(z1, _z0 + _nz - 1);
    if (cz0 > cz1) return;
    for (long x = cx0; x <= cx1; ++x) {
      const std::uint32_t* row = _cells.data() + Index(x, cz0);
      for (long z = 0; z <= cz1 - cz0; ++z) {
        for (std::uint32_t slot = row[z]; slot != None;) {
          const Entry& e = Slot(slot);
          const std::uint32_t next = e.Next;
          if (e.Lo.x() <= hi.x() && e.Hi.x() >= lo.x() && e.Lo.y() <= hi.y() && e.Hi.y() >= lo.y() &&
              e.Lo.z() <= hi.z() && e.Hi.z() >= lo.z())
            f(slot, e);
          slot = next;
        }
      }
    }
  }
  // Calls f(slot, entry) for every entry, hidden ones too.
  template <class F>
  void ForEach(F&& f) const {
    for (std::uint32_t slot = 0; slot < _count; ++slot)
      if (Slot(slot).State) f(slot, Slot(slot));
  }

 private:
  static constexpr std::uint32_t ChunkBits = 12;
  static constexpr std::uint32_t ChunkSize = 1u << ChunkBits;

  Entry& Slot(std::uint32_t slot) { return _chunks[slot >> ChunkBits][slot & (ChunkSize - 1)]; }
  const Entry& Slot(std::uint32_t slot) const { return _chunks[slot >> ChunkBits][slot & (ChunkSize - 1)]; }
  std::size_t Index(long x, long z) const {
    return static_cast<std::size_t>(x - _x0) * static_cast<std::size_t>(_nz) + static_cast<std::size_t>(z - _z0);
  }
  static long CellX(std::uint64_t key) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32)); }
  static long CellZ(std::uint64_t key) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(key)); }
  void Cover(long x, long z);
  void Coarsen(const btVector3& centre, long limit);
  long Coord(btScalar v) const;
  static std::uint64_t Key(long x, long z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
  }
  std::uint64_t CellOf(const btVector3& lo, const btVector3& hi) const;
  // cellKnown: Cell is the one the bounds fall in already (a block shown where it was hidden).
  void Link(std::uint32_t slot, bool cellKnown = false);
  void Unlink(std::uint32_t slot);

  btScalar _cell = 0;   // side of a cell, from the first entry of an empty grid
  btScalar _reach = 0;  // largest half size of an entry across the plane
  std::vector<std::unique_ptr<Entry[]>> _chunks;
  std::uint32_t _count = 0;  // slots handed out, free ones included
  std::vector<std::uint32_t> _free;
  // Cells [_x0, _x0 + _nx) x [_z0, _z0 + _nz), x major, each the first slot of its list (None:
  // empty): growing the rectangle copies these, not the lists.
  long _x0 = 0, _z0 = 0, _nx = 0, _nz = 0;
  bool _relinking = false;
  std::vector<std::uint32_t> _cells;
};

}  // namespace qr
