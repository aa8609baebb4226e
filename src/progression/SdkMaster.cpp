/*
 * Turns the start and end of a level into a report to the analytics SDK, when an instance exists,
 * and a log line. The start report stores the scene clock in a static field and the finish report
 * subtracts it, so the start has to be sent first, within the same scene, for the duration to be
 * meaningful.
 */
#include "progression/SdkMaster.hpp"

#include "platform/analytics/Analytics.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Time.hpp"
#include "progression/LevelMaster.hpp"
#include "progression/SaveMaster.hpp"

namespace qr {

std::string SdkMaster::LevelId(int levelFrom1) { return "level_" + std::to_string(levelFrom1); }

int SdkMaster::CurrentLevelFrom1() {
  // Both read the same record; the fallback keeps a report made outside a level scene sane.
  if (LevelMaster* master = LevelMaster::Instance()) return master->GetCurrentLevelFrom1();
  // The saved index counts from 0: a stored 4 is reported as level 5.
  return SaveMaster::SaveFile().CurrentLevel + 1;
}

void SdkMaster::SendLevelStartedEvent() {
  _startLevelTime = Time::TimeSinceLevelLoad();
  const int n = CurrentLevelFrom1();
  const std::string levelId = LevelId(n);
  if (Analytics* sdk = Analytics::Instance()) sdk->ReportLevelStart(levelId, true, "", "");
  Log::Line("EVENT: STARTED (" + levelId + ")");
}

// A start at 1.5 s and a finish at 14.2 s give 12.7, reported as 12.
int SdkMaster::LevelDuration() { return static_cast<int>(Time::TimeSinceLevelLoad() - _startLevelTime); }

void SdkMaster::SendLevelFinishedEvent(LevelFinishedResult result) {
  const int duration = LevelDuration();
  const int n = CurrentLevelFrom1();
  const std::string levelId = LevelId(n);
  const std::string name = LevelFinishedResultName(result);
  if (Analytics* sdk = Analytics::Instance()) sdk->ReportLevelEnd(levelId, name, duration, "", "", "");
  Log::Line("EVENT: FINISHED (" + levelId + ", result: " + name + ", duration: " + std::to_string(duration) + ")");
}

}  // namespace qr
