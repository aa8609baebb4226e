#include "tractors/ChunkGrid.hpp"

namespace qr {

void ChunkGrid::Build(const std::vector<glm::vec2>& points, float cellSize) {
  _cell = cellSize > 0.0f ? cellSize : 1.0f;
  _count = points.size();
  _cells.clear();
  _width = _depth = 0;
  if (points.empty()) return;
  glm::vec2 lo = points[0], hi = points[0];
  for (const glm::vec2& p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  _minX = lo.x;
  _minZ = lo.y;
  _width = CellOf(hi.x, _minX) + 1;
  _depth = CellOf(hi.y, _minZ) + 1;
  _cells.assign(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_depth), {});
  for (std::size_t i = 0; i < points.size(); ++i)
    _cells[static_cast<std::size_t>(CellOf(points[i].y, _minZ) * _width + CellOf(points[i].x, _minX))].push_back(
        static_cast<int>(i));
}

}  // namespace qr
