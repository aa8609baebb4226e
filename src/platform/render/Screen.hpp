#pragma once

namespace qr {

// Size in pixels of what the frame is drawn into (the window's drawable or the off-screen
// target); 540 x 960 until a display sets it.
class Screen {
 public:
  static int Width() { return _width; }
  static int Height() { return _height; }
  static void SetSize(int width, int height) {
    _width = width > 0 ? width : 1;
    _height = height > 0 ? height : 1;
  }

 private:
  static inline int _width = 540;
  static inline int _height = 960;
};

}  // namespace qr
