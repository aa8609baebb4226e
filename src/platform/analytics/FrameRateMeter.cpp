#include "platform/analytics/FrameRateMeter.hpp"

#include <algorithm>
#include <cmath>

namespace qr {

void FrameRateMeter::Start() {
  _framesPerTenth.clear();
  _frames = 0;
  _totalSeconds = 0.0;
  _running = true;
}

void FrameRateMeter::AddFrame(float seconds) {
  if (!_running || !(seconds > 0.0f)) return;
  // The rate is rounded as the reports round it, so counting by tenth loses nothing they show.
  const double rate = std::min(static_cast<double>(1.0f / seconds), FastestRate);
  ++_framesPerTenth[static_cast<std::int64_t>(std::round(rate * 10.0))];
  ++_frames;
  _totalSeconds += seconds;
}

FrameRateMeter::Result FrameRateMeter::Stop() {
  Result r;
  _running = false;
  r.Frames = _frames;
  if (r.Frames == 0) return r;
  r.Average = static_cast<float>(static_cast<double>(r.Frames) / _totalSeconds);
  // The rate p % of the frames fell below: that of the frame with floor(p % of the count)
  // slower frames before it, counted from the slowest.
  auto rateAt = [this](double share) {
    const auto slower = static_cast<std::size_t>(share * static_cast<double>(_frames));
    std::size_t seen = 0;
    for (const auto& [tenths, count] : _framesPerTenth) {
      seen += count;
      if (seen > slower) return static_cast<float>(static_cast<double>(tenths) / 10.0);
    }
    return 0.0f;
  };
  r.Percentile1 = rateAt(0.01);
  r.Percentile5 = rateAt(0.05);
  _framesPerTenth.clear();
  _frames = 0;
  _totalSeconds = 0.0;
  return r;
}

}  // namespace qr
