#pragma once
#include <vector>

#include "collectors/Bridge.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

// The bridges behind one platform, entry j serving tractor type j.
struct BridgeGroup {
  // One bridge per tractor type, whether the level uses the type or not.
  static constexpr int TypesCount = 4;

  std::vector<Bridge*> Bridges = std::vector<Bridge*>(TypesCount, nullptr);

  // Entry type, or nullptr outside the list.
  Bridge* Get(int type) const {
    if (type < 0 || static_cast<std::size_t>(type) >= Bridges.size()) return nullptr;
    return Bridges[static_cast<std::size_t>(type)];
  }

  void Fields(FieldVisitor& v) { v.Field("Bridges", Bridges); }
};

}  // namespace qr
