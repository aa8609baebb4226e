#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace qr {

// The program's one shared random generator (xorshift128). Its state lives for the whole
// program, across scene loads, and gives the same sequence on every compiler and platform.
// Before any InitState it is as if InitState(DefaultSeed) had been called.
class Random {
 public:
  struct State {
    std::uint32_t S0 = 0;
    std::uint32_t S1 = 0;
    std::uint32_t S2 = 0;
    std::uint32_t S3 = 0;
    bool operator==(const State&) const = default;
  };

  static constexpr int DefaultSeed = 0;

  // Restarts the sequence from seed; equal seeds give equal sequences.
  static void InitState(int seed);
  // Current state, to be handed back to SetState later.
  static State GetState();
  // Restores a state from GetState; an all-zero state (which would stick) counts as InitState(DefaultSeed).
  static void SetState(const State& state);

  // Next raw 32 bits of the sequence.
  static std::uint32_t NextUInt();
  // Whole number in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
  static int Range(int minInclusive, int maxExclusive);
  // Real number between the bounds, both included (swapped bounds work too).
  static float Range(float minInclusive, float maxInclusive);
  // Real number in [0, 1], both included, in steps of 1 / 8388607.
  static float Value();
  // Point in the unit disc (boundary included).
  static glm::vec2 InsideUnitCircle();
  // Point in the unit ball (boundary included).
  static glm::vec3 InsideUnitSphere();
  // Unit-length direction.
  static glm::vec3 OnUnitSphere();

 private:
  static State _state;
};

}  // namespace qr
