/*
 * Files points by counting sort: bounds first, then points per cell, then offsets, then each index
 * into its cell's slice of one shared array.
 */
#include "tractors/ChunkGrid.hpp"

namespace qr {

void ChunkGrid::Build(const std::vector<glm::vec2>& points, float cellSize) {
  _cell = cellSize > 0.0f ? cellSize : 1.0f;
  _count = points.size();
  _indices.clear();
  _cellStart.assign(1, 0);
  _width = _depth = 0;
  if (points.empty()) return;
  glm::vec2 lo = points[0], hi = points[0];
  for (const glm::vec2& p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  _minX = lo.x;
  _minZ = lo.y;
  // The highest point falls in the last cell, hence + 1; a single point gives a width of 1.
  _width = CellOf(hi.x, _minX) + 1;
  _depth = CellOf(hi.y, _minZ) + 1;
  const std::size_t cells = static_cast<std::size_t>(_width) * static_cast<std::size_t>(_depth);
  std::vector<std::size_t> cellOf(points.size());
  _cellStart.assign(cells + 1, 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    cellOf[i] = static_cast<std::size_t>(CellOf(points[i].y, _minZ) * _width + CellOf(points[i].x, _minX));
    // Counted one slot late, so the running sum yields starts: counts 2, 0, 3 become 0, 2, 2, 5.
    ++_cellStart[cellOf[i] + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) _cellStart[c + 1] += _cellStart[c];
  // Filled in index order, so each cell's indices stay ascending.
  std::vector<std::size_t> next(_cellStart.begin(), _cellStart.end() - 1);
  _indices.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) _indices[next[cellOf[i]]++] = static_cast<int>(i);
}

}  // namespace qr
