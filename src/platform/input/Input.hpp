#pragma once
#include <vector>

#include <glm/glm.hpp>

namespace qr {

// A touch change in display pixels (x right, y up, origin bottom left).
struct TouchEvent {
  enum class Phase { Down, Move, Up };
  Phase Type = Phase::Down;
  int Finger = 0;
  glm::vec2 Position{0.0f};
};

// Touches and keys of the frame. The platform (or a test, or the bot) queues touch events;
// the Input stage of the frame hands them, in order, to the overlay's buttons first and then
// to the joystick controls. The mouse counts as one finger.
class Input {
 public:
  // Finger id the mouse uses.
  static constexpr int MouseFinger = -1;

  // Joins the frame loop's Input stage (once).
  static void Install();
  static void Uninstall();
  static void Queue(const TouchEvent& e);
  static void Press(int finger, const glm::vec2& pixel) { Queue({TouchEvent::Phase::Down, finger, pixel}); }
  static void Move(int finger, const glm::vec2& pixel) { Queue({TouchEvent::Phase::Move, finger, pixel}); }
  static void Release(int finger, const glm::vec2& pixel) { Queue({TouchEvent::Phase::Up, finger, pixel}); }
  // Hands the queued events out now (the Input stage calls this).
  static void Dispatch();

  // Steering keys (arrows / WASD) as a vector in screen axes, each axis -1..1.
  static glm::vec2 KeyAxis() { return _keyAxis; }
  static void SetKeyAxis(const glm::vec2& axis) { _keyAxis = axis; }
  // Mouse wheel steps of the frame (away from the user > 0).
  static float WheelSteps() { return _wheel; }
  static void SetWheelSteps(float steps) { _wheel = steps; }
  // Fingers down now, with their latest positions.
  struct Touch {
    int Finger;
    glm::vec2 Position;
  };
  static const std::vector<Touch>& Touches() { return _touches; }
  // Forgets touches, keys and queued events.
  static void Reset();

 private:
  static inline std::vector<TouchEvent> _queue;
  static inline std::vector<Touch> _touches;
  static inline glm::vec2 _keyAxis{0.0f};
  static inline float _wheel = 0.0f;
};

}  // namespace qr
