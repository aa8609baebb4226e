#pragma once
#include <vector>

namespace qr {

class SceneObject;

// Orders scene objects by world height.
class Sorter {
 public:
  Sorter() = delete;
  // Selection sort in place, lowest first; equal heights may change places. Returns gos.
  static std::vector<SceneObject*>& SortByHeight(std::vector<SceneObject*>& gos);
};

}  // namespace qr
