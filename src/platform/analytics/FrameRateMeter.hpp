#pragma once
#include <cstddef>
#include <vector>

namespace qr {

// Measures the frame rate over a stretch of play from per-frame times.
class FrameRateMeter {
 public:
  struct Result {
    std::size_t Frames = 0;
    // Frames per second over the whole stretch (frames / seconds).
    float Average = 0.0f;
    // Frame rates below which 1 % and 5 % of the frames fell.
    float Percentile1 = 0.0f;
    float Percentile5 = 0.0f;
  };

  // Begins a new measurement, dropping any running one.
  void Start();
  // Ends the measurement and gives its figures (all 0 when no frame was measured).
  Result Stop();
  bool IsRunning() const { return _running; }
  // Adds one frame of the given seconds while running; frames of no time are ignored.
  void AddFrame(float seconds);
  std::size_t FrameCount() const { return _frameTimes.size(); }

 private:
  std::vector<float> _frameTimes;
  double _totalSeconds = 0.0;
  bool _running = false;
};

}  // namespace qr
