// The spline against an independent implementation (SciPy's CubicSpline), the smoothing weights
// on lines, constants and a spike, and the exchange sort.
#include "plotter/analysis/curve_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace plotter::analysis {
namespace {

// Reference values from SciPy 1.10 (Debian python3-scipy):
//   CubicSpline(x, y, bc_type=((1, s1), (1, sn))) with s1, sn the slopes of the end chords,
//   its second derivative at the knots, its values at u (extrapolating beyond both ends), and
//   (S(x + h/2) - S(x - h/2)) / h at every knot, h the step to the next knot (the last knot
//   the step before it).
TEST(CurveSpline, MatchesReferenceSpline) {
  const std::vector<float> x{0.0f, 0.7f, 1.5f, 2.1f, 3.4f, 4.0f, 5.2f};
  const std::vector<float> y{1.0f, 2.5f, 1.8f, 4.2f, 3.9f, 0.5f, -1.0f};
  const int n = static_cast<int>(x.size());
  const std::vector<double> reference_y2{5.68729752, -11.374595, 15.0444175, -6.29115491,
                                         -8.08067479, 10.4494683, -5.22473415};
  const std::vector<float> u{-0.5f, 0.3f, 1.1f, 2.1f, 2.8f, 4.7f, 5.9f};
  const std::vector<double> reference_value{1.14727804, 1.78910194, 2.0032071, 4.2,
                                            5.5523216,  -0.755970198, -3.90176145};
  const std::vector<double> reference_slope{1.64521861, 0.267631457, 1.60121558, 2.94686045,
                                            -4.8741759, -3.85018839, -2.03371012};

  std::vector<float> y2(x.size()), slope(x.size());
  setup_curve_spline(x, y, n, y2);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(y2[i], reference_y2[i], 2e-5) << "knot " << i;
  for (std::size_t k = 0; k < u.size(); ++k) {
    float v = 0;
    evaluate_curve_spline(x, y, n, y2, u[k], v);
    EXPECT_NEAR(v, reference_value[k], 2e-5) << "u = " << u[k];
  }
  differentiate_curve_spline(x, y, n, slope, y2);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(slope[i], reference_slope[i], 5e-5) << "knot " << i;
}

// Two points, and points on a line: no curvature; the line comes back inside and outside the
// points, and the derivative is its slope at every point.
TEST(CurveSpline, StraightLines) {
  for (const std::vector<float>& x : {std::vector<float>{1.0f, 3.0f},
                                      std::vector<float>{1.0f, 1.5f, 2.5f, 3.0f, 4.75f}}) {
    const int n = static_cast<int>(x.size());
    std::vector<float> y, y2(x.size(), 9.0f), slope(x.size());
    for (float xi : x) y.push_back(2.0f - 0.5f * xi);
    setup_curve_spline(x, y, n, y2);
    for (float c : y2) EXPECT_NEAR(c, 0.0f, 1e-6f);
    for (float u : {-2.0f, 1.25f, 2.0f, 6.0f}) {
      float v = 0;
      evaluate_curve_spline(x, y, n, y2, u, v);
      EXPECT_NEAR(v, 2.0f - 0.5f * u, 1e-5f) << n << " points, u = " << u;
    }
    differentiate_curve_spline(x, y, n, slope, y2);
    for (float s : slope) EXPECT_NEAR(s, -0.5f, 1e-5f) << n << " points";
  }
}

// Equal abscissae around the requested one (below a first point given twice): the result keeps
// what the caller put there.
TEST(CurveSpline, EqualAbscissaeKeepTheResult) {
  const std::vector<float> x{1.0f, 1.0f, 2.0f, 3.0f}, y{0.0f, 1.0f, 2.0f, 3.0f},
      y2{0.0f, 0.0f, 0.0f, 0.0f};
  float v = -7.0f;
  evaluate_curve_spline(x, y, 4, y2, 0.5f, v);
  EXPECT_EQ(v, -7.0f);
}

TEST(SmoothPoints, ConstantStaysAndSpikeSpreads) {
  std::vector<float> constant(12, 4.5f);
  smooth_points(constant, 12, 7);
  for (float v : constant) EXPECT_FLOAT_EQ(v, 4.5f);

  // A spike of 32 at point 8 of 16 spreads as 10, 5, 1 on each side.
  std::vector<float> spike(16, 0.0f);
  spike[7] = 32.0f;
  smooth_points(spike, 16, 1);
  const std::vector<float> expected{0, 0, 0, 0, 1, 5, 10, 0, 10, 5, 1, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < spike.size(); ++i) EXPECT_FLOAT_EQ(spike[i], expected[i]) << i + 1;
}

// A straight line keeps its inner points (4 to n - 3) in one pass; the end points move, since
// their weights lean to the inside.
TEST(SmoothPoints, StraightLineKeepsItsInnerPoints) {
  const int n = 20;
  std::vector<float> line;
  for (int i = 1; i <= n; ++i) line.push_back(3.0f + 0.25f * static_cast<float>(i));
  std::vector<float> smoothed = line;
  smooth_points(smoothed, n, 1);
  for (int i = 4; i <= n - 3; ++i) EXPECT_FLOAT_EQ(smoothed[i - 1], line[i - 1]) << "point " << i;
  // w(1) = (10 y(2) + 5 y(3) + y(4)) / 16.
  EXPECT_FLOAT_EQ(smoothed[0], (10 * line[1] + 5 * line[2] + line[3]) / 16);
  EXPECT_FLOAT_EQ(smoothed[n - 1], (10 * line[n - 2] + 5 * line[n - 3] + line[n - 4]) / 16);
}

TEST(SmoothPoints, NothingToDo) {
  const std::vector<float> original{1, 9, 2, 8, 3, 7, 4};
  for (const auto& [n, passes] : {std::pair{7, 0}, std::pair{7, -3}, std::pair{5, 4}}) {
    std::vector<float> y = original;
    smooth_points(y, n, passes);
    EXPECT_EQ(y, original) << n << " points, " << passes << " passes";
  }
}

TEST(SortWithCompanions, ExchangesCarryTheCompanions) {
  struct sort_case {
    std::vector<float> a, b;
    int n;
    std::vector<float> sorted_a, sorted_b;
  };
  const sort_case cases[] = {
      {{3, 1, 2}, {30, 10, 20}, 3, {1, 2, 3}, {10, 20, 30}},
      // Equal keys are not exchanged with each other, but a later exchange may reorder them.
      {{2, 2, 1}, {10, 20, 30}, 3, {1, 2, 2}, {30, 20, 10}},
      {{5, 4, 3}, {1, 2, 3}, 2, {4, 5, 3}, {2, 1, 3}},  // only n entries
      {{5, 4}, {1, 2}, 1, {5, 4}, {1, 2}},
  };
  for (const sort_case& c : cases) {
    std::vector<float> a = c.a, b = c.b;
    sort_with_companions(a, b, c.n);
    EXPECT_EQ(a, c.sorted_a);
    EXPECT_EQ(b, c.sorted_b);
  }
}

}  // namespace
}  // namespace plotter::analysis
