#pragma once
#include <cstdint>

namespace qr {

// Game time as the frame loop advances it (never the wall clock).
class Time {
 public:
  // Seconds of the current frame; the fixed step while fixed steps run.
  static float DeltaTime() { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
  static float FixedDeltaTime() { return _fixedDeltaTime; }
  // Seconds the current frame really took, unclamped (a stall shows in full); the game step
  // is DeltaTime.
  static float RealDeltaTime() { return _realDeltaTime; }
  // Game seconds since the program started.
  static double Now() { return _time; }
  // Game seconds since the current scene was loaded.
  static float TimeSinceLevelLoad() { return static_cast<float>(_time - _levelLoadTime); }
  // Frames run so far (the current frame's number while it runs).
  static std::int64_t FrameCount() { return _frameCount; }
  static bool InFixedStep() { return _inFixedStep; }

 private:
  friend class Engine;
  friend class SceneManager;
  static inline double _time = 0.0;
  static inline double _levelLoadTime = 0.0;
  static inline float _deltaTime = 0.0f;
  static inline float _realDeltaTime = 0.0f;
  static inline float _fixedDeltaTime = 1.0f / 50.0f;
  static inline std::int64_t _frameCount = 0;
  static inline bool _inFixedStep = false;
};

}  // namespace qr
