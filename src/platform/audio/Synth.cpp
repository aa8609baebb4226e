/*
 * Renders a patch into a mono buffer. Render sizes the buffer by the tone that ends last,
 * RenderTone adds each tone on top of the others at its own delay, and only then is the sum
 * clamped and its edges faded. Noise comes from a generator seeded per tone, so repeated renders
 * of one patch at one rate draw the same noise.
 */
#include "platform/audio/Synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qr {

namespace {

float ToneLength(const Tone& t) { return std::max(0.0f, t.Attack) + std::max(0.0f, t.Hold) + std::max(0.0f, t.Release); }

// Rises smoothly from 0, holds at 1, falls to exactly 0 at the end of the release.
float Envelope(const Tone& t, float at) {
  if (at < 0.0f) return 0.0f;
  if (at < t.Attack) {
    const float s = std::sin(0.5f * std::numbers::pi_v<float> * at / t.Attack);
    return s * s;
  }
  at -= std::max(0.0f, t.Attack);
  if (at < t.Hold) return 1.0f;
  at -= std::max(0.0f, t.Hold);
  if (t.Release <= 0.0f || at >= t.Release) return 0.0f;
  // Squared, so the fall is quick at first and flattens out: halfway through the release the gain
  // is 0.25.
  const float left = 1.0f - at / t.Release;
  return left * left;
}

// Small generator of the noise layers, local to each layer.
struct NoiseSource {
  std::uint32_t State;
  // A state of 0 would stay 0 through every shift and xor, giving a constant -1, so a zero seed is
  // replaced.
  explicit NoiseSource(std::uint32_t seed) : State(seed ? seed : 0x9E3779B9u) {}
  float Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return static_cast<float>(State) / 2147483648.0f - 1.0f;
  }
};

void RenderTone(const Tone& t, int sampleRate, std::vector<float>& out, float volume) {
  const double rate = sampleRate;
  const float length = ToneLength(t);
  if (length <= 0.0f) return;
  const auto first = static_cast<std::size_t>(std::max(0.0f, t.Delay) * rate);
  const auto count = static_cast<std::size_t>(length * rate);
  const bool sweep = t.StartHz > 0.0f && t.EndHz > 0.0f && t.StartHz != t.EndHz;
  // Pitch moves by equal ratios in equal times: a sweep from 400 to 1600 Hz is at 800 Hz halfway
  // through, not 1000.
  const double ratio = sweep ? std::log(static_cast<double>(t.EndHz) / t.StartHz) : 0.0;
  NoiseSource noise(t.Seed);
  double phase = 0.0;
  float low = 0.0f;
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double at = static_cast<double>(i) / rate;
    double hz = sweep ? t.StartHz * std::exp(ratio * at / length) : t.StartHz;
    if (t.VibratoDepth != 0.0f)
      hz *= 1.0 + t.VibratoDepth * std::sin(2.0 * std::numbers::pi * t.VibratoHz * at);
    // Keeps the pitch under half the sample rate, and above 0 so that the noise filter's a, a
    // divisor below, does not become 0.
    hz = std::clamp(hz, 1.0, rate * 0.45);
    float value = 0.0f;
    if (t.Shape == Wave::Noise) {
      // One-pole low-pass, scaled back to the loudness of the unfiltered noise.
      const float a = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * hz / rate));
      low += a * (noise.Next() - low);
      value = low * std::sqrt((2.0f - a) / a) * 0.8f;
    } else {
      const double frac = phase - std::floor(phase);
      switch (t.Shape) {
        case Wave::Sine: value = static_cast<float>(std::sin(2.0 * std::numbers::pi * frac)); break;
        case Wave::Triangle: value = static_cast<float>(1.0 - 4.0 * std::abs(frac - 0.5)); break;
        case Wave::Square: value = frac < 0.5 ? 1.0f : -1.0f; break;
        case Wave::Saw: value = static_cast<float>(2.0 * frac - 1.0); break;
        case Wave::Noise: break;
      }
      // Phase is summed in cycles rather than computed from the time, so a sweep or vibrato bends
      // the wave without jumps.
      phase += hz / rate;
    }
    out[first + i] += volume * t.Level * Envelope(t, static_cast<float>(at)) * value;
  }
}

}  // namespace

float Synth::Length(const SynthPatch& patch) {
  float end = 0.0f;
  for (const Tone& t : patch.Tones) end = std::max(end, std::max(0.0f, t.Delay) + ToneLength(t));
  return end;
}

Sound Synth::Render(const SynthPatch& patch, int sampleRate) {
  Sound sound;
  sound.SampleRate = sampleRate;
  if (sampleRate <= 0) return sound;
  sound.Samples.assign(static_cast<std::size_t>(std::ceil(Length(patch) * sampleRate)), 0.0f);
  for (const Tone& t : patch.Tones) RenderTone(t, sampleRate, sound.Samples, patch.Volume);

  std::vector<float>& s = sound.Samples;
  for (float& v : s) v = std::clamp(v, -1.0f, 1.0f);
  // At most half the sound, so the two fades never overlap. Below, k starts at 0, which brings the
  // first and last samples to exactly 0.
  const std::size_t fade = std::min(s.size() / 2, static_cast<std::size_t>(EdgeFade * sampleRate));
  for (std::size_t i = 0; i < fade; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(fade);
    s[i] *= k;
    s[s.size() - 1 - i] *= k;
  }
  return sound;
}

}  // namespace qr
