#pragma once
#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"

namespace qr {

class Tractor;

// The tractor's contact sensor: reports, on every physics step of contact, the player's
// tractor touching this one. Contact with a computer tractor reports nothing.
class TractorCollider : public Component {
  QR_COMPONENT(TractorCollider)
 public:
  static constexpr const char* TractorTag = "Tractor";

  // The player's tractor is touching this one.
  Event<Tractor*> TractorCollision;

  void OnCollisionStay(Collider& other) override;
};

}  // namespace qr
