#pragma once
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Sequence.hpp"

namespace qr {

class Animator;
class Bridge;
class Cargo;
class ChunksCollector;
class ParticleEffect;
class Statue;
class Text;
class TractorCollider;
class TractorMaterialist;
class TractorMover;
class TractorNickname;
class TractorRaycaster;
class TractorTrigger;

// The root component of every tractor: wires its parts together before the first frame,
// keeps the count of chunks it carries, moves it while it is alive and the level runs, hands
// the whole load to its own collector when the ray finds it, and kills it when it falls below
// its death height and brings it back after a delay. The player's and the computer's tractors
// fill the hooks.
class Tractor : public Behaviour {
 public:
  // Looked up across the scene (the player, the winner); player and rivals inherit it.
  static constexpr bool IndexedInScene = true;
  static constexpr int DefaultMaxChunksCapacity = 800;
  static constexpr float DefaultDeathPosY = -0.5f;
  // Name of the scene object whose overlay text shows the carried stones.
  static constexpr const char* FullnessTextName = "T_Fullness";

  // Colour index; 0 is the player's tractor.
  int Type() const { return _type; }
  TractorNickname* Nickname() const { return _nickname; }
  // Cargo capacity in chunks.
  int MaxChunksCapacity() const { return _maxChunksCapacity; }
  // Chunks carried, always within 0..MaxChunksCapacity.
  int CollectedChunks() const { return _collectedChunks; }
  // True from a fall until the respawn.
  bool Died() const { return _died; }
  // True once the level has ended.
  bool LevelIsCompleted() const { return _levelCompleted; }

  void Fields(FieldVisitor& v) override;
  // Start wiring: finds the parts on the same object and initialises them all once.
  void Start() override;
  // Moves and tests the fall while alive and the level runs; always refreshes the labels.
  void Update() override;

  // Content set-up (level content built in code, tests).
  void SetType(int type) { _type = type; }
  void SetMaxChunksCapacity(int capacity) { _maxChunksCapacity = capacity; }
  void SetDeathPosY(float y) { _deathPosY = y; }
  void SetParts(Cargo* cargo, TractorRaycaster* raycaster, TractorNickname* nickname, TractorMaterialist* materialist);
  void SetEffects(ParticleEffect* diePS, Animator* animator);

 protected:
  // Raised inside a send, after the cargo's flight has started and before the collector is
  // credited. Only this class and its subclasses subscribe.
  Event<> SendingChunksEnd;

  // Last step of the start wiring, after every part is initialised.
  virtual void CallCustomStart() = 0;
  // Every frame after the count label is written, dead, alive or finished.
  virtual void CalledCustomUpdate() = 0;
  // After every own-type chunk counted (also at capacity, where the count stays).
  virtual void CustomChunkTaken() = 0;
  // After a load is handed over and the count set to 0, before SendingChunksEnd.
  virtual void CustomChunkGiven() = 0;
  // In the dying sequence, once the body has been made kinematic.
  virtual void CustomDie() = 0;
  // At the respawn, after the mover has put the tractor back; must not kill it again.
  virtual void CustomRespawn() = 0;

  Cargo* _cargo = nullptr;
  TractorMover* _mover = nullptr;
  int _collectedChunks = 0;
  bool _levelCompleted = false;
  bool _died = false;

 private:
  void OnChunkTaken();
  void OnChunkDestroyed();
  void OnTractorCollision(Tractor* other);
  void OnChunkToBridgeGiven(Bridge* bridge);
  void OnChunkToStatueGiven(Statue* statue);
  void OnLevelCompleted(bool playerWon);

  void SendChunks(ChunksCollector* collector);
  void RefreshStoneCountText();
  void Die();
  void Respawn();
  Sequence Dying();
  void ShowCollectedChunksInfo();
  void PlayWinAnim();

  int _type = 0;
  int _maxChunksCapacity = DefaultMaxChunksCapacity;
  float _deathPosY = DefaultDeathPosY;
  ParticleEffect* _diePS = nullptr;
  Animator* _animator = nullptr;
  TractorMaterialist* _materialist = nullptr;
  TractorRaycaster* _raycaster = nullptr;
  TractorNickname* _nickname = nullptr;
  TractorCollider* _collider = nullptr;
  TractorTrigger* _triggerScript = nullptr;
  Text* _collectedChunksText = nullptr;
};

}  // namespace qr
