#pragma once
#include <memory>
#include <string>

#include "platform/render/GraphicsContext.hpp"

namespace qr {

// Off-screen drawing through EGL's surfaceless Mesa platform into a frame buffer object.
class OffscreenContext : public GraphicsContext {
 public:
  // Desktop OpenGL 3.3 core where it can be had, else OpenGL ES 3.0; or ES 3.0 only (what
  // phones have), to check that drawing works there.
  enum class Api { DesktopOrEs, EsOnly };
  // nullptr (and the reason in error) when no EGL/GL can be had.
  static std::unique_ptr<OffscreenContext> Create(int width, int height, std::string* error = nullptr,
                                                  Api api = Api::DesktopOrEs);
  ~OffscreenContext() override;
  int Width() const override { return _width; }
  int Height() const override { return _height; }
  void Bind() override;
  bool IsEs() const override { return _es; }
  // Changes the frame buffer size.
  void Resize(int width, int height);

 private:
  OffscreenContext() = default;
  bool MakeFramebuffer();
  void FreeFramebuffer();
  void* _display = nullptr;
  void* _context = nullptr;
  unsigned _fbo = 0, _colour = 0, _depth = 0;
  int _width = 0, _height = 0;
  bool _es = false;
};

}  // namespace qr
