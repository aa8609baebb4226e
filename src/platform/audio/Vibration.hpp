#pragma once

namespace qr {

// Short vibration pulses: the browser's vibration call in the web build, else the first
// rumble device SDL finds (a phone's vibrator, a pad); with neither, nothing, silently.
//
// Switch the settings use: SetEnabled; it holds across Open and Close.
class Vibration {
 public:
  // Looks for a rumble device. Finding none is not a fault.
  static void Open();
  static void Close();
  // A device (or the browser's call) is there to pulse.
  static bool Available();

  // Vibration on or off (the player's setting).
  static void SetEnabled(bool enabled) { _enabled = enabled; }
  static bool Enabled() { return _enabled; }

  // One pulse of the given length and strength (0..1). Nothing when off or without a device.
  static void Pulse(int milliseconds, float strength = 1.0f);
  // Pulses asked for while on, device or not (tests read it).
  static int PulseCount() { return _pulses; }
  // Length of the last pulse asked for while on, 0 before the first.
  static int LastPulseMilliseconds() { return _lastMilliseconds; }

 private:
  static inline void* _haptic = nullptr;
  static inline bool _initedHaptic = false;
  static inline bool _enabled = true;
  static inline int _pulses = 0;
  static inline int _lastMilliseconds = 0;
};

}  // namespace qr
