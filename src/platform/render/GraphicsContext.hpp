#pragma once
#include <memory>
#include <string>
#include <vector>

namespace qr {

// Where frames are drawn: a window with a GL context (SDL2), or an off-screen frame buffer
// on an EGL surfaceless Mesa context (no X server needed).
class GraphicsContext {
 public:
  virtual ~GraphicsContext() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Binds the frame buffer frames are drawn into.
  virtual void Bind() = 0;
  // Shows the drawn frame (windows); nothing off screen.
  virtual void Present() {}
  // The drawn frame's pixels, RGBA, top row first.
  std::vector<unsigned char> ReadPixels();
  // Writes the drawn frame as PNG; false (and the reason in error) on failure.
  bool SaveScreenshot(const std::string& path, std::string* error = nullptr);
  // True for OpenGL ES contexts (shader prefix).
  virtual bool IsEs() const = 0;
  // The context drawing happens in, or nullptr.
  static GraphicsContext* Current() { return _current; }

 protected:
  static inline GraphicsContext* _current = nullptr;
};

struct WindowOptions {
  int Width = 540;
  int Height = 960;
  bool Fullscreen = false;
  bool Vsync = true;
  std::string Title = "Quarry Rally";
};

// An SDL2 window with an OpenGL 3.3 core context (ES 3.0 where desktop GL fails).
class Window : public GraphicsContext {
 public:
  // nullptr (and the reason in error) when no window can be opened.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error = nullptr);
  ~Window() override;
  int Width() const override;
  int Height() const override;
  void Bind() override;
  void Present() override;
  bool IsEs() const override { return _es; }
  void SetFullscreen(bool on);
  bool IsFullscreen() const { return _fullscreen; }
  void ToggleFullscreen() { SetFullscreen(!_fullscreen); }
  void* SdlWindow() const { return _window; }

 private:
  Window() = default;
  void* _window = nullptr;
  void* _context = nullptr;
  bool _es = false;
  bool _fullscreen = false;
};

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
