// Curve arithmetic: which points pair, what the new curve holds, the refusals, the dialogs
// (answered by the headless kit's script) and what goes into the log.
#include "plotter/analysis/curve_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/analysis/tests/analysis_testing.h"
#include "plotter/analysis/x_space.h"

namespace plotter::analysis {
namespace {

using testing::grid;
using testing::put_pattern;
using testing::slot_x;
using testing::slot_y;

class CurveArithmetic : public testing::AnalysisTest {
 protected:
  int curve() const { return grv.pattern_counters.pattern_count + 1; }
};

// Patterns of the reference's point count are added where their X agree within 0.005; one of
// another length is skipped without notice.
TEST_F(CurveArithmetic, SumOfPatternsOfTheSameLength) {
  grv.format_codes.curve_description = "! before";
  put_pattern(grv, 1, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}, "a.dat");
  put_pattern(grv, 2, {1.0f, 2.004f, 3.01f}, {10.0f, 20.0f, 30.0f}, "b.dat");
  put_pattern(grv, 3, {1.0f, 2.0f}, {100.0f, 200.0f}, "c.dat");
  put_pattern(grv, 4, {1.0f, 2.0f, 3.0f}, {1000.0f, 1000.0f, 1000.0f}, "hidden");
  grv.trace_pattern[4] = 0;
  sum_y_data(grv);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 1);
  EXPECT_EQ(slot_x(grv, curve()), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(slot_y(grv, curve()), (std::vector<float>{11.0f, 22.0f, 3.0f}));
  EXPECT_EQ(grv.Titre_fichier[curve()], "summed_curve");
  EXPECT_EQ(grv.format_codes.curve_description, "! before");
  EXPECT_EQ(log_text(), "");
}

// The average divides by the number of patterns counted, also where a point was left out.
TEST_F(CurveArithmetic, AverageAndItsComment) {
  put_pattern(grv, 1, {1.0f, 2.0f}, {2.0f, 4.0f}, "a.dat");
  put_pattern(grv, 2, {1.0f, 2.5f}, {4.0f, 8.0f}, "b.dat");
  put_pattern(grv, 3, {1.0f, 2.0f}, {6.0f, 6.0f}, "c.dat");
  make_averaged_curve(grv);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 1);
  EXPECT_EQ(slot_y(grv, curve()), (std::vector<float>{4.0f, 10.0f / 3.0f}));
  EXPECT_EQ(grv.Titre_fichier[curve()], "averaged_curve");
  EXPECT_EQ(grv.format_codes.curve_description, "! Average curve: a.dat \\ b.dat \\ c.dat \\ ");
  EXPECT_EQ(log_text(), "          ! Average curve: a.dat \\ b.dat \\ c.dat \\ \n");
}

// With one pattern counted (one plotted, or the others of another length) nothing is made.
TEST_F(CurveArithmetic, SumAndAverageRefused) {
  put_pattern(grv, 1, {1.0f, 2.0f}, {1.0f, 2.0f});
  put_pattern(grv, 2, {1.0f}, {1.0f});
  grv.pattern_counters.extra_curves = 1;
  platform::queue_script_line("message \"Summed curve\" ok");
  sum_y_data(grv);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);
  platform::queue_script_line("message \"Averaged curve\" ok");
  make_averaged_curve(grv);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);
  grv.trace_pattern[1] = grv.trace_pattern[2] = 0;
  platform::queue_script_line("message \"! X values are not identical !\" ok");
  sum_y_data(grv);
  const std::string warning = " => WARNING: X values are not identical !\n \n";
  EXPECT_EQ(log_text(), warning + warning + warning);
}

// The difference pairs points by X within a quarter of the first pattern's step; a grid shifted
// by whole steps pairs through the search, and the curve covers the overlap.
TEST_F(CurveArithmetic, DifferenceOfShiftedGrids) {
  put_pattern(grv, 1, grid(10.0f, 0.1f, 20), grid(100.0f, 1.0f, 20), "first");
  put_pattern(grv, 2, grid(10.3f, 0.1f, 20), grid(0.0f, 0.5f, 20), "second");
  platform::queue_script_line("dialog \"- Difference curve -\" ok");
  make_difference_curve(grv);
  ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
  const std::vector<float> x = slot_x(grv, curve()), y = slot_y(grv, curve());
  ASSERT_EQ(x.size(), 17u);
  for (int k = 0; k < 17; ++k) {
    EXPECT_NEAR(x[k], 10.3f + 0.1f * static_cast<float>(k), 1e-5f);
    EXPECT_FLOAT_EQ(y[k], (103.0f + static_cast<float>(k)) - 0.5f * static_cast<float>(k)) << k;
  }
  EXPECT_EQ(grv.Titre_fichier[curve()], "difference_curve");
  EXPECT_EQ(grv.format_codes.curve_description, "! first - second");
  EXPECT_EQ(log_text(), "          ! first - second\n");
}

