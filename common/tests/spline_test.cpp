// The cubic spline against exact cubics and a smooth function, and its failure on tables that
// give no value.
#include "common/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// A clamped spline reproduces a cubic exactly; a natural one has zero end curvature and follows
// a smooth function closely between its knots.
TEST(CubicSpline, ReproducesCubicAndFollowsSine) {
  const int n = 7;
  std::vector<float> x(n), y(n), y2(n);
  auto cubic = [](float t) { return 0.5f * t * t * t - t * t + 2.0f * t - 1.0f; };
  auto slope = [](float t) { return 1.5f * t * t - 2.0f * t + 2.0f; };
  for (int i = 0; i < n; ++i) {
    x[i] = 0.5f * static_cast<float>(i) + (i > 3 ? 0.25f : 0.0f);  // uneven spacing
    y[i] = cubic(x[i]);
  }
  common::calc_spline_second_derivatives(x, y, n, slope(x[0]), slope(x[n - 1]), y2);
  for (float t : {0.1f, 0.77f, 1.6f, 2.9f}) {
    EXPECT_NEAR(common::calc_spline_value(x, y, y2, n, t).value(), cubic(t), 1e-4f) << t;
  }

  const int m = 21;
  std::vector<float> xs(m), ys(m), ys2(m);
  for (int i = 0; i < m; ++i) {
    xs[i] = static_cast<float>(kPi) * static_cast<float>(i) / (m - 1);
    ys[i] = std::sin(xs[i]);
  }
  common::calc_spline_second_derivatives(xs, ys, m, 0.99e33f, 0.99e33f, ys2);
  EXPECT_EQ(ys2[0], 0.0f);
  EXPECT_EQ(ys2[m - 1], 0.0f);
  for (float t : {0.05f, 0.8f, 1.5707963f, 2.6f}) {
    EXPECT_NEAR(common::calc_spline_value(xs, ys, ys2, m, t).value(), std::sin(t), 1e-4f) << t;
  }
}

// Two equal abscissae around the point, or a table too short to interpolate, give no value.
TEST(CubicSpline, DegenerateTablesFail) {
  const std::vector<float> x{0, 1, 2, 2}, y{0, 1, 2, 3}, y2{0, 0, 0, 0};
  const struct {
    int n;
    const char* message;
  } cases[] = {{4, "Two abscissae of the spline around 2.000000 are equal"},
               {1, "A spline needs two points at least"},
               {0, "A spline needs two points at least"}};
  for (const auto& c : cases) {
    const common::result<float> value = common::calc_spline_value(x, y, y2, c.n, 2.0f);
    ASSERT_FALSE(value.ok()) << c.n;
    EXPECT_EQ(value.error().message, c.message);
  }
  EXPECT_TRUE(common::calc_spline_value(x, y, y2, 3, 1.5f).ok());
}

}  // namespace
