#pragma once

#include "platform/core/Behaviour.hpp"
#include "platform/core/Event.hpp"

namespace qr {

// The lifecycle of one level scene: re-reads the save record, reports the start, announces
// the player's first touch, finishes the level once and loads the next scene on request.
class LevelMaster : public Behaviour {
  QR_COMPONENT(LevelMaster)
 public:
  // Seconds between a request to leave the level and the scene load (the screen fades out).
  static constexpr float LoadDelay = 0.6f;

  // The current scene's master, or nullptr.
  static LevelMaster* Instance() { return _instance; }

  // Raised at the player's first touch of the controls.
  Event<> LevelStarted;
  // Raised once, when the level finishes; true for a win.
  Event<bool> LevelCompleted;

  // Announces the player's first touch.
  void StartLevel();
  // Ends the level: reports it, saves progress on a win, shows the finish panel and raises
  // LevelCompleted. Only the first call of a level does anything.
  void FinishLevel(bool win);
  // Loads the scene of the manager's current level after LoadDelay.
  void LoadLevel();
  // Reports a manual restart, then loads the current level's scene after LoadDelay.
  void ReloadLevel();
  // The saved count of completed levels plus 1: the level's number on screen and in reports.
  int GetCurrentLevelFrom1() const;
  bool Completed() const { return _completed; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void StartLoadingLevel();

  static inline LevelMaster* _instance = nullptr;
  bool _completed = false;
};

}  // namespace qr
