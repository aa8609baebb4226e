#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/FieldVisitor.hpp"
#include "tractors/Tractor.hpp"

namespace qr {

class GameInInterface;
class Node;
class ParticleEffect;

// The tractor the person drives with the joystick. Beyond the base it keeps the camera on the
// tractor and, once the level ends, flies it to the player's statue view point; it fills the
// overlay's fullness bar, shows the full message once per fill, and plays fireworks on a win.
class TractorPlayer : public Tractor {
  QR_COMPONENT(TractorPlayer)
 public:
  // Per second, the share of the way to the statue's view point the camera covers.
  static constexpr float FinishCamMoveEasing = 5.0f;
  static constexpr float FinishCamTurnEasing = 4.0f;

  TractorPlayer();

  void Fields(FieldVisitor& v) override;

  // Content set-up (level content built in code, tests).
  void SetCamera(Node* cam) { _cam = cam; }
  void SetFireworks(ParticleEffect* fireworks) { _fireworksPS = fireworks; }
  Node* Cam() const { return _cam; }
  Node* FinishedCamPivot() const { return _finishedCamPivot; }
  bool FullnessMessagePlayed() const { return _fullnessMessagePlayed; }

 protected:
  void CallCustomStart() override;
  void CalledCustomUpdate() override;
  void CustomChunkTaken() override;
  void CustomChunkGiven() override;
  void CustomDie() override {}
  void CustomRespawn() override {}

 private:
  // Remembers the camera's offset and height and frees it from its parent.
  void CameraInit();
  void OnLevelFinished(bool result);
  // "You" after a win, else the name of the rival whose statue is complete.
  static std::string WinnerName(bool won);

  Node* _cam = nullptr;
  Node* _finishedCamPivot = nullptr;
  ParticleEffect* _fireworksPS = nullptr;
  bool _fullnessMessagePlayed = false;
  GameInInterface* _gameInInterface = nullptr;
  glm::vec3 _camDeltaPos{0.0f};
  float _startCamYpos = 0.0f;
};

}  // namespace qr