// Different steps: the points of the coarser grid that the first pattern's first points reach.
// Only the points that both patterns have are read.
TEST_F(CurveArithmetic, DifferenceOfDifferentSteps) {
  put_pattern(grv, 1, grid(10.0f, 0.1f, 20), std::vector<float>(20, 5.0f), "fine");
  put_pattern(grv, 2, grid(10.0f, 0.2f, 10), std::vector<float>(10, 1.0f), "coarse");
  platform::queue_script_line("dialog \"- Difference curve -\" ok");
  make_difference_curve(grv);
  const std::vector<float> x = slot_x(grv, curve());
  ASSERT_EQ(x.size(), 5u) << "10.0 to 10.8 in steps of 0.2 among the first 10 fine points";
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(x[k], 10.0f + 0.2f * static_cast<float>(k), 1e-5f);
  EXPECT_EQ(slot_y(grv, curve()), std::vector<float>(5, 4.0f));

  // The coarse pattern first: its step is 0.2, so each coarse point finds a fine one.
  grv.trace_pattern[1] = 0;
  put_pattern(grv, 3, grid(10.0f, 0.1f, 20), std::vector<float>(20, 5.0f), "fine");
  platform::queue_script_line("dialog \"- Difference curve -\" ok");
  make_difference_curve(grv);
  EXPECT_EQ(slot_x(grv, curve()).size(), 10u);
  EXPECT_EQ(slot_y(grv, curve()), std::vector<float>(10, -4.0f));
}

// The second option of the dialog exchanges the patterns; Cancel makes no curve; a second
// pattern lying beyond the first one's first points pairs with nothing.
TEST_F(CurveArithmetic, DifferenceDialogAndRefusals) {
  put_pattern(grv, 1, grid(0.0f, 1.0f, 4), {1, 2, 3, 4}, "one");
  put_pattern(grv, 2, grid(0.0f, 1.0f, 4), {4, 4, 4, 4}, "two");
  platform::queue_script_line("dialog \"- Difference curve -\" ok check 2=1");
  make_difference_curve(grv);
  EXPECT_EQ(slot_y(grv, curve()), (std::vector<float>{3, 2, 1, 0}));
  EXPECT_EQ(grv.format_codes.curve_description, "! two - one");

  platform::queue_script_line("dialog \"- Difference curve -\" cancel");
  make_difference_curve(grv);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);

  put_pattern(grv, 1, grid(0.0f, 0.01f, 1000), {}, "long");
  put_pattern(grv, 2, grid(9.0f, 0.01f, 100), {}, "short");
  platform::queue_script_text(
      "dialog \"- Difference curve -\" ok\nmessage \"Difference curve\" ok\n");
  make_difference_curve(grv);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);
  EXPECT_NE(log_text().find(" => WARNING: X values are not identical !\n \n          ! long - short\n"),
            std::string::npos);
}

// Coefficients below 1e-6 and empty fields are applied as 1; the values are remembered and
// offered next time; Cancel scales nothing.
TEST_F(CurveArithmetic, MultiplyXY) {
  put_pattern(grv, 1, {1.0f, 2.0f}, {10.0f, 20.0f});
  put_pattern(grv, 3, {1.0f, 2.0f}, {10.0f, 20.0f}, "sample.dat");
  const struct {
    const char* x_text;
    const char* y_text;
    float x, y;
  } cases[] = {{"2", "0.5", 2.0f, 0.5f}, {"0", "-2", 1.0f, 1.0f}, {"", "abc", 1.0f, 1.0f}};
  for (const auto& c : cases) {
    put_pattern(grv, 3, {1.0f, 2.0f}, {10.0f, 20.0f}, "sample.dat");
    platform::queue_script_line(std::string("dialog \" 3- sample.dat\" ok edit 2=") + c.x_text +
                           " edit 4=" + c.y_text);
    int slot = 3;
    multiply_xy_values(grv, slot);
    EXPECT_EQ(grv.plot_options.dialog_confirmed, 1);
    EXPECT_EQ(slot_x(grv, 3), (std::vector<float>{c.x, 2 * c.x})) << c.x_text;
    EXPECT_EQ(slot_y(grv, 3), (std::vector<float>{10 * c.y, 20 * c.y})) << c.y_text;
  }
  EXPECT_EQ(log_text(), "            3  2.0000  0.5000\n            3  1.0000  1.0000\n"
                        "            3  1.0000  1.0000\n");

  // The last coefficients are offered; Cancel changes nothing.
  grv.dialog_memory.x_multiplier = 2.5f;
  platform::queue_script_line("dialog \" 1- pattern_1\" cancel");
  int slot = 1;
  multiply_xy_values(grv, slot);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 0);
  EXPECT_EQ(slot_x(grv, 1), (std::vector<float>{1.0f, 2.0f}));
  platform::queue_script_line("dialog \"1- pattern_1\" ok");
  multiply_xy_values(grv, slot);
  EXPECT_EQ(slot_x(grv, 1), (std::vector<float>{2.5f, 5.0f})) << "the default text is applied";
}

