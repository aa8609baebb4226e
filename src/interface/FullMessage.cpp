/*
 * Pins a message to the screen point above a scene node, with a hold that weakens to nothing.
 * StartAnimation stores the target and the camera, then starts Following, which waits out the
 * delay and calls Follow at the end of a frame with a shrinking share.
 */
#include "interface/FullMessage.hpp"

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/Time.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr {

void FullMessage::StartAnimation(Node* target) {
  if (ClipPlayer* clip = GetComponent<ClipPlayer>()) clip->Play();
  _target = target;
  _camera = Camera::Main();
  // The raw pointer can't tell whether the camera still exists, so Follow asks this token first.
  _cameraToken = _camera ? _camera->GetLifeToken() : std::weak_ptr<LifeToken>();
  StartSequence(Following());
}

void FullMessage::Deactivate() {
  if (Image* image = GetComponent<Image>()) image->SetColour(glm::vec4(0.0f));
  // The words of the message sit on children of its image; they go with it.
  for (Graphic* g : GetComponentsInChildren<Graphic>(true))
    if (g->Object() != Object()) g->SetColour(glm::vec4(0.0f));
}

Sequence FullMessage::Following() {
  co_await WaitSeconds(_startDelay);
  co_await WaitEndOfFrame();
  float remaining = _duration;
  // A zero duration skips the loop, so the division below never sees it.
  while (remaining > 0.0f) {
    weight = remaining / _duration;
    Follow(weight);
    co_await WaitEndOfFrame();
    remaining -= Time::DeltaTime();
  }
  weight = 0.0f;
}

void FullMessage::Follow(float share) {
  auto cameraAlive = _cameraToken.lock();
  if (!_target || !_camera || !cameraAlive || !cameraAlive->Alive) return;
  glm::vec3 point = _camera->WorldToScreenPoint(_target->Position() + TargetHeight * glm::vec3(0.0f, 1.0f, 0.0f));
  UiRect* rect = GetComponent<UiRect>();
  if (!rect) return;
  glm::vec2 position = rect->ScreenPosition();
  // The share is of the distance left: at 0.25, a message at x 100 with its point at 300 moves to
  // 150.
  rect->SetScreenPosition(position + (glm::vec2(point) - position) * MathUtil::Clamp01(share));
}

void FullMessage::Fields(FieldVisitor& v) {
  v.Field("weight", weight);
  v.Field("_duration", _duration);
  v.Field("_startDelay", _startDelay);
}

}  // namespace qr
