#pragma once
#include <string>

#include "progression/LevelFinishedResult.hpp"

namespace qr {

// The level reports: to the analytics SDK when there is one, and always to the log.
class SdkMaster {
 public:
  SdkMaster() = delete;

  // Reports the current level's start and takes the start time the duration counts from.
  static void SendLevelStartedEvent();
  // Reports how the current level ended and the whole seconds played since its start.
  static void SendLevelFinishedEvent(LevelFinishedResult result);

  // "level_" followed by the level number.
  static std::string LevelId(int levelFrom1);
  static float StartLevelTime() { return _startLevelTime; }
  // Whole seconds since the start report (truncated), as the finish report gives them.
  static int LevelDuration();

 private:
  static int CurrentLevelFrom1();

  // Seconds since the scene was loaded at the start report; survives scene loads.
  static inline float _startLevelTime = 0.0f;
};

}  // namespace qr
