#include "platform/core/Random.hpp"

#include <algorithm>
#include <cmath>

// clang fuses a * b + c on ARM by default; that would change which samples are rejected,
// so the draws would differ between platforms.
#ifdef __clang__
#pragma clang fp contract(off)
#endif

namespace qr {

namespace {

constexpr Random::State SeedState(int seed) {
  Random::State s;
  s.S0 = static_cast<std::uint32_t>(seed);
  s.S1 = s.S0 * 1812433253u + 1u;
  s.S2 = s.S1 * 1812433253u + 1u;
  s.S3 = s.S2 * 1812433253u + 1u;
  return s;
}

}  // namespace

// Constant-initialised, so statics elsewhere may draw during their own start-up.
Random::State Random::_state = SeedState(Random::DefaultSeed);

void Random::InitState(int seed) { _state = SeedState(seed); }

Random::State Random::GetState() { return _state; }

void Random::SetState(const State& state) { _state = (state == State{}) ? SeedState(DefaultSeed) : state; }

std::uint32_t Random::NextUInt() {
  const std::uint32_t t = _state.S0 ^ (_state.S0 << 11);
  _state.S0 = _state.S1;
  _state.S1 = _state.S2;
  _state.S2 = _state.S3;
  _state.S3 = _state.S3 ^ (_state.S3 >> 19) ^ t ^ (t >> 8);
  return _state.S3;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) {
    return minInclusive;
  }
  // The span of two ints fits in 32 unsigned bits; the sum goes through 64 bits.
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + NextUInt() % span);
}

float Random::Range(float minInclusive, float maxInclusive) {
  const float v = Value();
  // This form hits both bounds exactly and cannot overflow on wide spans.
  const float r = minInclusive * (1.0f - v) + maxInclusive * v;
  return std::clamp(r, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

float Random::Value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f; }

// Rejection sampling: only exactly rounded arithmetic, so every platform draws the same points.
// Draws are sequenced one by one: argument evaluation order differs between compilers.
glm::vec2 Random::InsideUnitCircle() {
  for (;;) {
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    if (x * x + y * y <= 1.0f) {
      return glm::vec2(x, y);
    }
  }
}

glm::vec3 Random::InsideUnitSphere() {
  for (;;) {
    const float x = Range(-1.0f, 1.0f);
    const float y = Range(-1.0f, 1.0f);
    const float z = Range(-1.0f, 1.0f);
    if (x * x + y * y + z * z <= 1.0f) {
      return glm::vec3(x, y, z);
    }
  }
}

glm::vec3 Random::OnUnitSphere() {
  for (;;) {
    const glm::vec3 p = InsideUnitSphere();
    const float sq = p.x * p.x + p.y * p.y + p.z * p.z;
    // Very short points would amplify rounding into a biased direction.
    if (sq > 1e-4f) {
      return p / std::sqrt(sq);
    }
  }
}

}  // namespace qr
