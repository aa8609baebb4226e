#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/CompactJson.hpp"

namespace qr {

class SceneObject;
class ScenePlan;

// Scene and template files (JSON). A file holds {"objects": [...]}, each entry either a full
// object (name, tag, layer, active, pos, rot, scale, components, children) or a copy of a
// template stored as the template's name plus what differs from it. Objects and components
// carry ids; references between them are those ids. See content/README.md for the format.
class SceneFile {
 public:
  // What a level can hold: the largest course the recipe ranges allow (six fields of 400 x 400
  // chunks) fits with room to spare. A file asking for more is refused before anything is made.
  static constexpr std::size_t MaxObjects = std::size_t{1} << 20;
  static constexpr std::int64_t MaxId = std::int64_t{1} << 23;
  // Objects below objects, counting the trees of the templates copied.
  static constexpr std::size_t MaxNesting = 100;

  // Reads the file into detached object trees (no lifecycle). Throws FileError naming the
  // file and the place for a broken file, an unknown class or a dangling reference; nothing
  // is left behind on failure.
  static std::vector<SceneObject*> Read(const std::string& path);
  static std::vector<SceneObject*> FromJson(const nlohmann::json& doc, const std::string& fileName);
  static std::vector<SceneObject*> FromDoc(const CompactJson::Value& doc, const std::string& fileName);
  // FromDoc's build from the document's plan (ScenePlan::Make), which may have been made ahead:
  // the same objects, or the same failure.
  static std::vector<SceneObject*> FromPlan(const ScenePlan& plan, const std::string& fileName);
  // Writes object trees; copies of templates are written as differences. Throws FileError
  // when a reference points outside the written trees.
  static nlohmann::json ToJson(const std::vector<SceneObject*>& roots, const std::string& fileName = "");
  // Atomic write of ToJson; throws FileError when the file cannot be written.
  static void Write(const std::string& path, const std::vector<SceneObject*>& roots);
};

}  // namespace qr
