/*
 * Ties the camera and the overlay to the player's tractor. The start hook records the camera's
 * offset and looks up the overlay and the statue's view point; the frame update then works in two
 * phases split by _levelCompleted, following and reporting before it, easing to the view point
 * after it. The chunk hooks share one flag, which holds the full message back until the load has
 * changed. A missing camera, overlay, effect or view point drops just that part.
 */
#include "tractors/TractorPlayer.hpp"

#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "interface/GameInInterface.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/Node.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Time.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "progression/LevelMaster.hpp"
#include "tractors/Cargo.hpp"
#include "tractors/TractorMover.hpp"
#include "tractors/TractorNickname.hpp"

namespace qr {

TractorPlayer::TractorPlayer() {
  SetMaxChunksCapacity(DefaultMaxChunksCapacity);
  SetDeathPosY(DefaultDeathPosY);
}

void TractorPlayer::Fields(FieldVisitor& v) {
  Tractor::Fields(v);
  v.Field("_cam", _cam);
  v.Field("_fireworksPS", _fireworksPS);
}

void TractorPlayer::CallCustomStart() {
  CameraInit();
  _gameInInterface = GameInInterface::Instance();
  // Subscribed after the base, so _levelCompleted is already set when this runs.
  if (LevelMaster* level = LevelMaster::Instance())
    level->LevelCompleted.Subscribe(this, &TractorPlayer::OnLevelFinished);
  // Type 0 is matched with statue 0. Without a view point the camera stays where the level's end
  // left it.
  if (Type() == 0)
    if (StatueMaster* statues = StatueMaster::Instance())
      if (Statue* statue = statues->GetStatue(0)) _finishedCamPivot = statue->FinishCamPivot();
}

void TractorPlayer::CameraInit() {
  if (!_cam) return;
  const glm::vec3 at = GetNode().Position();
  // With the tractor at (2, 1, 5) and the camera at (2, 9, -3) the offset is (0, 8, -8), and the
  // followed height stays 1 + 8 = 9.
  _camDeltaPos = _cam->Position() - at;
  _startCamYpos = at.y;
  _cam->SetParent(nullptr, true);
}

void TractorPlayer::CalledCustomUpdate() {
  if (!_levelCompleted) {
    if (_cam) {
      const glm::vec3 at = GetNode().Position();
      // Only x and z follow: a falling tractor leaves the camera at its height.
      _cam->SetPosition({at.x + _camDeltaPos.x, _startCamYpos + _camDeltaPos.y, at.z + _camDeltaPos.z});
    }
    // The capacity check keeps the division from a zero divisor; 3 chunks of 12 give 0.25.
    if (_gameInInterface && MaxChunksCapacity() > 0)
      _gameInInterface->SetFullness(static_cast<float>(_collectedChunks) / static_cast<float>(MaxChunksCapacity()));
    if (_gameInInterface) {
      // A complete bridge is crossed, not delivered to: nothing to point at.
      ChunksCollector* own = _mover ? _mover->CurrentCollector() : nullptr;
      if (own && !own->Completed()) _gameInInterface->SetDropZone(own->DropPos());
      else _gameInInterface->ClearDropZone();
    }
    return;
  }
  if (_gameInInterface) _gameInInterface->ClearDropZone();
  if (!_cam || !_finishedCamPivot) return;
  const float dt = Time::DeltaTime();
  // The share is taken of what is left: at 60 frames a second 5/60, about 0.083 of the remaining
  // way per frame, so the flight slows as it arrives.
  _cam->SetPosition(MathUtil::Lerp(_cam->Position(), _finishedCamPivot->Position(), FinishCamMoveEasing * dt));
  _cam->SetRotation(MathUtil::LerpRotation(_cam->Rotation(), _finishedCamPivot->Rotation(), FinishCamTurnEasing * dt));
}

void TractorPlayer::CustomChunkTaken() {
  // A count other than the capacity arms the message again for the next fill.
  if (_collectedChunks != MaxChunksCapacity()) {
    _fullnessMessagePlayed = false;
    return;
  }
  if (_fullnessMessagePlayed) return;
  _fullnessMessagePlayed = true;
  if (_gameInInterface && _cargo) _gameInInterface->PlayFullnessMessage(&_cargo->GetNode());
  if (_cargo) _cargo->AnimateOverfull();
}

void TractorPlayer::CustomChunkGiven() {
  if (_gameInInterface) _gameInInterface->CloseFullnessMessage();
}

void TractorPlayer::OnLevelFinished(bool result) {
  if (result && _fireworksPS) _fireworksPS->Play();
  if (_gameInInterface) _gameInInterface->ShowWinner(WinnerName(result));
}

std::string TractorPlayer::WinnerName(bool won) {
  if (won) return TractorNickname::PlayerName;
  // The rival whose statue was completed first ended the level.
  int winner = -1;
  if (StatueMaster* statues = StatueMaster::Instance())
    for (Statue* s : statues->Statues())
      if (s && s->Completed() && s->Type() != 0) {
        winner = s->Type();
        break;
      }
  // With no completed rival statue winner is still -1, and a tractor without a label is passed
  // over; both end at the general name.
  for (Tractor* t : Scene::FindObjectsOfType<Tractor>())
    if (t->Type() == winner && t->Nickname()) return t->Nickname()->Nick();
  return "A RIVAL";
}

}  // namespace qr
