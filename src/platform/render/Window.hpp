#pragma once
#include <memory>
#include <string>

#include "platform/render/GraphicsContext.hpp"

namespace qr {

struct WindowOptions {
  int Width = 540;
  int Height = 960;
  bool Fullscreen = false;
  bool Vsync = true;
  std::string Title = "Quarry Rally";
};

// An SDL2 window with an OpenGL 3.3 core context (ES 3.0 where desktop GL fails; in a
// browser a WebGL 2 canvas, ES 3.0).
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
  // In a browser: sizes the canvas's backing store to its page size times the device's pixel
  // ratio, capped at RenderSettings::MaxPixelRatio; nothing natively, where SDL follows the display.
  void FitPage();

 private:
  Window() = default;
  void* _window = nullptr;
  void* _context = nullptr;
  bool _es = false;
  bool _fullscreen = false;
};

}  // namespace qr
