#pragma once
#include <cstdint>
#include <array>
#include <memory>
#include <vector>

#include "feedback/Cue.hpp"
#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"

namespace qr {

class Bridge;
class Statue;
class TractorPlayer;

// Turns the moments of a level into sounds and vibration pulses. It only watches: it reads
// the player's tractor, the player's bridges and statue, the level's end and the overlay's
// buttons, and changes nothing of the game and draws nothing from its random generator, so
// a level plays the same with it as without. One sits on each level's LevelMaster object.
class FeedbackListener : public Behaviour {
  QR_COMPONENT(FeedbackListener)
 public:
  // Pulse lengths in milliseconds.
  static constexpr int DeliveryPulse = 30;
  static constexpr int BridgePulse = 60;
  static constexpr int WinPulse = 150;
  static constexpr int LossPulse = 300;
  // Game seconds between the knocks of blocks or pieces that appear together.
  static constexpr float KnockSpacing = 0.06f;
  // Most knocks one delivery queues; a big load should not knock for seconds.
  static constexpr int MaxQueuedKnocks = 8;

  // The listener of the current level, or nullptr.
  static FeedbackListener* Instance() { return _instance; }
  // From now on every level scene gets a listener before its first frame (a frame hook).
  static void Install();
  static void Uninstall();
  // Puts a listener on the current level unless it has one; false without a level.
  static bool AttachToLevel();

  // Plays a cue unless the same cue played less than its interval ago; rate scales the
  // pitch. For moments the listener cannot see itself (buttons made after the level start).
  void Play(Cue cue, float rate = 1.0f);
  // Cues played (not dropped by their interval) since the listener started.
  int PlayedCount(Cue cue) const { return _played[static_cast<std::size_t>(cue)]; }

  void Awake() override;
  void OnDestroy() override;
  void Start() override;
  void Update() override;

 private:
  struct Watched {
    Bridge* Target = nullptr;
    std::weak_ptr<LifeToken> Token;
    int Shown = 0;
  };
  void OnChunkTaken();
  void OnChunkDestroyed();
  void OnBridgeCompleted();
  void OnLevelCompleted(bool win);
  void OnTap();
  // Follows the player's carried count: a drop, unless it came with a fall, is a delivery.
  void Observe(int count, bool dead);
  void WatchPlayer();
  void WatchBridges();
  void WatchStatue();
  void PlayQueuedKnocks();
  int StatuePiecesShown() const;
  // Knocks for the bridge blocks and statue pieces shown since the last count.
  void CountShown();
  float CargoFill() const;

  static inline FeedbackListener* _instance = nullptr;
  static inline int _hook = -1;

  TractorPlayer* _player = nullptr;
  std::weak_ptr<LifeToken> _playerToken;
  int _count = 0;
  bool _sawDeath = false;
  bool _wasDead = false;
  std::vector<Watched> _bridges;
  Statue* _statue = nullptr;
  std::weak_ptr<LifeToken> _statueToken;
  int _pieces = 0;
  // What the blocks and pieces were last counted at: they show only by being switched on.
  std::uint64_t _countedAt = 0;
  const void* _countedModel = nullptr;
  std::size_t _countedPieces = 0;
  bool _counted = false;
  // Knocks waiting their turn, and the fill they sound at.
  int _blockKnocks = 0;
  int _pieceKnocks = 0;
  float _blockFill = 0.0f;
  float _pieceFill = 0.0f;
  double _nextKnockAt = 0.0;
  int _joinCount = 0;
  int _breakCount = 0;
  std::array<double, CueCount> _lastAt{};
  std::array<int, CueCount> _played{};
};

}  // namespace qr
