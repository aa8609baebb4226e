#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class StoneGenerator;

// One platform of the course: its ground plane, its stone field, its index on the course
// and the wave settings last applied to it.
class Platform : public Component {
  QR_COMPONENT(Platform)
 public:
  // Extra ground before the first platform and beyond the last one.
  static constexpr float TractorsSpace = 3.0f;
  static constexpr float StatueSpace = 4.0f;
  // Ground between the end of the stone and the platform's end, where its bridges stand.
  static constexpr float EndMargin = 4.5f;

  int PlatformIndex = 0;
  glm::vec2 WaveSize{0.0f};
  float WaveHeight = 0.0f;
  float WaveDisplacement = 0.0f;
  int VoxelGroupCountPerOneAxis = 10;
  float VoxelSize = 1.0f;
  glm::vec3 StoneSize{20.0f, 3.0f, 15.0f};
  SceneObject* Tractor = nullptr;
  SceneObject* Plane = nullptr;

  void Fields(FieldVisitor& v) override;

  // The platform's stone field.
  qr::StoneGenerator* StoneGenerator() const { return _stoneGenerator; }
  void SetStoneGenerator(qr::StoneGenerator* generator) { _stoneGenerator = generator; }
  // Distance from the platform's position to its end.
  float Length() const { return StoneSize.z + EndMargin; }

  // Builds the platform: plane, field, wave, then the course spacing (authoring).
  void Generate(const glm::vec3& size, float voxelSize, int voxelGroupsPerOneAxis, SceneObject* tractor);
  // Empties the field (authoring).
  void Clear();
  // Remembers the wave settings and shapes the field (authoring).
  void RefreshWave(const glm::vec2& waveSize, float height, float delta);
  // Points the field's chunks at the field (authoring).
  void FindGeneratorAtChunks();
  // Reveals the platform's chunks; by the player, also finishes the bridges behind it (play).
  void Activate(bool byPlayer);

 private:
  qr::StoneGenerator* _stoneGenerator = nullptr;
};

}  // namespace qr