// The derivative of a cubic through its spline; falling abscissae (d space) give the same slopes.
TEST_F(CurveArithmetic, Derivative) {
  const std::vector<float> x = grid(-2.0f, 0.05f, 81);
  std::vector<float> y;
  for (float xi : x) y.push_back(xi * xi * xi - 2 * xi);
  put_pattern(grv, 1, x, y, "cubic");
  grv.pattern_counters.current_pattern = 1;
  make_derivative_curve(grv);
  ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
  EXPECT_EQ(slot_x(grv, 2), x);
  const std::vector<float> rising = slot_y(grv, 2);
  for (int i = 5; i < 76; ++i) EXPECT_NEAR(rising[i], 3 * x[i] * x[i] - 2, 2e-3f) << x[i];
  EXPECT_EQ(grv.Titre_fichier[2], "derivative_curve");
  EXPECT_EQ(grv.format_codes.curve_description, "! cubic derivative_curve:");
  EXPECT_EQ(log_text(), "");

  const std::vector<float> x_falling(x.rbegin(), x.rend()), y_falling(y.rbegin(), y.rend());
  put_pattern(grv, 1, x_falling, y_falling, "cubic");
  make_derivative_curve(grv);
  const std::vector<float> falling = slot_y(grv, 2);
  for (int i = 0; i < 81; ++i) EXPECT_FLOAT_EQ(falling[i], rising[80 - i]);

  put_pattern(grv, 1, {1.0f, 2.0f, 2.0f, 3.0f}, {1, 2, 3, 4}, "steps");
  grv.pattern_counters.extra_curves = 0;
  platform::queue_script_line("message \"Derivative curve\" ok");
  make_derivative_curve(grv);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);
}

// Two time-of-flight patterns of 5000 points from t = 0 shown in Q, sin(theta)/lambda or 1/d,
// where the point at t = 0 has no abscissa: the difference, the sum and the average take every
// point, that one too (the raw 0 of both, which comes back at t = 0); the derivative takes the
// points that have an abscissa. The difference dropped the point next to 0 as well (its step
// ran to the point without abscissa) and the derivative refused.
TEST_F(CurveArithmetic, TimesOfFlightFromZeroInTheReciprocalSpaces) {
  constexpr int kPoints = 5000;
  const std::vector<float> t = grid(0.0f, 4.0f, kPoints);
  std::vector<float> y1, y2;
  for (float ti : t) {
    y1.push_back(100.0f + 0.01f * ti);
    y2.push_back(40.0f + 0.002f * ti);
  }
  for (const int space : {kQSpace, kStlSpace, kInverseDSpace}) {
    put_pattern(grv, 1, t, y1, "first.xy");
    put_pattern(grv, 2, t, y2, "second.xy");
    grv.p1[1] = grv.p1[2] = 5034.7f;
    grv.plot_options.p1_given = 1;
    grv.reflection_state.tof_data = 1;
    grv.pattern_counters.extra_curves = 0;
    grv.pattern_counters.current_pattern = 1;
    ASSERT_TRUE(run_x_space_chain(grv, kRawSpace, space));
    ASSERT_TRUE(std::isnan(grv.X(1, 1)));
    const std::string what = "space " + std::to_string(space);

    platform::queue_script_line("dialog \"- Difference curve -\" ok");
    ASSERT_EQ(make_difference_curve(grv), shell::command_outcome::done) << what;
    ASSERT_EQ(grv.nombre_de_points[3], kPoints) << what;
    for (int i = 1; i <= kPoints; ++i) {
      ASSERT_TRUE(grv.X(i, 3) == grv.X(i, 1) || (i == 1 && std::isnan(grv.X(1, 3)))) << what << i;
      ASSERT_FLOAT_EQ(grv.Y(i, 3), y1[i - 1] - y2[i - 1]) << what << ", point " << i;
    }
    for (const auto make : {sum_y_data, make_averaged_curve}) {
      ASSERT_EQ(make(grv), shell::command_outcome::done) << what;
      const float sum = y1[0] + y2[0];
      EXPECT_FLOAT_EQ(grv.Y(1, 3), make == sum_y_data ? sum : sum / 2) << what;
    }

    ASSERT_EQ(make_derivative_curve(grv), shell::command_outcome::done) << what;
    ASSERT_EQ(grv.nombre_de_points[3], kPoints - 1) << what;
    EXPECT_EQ(grv.X(1, 3), grv.X(2, 1)) << what;
    // Y = 100 + 0.01 t with t = c / x: dY/dx = -0.01 c / x^2 = -0.01 t / x.
    const int i = kPoints / 2;
    const double x = grv.X(i, 1), slope = -0.01 * t[i - 1] / x;
    EXPECT_NEAR(grv.Y(i - 1, 3), slope, 1e-3 * std::fabs(slope)) << what;

    // Back in the raw space the curve made in that space stands on the times of flight.
    grv.pattern_counters.extra_curves = 0;
    platform::queue_script_line("dialog \"- Difference curve -\" ok");
    make_difference_curve(grv);
    ASSERT_TRUE(run_x_space_chain(grv, space, kRawSpace));
    EXPECT_EQ(grv.X(1, 3), 0.0f) << what;
    EXPECT_NEAR(grv.X(kPoints, 3), t.back(), 1e-3f) << what;
  }
}

