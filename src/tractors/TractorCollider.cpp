/*
 * Narrows raw physics contacts to the player's tractor by checking the tag, then the Tractor on
 * the parent of the touching object, and raises an event for its subscribers.
 */
#include "tractors/TractorCollider.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"
#include "tractors/Tractor.hpp"

namespace qr {

void TractorCollider::OnCollisionStay(Collider& other) {
  if (!other.CompareTag(TractorTag)) return;
  SceneObject* root = other.Object()->Parent();
  Tractor* tractor = root ? root->GetComponent<Tractor>() : nullptr;
  // Type 0 is always the player's tractor.
  if (!tractor || tractor->Type() != 0) return;
  if (TractorCollision.HasSubscribers()) TractorCollision.Raise(tractor);
}

}  // namespace qr
