#pragma once
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class Bridge;
class Statue;

// The tractor's delivery ray: looks straight down at a fixed period for the tractor's own
// collector. It keeps looking while the tractor is dead and after the level's end.
class TractorRaycaster : public Behaviour {
  QR_COMPONENT(TractorRaycaster)
 public:
  static constexpr float DefaultRaycastingPeriod = 0.5f;
  static constexpr float FirstRayDelay = 1.0f;
  static constexpr float RayLength = 30.0f;
  static constexpr const char* CollectorTag = "ChunksCollector";

  // The ray found this tractor's bridge, or its statue, below it.
  Event<Bridge*> ChunkToBridgeGiven;
  Event<Statue*> ChunkToStatueGiven;

  // Stores the type and starts the repeating ray, the first one FirstRayDelay later.
  void Init(int type);
  // Casts the ray once.
  void ThrowRay();

  float RaycastingPeriod() const { return _raycastingPeriod; }
  void SetRaycastingPeriod(float period) { _raycastingPeriod = period; }
  void SetLayerMask(unsigned mask) { _layer = mask; }
  unsigned LayerMask() const { return _layer; }
  void Fields(FieldVisitor& v) override;

 private:
  unsigned _layer = ~0u;
  float _raycastingPeriod = DefaultRaycastingPeriod;
  int _type = 0;
};

}  // namespace qr
