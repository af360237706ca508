// Spline, smoothing and sort (see curve_math.h).
#include "plotter/analysis/curve_math.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/spline.h"

namespace plotter::analysis {

void setup_curve_spline(std::span<const float> x, std::span<const float> y, int n,
                        std::span<float> y2) {
  if (n < 2) {
    for (int i = 0; i < n; ++i) y2[i] = 0.0f;
    return;
  }
  // Clamped at the slopes of the end chords.
  const float slope1 = (y[1] - y[0]) / (x[1] - x[0]);
  const float slope_n = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
  common::calc_spline_second_derivatives(x, y, n, slope1, slope_n, y2);
}

void evaluate_curve_spline(std::span<const float> xa, std::span<const float> ya, int n,
                           std::span<const float> y2a, float u, float& v) {
  // Equal abscissae around u give no value: v keeps what it had.
  const common::result<float> value = common::calc_spline_value(xa, ya, y2a, n, u);
  if (value.ok()) v = value.value();
}

void differentiate_curve_spline(std::span<const float> x, std::span<const float> y, int n,
                                std::span<float> out, std::span<const float> y2) {
  if (n < 2) return;
  for (int i = 0; i < n; ++i) {
    // Half-width of the central difference: the step to the next point, and the last interval for
    // the last point, e.g. x = 1, 2, 4 gives h = 1, 2, 2.
    const float h = i < n - 1 ? x[i + 1] - x[i] : x[n - 1] - x[n - 2];
    float above = 0.0f, below = 0.0f;
    evaluate_curve_spline(x, y, n, y2, x[i] + 0.5f * h, above);
    evaluate_curve_spline(x, y, n, y2, x[i] - 0.5f * h, below);
    // A failed spline evaluation leaves above or below at 0.
    out[i] = (above - below) / h;
  }
}

// Each pass replaces every point by a weighted mean of up to three neighbours on each side, with
// weights 10, 5 and 1 and the point itself left out; near the ends only the weights of existing
// neighbours count, so the divisor drops from 32 to 31, 26 and 16. With fewer than 6 points y is
// left unchanged.
void smooth_points(std::span<float> y, int n, int passes) {
  if (n < 6) return;
  std::vector<float> w(static_cast<std::size_t>(n));
  // y(i) with i counted from 1, as the weights are written.
  auto Y = [&](int i) { return y[static_cast<std::size_t>(i - 1)]; };
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = 4; i <= n - 3; ++i)
      w[i - 1] = (10.0f * (Y(i - 1) + Y(i + 1)) + 5.0f * (Y(i - 2) + Y(i + 2)) +
                  (Y(i - 3) + Y(i + 3))) /
                 32.0f;
    w[0] = (10.0f * Y(2) + 5.0f * Y(3) + Y(4)) / 16.0f;
    w[1] = (10.0f * (Y(1) + Y(3)) + 5.0f * Y(4) + Y(5)) / 26.0f;
    w[2] = (10.0f * (Y(2) + Y(4)) + 5.0f * (Y(1) + Y(5)) + Y(6)) / 31.0f;
    w[n - 1] = (10.0f * Y(n - 1) + 5.0f * Y(n - 2) + Y(n - 3)) / 16.0f;
    w[n - 2] = (10.0f * (Y(n) + Y(n - 2)) + 5.0f * Y(n - 3) + Y(n - 4)) / 26.0f;
    w[n - 3] = (10.0f * (Y(n - 1) + Y(n - 3)) + 5.0f * (Y(n) + Y(n - 4)) + Y(n - 5)) / 31.0f;
    // Copied only after the whole pass, so each pass reads just the previous pass's values.
    std::copy(w.begin(), w.end(), y.begin());
  }
}

// Exchange sort of a into ascending order, b swapped alongside; equal keys keep their order.
void sort_with_companions(std::span<float> a, std::span<float> b, int n) {
  for (int i = 0; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j)
      if (a[j] < a[i]) {
        std::swap(a[i], a[j]);
        std::swap(b[i], b[j]);
      }
}

}  // namespace plotter::analysis
