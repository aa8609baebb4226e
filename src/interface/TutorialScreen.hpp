#pragma once
#include <string>

#include "platform/core/Component.hpp"

namespace qr {

class ClipPlayer;
class Joystick;

// The "drag to drive" screen over the play area. The player's first press on the joystick
// starts the level and plays the closing clip, which takes the screen out of view; the press
// still steers, since the screen only listens to the joystick. A level that ends before any
// touch closes the screen too, and a touch after the end starts nothing.
class TutorialScreen : public Component {
  QR_COMPONENT(TutorialScreen)
 public:
  Joystick* GetJoystick() const { return _joystick; }
  void SetJoystick(Joystick* joystick) { _joystick = joystick; }
  const std::string& CloseAnimName() const { return _closeAnimName; }
  void SetCloseAnimName(const std::string& name) { _closeAnimName = name; }

  void Fields(FieldVisitor& v) override;
  // Takes the clip player of this element and listens for the joystick's first tap and for
  // the level's end.
  void Start() override;
  bool Closed() const { return _closed; }

 private:
  // The joystick's first tap: raises LevelStarted and plays the closing clip.
  void OnScreenPressed();
  void OnLevelCompleted(bool win);
  void Close();

  Joystick* _joystick = nullptr;
  std::string _closeAnimName;
  ClipPlayer* _animation = nullptr;
  bool _closed = false;
};

}  // namespace qr
