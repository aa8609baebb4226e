/*
 * Finds the lowest object of the unsorted rest and swaps it to the front of that rest, place by
 * place, so the work grows with the square of the count.
 */
#include "tractors/Sorter.hpp"

#include <utility>

#include "platform/core/SceneObject.hpp"

namespace qr {

std::vector<SceneObject*>& Sorter::SortByHeight(std::vector<SceneObject*>& gos) {
  for (std::size_t a = 0; a < gos.size(); ++a) {
    std::size_t lowest = a;
    float lowestY = gos[a]->GetNode().Position().y;
    for (std::size_t b = a + 1; b < gos.size(); ++b) {
      const float y = gos[b]->GetNode().Position().y;
      if (y < lowestY) {
        lowest = b;
        lowestY = y;
      }
    }
    std::swap(gos[a], gos[lowest]);
  }
  return gos;
}

}  // namespace qr
