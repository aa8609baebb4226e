/*
 * Turns one finger's touches into a direction, falling back to the steering keys while no finger
 * holds the control. Enabled joysticks sit in a shared list that input dispatch walks; a press
 * claims the control, moves place the knob, and a release or disabling lets go. The stored finger
 * id is the state that decides whether the control counts as held.
 */
#include "platform/input/Joystick.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr {

std::vector<Joystick*>& JoystickList() {
  static std::vector<Joystick*> list;
  return list;
}

float Joystick::AngleOf(const glm::vec2& offset) {
  float len = glm::length(offset);
  if (len <= 0.0f) return 0.0f;
  // Rounding could push the ratio just past 1, where acos gives NaN.
  float c = std::clamp(offset.x / len, -1.0f, 1.0f);
  float a = std::acos(c) * MathUtil::Rad2Deg;
  // Straight down gives acos(0) = 90, so -90; straight left has y = 0 and gives -180.
  if (offset.y <= 0.0f) return -a;
  // A tiny upward offset to the left rounds to exactly 180, which the range leaves out;
  // -180 is the same heading.
  return a >= 180.0f ? -180.0f : a;
}

glm::vec2 Joystick::Direction() const {
  if (IsActive()) return _direction;
  glm::vec2 keys = Input::KeyAxis();
  float len = glm::length(keys);
  // Caps diagonals only: keys (1, 1) become about (0.71, 0.71), while shorter vectors keep their
  // length.
  return len > 1.0f ? keys / len : keys;
}

float Joystick::Angle() const { return AngleOf(Direction()); }

void Joystick::Start() {
  // Fixed once: later display changes do not resize the control's reach.
  float baseWidth = 0.0f;
  if (_base) baseWidth = _base->Rect().LaidOutSize().x;
  // A base 200 units wide at scale 1.5 gives a reach of 150 pixels.
  _radius = baseWidth * 0.5f * Canvas::ScaleFactor();
  _radiusFixed = true;
  Hide();
}

void Joystick::OnEnable() {
  JoystickList().push_back(this);
  // Until Start has run, the images may still be visible as the scene set them up.
  if (!_radiusFixed) Hide();
}

void Joystick::OnDisable() {
  auto& l = JoystickList();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  if (IsActive()) Hide();
}

void Joystick::Show(const glm::vec2& pixel) {
  _centre = pixel;
  _direction = glm::vec2(0.0f);
  if (_base) {
    _base->Object()->SetActive(true);
    _base->Rect().SetScreenPosition(pixel);
  }
  if (_knob) {
    _knob->Object()->SetActive(true);
    _knob->Rect().SetScreenPosition(pixel);
  }
}

void Joystick::Hide() {
  _finger = NoFinger;
  _direction = glm::vec2(0.0f);
  if (_base) _base->Object()->SetActive(false);
  if (_knob) _knob->Object()->SetActive(false);
}

void Joystick::PlaceKnob(const glm::vec2& pixel) {
  glm::vec2 offset = pixel - _centre;
  float len = glm::length(offset);
  // Without a reach, before Start or with no base image, the knob stays centred and nothing is
  // divided by zero.
  if (_radius <= 0.0f) {
    _direction = glm::vec2(0.0f);
    offset = glm::vec2(0.0f);
  } else {
    // With a radius of 100, a finger 300 to the right puts the knob at 100 and the direction at
    // (1, 0); at 50 it is (0.5, 0).
    if (len > _radius) offset *= _radius / len;
    _direction = offset / _radius;
  }
  if (_knob) _knob->Rect().SetScreenPosition(_centre + offset);
}

bool Joystick::OnPress(int finger, const glm::vec2& pixel) {
  // Refusing while held lets the dispatcher offer a second finger to the next joystick.
  if (!IsActiveAndEnabled() || IsActive()) return false;
  _finger = finger;
  Show(pixel);
  RaiseFirstTap();
  return true;
}

void Joystick::OnKeysHeld() {
  if (IsActiveAndEnabled()) RaiseFirstTap();
}

void Joystick::RaiseFirstTap() {
  if (_tapped) return;
  // Set before raising, so a handler that leads back here cannot raise it twice. A tap without
  // subscribers uses it up too.
  _tapped = true;
  if (FirstTap.HasSubscribers()) FirstTap.Raise();
}

bool Joystick::OnMove(int finger, const glm::vec2& pixel) {
  if (finger != _finger || !IsActive()) return false;
  PlaceKnob(pixel);
  return true;
}

bool Joystick::OnRelease(int finger) {
  if (finger != _finger || !IsActive()) return false;
  Hide();
  return true;
}

void Joystick::Fields(FieldVisitor& v) {
  v.Field("_base", _base);
  v.Field("_knob", _knob);
}

}  // namespace qr
