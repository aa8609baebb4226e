/*
 * Plays the enter and close clips of a button and remembers whether it is open, so that Close acts
 * once per opening.
 */
#include "interface/RestartButton.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/ClipPlayer.hpp"

namespace qr {

ClipPlayer* RestartButton::Anim() {
  // Looked up on first use, and again while none is found.
  if (!_animation) _animation = GetComponent<ClipPlayer>();
  return _animation;
}

void RestartButton::Open() {
  _open = true;
  if (ClipPlayer* anim = Anim()) anim->Play(_enterAnim);
}

void RestartButton::Close() {
  if (!_open) return;
  _open = false;
  if (ClipPlayer* anim = Anim()) anim->Play(_closeAnim);
}

void RestartButton::Fields(FieldVisitor& v) {
  v.Field("_enterAnim", _enterAnim);
  v.Field("_closeAnim", _closeAnim);
  v.Field("_animation", _animation);
}

}  // namespace qr
