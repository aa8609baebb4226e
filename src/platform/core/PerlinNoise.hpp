#pragma once

namespace qr {

// Two-dimensional gradient noise over a fixed lattice: smooth, repeating every 256 units,
// the same for the same input on every run.
struct PerlinNoise {
  // Noise at (x, y) in [0, 1], about 0.5 on average and exactly 0.5 at whole-number points
  // (and for non-finite input).
  static float Noise(float x, float y);
};

}  // namespace qr
