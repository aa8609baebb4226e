#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/AssetRef.hpp"

namespace qr {

// How a surface is drawn: a colour, lit by the scene's light or flat, opaque or blended.
// Named materials are shared assets (AssetStore<Material>, content/materials/NAME.json);
// a renderer that changes one of its materials works on its own copy.
class Material {
 public:
  std::string Name;  // asset name; empty for a renderer's own copy
  glm::vec4 Colour{1.0f};
  bool Lit = true;
  bool Transparent = false;

  Material() = default;
  Material(std::string name, const glm::vec4& colour, bool lit = true, bool transparent = false)
      : Name(std::move(name)), Colour(colour), Lit(lit), Transparent(transparent) {}

  // Drawn blended: marked transparent, or see-through by its colour's alpha.
  bool Blended() const { return Transparent || Colour.a < 1.0f; }

  // The shared material of that name (loaded once from the content folder), or nullptr.
  static Material* Find(const std::string& name);
  // Reads {"colour":[r,g,b,a],"lit":bool,"transparent":bool}; throws FileError when the file
  // cannot be read or has the wrong form.
  static std::unique_ptr<Material> LoadFile(const std::string& path, const std::string& name);
  // Makes AssetStore<Material> load content/materials/NAME.json on first use.
  static void InstallLoader();
  // True when this is the shared asset of its name (not a copy).
  bool IsShared() const;
};

using MaterialRef = AssetRef<Material>;

}  // namespace qr
