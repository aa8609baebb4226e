#pragma once
#include <memory>

#include "platform/core/Behaviour.hpp"
#include "platform/core/Sequence.hpp"

namespace qr {

class Camera;
class Node;

// The "cargo full" message: plays its clip, then pins itself on screen above a scene node and
// loosens its hold until it stays where it is.
class FullMessage : public Behaviour {
  QR_COMPONENT(FullMessage)
 public:
  // World units above the target that the message points at.
  static constexpr float TargetHeight = 1.5f;

  // How strongly the message follows its target: 1 when following starts, down to 0 at its end.
  float weight = 1.0f;

  // Plays the default clip and, after the start delay, follows target on screen. An earlier
  // following still running goes on as well.
  void StartAnimation(Node* target);
  // Makes the message invisible where it stands; the clip and the following go on.
  void Deactivate();

  float Duration() const { return _duration; }
  void SetDuration(float seconds) { _duration = seconds; }
  float StartDelay() const { return _startDelay; }
  void SetStartDelay(float seconds) { _startDelay = seconds; }
  Node* Target() const { return _target; }

  void Fields(FieldVisitor& v) override;

 private:
  Sequence Following();
  // Moves the message toward the screen point above the target by the share weight.
  void Follow(float share);

  float _duration = 0.0f;
  float _startDelay = 0.0f;
  Camera* _camera = nullptr;
  std::weak_ptr<LifeToken> _cameraToken;
  Node* _target = nullptr;
};

}  // namespace qr
