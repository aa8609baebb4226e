/*
 * Looks for the tractor's own collector below it on a timer and raises the event for its kind.
 * Init stores the type before it starts the timer, so the repeated casts compare against it. A
 * miss, another tag or another tractor's collector ends a cast without an event.
 */
#include "tractors/TractorRaycaster.hpp"

#include "collectors/Bridge.hpp"
#include "collectors/Statue.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Physics.hpp"

namespace qr {

void TractorRaycaster::Fields(FieldVisitor& v) {
  v.Field("_layer", _layer);
  v.Field("_raycastingPeriod", _raycastingPeriod);
}

void TractorRaycaster::Init(int type) {
  _type = type;
  InvokeRepeating("ThrowRay", FirstRayDelay, _raycastingPeriod, &TractorRaycaster::ThrowRay);
}

void TractorRaycaster::ThrowRay() {
  const auto hit = Physics::Raycast(GetNode().Position(), {0.0f, -1.0f, 0.0f}, RayLength, _layer);
  if (!hit || !hit->HitCollider->CompareTag(CollectorTag)) return;
  // The collector sits on the parent of the object with the collider, so a tagged collider without
  // a parent is ignored.
  SceneObject* holder = hit->HitCollider->Object()->Parent();
  ChunksCollector* collector = holder ? holder->GetComponent<ChunksCollector>() : nullptr;
  if (!collector || collector->Type() != _type) return;
  if (auto* bridge = dynamic_cast<Bridge*>(collector)) {
    if (ChunkToBridgeGiven.HasSubscribers()) ChunkToBridgeGiven.Raise(bridge);
  } else if (auto* statue = dynamic_cast<Statue*>(collector)) {
    if (ChunkToStatueGiven.HasSubscribers()) ChunkToStatueGiven.Raise(statue);
  }
}

}  // namespace qr
