#include "construction/PlatformCollider.hpp"

#include "construction/Platform.hpp"
#include "construction/PlatformRider.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"

namespace qr {

void PlatformCollider::Start() {
  SceneObject* parent = Object()->Parent();
  _platform = parent ? parent->GetComponent<Platform>() : nullptr;
}

void PlatformCollider::OnCollisionEnter(Collider& other) {
  if (!other.CompareTag("Tractor")) return;
  SceneObject* tractor = other.Object()->Parent();
  PlatformRider* rider = tractor ? tractor->GetComponent<PlatformRider>() : nullptr;
  // Without a mover there is no type to tell the player from an enemy: a fault of the content.
  if (!rider) return;
  if (!_shown) {
    _shown = true;
    if (_platform) _platform->Activate(rider->Type() == 0);
  }
  rider->SetPlatform(_platform);
}

}  // namespace qr
