// Cosines and sines of a cell's angles (degrees converted with the single-precision constant
// both searches use).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace rurivaded {

inline constexpr float kDegToRad = 0.017453292f;

struct cell_angles {
  float ca = 0, cb = 0, cg = 0;  // cos alpha, cos beta, cos gamma
  float sa = 0, sb = 0, sg = 0;  // sin alpha, sin beta, sin gamma
};

inline cell_angles angles_of(const std::array<float, 6>& cell) {
  return {std::cos(cell[3] * kDegToRad), std::cos(cell[4] * kDegToRad), std::cos(cell[5] * kDegToRad),
          std::sin(cell[3] * kDegToRad), std::sin(cell[4] * kDegToRad), std::sin(cell[5] * kDegToRad)};
}

// The largest index of a search's reflection box: a bound from the largest d* of a degenerate
// cell or of extreme input stays an int (the reflection tables fill long before).
inline constexpr int kLargestIndex = 1000000;

// INT of the larger of two index bounds (non-negative), no larger than kLargestIndex.
inline int index_limit(float a, float b) {
  const float largest = std::max(a, b);
  if (!std::isfinite(largest)) return kLargestIndex;
  return static_cast<int>(std::clamp(largest, 0.0f, static_cast<float>(kLargestIndex)));
}

}  // namespace rurivaded
