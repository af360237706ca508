// Cosines and sines of a cell's angles (degrees converted with the single-precision constant
// both searches use).
#pragma once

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

}  // namespace rurivaded
