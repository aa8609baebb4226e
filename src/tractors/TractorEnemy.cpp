#include "tractors/TractorEnemy.hpp"

#include "platform/core/Random.hpp"
#include "tractors/TractorMover.hpp"

namespace qr {

TractorEnemy::TractorEnemy() {
  SetMaxChunksCapacity(DefaultMaxChunksCapacity);
  SetDeathPosY(DefaultDeathPosY);
}

void TractorEnemy::CallCustomStart() {
  RefreshTargetCollectionChunks();
  SendingChunksEnd.Subscribe(this, &TractorEnemy::OnSendingChunksEnd);
}

void TractorEnemy::RefreshTargetCollectionChunks() {
  const int capacity = MaxChunksCapacity();
  // A capacity below 2 leaves an empty range; the tractor then sets off with any load.
  _targetCollectionCount = capacity / 2 < capacity ? Random::Range(capacity / 2, capacity) : capacity;
}

void TractorEnemy::CustomChunkTaken() {
  if (_collectedChunks >= _targetCollectionCount && _mover) _mover->GoToBridge();
}

void TractorEnemy::OnSendingChunksEnd() {
  RefreshTargetCollectionChunks();
  if (_mover) _mover->GoMining();
}

}  // namespace qr
