#include "platform/physics/FieldGrid.hpp"

#include <cmath>

namespace qr {

namespace {
// Cells far smaller than this would make a trigger's query walk too many of them.
constexpr btScalar SmallestCell = 0.05f;
// Entries spread far apart would make the rectangle of cells huge: past this many cells (and
// four a live entry), the cells double in size instead.
constexpr long FewCells = 1L << 18;
}  // namespace

long FieldGrid::Coord(btScalar v) const { return static_cast<long>(std::floor(v / _cell)); }

std::uint64_t FieldGrid::CellOf(const btVector3& lo, const btVector3& hi) const {
  const btVector3 centre = 0.5f * (lo + hi);
  return Key(Coord(centre.x()), Coord(centre.z()));
}

std::uint32_t FieldGrid::Insert(ColliderState* s, const btVector3& lo, const btVector3& hi, bool box, int layer,
                               bool trigger) {
  if (Size() == 0) {
    // About one block a cell: a field's blocks are all alike.
    _cell = std::max({hi.x() - lo.x(), hi.z() - lo.z(), SmallestCell});
    _reach = 0;
  }
  std::uint32_t slot;
  if (_free.empty()) {
    slot = _count++;
    if ((slot >> ChunkBits) >= _chunks.size()) _chunks.push_back(std::make_unique<Entry[]>(ChunkSize));
  } else {
    slot = _free.back();
    _free.pop_back();
  }
  Entry& e = Slot(slot);
  e = Entry();  // a cleared grid's chunks still hold the last field's entries
  e.State = s;
  e.Lo = lo;
  e.Hi = hi;
  e.Box = box;
  e.Trigger = trigger;
  e.Layer = layer;
  Link(slot);
  return slot;
}

void FieldGrid::Move(std::uint32_t slot, const btVector3& lo, const btVector3& hi) {
  Entry& e = Slot(slot);
  // Moved up or down only, as a block growing back: same cell, same reach, and no floor taken
  // (the better part of a move's cost).
  const bool upright = lo.x() == e.Lo.x() && hi.x() == e.Hi.x() && lo.z() == e.Lo.z() && hi.z() == e.Hi.z();
  if (e.Hidden || upright) {
    // A hidden block is linked where it stands when shown again.
    e.Stale = e.Stale || (e.Hidden && !upright);
    e.Lo = lo;
    e.Hi = hi;
    return;
  }
  const std::uint64_t cell = CellOf(lo, hi);
  if (cell == e.Cell) {
    e.Lo = lo;
    e.Hi = hi;
    _reach = std::max({_reach, 0.5f * (hi.x() - lo.x()), 0.5f * (hi.z() - lo.z())});
    return;
  }
  Unlink(slot);
  e.Lo = lo;
  e.Hi = hi;
  Link(slot);
}

void FieldGrid::Hide(std::uint32_t slot) {
  Entry& e = Slot(slot);
  if (e.Hidden) return;
  Unlink(slot);
  e.Hidden = true;
}

void FieldGrid::Show(std::uint32_t slot) {
  Entry& e = Slot(slot);
  if (!e.Hidden) return;
  e.Hidden = false;
  // Most blocks are shown where they were hidden: their cell is known without a lookup.
  Link(slot, !e.Stale);
  e.Stale = false;
}

void FieldGrid::Remove(std::uint32_t slot) {
  if (!Slot(slot).Hidden) Unlink(slot);
  Slot(slot) = Entry();
  _free.push_back(slot);
  if (Size() == 0) Clear();
}

void FieldGrid::Clear() {
  // The chunks stay for the next level's field.
  _count = 0;
  _free.clear();
  _cells.clear();
  _x0 = _z0 = _nx = _nz = 0;
  _reach = 0;
}

void FieldGrid::Cover(long x, long z) {
  if (_nx == 0) {
    _x0 = x;
    _z0 = z;
    _nx = _nz = 1;
    _cells.assign(1, None);
    return;
  }
  if (x >= _x0 && x < _x0 + _nx && z >= _z0 && z < _z0 + _nz) return;
  // Grown by at least the present size on the side that needs it, so that a field arriving
  // block by block re-lays the cells a few times only.
  long x0 = _x0, x1 = _x0 + _nx, z0 = _z0, z1 = _z0 + _nz;
  if (x < x0) x0 = std::min(x, x0 - _nx);
  if (x >= x1) x1 = std::max(x + 1, x1 + _nx);
  if (z < z0) z0 = std::min(z, z0 - _nz);
  if (z >= z1) z1 = std::max(z + 1, z1 + _nz);
  const long nx = x1 - x0, nz = z1 - z0;
  std::vector<std::uint32_t> cells(static_cast<std::size_t>(nx * nz), None);
  for (long i = 0; i < _nx; ++i)
    for (long k = 0; k < _nz; ++k)
      cells[static_cast<std::size_t>((_x0 + i - x0) * nz + (_z0 + k - z0))] = _cells[static_cast<std::size_t>(i * _nz + k)];
  _cells = std::move(cells);
  _x0 = x0;
  _z0 = z0;
  _nx = nx;
  _nz = nz;
}

// Doubles the side of a cell until the cells over every entry (and over the one being linked,
// at centre) are few again, and puts every entry in its new cell.
void FieldGrid::Coarsen(const btVector3& centre, long limit) {
  btVector3 lo = centre, hi = centre;
  for (std::uint32_t slot = 0; slot < _count; ++slot)
    if (const Entry& e = Slot(slot); e.State) {
      const btVector3 c = 0.5f * (e.Lo + e.Hi);
      lo.setMin(c);
      hi.setMax(c);
    }
  // A quarter of the limit: growing the rectangle may double it on both axes.
  do _cell *= 2;
  while ((std::floor((hi.x() - lo.x()) / _cell) + 2) * (std::floor((hi.z() - lo.z()) / _cell) + 2) >
         static_cast<double>(limit) / 4);
  _cells.clear();
  _x0 = _z0 = _nx = _nz = 0;
  _relinking = true;
  for (std::uint32_t slot = 0; slot < _count; ++slot) {
    Entry& e = Slot(slot);
    if (!e.State) continue;
    if (e.Hidden) e.Stale = true;  // its cell was one of the finer ones
    else Link(slot);
  }
  _relinking = false;
}

void FieldGrid::Link(std::uint32_t slot, bool cellKnown) {
  Entry& e = Slot(slot);
  if (!cellKnown) e.Cell = CellOf(e.Lo, e.Hi);
  long x = CellX(e.Cell), z = CellZ(e.Cell);
  const long limit = std::max(FewCells, 4 * static_cast<long>(Size()));
  auto spanOf = [&](long a0, long n, long a) { return std::max(a0 + n, a + 1) - std::min(a0, a); };
  if (!_relinking && _nx != 0 && spanOf(_x0, _nx, x) * spanOf(_z0, _nz, z) > limit) {
    // The entry is not linked yet: Coarsen leaves it out until its State is set again.
    ColliderState* s = e.State;
    e.State = nullptr;
    Coarsen(0.5f * (e.Lo + e.Hi), limit);
    e.State = s;
    e.Cell = CellOf(e.Lo, e.Hi);
    x = CellX(e.Cell);
    z = CellZ(e.Cell);
  }
  Cover(x, z);
  std::uint32_t& head = _cells[Index(x, z)];
  e.Prev = None;
  e.Next = head;
  if (head != None) Slot(head).Prev = slot;
  head = slot;
  _reach = std::max({_reach, 0.5f * (e.Hi.x() - e.Lo.x()), 0.5f * (e.Hi.z() - e.Lo.z())});
}

void FieldGrid::Unlink(std::uint32_t slot) {
  Entry& e = Slot(slot);
  if (e.Prev != None) Slot(e.Prev).Next = e.Next;
  else _cells[Index(CellX(e.Cell), CellZ(e.Cell))] = e.Next;
  if (e.Next != None) Slot(e.Next).Prev = e.Prev;
  e.Prev = e.Next = None;
}

}  // namespace qr
