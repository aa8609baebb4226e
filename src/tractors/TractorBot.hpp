#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Behaviour.hpp"
#include "tractors/ChunkGrid.hpp"

namespace qr {

class Bridge;
class Chunk;
class Platform;
class TractorMover;
class TractorPlayer;

// Plays the player's tractor by touch, for headless runs and demos: it holds a finger on the
// joystick and drags it toward the nearest shown chunk of the player's type, drives to the
// collector once the load finishes it (or the cargo is full, or nothing is left to mine),
// crosses a completed bridge along its middle, and after the level's end presses the finish panel's button.
class TractorBot : public Behaviour {
  QR_COMPONENT(TractorBot)
 public:
  // Finger id of the bot's touch, apart from the mouse and real fingers.
  static constexpr int Finger = 77;
  // Distance from the drop zone's centre at which the bot stops to let the ray find the
  // collector: well inside the zone, which a tractor at full speed would only circle.
  static constexpr float DeliverDistance = 1.0f;
  // How far ahead along a bridge the bot aims while crossing.
  static constexpr float CrossingLookAhead = 2.0f;
  // How short of the crossing's end point the tractor counts as off the bridge.
  static constexpr float CrossingDone = 0.5f;
  // Share of the joystick's radius the bot drags the knob by.
  static constexpr float DragShare = 0.8f;
  // Seconds the bot looks at the finish panel before pressing its button.
  static constexpr float FinishedButtonDelay = 2.0f;
  // Seconds the bot chases one chunk before it gives that chunk up.
  static constexpr float TargetPatience = 2.0f;
  // Weight of turning round against distance when choosing the next chunk.
  static constexpr float TurnCost = 1.5f;
  // Radius of the tightest circle the tractor drives at full speed, a little generous.
  static constexpr float TurnRadius = 1.2f;

  // The bot of the current scene, or nullptr.
  static TractorBot* Instance() { return _instance; }
  // Puts a bot on the scene's player tractor unless it has one; false when there is none.
  static bool AttachToPlayer();
  // An idle bot never touches the joystick; it only presses the finish panel's button, as a
  // player who leaves the game running would have the level restarted.
  static inline bool Idle = false;

  enum class Goal { Mining, Delivering, Crossing, Waiting, Finished };
  Goal CurrentGoal() const { return _goal; }
  Chunk* Target() const { return _target; }

  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void Update() override;

 private:
  void Think();
  // Steers along the bridge being crossed.
  void Cross(const Bridge& bridge);
  // Drags the knob so that the tractor heads for point (screen up is world +z).
  void SteerTo(const glm::vec3& point);
  void Release();
  Chunk* NearestShownChunk() const;
  void PressFinishedButton();

  static inline TractorBot* _instance = nullptr;

  TractorPlayer* _player = nullptr;
  TractorMover* _mover = nullptr;
  Chunk* _target = nullptr;
  // The completed bridge the tractor is on or lined up for, until it is off it.
  const Bridge* _crossing = nullptr;
  Platform* _targetPlatform = nullptr;
  float _targetSince = 0.0f;
  // Chunks given up on this platform.
  std::vector<Chunk*> _skipped;
  // The mover's chunks of the player's type by cell, for the search; rebuilt with them.
  mutable ChunkGrid _grid;
  mutable int _gridVersion = -1;
  Goal _goal = Goal::Mining;
  bool _pressed = false;
  bool _finishScheduled = false;
  glm::vec2 _pressAt{0.0f};
};

}  // namespace qr
