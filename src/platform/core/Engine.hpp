#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace qr {

// Stages of a frame that other parts of the engine layer plug into.
enum class FrameStage {
  Input,      // platform events, touches, joystick, overlay buttons
  FixedStep,  // once per fixed step: physics step, then its callbacks
  Draw,       // drawing of the frame
};

// The frame loop. One frame, in this order:
// input; fixed steps; start steps; updates; sequences and delayed calls; drawing;
// end-of-frame sequences; flush (destroyed objects, a requested scene load).
class Engine {
 public:
  using HookId = int;
  // Adds a function run at the stage, after those added before; returns an id to remove it.
  static HookId AddHook(FrameStage stage, std::function<void()> fn);
  static void RemoveHook(HookId id);
  // True while the hook is installed (ClearHooks removes every hook).
  static bool HasHook(HookId id);
  // Goes up whenever hooks are removed: a hook found installed stays so while it holds.
  static std::uint64_t HookRemovals() { return _hookRemovals; }

  // Runs one frame of deltaTime game seconds; while paused (Pause) only its input and
  // drawing run and no game time passes. realSeconds is what the frame really took, as the
  // display measured it before the game step's clamp; figures about the frame rate read it.
  static void Frame(float deltaTime, float realSeconds);
  static void Frame(float deltaTime) { Frame(deltaTime, deltaTime); }
  // Runs frames of a fixed time.
  static void RunFrames(int count, float deltaTime);

  // At most this many fixed steps in one frame (a long frame drops the rest).
  static inline int MaxFixedStepsPerFrame = 8;
  // Fixed step length in seconds (1/50 by default).
  static void SetFixedDeltaTime(float seconds);

  // Destroys every object (persistent ones and cached templates too), stops all timed work,
  // resets time; hooks stay. For tests and program exit.
  static void Shutdown();
  // Removes every hook as well (tests that build their own loop).
  static void ClearHooks();

  // Headless frame time used when no display sets it.
  static constexpr float HeadlessFrameTime = 1.0f / 60.0f;

 private:
  struct Hook {
    HookId Id;
    FrameStage Stage;
    std::function<void()> Fn;
  };
  static void RunHooks(FrameStage stage);
  static void PausedFrame();
  static inline std::vector<Hook> _hooks;
  static inline HookId _nextHook = 0;
  static inline std::uint64_t _hookRemovals = 0;
  static inline double _accumulator = 0.0;
};

}  // namespace qr
