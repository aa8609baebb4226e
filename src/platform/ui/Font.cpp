/*
 * Bakes the glyphs of codepoints 32 to 255 into a one-byte-per-pixel atlas and measures text with
 * them. Load does all the font work up front; Find, Measure and the overlay's drawing then read
 * the finished table. Metrics are kept in pixels at bake size, so a user of them scales by wanted
 * height over bake size.
 */
#include "platform/ui/Font.hpp"

#include <cmath>

#include <stb/stb_truetype.h>

#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Log.hpp"

namespace qr {

namespace {
constexpr unsigned FirstCode = 32;
constexpr unsigned CodeCount = 224;  // 32..255
}  // namespace

Font* Font::Default() {
  static std::unique_ptr<Font> font;
  static bool tried = false;
  if (!tried) {
    // Set before loading, so a missing or bad file is warned about once and later calls return
    // nullptr at once. The static pointer keeps ownership of the font.
    tried = true;
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    try {
      font = Load(path);
    } catch (const FileError& e) {
      Log::Warning(e.what());
    }
  }
  return font.get();
}

std::unique_ptr<Font> Font::Load(const std::string& path, float bakeSize) {
  auto text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "", "cannot be read");
  // The font info and the packer read straight from this buffer, so text has to outlive both; the
  // finished Font needs neither.
  const auto* data = reinterpret_cast<const unsigned char*>(text->data());
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) throw FileError(path, "", "is not a TrueType font");
  auto f = std::make_unique<Font>();
  f->_bakeSize = bakeSize;
  f->_atlasW = 1024;
  f->_atlasH = 1024;
  f->_atlas.assign(static_cast<std::size_t>(f->_atlasW * f->_atlasH), 0);
  std::vector<stbtt_packedchar> packed(CodeCount);
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, f->_atlas.data(), f->_atlasW, f->_atlasH, 0, 1, nullptr))
    throw FileError(path, "", "cannot pack the glyph atlas");
  stbtt_PackSetOversampling(&pc, 1, 1);
  int ok = stbtt_PackFontRange(&pc, data, 0, bakeSize, static_cast<int>(FirstCode), static_cast<int>(CodeCount), packed.data());
  stbtt_PackEnd(&pc);
  // The packer returns 0 when a glyph finds no room, which a larger bakeSize can cause.
  if (!ok) throw FileError(path, "", "glyphs do not fit the atlas");
  float scale = stbtt_ScaleForPixelHeight(&info, bakeSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  f->_ascent = static_cast<float>(ascent) * scale;
  f->_glyphs.resize(CodeCount);
  for (unsigned i = 0; i < CodeCount; ++i) {
    const auto& p = packed[i];
    Glyph& g = f->_glyphs[i];
    g.Uv0 = {static_cast<float>(p.x0) / static_cast<float>(f->_atlasW), static_cast<float>(p.y0) / static_cast<float>(f->_atlasH)};
    g.Uv1 = {static_cast<float>(p.x1) / static_cast<float>(f->_atlasW), static_cast<float>(p.y1) / static_cast<float>(f->_atlasH)};
    g.Offset = {p.xoff, p.yoff};
    g.Size = {p.xoff2 - p.xoff, p.yoff2 - p.yoff};
    g.Advance = p.xadvance;
  }
  return f;
}

const Font::Glyph* Font::Find(unsigned codepoint) const {
  if (codepoint < FirstCode || codepoint >= FirstCode + CodeCount) return nullptr;
  // 'A' (65) is entry 33.
  return &_glyphs[codepoint - FirstCode];
}

float Font::Measure(const std::string& utf8, float height) const {
  float w = 0.0f;
  for (unsigned c : Decode(utf8)) {
    const Glyph* g = Find(c);
    if (!g) g = Find('?');
    if (g) w += g->Advance;
  }
  // Advances adding up to 100 at bake size 64 measure 50 at height 32.
  return w * height / _bakeSize;
}

std::vector<unsigned> Font::Decode(const std::string& s) {
  std::vector<unsigned> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    unsigned cp = '?';
    std::size_t len = 1;
    if (b < 0x80) cp = b;
    else if ((b & 0xE0) == 0xC0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9, which is é and lies inside the baked range.
      cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < s.size()) {
      // Codepoints of three or four bytes lie beyond the atlas, so the whole sequence counts as
      // one '?'.
      cp = '?';
      len = 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < s.size()) {
      cp = '?';
      len = 4;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace qr
