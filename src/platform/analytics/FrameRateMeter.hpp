#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

namespace qr {

// Measures the frame rate over a stretch of play from per-frame times. It keeps a count of
// frames per tenth of a frame per second (the precision the figures are given at), not every
// frame time, so an hour of one level takes no more memory than a minute.
class FrameRateMeter {
 public:
  struct Result {
    std::size_t Frames = 0;
    // Frames per second over the whole stretch (frames / seconds).
    float Average = 0.0f;
    // Frame rates below which 1 % and 5 % of the frames fell, to a tenth.
    float Percentile1 = 0.0f;
    float Percentile5 = 0.0f;
  };

  // Frames faster than this are counted as this fast: no display shows them, and the
  // figures read only the slowest frames. It bounds the summary at 100,001 counts.
  static constexpr double FastestRate = 10000.0;

  // Begins a new measurement, dropping any running one.
  void Start();
  // Ends the measurement and gives its figures (all 0 when no frame was measured).
  Result Stop();
  bool IsRunning() const { return _running; }
  // Adds one frame of the given seconds while running; frames of no time are ignored.
  void AddFrame(float seconds);
  std::size_t FrameCount() const { return _frames; }
  // Distinct tenths counted so far: the memory the measurement holds.
  std::size_t SummarySize() const { return _framesPerTenth.size(); }

 private:
  // Frame count per rate in tenths of a frame per second, slowest first.
  std::map<std::int64_t, std::size_t> _framesPerTenth;
  std::size_t _frames = 0;
  double _totalSeconds = 0.0;
  bool _running = false;
};

}  // namespace qr
