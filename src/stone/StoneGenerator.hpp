#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/core/SubtreeCache.hpp"

namespace qr {

class Chunk;
class ChunkGroup;

// One platform's stone field: a flat grid of chunks split into n x n chunk groups, shaped by a
// noise wave. Built while a level is designed; in play it keeps the list of taken chunks and
// runs the field's upkeep (group activity, reveal, respawn).
class StoneGenerator : public Behaviour {
  QR_COMPONENT(StoneGenerator)
 public:
  // Footprint of one chunk at voxel size 1: 0.2 wide, 1 high, 0.2 deep.
  static inline const glm::vec3 normalChunkSize{0.2f, 1.0f, 0.2f};
  // Below this many waiting chunks nothing grows back.
  static constexpr int RespawnBacklog = 1000;
  // Groups tested per frame by the activity pass.
  static constexpr int GroupsPerFrame = 15;

  // Enables the group activity pass; its value comes with the level.
  bool Activated = false;

  void Fields(FieldVisitor& v) override;

  // Builds the field from scratch: groups, then chunks of type 0 under their groups.
  void Generate(float voxelSize, const glm::vec3& size, int voxelGroupsPerOneAxis, SceneObject* tractor);
  // Destroys every group and chunk under the field.
  void Clear();
  // Moves every chunk to the wave's height at its cell.
  void RefreshWave(const glm::vec2& waveSize, float height, float delta);
  // Points every chunk at this field.
  void FindGeneratorAtChunks();
  // Chunks on active objects in the subtree, in hierarchy order (group by group).
  std::vector<Chunk*> AllChunks() const;
  // Appends those of one type to out, in the same order.
  void CollectChunksOfType(int type, std::vector<Chunk*>& out) const;
  // Queues a taken chunk for respawning (oldest first).
  void AddChunk(Chunk* chunk);
  // Starts the reveal of the field's chunks.
  void ShowChunks();

  // The upkeep sequences; each runs on this field.
  Sequence ComputePhysics();
  Sequence ShowingChunks();
  Sequence ChunksRespawning();

  void Start() override;
  void OnDrawGizmos() override;

  // Read access for other subsystems and the editor.
  const glm::vec3& Size() const { return _size; }
  float ChunkSize() const { return _chunkSize; }
  int GroupsPerAxis() const { return _chunkGroupsPerOneAxis; }
  const std::vector<ChunkGroup*>& RealtimeGroups() const { return _realtimeCG; }
  const std::vector<Chunk*>& DeletedChunks() const { return _deletedChunks; }
  const std::string& ChunkTemplate() const { return _chunkTemplate; }
  void SetChunkTemplate(std::string name) { _chunkTemplate = std::move(name); }

 private:
  glm::vec3 ActualVoxelSize() const;
  // The field's -x, -z corner (only x and z are meaningful).
  glm::vec3 Origin() const;
  ChunkGroup* GetNearestVoxelGroup(const glm::vec3& pos) const;
  ChunkGroup* ClosestGroup(const glm::vec3& pos) const;

  glm::vec3 _size{15.0f, 3.0f, 15.0f};
  float _chunkSize = 1.0f;
  std::string _chunkTemplate = "Chunk";
  int _chunkGroupsPerOneAxis = 10;
  std::vector<ChunkGroup*> _realtimeCG;
  std::vector<Chunk*> _deletedChunks;
  // [x index][z index]; only between Generate and the level being stored.
  std::vector<std::vector<ChunkGroup*>> _chunkGroups;
  // The field is settled in play: its chunks are listed once, not walked for at each ask.
  mutable SubtreeCache<Chunk> _chunks;
};

}  // namespace qr
