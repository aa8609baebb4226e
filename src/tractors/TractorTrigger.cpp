#include "tractors/TractorTrigger.hpp"

#include "platform/core/SceneObject.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "stone/Chunk.hpp"

namespace qr {

namespace {
// Effects are picked by chunk type; a type the list has no entry for (a brush may paint -1)
// plays nothing and the chunk is still broken.
void PlayEntry(const std::vector<ParticleEffect*>& effects, int type) {
  if (type < 0 || static_cast<std::size_t>(type) >= effects.size()) return;
  if (ParticleEffect* effect = effects[static_cast<std::size_t>(type)]) effect->Play();
}
}  // namespace

void TractorTrigger::Fields(FieldVisitor& v) {
  v.Field("_farmingPSs", _farmingPSs);
  v.Field("_flyingPSs", _flyingPSs);
  v.Field("_collectionRate", _collectionRate);
}

void TractorTrigger::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag(ChunkTag)) return;
  Chunk* chunk = other.Object()->GetComponent<Chunk>();
  if (!chunk) return;
  // Taking it switches off its renderer and collider: their memory can come meanwhile.
  chunk->PrefetchParts();
  const int type = chunk->Type();
  if (type == _type) {
    if (++_currentChunk == _collectionRate) {
      _currentChunk = 0;
      PlayEntry(_flyingPSs, type);
    }
    if (ChunkTaken.HasSubscribers()) ChunkTaken.Raise();
  }
  if (ChunkDestroyed.HasSubscribers()) ChunkDestroyed.Raise();
  PlayEntry(_farmingPSs, type);
  chunk->Destr();
}

}  // namespace qr
