/*
 * Passes a tractor's arrival in the finish volume on to LevelFinished's subscribers; nothing is
 * raised until UseTractorClass has supplied the lookup. The last trigger to awake is the current
 * one.
 */
#include "progression/FinishTrigger.hpp"

#include "platform/physics/Collider.hpp"

namespace qr {

void FinishTrigger::Awake() { _instance = this; }

void FinishTrigger::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void FinishTrigger::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Tractor") || !LevelFinished.HasSubscribers() || !_findTractor) return;
  SceneObject* root = other.Object() ? other.Object()->Parent() : nullptr;
  if (!root) return;
  if (Tractor* tractor = _findTractor(*root)) LevelFinished.Raise(*tractor);
}

}  // namespace qr
