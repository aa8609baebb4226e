#pragma once
#include <string>

#include "platform/core/Component.hpp"

namespace qr {

class ClipPlayer;
class Joystick;

// The "drag to drive" screen over the play area. The player's first press on the joystick
// starts the level and plays the closing clip, which takes the screen out of view; the press
// still steers, since the screen only listens to the joystick.
class TutorialScreen : public Component {
  QR_COMPONENT(TutorialScreen)
 public:
  Joystick* GetJoystick() const { return _joystick; }
  void SetJoystick(Joystick* joystick) { _joystick = joystick; }
  const std::string& CloseAnimName() const { return _closeAnimName; }
  void SetCloseAnimName(const std::string& name) { _closeAnimName = name; }

  void Fields(FieldVisitor& v) override;
  // Takes the clip player of this element and listens for the joystick's first tap.
  void Start() override;

 private:
  // The joystick's first tap: raises LevelStarted and plays the closing clip.
  void OnScreenPressed();

  Joystick* _joystick = nullptr;
  std::string _closeAnimName;
  ClipPlayer* _animation = nullptr;
};

}  // namespace qr
