#include "stone/StoneGenerator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Gizmos.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/PerlinNoise.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"
#include "platform/render/RenderGroup.hpp"
#include "progression/Pifagor.hpp"
#include "stone/Chunk.hpp"
#include "stone/ChunkGroup.hpp"

namespace qr {

namespace {
const glm::vec3 Right{1.0f, 0.0f, 0.0f};
const glm::vec3 Forward{0.0f, 0.0f, 1.0f};
// Chunk centres land exactly on group borders at the default sizes (7.5 columns a group);
// this slack keeps "lower index first" from depending on rounding.
constexpr float BorderSlack = 1e-4f;

// Walking a list of chunks: the chunk itself two steps ahead, then its parts one step ahead,
// once the chunk's own memory has arrived. Only chunks before `end` are read: those after a
// wait may be gone by then.
void PrefetchAhead(const std::vector<Chunk*>& chunks, std::size_t i, std::size_t end) {
  constexpr std::size_t Step = 8;
  if (i + 2 * Step < end) __builtin_prefetch(chunks[i + 2 * Step]);
  if (i + Step < end) chunks[i + Step]->PrefetchParts();
}
}  // namespace

void StoneGenerator::Fields(FieldVisitor& v) {
  v.Field("_size", _size);
  v.Field("_chunkSize", _chunkSize);
  v.Field("_chunkTemplate", _chunkTemplate);
  v.Field("_chunkGroupsPerOneAxis", _chunkGroupsPerOneAxis);
  v.Field("_realtimeCG", _realtimeCG);
  v.Field("Activated", Activated);
}

glm::vec3 StoneGenerator::ActualVoxelSize() const {
  return {normalChunkSize.x * _chunkSize, normalChunkSize.y, _chunkSize * normalChunkSize.z};
}

glm::vec3 StoneGenerator::Origin() const {
  return GetNode().Position() - Right * (_size.x / 2.0f) - Forward * (_size.z / 2.0f);
}

void StoneGenerator::Generate(float voxelSize, const glm::vec3& size, int voxelGroupsPerOneAxis, SceneObject* tractor) {
  Clear();
  _size = size;
  _chunkSize = voxelSize;
  _chunkGroupsPerOneAxis = voxelGroupsPerOneAxis;
  const int n = voxelGroupsPerOneAxis;

  const int columns = MathUtil::RoundToEven(size.x / (normalChunkSize.x * voxelSize));
  const int rows = MathUtil::RoundToEven(_size.z / (_chunkSize * normalChunkSize.z));
  const float cx = normalChunkSize.x * _chunkSize;
  const float cz = _chunkSize * normalChunkSize.z;
  _size.x = cx * static_cast<float>(columns);
  _size.z = cz * static_cast<float>(rows);
  const float width = _size.x, depth = _size.z, requestedDepth = size.z;
  const glm::vec3 p = GetNode().Position();

  _chunkGroups.assign(static_cast<std::size_t>(std::max(n, 0)), std::vector<ChunkGroup*>(static_cast<std::size_t>(std::max(n, 0)), nullptr));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      SceneObject* o = Scene::CreateObject(
          "Voxel Group (" + std::to_string(j) + ", " + std::to_string(i) + ")", &GetNode());
      auto* group = o->AddComponent<ChunkGroup>();
      // Drawn and culled as one batch: a field is thousands of small blocks.
      o->AddComponent<RenderGroup>();
      const float fn = static_cast<float>(n);
      o->GetNode().SetPosition({p.x - width / 2.0f + (width / fn) * (static_cast<float>(j) + 0.5f), p.y + 2.0f,
                                p.z - depth / 2.0f + (requestedDepth / fn) * (static_cast<float>(i) + 0.5f)});
      group->InitBounds(tractor, {width / fn, 1.0f, requestedDepth / fn});
      _chunkGroups[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = group;
    }
  }

  if (n > 0) {
    const SceneObject* tmpl = Templates::Get(_chunkTemplate);
    const glm::vec3 origin = p - Right * (width / 2.0f) - Forward * (depth / 2.0f);
    const glm::vec3 scale{100.0f * _chunkSize, 100.0f * _chunkSize, 100.0f};
    for (int t = 0; t < rows; ++t) {
      for (int j = 0; j < columns; ++j) {
        const glm::vec3 pos = origin + Forward * ((static_cast<float>(t) + 0.5f) * cz) +
                              Right * ((static_cast<float>(j) + 0.5f) * cx);
        ChunkGroup* group = GetNearestVoxelGroup(pos);
        if (!group) group = ClosestGroup(pos);
        // Made under its group directly: same world placement as moving it there afterwards,
        // and the template's own rotation stays exact, so the stored copy stays small.
        SceneObject* o = Scene::Instantiate(*tmpl, &group->GetNode());
        o->GetNode().SetLocalScale(scale);
        o->GetNode().SetPosition(pos);
        if (auto* chunk = o->GetComponent<Chunk>()) {
          chunk->SetType(0);
          chunk->Generator = this;
        }
      }
    }
  }

  for (auto& column : _chunkGroups)
    for (ChunkGroup* g : column) g->InitColliders();
  // Inactive groups belong to the field as well: a platform switched off while it is built
  // must still have its groups listed.
  _realtimeCG = GetComponentsInChildren<ChunkGroup>(true);
}

