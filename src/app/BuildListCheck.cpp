/*
 * Throws FileError at the first problem in the scene list and returns quietly when there is none.
 * Run judges the count before it looks at a path, so its loop can rely on scenes[0]. SameFile then
 * keeps the boot scene from also standing as a level.
 */
#include "app/BuildListCheck.hpp"

#include <filesystem>
#include <system_error>

#include "platform/core/FileError.hpp"
#include "progression/LevelManager.hpp"

namespace qr {

namespace {
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Equal text needs no disk access. Otherwise the file system decides, so "a.json" and "./a.json"
  // count as one file; a failed lookup counts as different.
  return a == b || (std::filesystem::equivalent(a, b, ec) && !ec);
}
}  // namespace

void BuildListCheck::Run(const std::string& listFile, const std::vector<std::string>& scenes) {
  const auto count = static_cast<int>(scenes.size());
  if (count == 0) throw FileError(listFile, "/scenes", "the build list names no scenes");
  // Level numbers past the last scene are drawn from scenes 2 and above: that range must exist.
  if (count < LevelManager::MinimumSceneCount)
    throw FileError(listFile, "/scenes",
                    "the build list names " + std::to_string(count) +
                        " scenes; the game needs scene 0 and at least two levels");
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::string place = "/scenes/" + std::to_string(i);
    std::error_code ec;
    if (!std::filesystem::exists(scenes[i], ec)) throw FileError(listFile, place, "no scene file " + scenes[i]);
    if (!std::filesystem::is_regular_file(scenes[i], ec))
      throw FileError(listFile, place, scenes[i] + " is not a file");
    // The comparison is with scene 0 only, so one level may be listed twice.
    if (i > 0 && SameFile(scenes[i], scenes[0]))
      throw FileError(listFile, place,
                      "scene " + std::to_string(i) + " is the boot scene again (" + scenes[0] +
                          "); the boot scene is scene 0 only and levels start at scene 1");
  }
}

}  // namespace qr
