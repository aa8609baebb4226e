#pragma once
#include <iosfwd>
#include <string>

namespace qr {

struct EditorRecipe;

// The editor's operations on level files: build a level scene from a recipe, and describe a
// stored level. Runs with play off (no lifecycle), on the scene of the program.
class EditorBuilder {
 public:
  // The scene that every level starts from (content/templates/Level.json).
  static std::string BaseLevelPath();
  // Loads the base level into the scene, applies the recipe and runs the construction
  // (Generate, GenerateBrushes, FindGeneratorsAtChunks), then the recipe's rival and collector
  // settings, parks the unused bridges ahead of the course and starts each tractor in its
  // lane. Throws FileError when the base level or a template cannot be used, or when the
  // level would not be playable (LevelPlayability; recipePath names the recipe there).
  static void Construct(const EditorRecipe& recipe, const std::string& recipePath = "recipe");
  // Construct, then writes the scene to outPath (atomically; nothing on failure).
  static void Build(const std::string& recipePath, const std::string& outPath, std::ostream& out);
  // Prints platforms, positions, chunk counts per type, groups, brushes and the file size.
  static void Info(const std::string& scenePath, std::ostream& out);
};

}  // namespace qr
