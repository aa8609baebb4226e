#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "stone/PlatformCourse.hpp"

namespace qr {

class BridgePlacement;
class BrushMaster;
class StatuePlacement;

// Lays the course out while a level is designed: platforms, their stone fields, spacing, the
// finish area, bridges, statues and brushes. In play it is the level's single instance that
// other parts read the platform list from.
class LevelConstructor : public Component, public PlatformCourse {
  QR_COMPONENT(LevelConstructor)
 public:
  // Gap between the end of one platform and the start of the next.
  static constexpr float PlatformGap = 10.0f;

  int PlatformsCount = 2;
  int TractorsCount = 1;
  float BridgesSpace = 5.0f;
  float StatueSpace = 5.0f;
  glm::vec2 WaveSize{0.0f};
  float WaveHeight = 0.0f;
  float StoneDisplacement = 0.0f;
  int VoxelGroupCountPerOneAxis = 10;
  float VoxelSize = 1.0f;
  glm::vec3 StoneSize{15.0f, 3.0f, 15.0f};
  SceneObject* Tractor = nullptr;
  std::vector<SceneObject*> Platforms = std::vector<SceneObject*>(4, nullptr);
  BridgePlacement* BridgeMasterScript = nullptr;
  qr::BrushMaster* BrushMaster = nullptr;
  std::vector<SceneObject*> Tractors = std::vector<SceneObject*>(4, nullptr);
  StatuePlacement* StatueMasterScript = nullptr;
  SceneObject* FinishPlatform = nullptr;

  // The constructor of the loaded level; set when it is created.
  static LevelConstructor* Instance() { return _instance; }

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // Authoring operations.
  void Generate();
  void GenerateBrushes();
  void RefreshBrushes();
  void RefreshWaves();
  void ClearAllChunks();
  void FindGeneratorsAtChunks();
  void DestinatePlatformsAndBridges();
  // Play: has the bridge registry finish the bridges behind that z position.
  void BuildPastBridges(float platformZPos);

  // PlatformCourse.
  const std::vector<SceneObject*>& CoursePlatforms() const override { return Platforms; }
  qr::StoneGenerator* FieldOf(const SceneObject* platform) const override;

 private:
  static inline LevelConstructor* _instance = nullptr;
};

}  // namespace qr
