#pragma once
#include "platform/core/FieldVisitor.hpp"
#include "tractors/Tractor.hpp"

namespace qr {

// A computer-driven tractor: mines chunks of its type until its load reaches a target drawn
// at random below the capacity, then heads for its collector; after every send it draws a new
// target and goes mining again. Its steering lives in the mover.
class TractorEnemy : public Tractor {
  QR_COMPONENT(TractorEnemy)
 public:
  TractorEnemy();

  void Fields(FieldVisitor& v) override { Tractor::Fields(v); }
  // The load at which the tractor sets off for its collector.
  int TargetCollectionCount() const { return _targetCollectionCount; }

 protected:
  void CallCustomStart() override;
  void CalledCustomUpdate() override {}
  void CustomChunkTaken() override;
  void CustomChunkGiven() override {}
  void CustomDie() override {}
  void CustomRespawn() override {}

 private:
  void OnSendingChunksEnd();
  // Draws the target from half the capacity (inclusive) to the capacity (exclusive).
  void RefreshTargetCollectionChunks();

  int _targetCollectionCount = 0;
};

}  // namespace qr
