#pragma once
#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace qr {

// A field's chunks filed by grid cell (their x and z, which never change in play), so that the
// cheapest chunk by a cost that is never below the flat distance is found in the cells around
// a point, nearest first, instead of by a scan of the whole field.
class ChunkGrid {
 public:
  // Files the points (x, z of each chunk, by index) in square cells of cellSize units.
  void Build(const std::vector<glm::vec2>& points, float cellSize = 1.0f);
  std::size_t Count() const { return _count; }

  // The index with the lowest cost(i) among those accept(i) lets through, and of equal costs
  // the lowest index, as a scan in index order keeping the first best would find; -1 when none.
  // cost(i) must not fall below the flat distance from `at` to point i.
  template <class Cost, class Accept>
  int Cheapest(glm::vec2 at, Cost cost, Accept accept) const {
    if (_count == 0) return -1;
    const int cx = CellOf(at.x, _minX), cz = CellOf(at.y, _minZ);
    // Rings of cells around the point's cell, until one is out of reach or the grid is covered.
    const int last = std::max({cx, _width - 1 - cx, cz, _depth - 1 - cz});
    int best = -1;
    float bestCost = 0.0f;
    for (int r = 0; r <= last; ++r) {
      // Every point of ring r lies at least r - 1 cells away; the slack covers rounding.
      if (best >= 0 && static_cast<float>(r - 1) * _cell > bestCost + Slack) break;
      for (int z = cz - r; z <= cz + r; ++z) {
        if (z < 0 || z >= _depth) continue;
        const bool edgeRow = z == cz - r || z == cz + r;
        for (int x = cx - r; x <= cx + r; x += edgeRow ? 1 : 2 * r) {
          if (x >= 0 && x < _width)
            for (int i : Cell(static_cast<std::size_t>(z * _width + x))) {
              if (!accept(i)) continue;
              const float c = cost(i);
              if (best < 0 || c < bestCost || (c == bestCost && i < best)) {
                best = i;
                bestCost = c;
              }
            }
          if (r == 0) break;
        }
      }
    }
    return best;
  }

 private:
  static constexpr float Slack = 1e-3f;
  int CellOf(float v, float min) const { return static_cast<int>(std::floor((v - min) / _cell)); }
  std::span<const int> Cell(std::size_t c) const {
    return std::span<const int>(_indices).subspan(_cellStart[c], _cellStart[c + 1] - _cellStart[c]);
  }

  float _cell = 1.0f;
  float _minX = 0.0f, _minZ = 0.0f;
  int _width = 0, _depth = 0;
  std::size_t _count = 0;
  // Indices, ascending within each cell, cell after cell (by z * width + x); cell c holds
  // those from _cellStart[c] up to _cellStart[c + 1]. One block for all: a field has
  // hundreds of cells, rebuilt at each platform.
  std::vector<int> _indices;
  std::vector<std::size_t> _cellStart;
};

}  // namespace qr
