#pragma once
#include "platform/core/Behaviour.hpp"

namespace qr {

class Platform;

// What the level constructor asks of the statue registry: stand the statues behind the last
// used platform. The collectors' statue registry implements it.
class StatuePlacement : public Behaviour {
 public:
  // Lays out the statues behind lastPlatform (authoring).
  virtual void SetupStatues(int tractorsCount, Platform* lastPlatform, float statueSpace) = 0;
};

}  // namespace qr
