// The cubic spline through a table of points: its second derivatives at the points, then its
// value anywhere between them.
#pragma once

#include <span>

#include "common/result.h"

namespace common {

// End slope above this selects the natural end of the spline.
inline constexpr float kNaturalSplineSlope = 0.99e30f;

// Second derivatives y2 of the cubic spline through (x, y), x ascending, with the given end
// slopes (or natural ends).
void calc_spline_second_derivatives(std::span<const float> x, std::span<const float> y, int n,
                                    float slope1, float slope_n, std::span<float> y2);

// Spline value at x0; fails when the bracketing abscissae are closer than 1e-6 or the table has
// fewer than two points.
result<float> calc_spline_value(std::span<const float> x, std::span<const float> y,
                                std::span<const float> y2, int n, float x0);

}  // namespace common
