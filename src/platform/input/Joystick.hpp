#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"
#include "platform/core/Event.hpp"

namespace qr {

class Image;

// The on-screen joystick: hidden until touched; on a press its base and knob appear at the
// touch point, the knob follows the finger that pressed it within Radius of the base's
// centre, and a release hides it again. Radius = half the base image's width (canvas units)
// × the overlay's scale (display pixels per canvas unit), fixed at start.
class Joystick : public Component {
  QR_COMPONENT(Joystick)
 public:
  // Knob offset / radius in screen axes (x right, y up), length 0..1; (0, 0) while hidden.
  // On desktop, while no finger holds the control, held steering keys give the direction.
  glm::vec2 Direction() const;
  // Degrees counter-clockwise from the screen's right, in [-180, 180): acos of the
  // normalised offset's x, negated when its y is 0 or below.
  float Angle() const;
  // True while a finger is down on the control (it is shown).
  bool IsActive() const { return _finger != NoFinger; }
  float Radius() const { return _radius; }
  // Raised once in the control's life, at its first press, after it has been shown, or at
  // the first frame steering keys are held (keys steer it too).
  Event<> FirstTap;
  bool HadFirstTap() const { return _tapped; }

  Image* Base() const { return _base; }
  Image* Knob() const { return _knob; }
  void SetImages(Image* base, Image* knob) {
    _base = base;
    _knob = knob;
  }

  // Touch handling (Input calls these); false when the event was not for this control.
  bool OnPress(int finger, const glm::vec2& pixel);
  bool OnMove(int finger, const glm::vec2& pixel);
  bool OnRelease(int finger);
  // Steering keys are held this frame (Input calls this).
  void OnKeysHeld();

  // The angle rule on its own, for an offset in screen axes.
  static float AngleOf(const glm::vec2& offset);

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static constexpr int NoFinger = -1000;
  void Show(const glm::vec2& pixel);
  void Hide();
  void PlaceKnob(const glm::vec2& pixel);
  void RaiseFirstTap();
  Image* _base = nullptr;
  Image* _knob = nullptr;
  float _radius = 0.0f;
  bool _radiusFixed = false;
  int _finger = NoFinger;
  glm::vec2 _centre{0.0f};
  glm::vec2 _direction{0.0f};
  bool _tapped = false;
  int _registry = -1;
};

}  // namespace qr
