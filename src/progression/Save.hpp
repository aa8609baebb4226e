#pragma once

#include "platform/core/FieldVisitor.hpp"

namespace qr {

// The stored progress: the number of levels completed.
struct Save {
  int CurrentLevel = 0;

  void Fields(FieldVisitor& v) { v.Field("CurrentLevel", CurrentLevel); }
};

}  // namespace qr
