/*
 * Loads named materials from JSON files and connects them to the shared asset store. InstallLoader
 * registers the function that maps a name to a file and calls LoadFile. LoadFile reports problems
 * by throwing FileError, while the registered loader logs them and returns nullptr.
 */
#include "platform/render/Material.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/Application.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"

namespace qr {

Material* Material::Find(const std::string& name) { return AssetStore<Material>::Find(name); }

// A copy may still carry the asset's name, so the pointer decides, not the name alone.
bool Material::IsShared() const { return !Name.empty() && AssetStore<Material>::Find(Name) == this; }

std::unique_ptr<Material> Material::LoadFile(const std::string& path, const std::string& name) {
  auto text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "", "cannot be read");
  nlohmann::json j = JsonText::Parse(*text, path);
  if (!j.is_object()) throw FileError(path, "/", "is not a JSON object");
  auto m = std::make_unique<Material>();
  m->Name = name;
  // Keys left out keep the defaults of Material. Three numbers set only red, green and blue, so
  // alpha stays 1 and the colour alone does not make the material blended.
  if (j.contains("colour")) {
    const auto& c = j["colour"];
    if (!c.is_array() || (c.size() != 3 && c.size() != 4))
      throw FileError(path, "colour", "needs 3 or 4 numbers");
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (!c[i].is_number()) throw FileError(path, "colour", "needs 3 or 4 numbers");
      m->Colour[static_cast<int>(i)] = c[i].get<float>();
    }
  }
  // Reads an optional switch: a missing key leaves out as it is, and a value of another type, such
  // as 1 or "true", is an error.
  auto flag = [&](const char* key, bool& out) {
    if (!j.contains(key)) return;
    if (!j[key].is_boolean()) throw FileError(path, key, "needs true or false");
    out = j[key].get<bool>();
  };
  flag("lit", m->Lit);
  flag("transparent", m->Transparent);
  return m;
}

void Material::InstallLoader() {
  AssetStore<Material>::SetLoader([](const std::string& name) -> std::unique_ptr<Material> {
    // Names come from scene files: keep them to plain file names inside the materials folder.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) {
      Log::Warning("material name \"" + name + "\" is not a plain name");
      return nullptr;
    }
    std::string path = Application::ContentPath("materials/" + name + ".json");
    if (!FileSystem::Exists(path)) {
      Log::Warning("no material \"" + name + "\" (" + path + ")");
      return nullptr;
    }
    // Only FileError is turned into a warning here; any other exception passes on to whoever asked
    // for the material.
    try {
      return LoadFile(path, name);
    } catch (const FileError& e) {
      Log::Warning(e.what());
      return nullptr;
    }
  });
}

}  // namespace qr
