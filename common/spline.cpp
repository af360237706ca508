// The cubic spline (see spline.h).
#include "common/spline.h"

#include <cmath>
#include <string>
#include <vector>

namespace common {

void calc_spline_second_derivatives(std::span<const float> x, std::span<const float> y, int n,
                                    float slope1, float slope_n, std::span<float> y2) {
  // With fewer than two points there is no interval, so the derivatives are zero. When n is 0
  // nothing is written.
  if (n < 2) {
    for (int i = 0; i < n; ++i) y2[i] = 0.0f;
    return;
  }
  std::vector<float> u(n);
  // A slope above the threshold gives a natural end, a zero second derivative. Otherwise the first
  // row takes the end slope.
  if (slope1 > kNaturalSplineSlope) {
    y2[0] = 0.0f;
    u[0] = 0.0f;
  } else {
    y2[0] = -0.5f;
    u[0] = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - slope1);
  }
  // This is the forward sweep of the tridiagonal system. y2 holds each row's elimination factor
  // and u its reduced right-hand side, until the back substitution replaces them.
  for (int i = 1; i < n - 1; ++i) {
    const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const float p = sig * y2[i - 1] + 2.0f;
    y2[i] = (sig - 1.0f) / p;
    u[i] = (6.0f *
                ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                (x[i + 1] - x[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  float qn = 0.0f, un = 0.0f;
  if (!(slope_n > kNaturalSplineSlope)) {
    qn = 0.5f;
    un = (3.0f / (x[n - 1] - x[n - 2])) *
         (slope_n - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
  }
  // For a natural end qn and un are 0, so y2[n-1] comes out 0.
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

result<float> calc_spline_value(std::span<const float> x, std::span<const float> y,
                                std::span<const float> y2, int n, float x0) {
  if (n < 2) return failure{"A spline needs two points at least"};
  // The bisection narrows 1-based klo and khi until they are adjacent, and it needs x ascending.
  // For x {0, 1, 2} and x0 1.5, k is 2 and x[1] is 1, so klo becomes 2 and khi stays 3. An x0
  // outside the table extrapolates from the end interval.
  int klo = 1, khi = n;  // from 1
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (x[k - 1] > x0)
      khi = k;
    else
      klo = k;
  }
  const float h = x[khi - 1] - x[klo - 1];
  if (std::fabs(h) < 1e-6f)
    return failure{"Two abscissae of the spline around " + std::to_string(x0) + " are equal"};
  const float a = (x[khi - 1] - x0) / h;
  const float b = (x0 - x[klo - 1]) / h;
  // a and b are the linear weights, and they sum to 1. At either knot the cubic term vanishes,
  // giving y exactly.
  return a * y[klo - 1] + b * y[khi - 1] +
         ((a * a * a - a) * y2[klo - 1] + (b * b * b - b) * y2[khi - 1]) * (h * h) / 6.0f;
}


}  // namespace common
