/*
 * Drives a tractor by turning its node and setting its body's velocity on each Move call, after
 * Init has recorded the start pose and type. Type 0 follows the joystick. Other types wait for a
 * delayed start and then run a state machine: chase a shown chunk, go to the collector, line up at
 * its drop point, cross the bridge, chase again. Calls from outside and the collector's completion
 * event switch the state, while arrival in MoveEnemyTo starts and ends the crossing. Contact with
 * the player's tractor pauses this driving and, if it lasts, leads to a detour.
 */
#include "tractors/TractorMover.hpp"

#include "collectors/Bridge.hpp"
#include "collectors/BridgeMaster.hpp"
#include "collectors/ChunksCollector.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Time.hpp"
#include "platform/input/Joystick.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/RigidBody.hpp"
#include "platform/render/Animator.hpp"
#include "platform/render/RenderSystem.hpp"
#include "progression/Pifagor.hpp"
#include "stone/Chunk.hpp"
#include "stone/StoneGenerator.hpp"
#include "tractors/Tractor.hpp"

namespace qr {

void TractorMover::Fields(FieldVisitor& v) {
  v.Field("_joystick", _joystick);
  v.Field("_rotator", _rotator);
  v.Field("_animator", _animator);
  v.Field("_shakingAnimParamName", _shakingAnimParamName);
  v.Field("_strafingAnimParamName", _strafingAnimParamName);
}

void TractorMover::SetAnimation(Node* rotator, Animator* animator, std::string shakingParam,
                                std::string strafingParam) {
  _rotator = rotator;
  _animator = animator;
  _shakingAnimParamName = std::move(shakingParam);
  _strafingAnimParamName = std::move(strafingParam);
}

void TractorMover::Init(int type) {
  // A drum with a collider below it would steer play; only a bare one is left alone unseen.
  _rotatorIsLook = _rotator && !_rotator->Object()->GetComponentInChildren<Collider>(true);
  _rb = GetComponent<RigidBody>();
  _tractor = GetComponent<Tractor>();
  _type = type;
  // Respawn reuses this pose, so the tractor has to stand at its starting place before Init is
  // called.
  _startPos = GetNode().Position();
  _startRot = GetNode().Rotation();
  if (_type == 0)
    _inited = true;
  else
    Invoke("InitEnemy", static_cast<float>(Pifagor::EnemyStartGameDelay), &TractorMover::InitEnemy);
}

void TractorMover::Move() {
  if (!_inited) return;
  // The lean into turns is a look only: a run that draws nothing skips it (the shaking
  // slows the tractor and is kept).
  const bool looks = !RenderSystem::Unseen();
  const float yawBefore = looks ? GetNode().LocalEulerAngles().y : 0.0f;
  if (_type == 0)
    MovePlayer();
  else
    MoveEnemy();
  // The lean is fed by the yaw turned during this call, which is why the yaw is read before the
  // movement and compared after it.
  if (looks) SetStrafing(MathUtil::DeltaAngle(GetNode().LocalEulerAngles().y, yawBefore));
  // Shaking fades on each Move, so a caller that wants the slowdown to last has to keep calling
  // SetShaking with a higher value.
  SetShaking(0.0f);
}

void TractorMover::TurnRotator(float dt) {
  if (_rotator && !(_rotatorIsLook && RenderSystem::Unseen())) _rotator->Rotate({RotatorSpeed * dt, 0.0f, 0.0f});
}

void TractorMover::SetShaking(float value) {
  // At a frame time of 0.02 s the step is 3 * 0.02 = 0.06 of the gap, so 0.5 easing toward 0
  // becomes 0.47. The value is updated even when nothing is drawn, because the driving speed
  // depends on it.
  _shakingValue = MathUtil::Clamp(MathUtil::Lerp(_shakingValue, value, ShakingEasing * Time::DeltaTime()), 0.0f, 1.0f);
  if (_animator && !RenderSystem::Unseen()) _animator->SetFloat(_shakingAnimParamName, _shakingValue);
}

void TractorMover::SetStrafing(float value) {
  _strafingValue =
      MathUtil::Clamp(MathUtil::Lerp(_strafingValue, value, StrafingEasing * Time::DeltaTime()), -1.0f, 1.0f);
  if (_animator) _animator->SetFloat(_strafingAnimParamName, _strafingValue);
}

void TractorMover::MovePlayer() {
  const glm::vec2 direction = _joystick ? _joystick->Direction() : glm::vec2(0.0f);
  const glm::vec3 v = _rb ? _rb->Velocity() : glm::vec3(0.0f);
  if (glm::length(direction) < JoystickDeadZone) {
    // The vertical speed is kept, so letting go of the joystick stops the drive but not a fall.
    if (_rb) _rb->SetVelocity({0.0f, v.y, 0.0f});
    return;
  }
  const float dt = Time::DeltaTime();
  Node& node = GetNode();
  TurnRotator(dt);

  const glm::vec3 euler = node.LocalEulerAngles();
  // Turns the joystick's angle into a yaw: 90 gives yaw 0, facing +z, and 0 gives yaw 90, facing
  // +x. The joystick cannot be null here, since a missing one gives a zero direction and returns
  // above.
  const float yaw = MathUtil::LerpAngle(euler.y, 90.0f - _joystick->Angle(), dt * Pifagor::PlayerTractorRotationSpeed);
  node.SetLocalEulerAngles({euler.x, yaw, 0.0f});

  glm::vec3 position = node.Position();
  position.y = MathUtil::Clamp(position.y, MinDriveY, MaxDriveY);
  node.SetPosition(position);

  glm::vec3 flat = node.Forward();
  flat.y = 0.0f;
  // The length of the push plays no part beyond the dead zone. Shaking 0 gives full speed and
  // shaking 1 gives full speed times TractorSlowdownLimit.
  const float speed = Pifagor::PlayerTractorSpeed * MathUtil::Lerp(1.0f, Pifagor::TractorSlowdownLimit, _shakingValue);
  glm::vec3 velocity = flat * speed + glm::vec3(0.0f, v.y, 0.0f);
  velocity.y = MathUtil::Clamp(velocity.y, -MaxFallSpeed, 0.0f);
  if (_rb) _rb->SetVelocity(velocity);
}

void TractorMover::SetPlatform(Platform* platform) {
  if (!platform) return;
  // Platforms are compared by position, not by pointer. Returning here keeps the current target
  // and avoids subscribing to the same collector again.
  if (_platform && platform->GetNode().Position() == _platform->GetNode().Position()) return;
  // This has to be set before the calls below, as both the collector and the chunk list are looked
  // up through it.
  _platform = platform;
  ChunksCollector* collector = GetCollector();
  if (collector) collector->CollectorCompleted.Subscribe(this, &TractorMover::OnBridgeCompleted);
  InitTargetChunkArrayByPlatform();
  // Finished before this tractor arrived (the catch-up completes left-behind bridges): its
  // completion has gone by, and the tractor would wait at the drop zone for good.
  if (collector && collector->Completed()) OnBridgeCompleted();
}

// The answer is looked up afresh on each call and can change while the tractor stays on one
// platform, for instance when its bridge is switched off and the statue takes over.
ChunksCollector* TractorMover::GetCollector() const {
  if (!_platform) return nullptr;
  if (BridgeMaster* bridges = BridgeMaster::Instance())
    if (Bridge* bridge = bridges->GetBridge(_platform->PlatformIndex, _type))
      if (bridge->Object()->ActiveInHierarchy()) return bridge;
  StatueMaster* statues = StatueMaster::Instance();
  if (!statues) return nullptr;
  return statues->GetStatue(_type);
}

void TractorMover::InitTargetChunkArrayByPlatform() {
  _targetChunk = nullptr;
  _correctChunks.clear();
  // Counted up before the early return, so a holder of data built from the old list also notices
  // when the new list is empty.
  ++_correctChunksVersion;
  if (!_platform || !_platform->StoneGenerator()) return;
  _platform->StoneGenerator()->CollectChunksOfType(_type, _correctChunks);
}

void TractorMover::TractorCollide(const Tractor* player) {
  _tractorCollision = true;
  if (player) {
    _contactPoint = player->GetNode().Position();
    _hasContactPoint = true;
  }
  // The pending end is replaced, so the pause runs from the latest contact: touches at 0 s and 0.3
  // s end it at 0.7 s.
  CancelInvoke("EndCollision");
  Invoke("EndCollision", CollisionPause, &TractorMover::EndCollision);
}

void TractorMover::EndCollision() { _tractorCollision = false; }

void TractorMover::Respawn() {
  // A tractor that falls before it has touched any platform goes back to its start.
  const float z = _platform ? _platform->GetNode().Position().z + RespawnDepth : _startPos.z;
  GetNode().SetPositionAndRotation({_startPos.x, _startPos.y, z}, _startRot);
}

void TractorMover::GoToBridge() {
  if (_state == State::CollectingChunks) _state = State::GoingToCollector;
}

void TractorMover::GoMining() {
  // TractorEnemy asks for mining after a send ends, and that must not pull a tractor away from a
  // bridge it is already due to cross.
  if (_state == State::GettingIntoBridgePos || _state == State::CrossingBridge) return;
  _state = State::CollectingChunks;
}

void TractorMover::OnBridgeCompleted() { _state = State::GettingIntoBridgePos; }

void TractorMover::StartCrossingBridge() {
  _state = State::CrossingBridge;
  // Held for the whole crossing, because GetCollector follows the current platform and may name
  // another collector once the tractor reaches the next one. The end point and the removal must
  // concern the same bridge.
  _currentCollector = GetCollector();
}

void TractorMover::CrossedBridge() {
  if (auto* bridge = dynamic_cast<Bridge*>(_currentCollector)) bridge->DestroyBridge();
  _state = State::CollectingChunks;
}

void TractorMover::InitEnemy() {
  _inited = true;
  LevelConstructor* constructor = LevelConstructor::Instance();
  SceneObject* first = constructor && !constructor->Platforms.empty() ? constructor->Platforms[0] : nullptr;
  if (first) SetPlatform(first->GetComponent<Platform>());
  // SetPlatform returns early if the tractor already stands on this platform, so the chunks are
  // gathered again here in either case.
  InitTargetChunkArrayByPlatform();
}

void TractorMover::MoveEnemy() {
  // Heading for the collector with nothing to hand over (no shown chunk was found): look again,
  // or the tractor would park at its drop zone for good once chunks show.
  if (_state == State::GoingToCollector && _tractor && _tractor->CollectedChunks() == 0)
    _state = State::CollectingChunks;
  if (_state == State::CollectingChunks) {
    // A false result has two outcomes. If a new chunk was picked, the state is unchanged and
    // driving starts on the next call; if none was found, the state is now GoingToCollector and
    // the block below runs in this same call.
    if (CheckTargetChunkActivity()) {
      if (TargetChunkStalled()) {
        _targetChunk = nullptr;
        return;
      }
      MoveEnemyTo(_targetChunk->GetNode().Position());
      return;
    }
  }
  if (_state == State::GoingToCollector || _state == State::GettingIntoBridgePos) {
    if (ChunksCollector* collector = GetCollector()) MoveEnemyTo(collector->DropPos());
  } else if (_state == State::CrossingBridge) {
    // Only a bridge is crossed: a completed statue has ended the level.
    if (auto* bridge = dynamic_cast<Bridge*>(_currentCollector)) MoveEnemyTo(bridge->CrossingBridgeEndPointPos());
  }
}

bool TractorMover::CheckTargetChunkActivity() {
  if (_targetChunk && _targetChunk->Activated()) return true;
  _targetChunk = nullptr;
  // Picks may repeat, so failing does not prove that no chunk is shown: with one shown among
  // twenty, all twenty tries miss about 36 times in 100.
  for (int i = 0; i < TargetTries && !_correctChunks.empty(); ++i) {
    Chunk* pick = _correctChunks[static_cast<std::size_t>(Random::Range(0, static_cast<int>(_correctChunks.size())))];
    if (pick->Activated()) {
      _targetChunk = pick;
      break;
    }
  }
  if (!_targetChunk && _state == State::CollectingChunks) _state = State::GoingToCollector;
  return false;
}

bool TractorMover::TargetChunkStalled() {
  const glm::vec3 target = _targetChunk->GetNode().Position();
  const glm::vec3 position = GetNode().Position();
  const float distance = glm::length(glm::vec2(target.x - position.x, target.z - position.z));
  // Progress is measured from the last recorded distance, not from frame to frame. With 4.0
  // recorded, the tractor must get below 3.5 within 2 s; reaching 3.6 does not restart the clock.
  // Time spent paused by contact or on a detour counts too.
  if (_targetChunk != _watchedChunk || distance < _closestDistance - StallProgress) {
    _watchedChunk = _targetChunk;
    _closestDistance = distance;
    _stalledTime = 0.0f;
    return false;
  }
  _stalledTime += Time::DeltaTime();
  if (_stalledTime < StallTime) return false;
  // Forgetting the chunk gives it a fresh watch if the random pick lands on it again.
  _watchedChunk = nullptr;
  return true;
}

void TractorMover::StartDetour(const glm::vec3& target) {
  const glm::vec3 position = GetNode().Position();
  const glm::vec3 player = _hasContactPoint ? _contactPoint : position + GetNode().Forward();
  glm::vec3 toPlayer(player.x - position.x, 0.0f, player.z - position.z);
  // Normalising a zero vector would give an unusable direction, so an arbitrary one stands in when
  // both positions coincide.
  if (glm::length(toPlayer) < 1e-3f) toPlayer = glm::vec3(0.0f, 0.0f, 1.0f);
  glm::vec3 side = glm::normalize(glm::vec3(toPlayer.z, 0.0f, -toPlayer.x));
  const glm::vec3 toTarget(target.x - position.x, 0.0f, target.z - position.z);
  // Picks the side nearer the target. From the origin, with the player at (0, 0, 1) and the target
  // at (-5, 0, 10), side starts as (1, 0, 0), the dot product is -5, and the flipped side gives
  // the detour point (-3, 0, 1).
  if (glm::dot(side, toTarget) < 0.0f) side = -side;
  _detourPoint = player + side * DetourClearance;
  _detourLeft = DetourTime;
}

void TractorMover::MoveEnemyTo(const glm::vec3& target) {
  const float dt = Time::DeltaTime();
  Node& node = GetNode();
  TurnRotator(dt);
  // Paused by contact, the tractor coasts off the player's and drives back into it: the time
  // held up adds up over those touches until it has driven free for as long.
  if (_tractorCollision) {
    _freeTime = 0.0f;
  } else if ((_freeTime += dt) >= ContactPatience) {
    _heldTime = 0.0f;
  }
  // Held 0.6 s, free 0.5 s, then held 0.4 s adds up to the 1 s of patience and starts a detour.
  // During a detour contact no longer stops the tractor, and if it is still touching when the
  // detour ends, another starts at once.
  if (_tractorCollision && !Detouring()) {
    _heldTime += dt;
    if (_heldTime < ContactPatience) return;
    StartDetour(target);
  }

  const glm::vec3 position = node.Position();
  glm::vec3 aim = target;
  if (Detouring()) {
    _detourLeft -= dt;
    if (glm::length(glm::vec2(_detourPoint.x - position.x, _detourPoint.z - position.z)) < ArriveDistance)
      _detourLeft = 0.0f;
    else
      aim = _detourPoint;
  }
  const glm::vec3 d(aim.x - position.x, 0.0f, aim.z - position.z);
  // Skipped during a detour, so that nearing the detour point is not taken for reaching the
  // target. Past this check d is at least ArriveDistance long and gives a usable heading.
  if (!Detouring() && glm::length(d) < ArriveDistance) {
    if (_state == State::CrossingBridge)
      CrossedBridge();
    else if (_state == State::GettingIntoBridgePos)
      StartCrossingBridge();
    return;
  }

  // The turning speed grows with the heading error: 45 degrees off asks for half of
  // EnemyRotationSpeed. The next line eases toward it, so a turn builds up instead of starting at
  // full rate.
  const float wanted = MathUtil::Lerp(0.0f, Pifagor::EnemyRotationSpeed, MathUtil::Angle(d, node.Forward()) / 90.0f);
  _rotationSpeed = MathUtil::Lerp(_rotationSpeed, wanted, Pifagor::EnemyTractorRotationAcceleration * dt);
  node.SetRotation(
      MathUtil::RotateTowards(node.Rotation(), MathUtil::FromToRotation({0.0f, 0.0f, 1.0f}, d), _rotationSpeed * dt));

  glm::vec3 clamped = node.Position();
  clamped.y = MathUtil::Clamp(clamped.y, MinDriveY, MaxDriveY);
  node.SetPosition(clamped);

  const glm::vec3 v = _rb ? _rb->Velocity() : glm::vec3(0.0f);
  glm::vec3 goal =
      node.Forward() * Pifagor::EnemyTractorSpeed * MathUtil::Lerp(1.0f, Pifagor::TractorSlowdownLimit, _shakingValue) +
      glm::vec3(0.0f, v.y, 0.0f);
  goal.y = MathUtil::Clamp(goal.y, -MaxFallSpeed, 0.0f);
  // Unlike the player's velocity, which is set outright, this one is blended: a 0.02 s frame
  // closes 15 * 0.02 = 0.3 of the gap, vertical speed included.
  if (_rb) _rb->SetVelocity(MathUtil::Lerp(v, goal, EnemyVelocityEasing * dt));
}

}  // namespace qr
