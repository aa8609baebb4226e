#include "platform/analytics/FrameRateMeter.hpp"

#include <algorithm>
#include <functional>

namespace qr {

void FrameRateMeter::Start() {
  _frameTimes.clear();
  _totalSeconds = 0.0;
  _running = true;
}

void FrameRateMeter::AddFrame(float seconds) {
  if (!_running || !(seconds > 0.0f)) return;
  _frameTimes.push_back(seconds);
  _totalSeconds += seconds;
}

FrameRateMeter::Result FrameRateMeter::Stop() {
  Result r;
  _running = false;
  r.Frames = _frameTimes.size();
  if (r.Frames == 0) return r;
  r.Average = static_cast<float>(static_cast<double>(r.Frames) / _totalSeconds);
  // The slowest frames are the longest: the rate p % of frames fell below is the frame time
  // that p % of the frames exceeded, counted from the longest.
  auto rateAt = [this](double share) {
    const auto k = static_cast<std::size_t>(share * static_cast<double>(_frameTimes.size()));
    auto nth = _frameTimes.begin() + static_cast<std::ptrdiff_t>(k);
    std::nth_element(_frameTimes.begin(), nth, _frameTimes.end(), std::greater<float>());
    return 1.0f / *nth;
  };
  r.Percentile1 = rateAt(0.01);
  r.Percentile5 = rateAt(0.05);
  _frameTimes.clear();
  _totalSeconds = 0.0;
  return r;
}

}  // namespace qr
