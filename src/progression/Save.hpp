#pragma once

#include <limits>

#include "platform/core/FieldVisitor.hpp"

namespace qr {

// The stored progress: the number of levels completed.
struct Save {
  // The largest count whose next level (count + 1) can still be numbered.
  static constexpr int MaxCurrentLevel = std::numeric_limits<int>::max() - 1;

  int CurrentLevel = 0;

  void Fields(FieldVisitor& v) { v.Field("CurrentLevel", CurrentLevel); }
};

}  // namespace qr
