#pragma once
#include <memory>
#include <string>
#include <vector>

namespace qr {

// Where frames are drawn: a window with a GL context (Window), or natively an off-screen
// frame buffer (OffscreenContext).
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

}  // namespace qr