ChunkGroup* StoneGenerator::GetNearestVoxelGroup(const glm::vec3& pos) const {
  const std::size_t n = _chunkGroups.size();
  if (n == 0) return nullptr;
  const float halfW = (_size.x / static_cast<float>(n)) * 0.5f;
  const float halfD = (_size.z / static_cast<float>(n)) * 0.5f;
  const float slackX = halfW * BorderSlack, slackZ = halfD * BorderSlack;
  for (std::size_t x = 0; x < n; ++x)
    for (std::size_t z = 0; z < n; ++z) {
      ChunkGroup* g = _chunkGroups[x][z];
      const glm::vec3 gp = g->GetNode().Position();
      if (std::abs(pos.x - gp.x) <= halfW + slackX && std::abs(pos.z - gp.z) <= halfD + slackZ) return g;
    }
  return nullptr;
}

// A requested depth that is not a whole number of rows leaves thin gaps between the group
// windows; a chunk there goes to the group whose centre is nearest (first one on a tie).
ChunkGroup* StoneGenerator::ClosestGroup(const glm::vec3& pos) const {
  ChunkGroup* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const auto& column : _chunkGroups)
    for (ChunkGroup* g : column) {
      const glm::vec3 gp = g->GetNode().Position();
      const float dx = pos.x - gp.x, dz = pos.z - gp.z;
      const float d = dx * dx + dz * dz;
      if (d < bestDistance) {
        bestDistance = d;
        best = g;
      }
    }
  return best;
}

void StoneGenerator::Clear() {
  const std::size_t count = GetNode().ChildCount();
  for (std::size_t i = 0; i < count && GetNode().ChildCount() > 0; ++i) Scene::Destroy(GetNode().Child(0)->Object());
  // The lists would otherwise point at destroyed groups (and a stored level could not be written).
  _realtimeCG.clear();
  _chunkGroups.clear();
}

void StoneGenerator::RefreshWave(const glm::vec2& waveSize, float height, float delta) {
  const glm::vec3 origin = Origin();
  const glm::vec3 cell = ActualVoxelSize();
  for (Chunk* c : AllChunks()) {
    Node& node = c->GetNode();
    glm::vec3 pos = node.Position();
    const auto gx = static_cast<float>(static_cast<int>((pos.x - origin.x) / cell.x));
    const auto gz = static_cast<float>(static_cast<int>((pos.z - origin.z) / cell.z));
    const float v = PerlinNoise::Noise(waveSize.x * gx, waveSize.y * gz);
    pos.y = delta + v * height - 1.5f;
    node.SetPosition(pos);
  }
}

void StoneGenerator::FindGeneratorAtChunks() {
  for (Chunk* c : AllChunks()) c->Generator = this;
}

std::vector<Chunk*> StoneGenerator::AllChunks() const { return _chunks.Get(*Object(), false); }

void StoneGenerator::CollectChunksOfType(int type, std::vector<Chunk*>& out) const {
  _chunks.ForEach(*Object(), false, [&](Chunk* c) {
    if (c->Type() == type) out.push_back(c);
  });
}

void StoneGenerator::AddChunk(Chunk* chunk) { _deletedChunks.push_back(chunk); }

void StoneGenerator::ShowChunks() { StartSequence(ShowingChunks()); }

void StoneGenerator::Start() {
  StartSequence(ComputePhysics());
  _deletedChunks.clear();
  StartSequence(ChunksRespawning());
}

Sequence StoneGenerator::ComputePhysics() {
  int counter = 0;
  for (;;) {
    if (!Activated) {
      co_await WaitEndOfFrame();
      continue;
    }
    for (std::size_t i = 0; i < _realtimeCG.size(); ++i) {
      _realtimeCG[i]->CheckActivity();
      if (++counter >= GroupsPerFrame) {
        counter = 0;
        co_await WaitEndOfFrame();
      }
    }
    co_await WaitEndOfFrame();
  }
}

Sequence StoneGenerator::ShowingChunks() {
  const std::vector<Chunk*> chunks = AllChunks();
  const int batch = Pifagor::ChunksShowingSpeed;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // The wait comes after chunk 0, then after every batch-th one.
    std::size_t end = chunks.size();
    if (batch > 0) {
      const auto step = static_cast<std::size_t>(batch);
      end = std::min(end, (i + step - 1) / step * step + 1);
    }
    PrefetchAhead(chunks, i, end);
    chunks[i]->Show();
    if (batch > 0 && i % static_cast<std::size_t>(batch) == 0) co_await WaitSeconds(0.02f);
  }
}

Sequence StoneGenerator::ChunksRespawning() {
  for (;;) {
    if (_deletedChunks.size() > static_cast<std::size_t>(RespawnBacklog)) {
      const std::size_t count =
          std::min(_deletedChunks.size(), static_cast<std::size_t>(std::max(Pifagor::ChunksRespawnCount, 0)));
      // Taken out of the list first, so a chunk taken again while growing joins the end.
      std::vector<Chunk*> batch(_deletedChunks.begin(), _deletedChunks.begin() + static_cast<std::ptrdiff_t>(count));
      _deletedChunks.erase(_deletedChunks.begin(), _deletedChunks.begin() + static_cast<std::ptrdiff_t>(count));
      for (std::size_t i = 0; i < batch.size(); ++i) {
        PrefetchAhead(batch, i, batch.size());
        batch[i]->Respawn();
      }
    }
    co_await WaitSeconds(static_cast<float>(Pifagor::ChunksRespawnTime));
  }
}

void StoneGenerator::OnDrawGizmos() {
  const glm::vec3 p = GetNode().Position();
  Gizmos::SetColour({0.0f, 1.0f, 0.0f, 1.0f});
  Gizmos::DrawWireCube(p + glm::vec3(0, 1, 0) * (_size.y / 2.0f), _size);
  Gizmos::DrawWireCube(p + glm::vec3(0, 1, 0) * (normalChunkSize.y / 2.0f), ActualVoxelSize());
}

}  // namespace qr
