#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qr {

class SceneObject;

// Scene and template files (JSON). A file holds {"objects": [...]}, each entry either a full
// object (name, tag, layer, active, pos, rot, scale, components, children) or a copy of a
// template stored as the template's name plus what differs from it. Objects and components
// carry ids; references between them are those ids. See content/README.md for the format.
class SceneFile {
 public:
  // Reads the file into detached object trees (no lifecycle). Throws FileError naming the
  // file and the place for a broken file, an unknown class or a dangling reference; nothing
  // is left behind on failure.
  static std::vector<SceneObject*> Read(const std::string& path);
  static std::vector<SceneObject*> FromJson(const nlohmann::json& doc, const std::string& fileName);
  // Writes object trees; copies of templates are written as differences. Throws FileError
  // when a reference points outside the written trees.
  static nlohmann::json ToJson(const std::vector<SceneObject*>& roots, const std::string& fileName = "");
  // Atomic write of ToJson; throws FileError when the file cannot be written.
  static void Write(const std::string& path, const std::vector<SceneObject*>& roots);
};

}  // namespace qr
