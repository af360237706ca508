// The cubic spline through a table of points as the analysis calls it: the second derivatives
// with given end slopes, then the value anywhere. The refinement program has the same spline;
// both are to use one shared implementation below the two programs, and this adapter then only
// forwards to it.
#pragma once

#include <span>

namespace plotter::analysis::spline {

// Second derivatives y2 of the cubic spline through (x, y), x ascending, with the given slopes at
// the first and last point.
void second_derivatives(std::span<const float> x, std::span<const float> y, int n, float slope1,
                        float slope_n, std::span<float> y2);

// The spline's value at x0; false (value untouched) when the two abscissae around x0 are closer
// than 1e-6 or the table has fewer than two points.
bool value_at(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n,
              float x0, float& value);

}  // namespace plotter::analysis::spline