// Energies from 0 in d, where the energy 0 has no abscissa: the derivative runs over the others.
TEST_F(CurveArithmetic, DerivativeOfEnergiesFromZeroInD) {
  const std::vector<float> e = grid(0.0f, 0.5f, 41);
  std::vector<float> y;
  for (float ei : e) y.push_back(3.0f * ei);
  put_pattern(grv, 1, e, y, "energy.xy");
  grv.p1[1] = 6.2f;
  grv.plot_options.p1_given = 1;
  grv.reflection_state.energy_data = 1;
  grv.pattern_counters.current_pattern = 1;
  ASSERT_TRUE(run_x_space_chain(grv, kRawSpace, kDSpace));
  ASSERT_EQ(make_derivative_curve(grv), shell::command_outcome::done);
  ASSERT_EQ(grv.nombre_de_points[2], 40);
  // Y = 3 E = 3 p1 / d: dY/dd = -3 p1 / d^2.
  const double d = grv.X(20, 1), slope = -3 * 6.2 / (d * d);
  EXPECT_NEAR(grv.Y(19, 2), slope, 1e-2 * std::fabs(slope));
}

// Smoothing asks for the passes; Cancel or 0 makes no curve, and the number is offered again.
TEST_F(CurveArithmetic, Smoothing) {
  std::vector<float> y(16, 0.0f);
  y[7] = 32.0f;
  put_pattern(grv, 1, grid(1.0f, 1.0f, 16), y, "spike");
  grv.pattern_counters.current_pattern = 1;
  std::vector<int> offered;
  int answer = 1, confirmed = 1;
  grv.routines.ask_smoothing_iterations = [&](grv_def& g, int& passes) {
    offered.push_back(passes);
    if (confirmed) passes = answer;
    g.plot_options.dialog_confirmed = confirmed;
  };
  make_smoothed_curve(grv);
  ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
  EXPECT_EQ(slot_y(grv, 2),
            (std::vector<float>{0, 0, 0, 0, 1, 5, 10, 0, 10, 5, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(slot_y(grv, 1), y) << "the pattern stays";
  EXPECT_EQ(grv.Titre_fichier[2], "smoothed_curve");
  EXPECT_EQ(grv.format_codes.curve_description, "! spike smoothed_curve with  1 iterations:");
  EXPECT_EQ(log_text(), "          ! spike smoothed_curve with  1 iterations:\n");

  grv.Y(1, 2) = -1.0f;
  confirmed = 0;
  make_smoothed_curve(grv);
  answer = 0;
  confirmed = 1;
  make_smoothed_curve(grv);
  EXPECT_EQ(grv.Y(1, 2), -1.0f) << "no new curve";
  EXPECT_EQ(grv.pattern_counters.extra_curves, 1) << "left as it was";
  EXPECT_EQ(offered, (std::vector<int>{0, 1, 1}));
}

}  // namespace
}  // namespace plotter::analysis
