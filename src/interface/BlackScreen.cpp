#include "interface/BlackScreen.hpp"

#include "platform/core/MathUtil.hpp"
#include "platform/ui/Image.hpp"

namespace qr {

void BlackScreen::Animate(float alpha, float duration) {
  _image = GetComponent<Image>();
  _duration = duration;
  _alpha = alpha;
  StopSequence(_fading);
  if (!_image) return;
  // Overlay elements that take touches keep them from the joystick: a screen clearing at the
  // level's start lets the player drive at once, one darkening at the end holds every touch.
  _image->RaycastTarget = alpha > 0.0f;
  _fading = StartSequence(Fading());
}

Sequence BlackScreen::Fading() {
  // From wherever the last fade left the screen, so a replaced fade never jumps.
  const float startAlpha = _image->Alpha();
  const int iterations = static_cast<int>(_duration * FramesPerSecond);
  for (int i = 0; i < iterations; ++i) {
    SetOpacity(MathUtil::Lerp(startAlpha, _alpha, static_cast<float>(i) / static_cast<float>(iterations)));
    co_await WaitEndOfFrame();
  }
  SetOpacity(_alpha);
}

void BlackScreen::SetOpacity(float alpha) { _image->SetColour(glm::vec4(0.0f, 0.0f, 0.0f, alpha)); }

}  // namespace qr
