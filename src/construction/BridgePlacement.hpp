#pragma once
#include "platform/core/Behaviour.hpp"

namespace qr {

// What the level constructor asks of the bridge registry: lay the bridges out behind the
// used platforms, and finish the bridges left behind the player. The collectors' bridge
// registry implements it.
class BridgePlacement : public Behaviour {
 public:
  // Lays out every bridge for the course (authoring).
  virtual void SetupBridges(int platformsCount, int tractorsCount, float bridgesSpace) = 0;
  // Starts finishing, one by one, the bridges behind that z position (play).
  virtual void BuildPastBridges(float platformZPos) = 0;
};

}  // namespace qr
