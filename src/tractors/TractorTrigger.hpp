#pragma once
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class ParticleEffect;

// The tractor's pickup sensor: breaks every chunk that enters the tractor's trigger volume
// and reports those of the tractor's own type. It looks neither at the tractor's state nor at
// its capacity.
class TractorTrigger : public Component {
  QR_COMPONENT(TractorTrigger)
 public:
  static constexpr int DefaultCollectionRate = 4;
  static constexpr const char* ChunkTag = "Chunk";

  // An own-type chunk was broken (raised before ChunkDestroyed).
  Event<> ChunkTaken;
  // A chunk of any type was broken.
  Event<> ChunkDestroyed;

  // Stores the tractor's type.
  void Init(int type) { _type = type; }
  // Breaks an entering chunk; ignores anything else.
  void OnTriggerEnter(Collider& other) override;
  const char* TriggerTag() const override { return ChunkTag; }

  void Fields(FieldVisitor& v) override;
  std::vector<ParticleEffect*>& FarmingPSs() { return _farmingPSs; }
  std::vector<ParticleEffect*>& FlyingPSs() { return _flyingPSs; }
  void SetCollectionRate(int rate) { _collectionRate = rate; }
  // Own-type chunks counted since the last flying effect.
  int CurrentChunk() const { return _currentChunk; }

 private:
  std::vector<ParticleEffect*> _farmingPSs;
  std::vector<ParticleEffect*> _flyingPSs;
  int _collectionRate = DefaultCollectionRate;
  int _currentChunk = 0;
  int _type = 0;
};

}  // namespace qr
