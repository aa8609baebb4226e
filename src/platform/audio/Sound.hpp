#pragma once
#include <vector>

namespace qr {

// A mono sound held in memory: samples in -1..1 at its own rate.
struct Sound {
  int SampleRate = 48000;
  std::vector<float> Samples;

  double Duration() const { return SampleRate > 0 ? static_cast<double>(Samples.size()) / SampleRate : 0.0; }
};

}  // namespace qr
