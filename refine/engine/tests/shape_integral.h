// Test helper: the area under a peak shape over the whole real line, by the substitution
// delta = centre + scale tan(theta) and Simpson's rule in theta, so Lorentzian tails are included.
#pragma once

#include <cmath>
#include <functional>

namespace refine::testing {

inline double integrate_over_line(const std::function<double(double)>& shape, double centre,
                                  double scale, int intervals = 200000) {
  const double lower = -M_PI / 2.0;
  const double step = M_PI / intervals;
  double sum = 0.0;
  for (int i = 1; i < intervals; ++i) {
    const double theta = lower + i * step;
    const double c = std::cos(theta);
    const double value = shape(centre + scale * std::tan(theta)) * scale / (c * c);
    sum += (i % 2 == 1 ? 4.0 : 2.0) * value;
  }
  // The end points are left out: the transformed shape stays bounded there and their weight,
  // step / 3, is far below the tolerances of the tests.
  return sum * step / 3.0;
}

// Central difference of fn at x with step h.
inline double central_difference(const std::function<double(double)>& fn, double x, double h) {
  return (fn(x + h) - fn(x - h)) / (2.0 * h);
}

}  // namespace refine::testing
