#pragma once

namespace qr {

// What the SDL event queue asked of the program this frame.
struct SdlRequests {
  bool Quit = false;
  bool ToggleFullscreen = false;  // F11
  bool Resized = false;
  bool Shown = false;  // the window (the page) came back after being hidden
  bool PauseKey = false;   // Esc, or the phone's back gesture: pause, or resume when paused
  bool FocusLost = false;  // the window lost focus, was hidden or minimised, or the app went to the background
};

// Takes every pending SDL event: touches and the mouse go to Input as touch events (in
// display pixels, y up), steering keys set Input's key axis, the wheel its steps. Needs an SDL window.
class SdlEvents {
 public:
  static SdlRequests Pump(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
};

}  // namespace qr
