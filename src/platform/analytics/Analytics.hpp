#pragma once
#include <deque>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsSink.hpp"
#include "platform/analytics/FrameRateMeter.hpp"

namespace qr {

// The analytics SDK: records level starts and ends and other events, measures the frame
// rate between them, and delivers each record to its sink in order. Records made while the
// sink is not ready are held and delivered once it is. One instance per program, or none.
//
// Records, one JSON object each:
//   {"event":"<name>","params":{...}}
//   {"user_property":"<name>","value":"<text>"}
class Analytics {
 public:
  // The SDK's instance, or nullptr when none was created.
  static Analytics* Instance() { return _instance.get(); }
  // Makes the instance (replacing any) and hooks its frame-rate sampling into the frame loop.
  static Analytics& Create(std::unique_ptr<AnalyticsSink> sink);
  // Delivers what the sink takes and removes the instance; records still held are lost.
  static void Destroy();

  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;
  ~Analytics();

  // "level_start" with "level_id", and "skin" and "type" when not empty. Sets the user's
  // "level_id" property when the sink is ready. Restarts the frame-rate measurement when
  // measureFrameRate, else just stops any running one.
  void ReportLevelStart(const std::string& levelId, bool measureFrameRate, const std::string& skin,
                        const std::string& gameType);
  // "level_end" with "level_id", "result", "time", and "reason", "enemy" and "type" when not
  // empty; a running frame-rate measurement is stopped and adds "fps_avg", "fps_perc_1" and
  // "fps_perc_5".
  void ReportLevelEnd(const std::string& levelId, const std::string& result, int time,
                      const std::string& reason, const std::string& enemy, const std::string& gameType);
  // Any event with its parameters (a JSON object).
  void RecordEvent(const std::string& name, nlohmann::json params);
  // A property of the user, sent at once when the sink is ready and skipped otherwise.
  void SetUserProperty(const std::string& name, const std::string& value);

  // One frame of play for the frame-rate measurement; called by the frame loop hook.
  void AddFrame(float seconds) { _meter.AddFrame(seconds); }
  // Delivers held records in order while the sink takes them.
  void Flush();
  std::size_t HeldCount() const { return _held.size(); }
  const FrameRateMeter& Meter() const { return _meter; }

 private:
  explicit Analytics(std::unique_ptr<AnalyticsSink> sink);
  void Enqueue(nlohmann::json record);

  static inline std::unique_ptr<Analytics> _instance;

  std::unique_ptr<AnalyticsSink> _sink;
  std::deque<nlohmann::json> _held;
  FrameRateMeter _meter;
  int _frameHook = -1;
};

}  // namespace qr
