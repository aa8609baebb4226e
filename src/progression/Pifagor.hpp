#pragma once

namespace qr {

// The game's global tuning numbers. Readers take the fields directly; nothing writes them
// in play. Per-object settings live on the objects themselves.
class Pifagor {
 public:
  Pifagor() = delete;

  // Seconds between two cycles of a stone field's respawn loop.
  static inline int ChunksRespawnTime = 5;
  // Removed chunks brought back per respawn cycle.
  static inline int ChunksRespawnCount = 150;
  // A field's reveal pauses after every chunk whose index is a multiple of this.
  static inline int ChunksShowingSpeed = 500;
  // Player's forward speed, units per second, before the shaking slowdown.
  static inline float PlayerTractorSpeed = 5.0f;
  // Fraction per second of the remaining heading the player's tractor turns.
  static inline float PlayerTractorRotationSpeed = 4.0f;
  // Seconds a dead tractor of type 0 waits before it is put back.
  static inline float PlayerTractorRespawnTime = 0.5f;
  // Enemy's forward speed, units per second, before the shaking slowdown.
  static inline float EnemyTractorSpeed = 4.0f;
  // Fraction per second by which an enemy's turning speed approaches its wanted value.
  static inline float EnemyTractorRotationAcceleration = 5.0f;
  // Seconds between setting up an enemy's movement and its first drive.
  static inline int EnemyStartGameDelay = 2;
  // Enemy's wanted turning speed, degrees per second, at 90 degrees off target or more.
  static inline float EnemyRotationSpeed = 360.0f;
  // Seconds a dead tractor of any other type waits before it is put back.
  static inline float EnemyTractorRespawnTime = 5.0f;
  // Below this carried count a hand-over ends its sending at once.
  static inline int SendingToBridge_chunksPerAnimatedFragment = 20;
  // Seconds one cargo cell flies to its collector (in whole(flyTime * 60) steps).
  static inline float SendingToBridge_flyTime = 0.3f;
  // Speed factor at full shaking.
  static inline float TractorSlowdownLimit = 0.5f;

  // Stones shown for a count of chunks: four chunks a stone, at least one for any positive
  // count; negative counts are divided by four toward zero.
  static int GetVisualStoneCount(int inputStone);
};

}  // namespace qr
