#pragma once
#include "platform/core/Behaviour.hpp"
#include "platform/core/Sequence.hpp"

namespace qr {

class Image;

// A full-screen black image whose opacity fades to a target. The fade counts frames, not
// seconds, so it is as smooth on a slow phone as on a fast one and just takes longer.
class BlackScreen : public Behaviour {
  QR_COMPONENT(BlackScreen)
 public:
  // Frames per second of duration.
  static constexpr float FramesPerSecond = 30.0f;

  // Fades the image on this element from its current opacity to alpha over duration x 30
  // frames, replacing a fade already running. Needs the element switched on.
  void Animate(float alpha, float duration);

  float Duration() const { return _duration; }
  float TargetAlpha() const { return _alpha; }
  bool IsFading() const { return _fading.IsRunning(); }

 private:
  Sequence Fading();
  void SetOpacity(float alpha);

  float _duration = 0.7f;
  float _alpha = 1.0f;
  Image* _image = nullptr;
  SequenceHandle _fading;
};

}  // namespace qr
