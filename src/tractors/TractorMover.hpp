#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "construction/PlatformRider.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

class Animator;
class Chunk;
class ChunksCollector;
class Joystick;
class Node;
class Platform;
class RigidBody;
class Tractor;

// Moves a tractor: the player's by the joystick, a computer tractor toward its target. Keeps
// the platform the tractor is on and the tractor's collector there, the movement state the
// computer's decisions run on, the pause after touching the player, the strafing and shaking
// animation values, and the start pose a respawn returns to.
class TractorMover : public Behaviour, public PlatformRider {
  QR_COMPONENT(TractorMover)
 public:
  enum class State : int { CollectingChunks = 0, GoingToCollector = 1, GettingIntoBridgePos = 2, CrossingBridge = 3 };

  // Joystick pushes shorter than this leave the player's tractor standing.
  static constexpr float JoystickDeadZone = 0.3f;
  // Degrees per second the spinning part turns while the tractor drives.
  static constexpr float RotatorSpeed = 360.0f;
  // Band of heights the tractor is kept in while it drives.
  static constexpr float MinDriveY = -5.0f;
  static constexpr float MaxDriveY = 0.0f;
  // Fastest fall allowed while driving; no climbing at all.
  static constexpr float MaxFallSpeed = 3.0f;
  // Per second, the share of the gap the animation values close.
  static constexpr float ShakingEasing = 3.0f;
  static constexpr float StrafingEasing = 2.0f;
  // Seconds the contact pause outlasts the contact.
  static constexpr float CollisionPause = 0.4f;
  // How far into its platform a respawned tractor is put.
  static constexpr float RespawnDepth = 1.0f;
  // Computer tractors: distance at which a target counts as reached.
  static constexpr float ArriveDistance = 0.5f;
  // Computer tractors: random picks made for a shown chunk before heading for the collector.
  static constexpr int TargetTries = 20;
  // Computer tractors: per second, the share of the velocity gap closed.
  static constexpr float EnemyVelocityEasing = 15.0f;
  // Computer tractors: a target chunk not come closer to by StallProgress within StallTime
  // seconds is given up (circling it inside the turning circle, or pushing against another
  // tractor), and another is picked.
  static constexpr float StallTime = 2.0f;
  static constexpr float StallProgress = 0.5f;
  // Computer tractors: seconds held up by contact with the player's tractor (the pauses of
  // touches with less than this free driving between them) after which the pause gives way
  // to driving round it: a player standing still would hold it for good.
  static constexpr float ContactPatience = 1.0f;
  // Computer tractors: how far beside the player's tractor a detour aims, and the longest a
  // detour lasts before the tractor turns back to its target.
  static constexpr float DetourClearance = 3.0f;
  static constexpr float DetourTime = 1.5f;

  // Records the body, type and start pose; the player's tractor can drive at once, a computer
  // tractor is activated EnemyStartGameDelay seconds later.
  void Init(int type);
  // One frame of movement; nothing before the tractor is enabled.
  void Move();
  // Starts (or lengthens) the pause after contact with the player's tractor; `player`, when
  // given, is where a detour goes round.
  void TractorCollide(const Tractor* player = nullptr);
  // Puts the tractor back at its start x, height and rotation, one unit into its platform.
  void Respawn();

  // Collecting turns to going to the collector; other states stay.
  void GoToBridge();
  // Back to collecting, unless lining up for or crossing a bridge.
  void GoMining();
  // The tractor's collector completed: line up for crossing, from any state.
  void OnBridgeCompleted();
  // Lined up: cross the current collector.
  void StartCrossingBridge();
  // Across: remove the crossed bridge and collect again.
  void CrossedBridge();
  // Ends the contact pause (delayed call "EndCollision").
  void EndCollision();

  int Type() const override { return _type; }
  // Switches to a platform; the same platform again changes nothing.
  void SetPlatform(Platform* platform) override;
  Platform* GetPlatform() const { return _platform; }
  // The collector of the current platform for this type (none before the first platform).
  ChunksCollector* CurrentCollector() const { return GetCollector(); }
  Joystick* GetJoystick() const { return _joystick; }
  float Shaking() const { return _shakingValue; }
  // Eases the shaking value one step toward value and hands it to the animator.
  void SetShaking(float value);
  float Strafing() const { return _strafingValue; }
  State CurrentState() const { return _state; }
  bool Inited() const { return _inited; }
  bool InCollision() const { return _tractorCollision; }
  // A computer tractor held up by the player's is driving round it.
  bool Detouring() const { return _detourLeft > 0.0f; }
  Chunk* TargetChunk() const { return _targetChunk; }
  const std::vector<Chunk*>& CorrectChunks() const { return _correctChunks; }
  // Changes whenever CorrectChunks is filled anew (a new platform).
  int CorrectChunksVersion() const { return _correctChunksVersion; }
  const glm::vec3& StartPos() const { return _startPos; }
  const glm::quat& StartRot() const { return _startRot; }

  void Fields(FieldVisitor& v) override;
  // Content set-up (level content built in code, tests).
  void SetJoystick(Joystick* joystick) { _joystick = joystick; }
  void SetAnimation(Node* rotator, Animator* animator, std::string shakingParam, std::string strafingParam);

 private:
  void SetStrafing(float value);
  // The collector of the current platform for this type: its bridge while that is switched
  // on, otherwise the statue.
  ChunksCollector* GetCollector() const;
  void InitTargetChunkArrayByPlatform();
  void MovePlayer();
  void MoveEnemy();
  void MoveEnemyTo(const glm::vec3& target);
  bool CheckTargetChunkActivity();
  // True once the target chunk has not been come closer to for StallTime seconds.
  bool TargetChunkStalled();
  void InitEnemy();
  // Turns the drum; a bare drum stays still in a run that draws nothing.
  void TurnRotator(float dt);
  // Aims beside the player's tractor, on the side of `target`.
  void StartDetour(const glm::vec3& target);

  Joystick* _joystick = nullptr;
  Node* _rotator = nullptr;
  Animator* _animator = nullptr;
  bool _rotatorIsLook = false;  // no collider below the drum
  std::string _shakingAnimParamName;
  std::string _strafingAnimParamName;
  glm::quat _startRot{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _startPos{0.0f};
  float _shakingValue = 0.0f;
  float _strafingValue = 0.0f;
  float _rotationSpeed = 0.0f;
  ChunksCollector* _currentCollector = nullptr;
  Platform* _platform = nullptr;
  std::vector<Chunk*> _correctChunks;
  int _correctChunksVersion = 0;
  Chunk* _targetChunk = nullptr;
  // The target the stall watch runs on, the closest the tractor came to it, and for how long
  // it has not come closer.
  const Chunk* _watchedChunk = nullptr;
  float _closestDistance = 0.0f;
  float _stalledTime = 0.0f;
  // Time held up by the player's tractor and driven free since, where that tractor last was,
  // and the detour round it.
  float _heldTime = 0.0f;
  float _freeTime = 0.0f;
  glm::vec3 _contactPoint{0.0f};
  bool _hasContactPoint = false;
  glm::vec3 _detourPoint{0.0f};
  float _detourLeft = 0.0f;
  Tractor* _tractor = nullptr;
  int _type = 0;
  RigidBody* _rb = nullptr;
  bool _tractorCollision = false;
  bool _inited = false;
  State _state = State::CollectingChunks;
};

}  // namespace qr
