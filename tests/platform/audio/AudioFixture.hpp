#pragma once
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/Mixer.hpp"
#include "platform/audio/Sound.hpp"

namespace qr::test {

constexpr int TestRate = 8000;

// Loudest sample of out[from, to).
inline float Peak(const std::vector<float>& out, std::size_t from, std::size_t to) {
  float peak = 0.0f;
  for (std::size_t i = from; i < std::min(to, out.size()); ++i) peak = std::max(peak, std::abs(out[i]));
  return peak;
}

// Largest step between neighbouring samples: a click shows as a step far above what the
// sound itself makes.
inline float LargestStep(const std::vector<float>& out) {
  float step = 0.0f;
  for (std::size_t i = 1; i < out.size(); ++i) step = std::max(step, std::abs(out[i] - out[i - 1]));
  return step;
}

// A level held for `seconds` between 2 ms ramps: loud, and any cut of it shows as a step.
inline std::shared_ptr<const Sound> Plateau(float seconds, float level = 0.5f, int rate = TestRate) {
  auto s = std::make_shared<Sound>();
  s->SampleRate = rate;
  const auto n = static_cast<std::size_t>(seconds * static_cast<float>(rate));
  const auto ramp = static_cast<std::size_t>(0.002f * static_cast<float>(rate));
  s->Samples.assign(n, level);
  for (std::size_t i = 0; i < ramp && i < n; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(ramp);
    s->Samples[i] *= k;
    s->Samples[n - 1 - i] *= k;
  }
  return s;
}

// Mono output of the next `seconds` of the mixer.
inline std::vector<float> MixSeconds(Mixer& mixer, float seconds) {
  std::vector<float> out(static_cast<std::size_t>(seconds * static_cast<float>(mixer.SampleRate())));
  mixer.Mix(out.data(), static_cast<int>(out.size()), 1);
  return out;
}

}  // namespace qr::test
