#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qr {

// A glyph atlas of printable ASCII and Latin-1 baked from a TrueType file with stb_truetype.
class Font {
 public:
  struct Glyph {
    glm::vec2 Uv0, Uv1;      // atlas corners
    glm::vec2 Offset, Size;  // quad in pixels at bake size, y down from the baseline
    float Advance = 0.0f;
  };
  // The default font (DejaVu Sans Bold); nullptr when the file is missing.
  static Font* Default();
  // Loads a font; throws FileError when the file cannot be read or parsed.
  static std::unique_ptr<Font> Load(const std::string& path, float bakeSize = 64.0f);

  float BakeSize() const { return _bakeSize; }
  float Ascent() const { return _ascent; }
  const Glyph* Find(unsigned codepoint) const;
  // Width of a line of text at the given pixel height.
  float Measure(const std::string& utf8, float height) const;
  int AtlasWidth() const { return _atlasW; }
  int AtlasHeight() const { return _atlasH; }
  const std::vector<unsigned char>& Atlas() const { return _atlas; }

  // Decodes UTF-8 (bad bytes become '?').
  static std::vector<unsigned> Decode(const std::string& utf8);

 private:
  std::vector<Glyph> _glyphs;  // codepoints 32..255
  std::vector<unsigned char> _atlas;
  int _atlasW = 0, _atlasH = 0;
  float _bakeSize = 64.0f;
  float _ascent = 0.0f;
};

}  // namespace qr
