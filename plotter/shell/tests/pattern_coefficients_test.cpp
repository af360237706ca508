// A pattern's wavelength and p1: a new value given while the pattern is shown in Q, d,
// sin(theta)/lambda or 1/d leaves its abscissae, the curves made on it, the excluded regions and
// the window those of the new value (Bragg's law, t.o.f. = p1 d, energy = p1 / d); a value that
// is not a known one changes nothing.
#include "plotter/shell/pattern_coefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "plotter/shell/tests/shell_testing.h"

namespace plotter::shell {
namespace {

// d of a raw abscissa with the coefficient c, by data kind.
double d_of(data_kind kind, double raw, double c) {
  switch (kind) {
    case data_kind::time_of_flight: return raw / c;
    case data_kind::energy: return c / raw;
    default: return c / (2 * std::sin(raw * std::numbers::pi / 360));
  }
}

// d in X space 2 (Q), 3 (d), 4 (sin(theta)/lambda) or 5 (1/d).
double in_space(int space, double d) {
  switch (space) {
    case 2: return 2 * std::numbers::pi / d;
    case 3: return d;
    case 4: return 0.5 / d;
    default: return 1 / d;
  }
}

TEST(PatternCoefficients, ANewValueKeepsTheAbscissaeShownThoseOfTheRawSpace) {
  struct kind_case {
    const char* name;
    data_kind kind;
    double raw, before, after;
  };
  const kind_case kinds[] = {{"2theta", data_kind::constant_wavelength, 30.0, 2.5, 1.540598},
                             {"t.o.f.", data_kind::time_of_flight, 10000.0, 5000.0, 4321.5},
                             {"energy", data_kind::energy, 20.0, 6.2, 7.5}};
  grv_def grv;
  testing::start_up(grv);
  grv.pattern_counters.pattern_count = 3;
  grv.analysis_state.nb_excluded = 1;
  for (const kind_case& k : kinds)
    for (int space = 1; space <= 5; ++space) {
      SCOPED_TRACE(std::string(k.name) + " in X space " + std::to_string(space));
      reflection_state_record& r = grv.reflection_state;
      r.cw_data = k.kind == data_kind::constant_wavelength;
      r.tof_data = k.kind == data_kind::time_of_flight;
      r.energy_data = k.kind == data_kind::energy;
      const coefficient which = coefficient_of_kind(k.kind);
      grv.pattern_counters.x_space = space;
      const float shown = space == 1
                              ? static_cast<float>(k.raw)
                              : static_cast<float>(in_space(space, d_of(k.kind, k.raw, k.before)));
      // Pattern 1, a curve made on it (2) and a pattern of its own (3), all at that abscissa.
      for (int j = 1; j <= 3; ++j) {
        grv.nombre_de_points[j] = 1;
        grv.X(1, j) = shown;
        grv.longueur_onde[j] = grv.p1[j] = static_cast<float>(k.before);
        unlink_curve(grv, j);
      }
      link_curve(grv, 2, 1);
      grv.angle_min_zone_exclue[1] = grv.angle_max_zone_exclue[1] = shown;
      grv.plot_frame.window_xmin = grv.plot_frame.window_xmax = shown;

      EXPECT_FALSE(
          set_pattern_coefficient(grv, 1, which, which == coefficient::p1 ? -5000.0f : 0.1f));
      EXPECT_EQ(coefficient_of(grv, which, 1), static_cast<float>(k.before)) << "refused";
      ASSERT_TRUE(set_pattern_coefficient(grv, 1, which, static_cast<float>(k.after)));

      const double expected = space == 1 ? k.raw : in_space(space, d_of(k.kind, k.raw, k.after));
      const double tolerance = 1e-6 * std::fabs(expected);
      EXPECT_NEAR(grv.X(1, 1), expected, tolerance) << "the pattern";
      EXPECT_NEAR(grv.X(1, 2), expected, tolerance) << "the curve made on it";
      EXPECT_NEAR(grv.angle_min_zone_exclue[1], expected, tolerance) << "the excluded region";
      EXPECT_NEAR(grv.plot_frame.window_xmax, expected, tolerance) << "the window";
      EXPECT_EQ(grv.X(1, 3), shown) << "a pattern of its own";
      EXPECT_EQ(coefficient_of(grv, which, 2), static_cast<float>(k.after));
      EXPECT_EQ(coefficient_of(grv, which, 3), static_cast<float>(k.before));
    }
}

// The curves of a profile file are made on its observed pattern: a curve made on one of them (the
// points picked on the ticks) is made on that pattern too, and a wavelength given to any of them
// goes to the pattern and all its curves, in d re-expressing them with the excluded region.
TEST(PatternCoefficients, ACurveMadeOnACurveIsMadeOnItsPattern) {
  grv_def grv;
  testing::start_up(grv);
  grv.pattern_counters.pattern_count = 5;
  grv.pattern_counters.x_space = 3;
  grv.reflection_state.cw_data = 1;
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = grv.angle_max_zone_exclue[1] = 2.0f;
  for (int j = 1; j <= 5; ++j) {
    grv.nombre_de_points[j] = 1;
    grv.X(1, j) = 2.0f;  // d of 1.5406 angstrom
  }
  grv.longueur_onde[1] = 1.5406f;
  for (int j = 2; j <= 4; ++j) link_curve(grv, j, 1);
  link_curve(grv, 5, 4);
  ASSERT_TRUE(set_pattern_coefficient(grv, 5, coefficient::wavelength, 0.7093f));
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ(coefficient_of(grv, coefficient::wavelength, j), 0.7093f) << "slot " << j;
    EXPECT_NEAR(grv.X(1, j), 2.0 * 0.7093 / 1.5406, 1e-6) << "slot " << j;
  }
  EXPECT_NEAR(grv.angle_min_zone_exclue[1], 2.0 * 0.7093 / 1.5406, 1e-6);
}

}  // namespace
}  // namespace plotter::shell
