#include "platform/physics/FieldGrid.hpp"

#include <algorithm>
#include <cmath>

namespace qr {

namespace {
// Cells far smaller than this would make a trigger's query walk too many of them.
constexpr btScalar SmallestCell = 0.05f;
}  // namespace

long FieldGrid::Coord(btScalar v) const { return static_cast<long>(std::floor(v / _cell)); }

std::uint64_t FieldGrid::CellOf(const btVector3& lo, const btVector3& hi) const {
  const btVector3 centre = 0.5f * (lo + hi);
  return Key(Coord(centre.x()), Coord(centre.z()));
}

std::uint32_t FieldGrid::Insert(ColliderState* s, const btVector3& lo, const btVector3& hi) {
  if (Size() == 0) {
    // About one block a cell: a field's blocks are all alike.
    _cell = std::max({hi.x() - lo.x(), hi.z() - lo.z(), SmallestCell});
    _reach = 0;
  }
  std::uint32_t slot;
  if (_free.empty()) {
    slot = static_cast<std::uint32_t>(_entries.size());
    _entries.emplace_back();
  } else {
    slot = _free.back();
    _free.pop_back();
  }
  Entry& e = _entries[slot];
  e.State = s;
  e.Lo = lo;
  e.Hi = hi;
  Link(slot);
  return slot;
}

void FieldGrid::Move(std::uint32_t slot, const btVector3& lo, const btVector3& hi) {
  Entry& e = _entries[slot];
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

void FieldGrid::Remove(std::uint32_t slot) {
  Unlink(slot);
  _entries[slot] = Entry();
  _free.push_back(slot);
  if (Size() == 0) Clear();
}

void FieldGrid::Clear() {
  _entries.clear();
  _free.clear();
  _cells.clear();
  _reach = 0;
}

void FieldGrid::Link(std::uint32_t slot) {
  Entry& e = _entries[slot];
  e.Cell = CellOf(e.Lo, e.Hi);
  std::vector<std::uint32_t>& list = _cells[e.Cell];
  e.Place = static_cast<std::uint32_t>(list.size());
  list.push_back(slot);
  _reach = std::max({_reach, 0.5f * (e.Hi.x() - e.Lo.x()), 0.5f * (e.Hi.z() - e.Lo.z())});
}

void FieldGrid::Unlink(std::uint32_t slot) {
  Entry& e = _entries[slot];
  auto it = _cells.find(e.Cell);
  std::vector<std::uint32_t>& list = it->second;
  const std::uint32_t last = list.back();
  list[e.Place] = last;
  _entries[last].Place = e.Place;
  list.pop_back();
  if (list.empty()) _cells.erase(it);
}

}  // namespace qr
