#include "platform/analytics/Analytics.hpp"

#include <cmath>

#include "platform/core/Engine.hpp"
#include "platform/core/Time.hpp"

namespace qr {

namespace {
void PutIfNotEmpty(nlohmann::json& params, const char* name, const std::string& value) {
  if (!value.empty()) params[name] = value;
}
// Frame rates to a tenth: finer digits are noise and make the records hard to read.
double Tenths(float value) { return std::round(static_cast<double>(value) * 10.0) / 10.0; }
}  // namespace

Analytics::Analytics(std::unique_ptr<AnalyticsSink> sink) : _sink(std::move(sink)) {}

// The frame hook goes in Destroy: at program exit the engine's hook list may already be gone.
Analytics::~Analytics() = default;

Analytics& Analytics::Create(std::unique_ptr<AnalyticsSink> sink) {
  Destroy();
  _instance.reset(new Analytics(std::move(sink)));
  Analytics* self = _instance.get();
  // Sampled at drawing, once per frame, with the time the frame really took (a stall in full,
  // not the game step's clamp); held records go out as soon as the sink turns ready.
  self->_frameHook = Engine::AddHook(FrameStage::Draw, [self] {
    self->AddFrame(Time::RealDeltaTime());
    if (!self->_held.empty()) self->Flush();
  });
  return *self;
}

void Analytics::Destroy() {
  if (!_instance) return;
  _instance->Flush();
  if (_instance->_frameHook >= 0) Engine::RemoveHook(_instance->_frameHook);
  _instance.reset();
}

void Analytics::Enqueue(nlohmann::json record) {
  _held.push_back(std::move(record));
  Flush();
}

void Analytics::Flush() {
  if (_held.empty() || !_sink || !_sink->IsReady()) return;
  while (!_held.empty()) {
    if (!_sink->Send(_held.front())) return;
    _held.pop_front();
  }
}

void Analytics::RecordEvent(const std::string& name, nlohmann::json params) {
  if (!params.is_object()) params = nlohmann::json::object();
  Enqueue({{"event", name}, {"params", std::move(params)}});
}

void Analytics::SetUserProperty(const std::string& name, const std::string& value) {
  if (!_sink || !_sink->IsReady()) return;
  Enqueue({{"user_property", name}, {"value", value}});
}

void Analytics::ReportLevelStart(const std::string& levelId, bool measureFrameRate, const std::string& skin,
                                 const std::string& gameType) {
  nlohmann::json params = {{"level_id", levelId}};
  PutIfNotEmpty(params, "skin", skin);
  PutIfNotEmpty(params, "type", gameType);
  RecordEvent("level_start", std::move(params));
  SetUserProperty("level_id", levelId);
  if (_meter.IsRunning()) _meter.Stop();
  if (measureFrameRate) _meter.Start();
}

void Analytics::ReportLevelEnd(const std::string& levelId, const std::string& result, int time,
                               const std::string& reason, const std::string& enemy, const std::string& gameType) {
  nlohmann::json params = {{"level_id", levelId}, {"result", result}, {"time", time}};
  PutIfNotEmpty(params, "reason", reason);
  PutIfNotEmpty(params, "enemy", enemy);
  PutIfNotEmpty(params, "type", gameType);
  if (_meter.IsRunning()) {
    const FrameRateMeter::Result fps = _meter.Stop();
    if (fps.Frames > 0) {
      params["fps_avg"] = Tenths(fps.Average);
      params["fps_perc_1"] = Tenths(fps.Percentile1);
      params["fps_perc_5"] = Tenths(fps.Percentile5);
    }
  }
  RecordEvent("level_end", std::move(params));
}

}  // namespace qr
