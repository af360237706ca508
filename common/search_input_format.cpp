// What the search input file's reader accepts (see search_input_format.h).
#include "common/search_input_format.h"

#include <cmath>

namespace common::search_file {

namespace {
constexpr float kDegToRad = 0.017453292f;
}

bool observed_kind_usable(int Idat) { return Idat == kObserved2Theta || Idat == kObservedDstar; }

bool observed_value_usable(int Idat, float value) {
  if (Idat == kObserved2Theta) return value > 0 && value < 180;
  if (Idat == kObservedDstar) return value > 0;
  return false;
}

// Every test is written as a negated comparison, so a NaN edge, angle or wavelength fails it as
// well as a value out of range.
bool cell_usable(const std::array<float, 6>& cell, float lambda) {
  if (!(lambda > 0)) return false;
  for (int i = 0; i < 3; ++i)
    if (!(cell[i] > 0) || !(cell[i + 3] > 0 && cell[i + 3] < 180)) return false;
  const double ca = std::cos(cell[3] * kDegToRad), cb = std::cos(cell[4] * kDegToRad),
               cg = std::cos(cell[5] * kDegToRad);
  // The expression is the cell's squared volume over (abc)², so it must stay positive. For 90°
  // angles the cosines are 0 and it is 1. Angles that flatten the cell bring it to 0.
  return 1 - (ca * ca + cb * cb + cg * cg) + 2 * ca * cb * cg > 1e-6;
}

bool wavelength_usable(float lambda) { return lambda >= 0.001f; }

bool tolerance_usable(int Idat, float TOL) {
  // The negated comparison also rejects a NaN tolerance.
  if (!(TOL >= 0)) return false;
  if (Idat == kObserved2Theta) return TOL < 180;
  if (Idat == kObservedDstar) return TOL < 10;
  return false;
}

bool divisions_usable(int a, int b, int c) { return a > 0 && b > 0 && c > 0; }

}  // namespace common::search_file
