#pragma once
#include "platform/core/Component.hpp"

namespace qr {

class Platform;

// The platform's contact sensor, on the child object that carries its solid collider: the
// first tractor to land reveals the platform, and every landing tells the tractor's mover
// which platform it is on.
class PlatformCollider : public Component {
  QR_COMPONENT(PlatformCollider)
 public:
  void Start() override;
  void OnCollisionEnter(Collider& other) override;

  bool Shown() const { return _shown; }
  Platform* GetPlatform() const { return _platform; }

 private:
  Platform* _platform = nullptr;
  bool _shown = false;
};

}  // namespace qr
