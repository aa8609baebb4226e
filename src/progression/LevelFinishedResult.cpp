/*
 * Gives each level result its fixed text; a value outside the enum yields "unknown" rather than a
 * null pointer.
 */
#include "progression/LevelFinishedResult.hpp"

namespace qr {

const char* LevelFinishedResultName(LevelFinishedResult result) {
  switch (result) {
    case LevelFinishedResult::win: return "win";
    case LevelFinishedResult::lose: return "lose";
    case LevelFinishedResult::manual_restart: return "manual_restart";
  }
  return "unknown";
}

}  // namespace qr
