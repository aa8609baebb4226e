#pragma once
#include "platform/core/Event.hpp"

namespace qr {

// Stops game time. While paused a frame runs only its input and drawing: no fixed steps,
// start steps, updates, timed sequences, delayed calls or scene loads, and the game clock
// stands still, so resuming continues exactly where it stopped.
// Every source of a pause (a key, the phone's back gesture, the window losing focus, a
// browser page being hidden) goes through Request; nothing pauses by itself.
class Pause {
 public:
  // Pauses, if something listens to Changed (the level's pause panel, from which the player
  // can resume); without a listener nothing could resume it, so the request is ignored.
  // Returns whether the game is paused afterwards.
  static bool Request();
  // Continues; nothing happens when not paused.
  static void Resume();
  // Request when running, Resume when paused (a pause key).
  static void Toggle();
  static bool IsPaused() { return _paused; }
  // Raised with the new state whenever it changes.
  static inline Event<bool> Changed;
  // Forgets the state and the listeners (engine shutdown, tests).
  static void Reset();

 private:
  static inline bool _paused = false;
};

}  // namespace qr
