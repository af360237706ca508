// The reciprocal metric of a phase as the six coefficients of 1/d^2 = A h^2 + B k^2 + C l^2 +
// D kl + E hl + F hk, with its bilinear form and the angle between a reflection and an axis.
#pragma once

#include <array>
#include <cmath>

namespace refine::engine {

struct reciprocal_metric {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// h.G*.v: each off-diagonal coefficient weights half of the two cross terms.
inline double metric_product(const reciprocal_metric& g, const std::array<double, 3>& h,
                             const std::array<double, 3>& v) {
  return g.a * h[0] * v[0] + g.b * h[1] * v[1] + g.c * h[2] * v[2] +
         0.5 * g.d * (h[1] * v[2] + h[2] * v[1]) + 0.5 * g.e * (h[0] * v[2] + h[2] * v[0]) +
         0.5 * g.f * (h[0] * v[1] + h[1] * v[0]);
}

// Squared cosine of the angle between the reflection h (with q = 1/d^2) and the axis v whose
// squared length in the reciprocal metric is length2.
inline double axis_cosine_squared(const reciprocal_metric& g, const std::array<double, 3>& h,
                                  double q, const std::array<double, 3>& v, double length2) {
  const double product = metric_product(g, h, v);
  return product * product / (q * length2);
}

}  // namespace refine::engine
