#pragma once
#include <memory>
#include <string>

namespace qr {

class GraphicsContext;
class Window;

struct DisplayOptions {
  bool Headless = false;     // no window, fixed frame time
  bool Fullscreen = false;
  int Width = 540;           // window, or off-screen frame, in pixels
  int Height = 960;
  std::string Screenshot;    // PNG to write, or empty
  float ScreenshotAt = -1.0f;  // game seconds; < 0: at the end of the run
};

// What a running program shows: a window drawn every frame (display frame time, vsync), or,
// headless or without a display, nothing at all unless a screenshot is asked for, which is
// then drawn off screen through EGL (natively; in a browser the canvas is the window and
// screenshots come from it). Installs drawing, the overlay and input in the frame.
class DisplayLoop {
 public:
  explicit DisplayLoop(const DisplayOptions& options);
  ~DisplayLoop();

  // True when frames go to a window.
  bool IsWindowed() const { return _window != nullptr; }
  // Takes the platform's events and returns the game time this frame should advance.
  float BeginFrame();
  // What the frame begun last really took, before the clamp of BeginFrame's game time.
  float RealFrameSeconds() const { return _realFrameSeconds; }
  // After Engine::Frame: shows the frame, takes a due screenshot.
  void EndFrame();
  // The window was closed (or quit asked for).
  bool QuitRequested() const { return _quit; }
  // Ends the run: writes a screenshot still owed (of the last state). Returns false when
  // one was asked for and could not be written.
  bool Finish();

 private:
  bool Shoot();
  DisplayOptions _options;
  std::unique_ptr<Window> _window;
  std::unique_ptr<GraphicsContext> _offscreen;
  bool _quit = false;
  bool _shot = false;
  bool _shotFailed = false;
  unsigned long long _lastCounter = 0;
  float _realFrameSeconds = 0.0f;
};

}  // namespace qr
