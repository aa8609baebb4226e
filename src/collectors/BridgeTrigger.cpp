#include "collectors/BridgeTrigger.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"
#include "tractors/Tractor.hpp"

namespace qr {

void BridgeTrigger::TurnOnTrigger() {
  if (Collider* own = GetComponent<Collider>()) own->SetTrigger(true);
}

void BridgeTrigger::OnTriggerStay(Collider& other) {
  if (!other.CompareTag(TractorTag) || !TractorStaying.HasSubscribers()) return;
  TractorStaying.Raise(&other.GetNode());
}

void BridgeTrigger::OnTriggerExit(Collider& other) {
  if (!other.CompareTag(TractorTag) || !TractorExit.HasSubscribers()) return;
  // A tractor's colliders sit on direct children of its root; a tagged collider anywhere
  // else belongs to no tractor and is not reported.
  SceneObject* root = other.Object()->Parent();
  Tractor* tractor = root ? root->GetComponent<Tractor>() : nullptr;
  if (tractor) TractorExit.Raise(tractor);
}

}  // namespace qr
