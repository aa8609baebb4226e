#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace qr {

// Parsed scene files, kept after a file's load so that loading the same level again skips the
// parse; the last few files loaded are kept. The file is still read on every load: a file
// whose text changed is parsed afresh.
class SceneDocuments {
 public:
  // The parsed document of the file. Throws FileError when it cannot be read or is not JSON;
  // a failed file is not kept.
  static std::shared_ptr<const nlohmann::json> Get(const std::string& path);
  // Checks, before anything is made, what a scene load can find wrong without making the
  // objects: the list of objects, each entry's shape, the component classes and the
  // templates it names. Throws FileError naming the file and the place.
  static void Check(const nlohmann::json& doc, const std::string& fileName);
  // Forgets every kept document.
  static void Clear();
  static std::size_t Count();
};

}  // namespace qr
