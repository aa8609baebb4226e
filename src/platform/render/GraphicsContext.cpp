#include "platform/render/GraphicsContext.hpp"

#include <cstring>

#include "platform/render/Gl.hpp"
#include <stb/stb_image_write.h>

namespace qr {

std::vector<unsigned char> GraphicsContext::ReadPixels() {
  Bind();
  int w = Width(), h = Height();
  std::vector<unsigned char> rows(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL's first row is the bottom one; images start at the top.
  std::vector<unsigned char> out(rows.size());
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[static_cast<std::size_t>(y) * stride], &rows[static_cast<std::size_t>(h - 1 - y) * stride], stride);
  // The picture is what the player sees: opaque, whatever alpha blending left behind.
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

bool GraphicsContext::SaveScreenshot(const std::string& path, std::string* error) {
  std::vector<unsigned char> px = ReadPixels();
  if (px.empty()) {
    if (error) *error = "nothing was drawn";
    return false;
  }
  if (!stbi_write_png(path.c_str(), Width(), Height(), 4, px.data(), Width() * 4)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace qr
