#include "interface/TutorialScreen.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "progression/LevelMaster.hpp"

namespace qr {

void TutorialScreen::Start() {
  _animation = GetComponent<ClipPlayer>();
  // The joystick taps first only once in its life, so the screen never comes back in this
  // scene; a reloaded level brings a fresh joystick and a fresh screen.
  if (_joystick) _joystick->FirstTap.Subscribe(this, &TutorialScreen::OnScreenPressed);
  if (LevelMaster* master = LevelMaster::Instance())
    master->LevelCompleted.Subscribe(this, &TutorialScreen::OnLevelCompleted);
}

void TutorialScreen::OnScreenPressed() {
  if (_closed) return;
  Close();
  if (LevelMaster* master = LevelMaster::Instance()) master->StartLevel();
}

void TutorialScreen::OnLevelCompleted(bool) {
  if (!_closed) Close();
}

void TutorialScreen::Close() {
  _closed = true;
  if (_animation) _animation->Play(_closeAnimName);
}

void TutorialScreen::Fields(FieldVisitor& v) {
  v.Field("_joystick", _joystick);
  v.Field("_closeAnimName", _closeAnimName);
}

}  // namespace qr
