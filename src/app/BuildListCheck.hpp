#pragma once
#include <string>
#include <vector>

namespace qr {

// Whether a build list can be played, checked at start so that a broken list is refused
// before the first level rather than when play reaches the bad scene. Scene 0 is the boot
// scene (it holds the level manager), scenes 1 and up are the levels.
class BuildListCheck {
 public:
  // Throws FileError naming the build list file, the scene's place in it and what is wrong:
  // too few scenes, a scene file that is missing or not a file, a level that is the boot scene.
  static void Run(const std::string& listFile, const std::vector<std::string>& scenes);
};

}  // namespace qr
