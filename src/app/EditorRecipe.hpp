#pragma once
#include <optional>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace qr {

class BrushMaster;
class LevelConstructor;

// A level recipe: the constructor's settings for one level and the seed of its authoring
// draws, so the same recipe always builds the same level. Every setting is required; the
// brush bounds and the rivals' and collectors' settings are optional (the base level's stand
// otherwise). See content/README.md.
struct EditorRecipe {
  int Seed = 0;
  int PlatformsCount = 2;
  int TractorsCount = 1;
  float BridgesSpace = 5.0f;
  float StatueSpace = 5.0f;
  glm::vec2 WaveSize{0.0f};
  float WaveHeight = 0.0f;
  float StoneDisplacement = 0.0f;
  float VoxelSize = 1.0f;
  int VoxelGroupCountPerOneAxis = 10;
  glm::vec3 StoneSize{15.0f, 3.0f, 15.0f};
  std::optional<glm::vec2> BrushSizeBounds;
  std::optional<glm::vec2> BrushCountBounds;
  // How hard the rivals press; the base level's values stand where a recipe leaves them out.
  std::optional<int> RivalCapacity;  // every computer tractor's cargo capacity
  std::optional<int> BridgeChunks;   // chunks every bridge needs
  std::optional<int> StatueChunks;   // chunks every statue needs

  // Reads and checks a recipe file. Throws FileError naming the file, the setting and its
  // range for a missing, mistyped, unknown or out-of-range setting.
  static EditorRecipe Load(const std::string& path);
  static EditorRecipe FromJson(const nlohmann::json& doc, const std::string& fileName);
  // Throws FileError naming the first key that an object of the text holds twice.
  static void RejectDuplicateKeys(const std::string& text, const std::string& fileName);

  // Puts the settings on the level's constructor and brush generator (the rivals' and
  // collectors' settings go on after the construction, see EditorBuilder).
  void ApplyTo(LevelConstructor& constructor, BrushMaster* brushes) const;
};

}  // namespace qr
