#pragma once
#include <string>

namespace qr {

class LevelConstructor;
struct EditorRecipe;

// The editor's guard against levels that build but cannot be played or loaded: each check
// throws FileError naming the recipe setting to change and why, before anything is written.
class LevelPlayability {
 public:
  // Chunks a level may hold in all: the full six-platform course measured against the load,
  // file-size and frame targets (README, "Level files") with some room to spare.
  static constexpr long long ChunkBudget = 40000;
  // Chunks a field must hold: taken stone grows back only while more than the field's backlog
  // (StoneGenerator::RespawnBacklog) waits, and a type robbed by other tractors needs that.
  static constexpr long long MinFieldChunks = 2000;
  // How far a chunk's block must reach into the tractors' pickup to be broken for sure.
  static constexpr float ReachOverlap = 0.05f;

  // Chunks the recipe's fields make in all, before anything is built.
  static long long ChunkCount(const EditorRecipe& recipe);
  // Checks that need only the recipe: the chunk budget and the field size. Run before the
  // construction.
  static void CheckRecipe(const EditorRecipe& recipe, const std::string& file);
  // Checks on the constructed level: every chunk within the pickup's reach, every bridge and
  // statue on the ground, the tractors apart and on the ground at the start, and every type
  // with at least the chunks its collector needs on every platform.
  static void CheckBuilt(const EditorRecipe& recipe, const LevelConstructor& constructor, const std::string& file);
};

}  // namespace qr
