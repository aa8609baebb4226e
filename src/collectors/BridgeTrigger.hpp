#pragma once
#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"

namespace qr {

class Node;
class Tractor;

// The sensor over a bridge: reports tractors on it and tractors leaving it. It reports nothing
// until its collider is a trigger volume, which the bridge asks for once it is complete.
class BridgeTrigger : public Component {
  QR_COMPONENT(BridgeTrigger)
 public:
  static constexpr const char* TractorTag = "Tractor";

  // Once per physics step for every tractor collider in the volume, with that collider's node.
  Event<Node*> TractorStaying;
  // When a tractor collider leaves the volume, with the tractor it belongs to.
  Event<Tractor*> TractorExit;

  // Makes the sensor's own collider a trigger volume (from the next physics step on).
  void TurnOnTrigger();

  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  const char* TriggerTag() const override { return TractorTag; }
};

}  // namespace qr
