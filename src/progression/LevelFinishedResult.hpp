#pragma once

namespace qr {

// How a level ended; the names reach the analytics service as text.
enum class LevelFinishedResult {
  win = 0,
  lose = 1,
  manual_restart = 2,
};

// "win", "lose" or "manual_restart".
const char* LevelFinishedResultName(LevelFinishedResult result);

}  // namespace qr
