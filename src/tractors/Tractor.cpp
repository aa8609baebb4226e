/*
 * Runs a tractor's life from wiring to respawn. Start subscribes to the parts' events and then
 * initialises the parts; from then on Update moves the tractor and tests for a fall, while events
 * from the trigger and the raycaster fill and empty _collectedChunks. A fall sets _died, which
 * holds back movement and further deaths until the dying sequence has waited its time and calls
 * Respawn. Parts that are absent are skipped, and subclasses add their behaviour through the
 * hooks.
 */
#include "tractors/Tractor.hpp"

#include <algorithm>
#include <string>

#include "collectors/Bridge.hpp"
#include "collectors/ChunksCollector.hpp"
#include "collectors/Statue.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Animator.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/Text.hpp"
#include "progression/LevelMaster.hpp"
#include "progression/Pifagor.hpp"
#include "tractors/Cargo.hpp"
#include "tractors/TractorCollider.hpp"
#include "tractors/TractorMaterialist.hpp"
#include "tractors/TractorMover.hpp"
#include "tractors/TractorNickname.hpp"
#include "tractors/TractorRaycaster.hpp"
#include "tractors/TractorTrigger.hpp"

namespace qr {

namespace {
constexpr float InfoDelay = 1.0f;
constexpr float InfoPeriod = 1.0f;
constexpr float WinAnimDelay = 0.7f;
// Dying: the fall before the effect, the effect before the body stops, the respawn clip.
constexpr float DieEffectDelay = 0.2f;
constexpr float DieStopDelay = 0.5f;
constexpr float RespawnClipTime = 0.3f;
// Height at which the dying effect plays, below the platforms.
constexpr float DieEffectY = -1.0f;
}  // namespace

void Tractor::Fields(FieldVisitor& v) {
  v.Field("_type", _type);
  v.Field("_maxChunksCapacity", _maxChunksCapacity);
  v.Field("_deathPosY", _deathPosY);
  v.Field("_diePS", _diePS);
  v.Field("_animator", _animator);
  v.Field("_materialist", _materialist);
  v.Field("_cargo", _cargo);
  v.Field("_raycaster", _raycaster);
  v.Field("_nickname", _nickname);
}

void Tractor::SetParts(Cargo* cargo, TractorRaycaster* raycaster, TractorNickname* nickname,
                       TractorMaterialist* materialist) {
  _cargo = cargo;
  _raycaster = raycaster;
  _nickname = nickname;
  _materialist = materialist;
}

void Tractor::SetEffects(ParticleEffect* diePS, Animator* animator) {
  _diePS = diePS;
  _animator = animator;
}

void Tractor::Start() {
  if (SceneObject* fullness = Scene::Find(FullnessTextName)) _collectedChunksText = fullness->GetComponent<Text>();

  _triggerScript = GetComponent<TractorTrigger>();
  if (_triggerScript) {
    // Subscribed before the Init calls below, so an event raised by a part during its Init is
    // already heard.
    _triggerScript->ChunkTaken.Subscribe(this, &Tractor::OnChunkTaken);
    _triggerScript->ChunkDestroyed.Subscribe(this, &Tractor::OnChunkDestroyed);
  }
  _mover = GetComponent<TractorMover>();
  _collider = GetComponent<TractorCollider>();
  if (_collider) _collider->TractorCollision.Subscribe(this, &Tractor::OnTractorCollision);

  if (_nickname) _nickname->Init(_type);
  if (_triggerScript) _triggerScript->Init(_type);
  if (_mover) _mover->Init(_type);
  if (_cargo) _cargo->Init(this);
  if (_raycaster) {
    _raycaster->ChunkToBridgeGiven.Subscribe(this, &Tractor::OnChunkToBridgeGiven);
    _raycaster->ChunkToStatueGiven.Subscribe(this, &Tractor::OnChunkToStatueGiven);
    _raycaster->Init(_type);
  }
  if (_materialist) _materialist->Init(_type);
  if (LevelMaster* level = LevelMaster::Instance()) level->LevelCompleted.Subscribe(this, &Tractor::OnLevelCompleted);
  CallCustomStart();
  InvokeRepeating("ShowCollectedChunksInfo", InfoDelay, InfoPeriod, &Tractor::ShowCollectedChunksInfo);
}

void Tractor::Update() {
  // Without the _died test, a tractor below the death height would start a new dying sequence
  // every frame.
  if (!_levelCompleted && !_died) {
    if (_mover) _mover->Move();
    if (GetNode().Position().y < _deathPosY) Die();
  }
  RefreshStoneCountText();
  CalledCustomUpdate();
  if (_nickname) _nickname->CustomUpdate();
}

void Tractor::RefreshStoneCountText() {
  if (_collectedChunksText && !RenderSystem::Unseen())
    _collectedChunksText->SetText(std::to_string(Pifagor::GetVisualStoneCount(_collectedChunks)));
}

void Tractor::OnChunkTaken() {
  _collectedChunks = std::clamp(_collectedChunks + 1, 0, _maxChunksCapacity);
  // The capacity test keeps the division from dividing by zero; 200 chunks of 800 give a part of
  // 0.25.
  if (_cargo && _maxChunksCapacity > 0)
    _cargo->VisualizeCollected(static_cast<float>(_collectedChunks) / static_cast<float>(_maxChunksCapacity));
  CustomChunkTaken();
}

void Tractor::OnChunkDestroyed() {
  if (_mover) _mover->SetShaking(1.0f);
}

void Tractor::OnTractorCollision(Tractor* player) {
  if (_mover) _mover->TractorCollide(player);
}

void Tractor::OnChunkToBridgeGiven(Bridge* bridge) { SendChunks(bridge); }

void Tractor::OnChunkToStatueGiven(Statue* statue) { SendChunks(statue); }

void Tractor::SendChunks(ChunksCollector* collector) {
  // Once a load has been handed over the count is 0, so a repeated report of the same collector
  // stops here.
  if (_collectedChunks == 0) return;
  // A collector that needs nothing more leaves the load on the tractor.
  if (!collector || collector->ChunksRemained() == 0) return;
  // The whole load is passed on, even when it exceeds what the collector still needs, and it must
  // be read before the reset below.
  if (_cargo) _cargo->VisualizeGiven(collector, _collectedChunks);
  // The cells are not refreshed here: they are still needed for the flights, and each one hides
  // itself when it lands.
  _collectedChunks = 0;
  CustomChunkGiven();
  if (_collectedChunks < Pifagor::SendingToBridge_chunksPerAnimatedFragment && SendingChunksEnd.HasSubscribers())
    SendingChunksEnd.Raise();
}

void Tractor::Die() {
  // Set before the sequence starts, because the sequence itself waits before it does anything.
  _died = true;
  StartSequence(Dying());
}

// Counted from the fall, the effect plays at 0.2 s and the body stops at 0.7 s; the respawn
// follows after the wait for the tractor's type, and the animator flag drops 0.3 s later.
Sequence Tractor::Dying() {
  co_await WaitSeconds(DieEffectDelay);
  if (_diePS) {
    // Read after the delay, so the effect appears where the tractor has fallen to, not where it
    // left the platform.
    const glm::vec3 at = GetNode().Position();
    _diePS->GetNode().SetPositionAndRotation({at.x, DieEffectY, at.z}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    _diePS->Play();
  }
  co_await WaitSeconds(DieStopDelay);
  // A kinematic body no longer falls under gravity, which holds the tractor in place until Respawn
  // hands it back to physics.
  if (RigidBody* body = GetComponent<RigidBody>()) body->SetKinematic(true);
  CustomDie();
  co_await WaitSeconds(_type == 0 ? Pifagor::PlayerTractorRespawnTime : Pifagor::EnemyTractorRespawnTime);
  Respawn();
  co_await WaitSeconds(RespawnClipTime);
  if (_animator) _animator->SetBool("Respawn", false);
}

void Tractor::Respawn() {
  // The load is lost with the fall; no collector is credited for it.
  _collectedChunks = 0;
  if (_cargo) _cargo->VisualizeCollected(0.0f);
  _died = false;
  if (RigidBody* body = GetComponent<RigidBody>()) body->SetKinematic(false);
  // _died is already false, so the mover has to leave the tractor above _deathPosY, or the next
  // Update kills it again.
  if (_mover) _mover->Respawn();
  CustomRespawn();
  if (_animator) _animator->SetBool("Respawn", true);
}

void Tractor::OnLevelCompleted(bool) {
  // Stops movement and the fall test for good, while labels and hooks keep running; a dying
  // sequence already under way still goes on to its respawn.
  _levelCompleted = true;
  Invoke("PlayWinAnim", WinAnimDelay, &Tractor::PlayWinAnim);
}

void Tractor::PlayWinAnim() {
  if (_animator) _animator->SetBool("win", true);
}

void Tractor::ShowCollectedChunksInfo() {
  // The timer runs on every tractor, but only type 0 writes; the Russian text means "chunks
  // collected".
  if (_type == 0) Log::Debug("собрано чанков: " + std::to_string(_collectedChunks));
}

}  // namespace qr
