#pragma once
#include <string>

namespace qr {

// Program-wide facts: playing or editing, and where the content folder is.
class Application {
 public:
  // True in the game; false while the editor builds or shows a level (no lifecycle runs).
  static bool IsPlaying() { return _playing; }
  static void SetPlaying(bool playing) { _playing = playing; }
  // Folder holding templates, materials, recipes and the build list.
  static const std::string& ContentDir() { return _contentDir; }
  static void SetContentDir(const std::string& dir) { _contentDir = dir; }
  // Path of a file inside the content folder.
  static std::string ContentPath(const std::string& relative);

 private:
  static inline bool _playing = true;
  static inline std::string _contentDir = "content";
};

}  // namespace qr
