// X-space conversions: Bragg's law against published values, round trips of every conversion,
// whole chains over the shared state, the coefficient checks and the values that have no
// counterpart in the new space.
#include "plotter/analysis/x_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <numbers>
#include <vector>

#include "plotter/analysis/pattern_shifts.h"
#include "plotter/analysis/tests/analysis_testing.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::analysis {
namespace {

using testing::grid;
using testing::put_pattern;
using testing::slot_x;

constexpr double kPi = std::numbers::pi;
constexpr double kCuKalpha1 = 1.540598;  // angstroms

// Bragg's law: Cu K-alpha1 at 2theta 30 degrees is d = 2.97621 A; the silicon (111) reflection
// (a = 5.431020511 A, CODATA 2018) lies at 2theta 28.442 degrees.
TEST(XValues, BraggLaw) {
  EXPECT_NEAR(x_value::two_theta_to_d(30.0, kCuKalpha1), 2.97621, 5e-6);
  const double d111 = 5.431020511 / std::sqrt(3.0);
  EXPECT_NEAR(x_value::d_to_two_theta(d111, kCuKalpha1), 28.442, 5e-4);
  EXPECT_NEAR(x_value::two_theta_to_q(30.0, kCuKalpha1), 2 * kPi / 2.97621, 5e-6);
  EXPECT_NEAR(x_value::q_to_two_theta(2 * kPi / d111, kCuKalpha1), 28.442, 5e-4);
}

// Each conversion followed by its inverse returns the abscissa to 1e-9 relative.
TEST(XValues, RoundTrips) {
  const double lambda = kCuKalpha1, p1 = 5034.7;  // p1: microseconds per angstrom
  struct round_trip {
    const char* name;
    double (*there)(double x, double lambda, double p1);
    double (*back)(double x, double lambda, double p1);
    std::vector<double> values;
  };
  const round_trip trips[] = {
      {"2theta-Q", [](double x, double l, double) { return x_value::two_theta_to_q(x, l); },
       [](double x, double l, double) { return x_value::q_to_two_theta(x, l); },
       {0.5, 5.0, 28.442, 30.0, 90.0, 150.0, 179.0}},
      {"2theta-d", [](double x, double l, double) { return x_value::two_theta_to_d(x, l); },
       [](double x, double l, double) { return x_value::d_to_two_theta(x, l); },
       {0.5, 5.0, 28.442, 30.0, 90.0, 150.0, 179.0}},
      {"Q-d", [](double x, double, double) { return x_value::q_d(x); },
       [](double x, double, double) { return x_value::q_d(x); }, {0.01, 1.0, 2.1111, 25.0}},
      {"stl-d", [](double x, double, double) { return x_value::reciprocal(0.5, x); },
       [](double x, double, double) { return x_value::reciprocal(0.5, x); }, {0.002, 0.3, 1.7}},
      {"tof-Q", [](double x, double, double p) { return x_value::reciprocal(2 * kPi * p, x); },
       [](double x, double, double p) { return x_value::reciprocal(2 * kPi * p, x); },
       {1000.0, 12345.6, 19999.0}},
      {"d-energy", [](double x, double, double p) { return p / x; },
       [](double x, double, double p) { return p / x; }, {0.4, 2.5, 30.0}},
  };
  for (const round_trip& t : trips)
    for (double x : t.values)
      EXPECT_NEAR(t.back(t.there(x, lambda, p1), lambda, p1), x, 1e-9 * x) << t.name << ' ' << x;
}

// A fresh state with the fakes of the coefficient dialogs: like the dialogs, they give the slot
// the answer when it is a known value and say whether they did (an answer of 0 stands for Cancel).
class XSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::start_up(grv);
    grv.routines.ask_wavelength = [this](grv_def& g, int& slot) {
      wavelength_asked.push_back(slot);
      g.plot_options.wavelength_given = wavelength_answer > 0.1f ? 1 : 0;
      if (g.plot_options.wavelength_given != 0) g.longueur_onde[slot] = wavelength_answer;
    };
    grv.routines.ask_p1_coefficient = [this](grv_def& g, int& slot) {
      p1_asked.push_back(slot);
      g.plot_options.p1_given = p1_answer >= 1e-6f ? 1 : 0;
      if (g.plot_options.p1_given != 0) g.p1[slot] = p1_answer;
    };
  }

  // Two constant-wavelength patterns, an excluded region and the plot window.
  void load_two_theta_patterns() {
    put_pattern(grv, 1, grid(10.0f, 0.5f, 200), {});
    put_pattern(grv, 2, grid(20.0f, 0.25f, 300), {});
    grv.longueur_onde[1] = grv.longueur_onde[2] = static_cast<float>(kCuKalpha1);
    grv.plot_options.wavelength_given = 1;
    grv.reflection_state.cw_data = 1;
    grv.analysis_state.nb_excluded = 1;
    grv.angle_min_zone_exclue[1] = 40.0f;
    grv.angle_max_zone_exclue[1] = 45.0f;
    grv.plot_frame.window_xmin = 10.0f;
    grv.plot_frame.window_xmax = 109.5f;
  }

  grv_def grv;
  float wavelength_answer = 0, p1_answer = 0;
  std::vector<int> wavelength_asked, p1_asked;
};

void expect_relative(const std::vector<float>& got, const std::vector<float>& expected,
                     double tolerance, const std::string& what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], expected[i], tolerance * std::fabs(expected[i])) << what << " point " << i + 1;
}

// Through every space and back to the raw one, directly and via each other space: the stored
// single-precision abscissae, the excluded limits and the window come back to a few units in
// their last place.
TEST_F(XSpace, ChainsReturnToTheRawSpace) {
  load_two_theta_patterns();
  const std::vector<float> x1 = slot_x(grv, 1), x2 = slot_x(grv, 2);
  for (int via = kQSpace; via <= kInverseDSpace; ++via) {
    for (int other = kQSpace; other <= kInverseDSpace; ++other) {
      run_x_space_chain(grv, kRawSpace, via);
      run_x_space_chain(grv, via, other);
      run_x_space_chain(grv, other, kRawSpace);
      const std::string what = "via " + std::to_string(via) + " and " + std::to_string(other);
      expect_relative(slot_x(grv, 1), x1, 2e-6, what);
      expect_relative(slot_x(grv, 2), x2, 2e-6, what);
      EXPECT_NEAR(grv.angle_min_zone_exclue[1], 40.0f, 1e-4f) << what;
      EXPECT_NEAR(grv.angle_max_zone_exclue[1], 45.0f, 1e-4f) << what;
      EXPECT_NEAR(grv.plot_frame.window_xmin, 10.0f, 1e-4f) << what;
      EXPECT_NEAR(grv.plot_frame.window_xmax, 109.5f, 1e-4f) << what;
    }
  }
  EXPECT_TRUE(wavelength_asked.empty());
}

// ---- Every data kind through every path of spaces and back

enum class data_kind { two_theta, time_of_flight, energy };

constexpr double kTofP1 = 5034.7;      // microseconds per angstrom
constexpr double kEnergyP1 = 6.19921;  // keV angstrom: E d = const

// The abscissa of a point in an X space by the textbook relations, from its raw value:
// d = lambda / (2 sin theta), Q = 4 pi sin(theta) / lambda = 2 pi / d, sin(theta)/lambda = 1 / 2d,
// t = p1 d for a time of flight, E d = p1 for an energy, with the wavelength or p1 given (by
// default Cu K-alpha1 and the p1 values above). Not a number where the relation gives none (d of
// an angle or an energy of 0; Q, sin(theta)/lambda and 1/d of a time of 0).
double textbook(data_kind kind, int space, double raw, double coefficient = 0) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  if (space == kRawSpace) return raw;
  double inverse_d = 0;  // 1/d, which the other spaces follow
  switch (kind) {
    case data_kind::two_theta:
      inverse_d = 2 * std::sin(kPi * raw / 360) / (coefficient != 0 ? coefficient : kCuKalpha1);
      break;
    case data_kind::time_of_flight:
      if (raw == 0) return space == kDSpace ? 0.0 : none;
      inverse_d = (coefficient != 0 ? coefficient : kTofP1) / raw;
      break;
    case data_kind::energy: inverse_d = raw / (coefficient != 0 ? coefficient : kEnergyP1); break;
  }
  switch (space) {
    case kQSpace: return 2 * kPi * inverse_d;
    case kDSpace: return inverse_d == 0 ? none : 1 / inverse_d;
    case kStlSpace: return inverse_d / 2;
    default: return inverse_d;
  }
}

// The abscissae of a data file as the readers read its numbers.
std::vector<float> as_read(const std::vector<std::string>& texts) {
  std::vector<float> x;
  for (const std::string& t : texts) x.push_back(std::strtof(t.c_str(), nullptr));
  return x;
}

// -0.10, -0.09, ..., 0.10 as a file writes them.
std::vector<std::string> through_zero(double step) {
  std::vector<std::string> texts;
  char text[32];
  for (int i = -10; i <= 10; ++i) {
    std::snprintf(text, sizeof text, "%.4f", i * step);
    texts.push_back(text);
  }
  return texts;
}

struct data_case {
  const char* name;
  data_kind kind;
  std::vector<std::string> texts;
};

std::vector<data_case> data_cases() {
  return {
      {"2theta through 0", data_kind::two_theta, through_zero(0.01)},
      {"2theta from 0", data_kind::two_theta, {"0", "0.000001", "0.05", "0.1", "5", "28.442", "150"}},
      {"2theta below 0", data_kind::two_theta, {"-120", "-30.5", "-0.2", "-0.0"}},
      {"t.o.f. through 0", data_kind::time_of_flight, through_zero(25.0)},
      {"t.o.f. from 0", data_kind::time_of_flight, {"0", "0.5", "12.5", "1000", "19999.5"}},
      {"t.o.f. below 0", data_kind::time_of_flight, {"-3000", "-0.001", "-0.0"}},
      {"energy through 0", data_kind::energy, through_zero(0.5)},
      {"energy from 0", data_kind::energy, {"0", "0.001", "0.5", "12.4", "60"}},
      {"energy below 0", data_kind::energy, {"-20", "-0.01", "-0.0"}},
  };
}

// Every data kind, through every path of spaces in any order, some repeated: in each space every
// point of the pattern shown, of a hidden one and of the curve made on it has its textbook value
// (a point of 0 none where the relation gives none), and back in the raw space every point is its
// file's value, a 0 of its sign exactly, the others to one unit in the last place of single
// precision.
TEST_F(XSpace, EveryPathBringsBackTheFilesAbscissae) {
  const std::vector<std::vector<int>> paths = {
      {kQSpace},
      {kDSpace},
      {kStlSpace},
      {kInverseDSpace},
      {kQSpace, kDSpace},
      {kDSpace, kQSpace},
      {kStlSpace, kDSpace},
      {kInverseDSpace, kDSpace, kStlSpace},
      {kQSpace, kStlSpace, kInverseDSpace, kDSpace, kQSpace},
      {kDSpace, kInverseDSpace, kQSpace, kDSpace, kStlSpace, kDSpace, kQSpace, kDSpace},
  };
  for (const data_case& c : data_cases()) {
    const std::vector<float> file = as_read(c.texts);
    for (const std::vector<int>& path : paths) {
      std::string what = std::string(c.name) + ", via";
      for (int space : path) what += ' ' + std::to_string(space);
      grv.pattern_counters.pattern_count = 0;
      for (int slot = 1; slot <= 3; ++slot) {
        put_pattern(grv, slot, file, {});
        grv.longueur_onde[slot] = static_cast<float>(kCuKalpha1);
        grv.p1[slot] = static_cast<float>(c.kind == data_kind::energy ? kEnergyP1 : kTofP1);
      }
      grv.trace_pattern[2] = 0;  // hidden
      grv.pattern_counters.pattern_count = 2;
      grv.pattern_counters.extra_curves = 1;  // the curve made on pattern 1
      grv.search_pattern[3] = 1;
      grv.plot_options.wavelength_given = grv.plot_options.p1_given = 1;
      grv.reflection_state.cw_data = c.kind == data_kind::two_theta ? 1 : 0;
      grv.reflection_state.tof_data = c.kind == data_kind::time_of_flight ? 1 : 0;
      grv.reflection_state.energy_data = c.kind == data_kind::energy ? 1 : 0;
      grv.plot_frame.window_xmin = file.front();
      grv.plot_frame.window_xmax = file.back();

      int from = kRawSpace;
      for (int space : path) {
        ASSERT_TRUE(run_x_space_chain(grv, from, space)) << what;
        from = space;
        for (int slot = 1; slot <= 3; ++slot)
          for (std::size_t i = 0; i < file.size(); ++i) {
            const double expected = textbook(c.kind, space, file[i]);
            const float got = grv.X(static_cast<int>(i) + 1, slot);
            if (std::isnan(expected))
              EXPECT_TRUE(std::isnan(got)) << what << ": slot " << slot << ' ' << c.texts[i]
                                           << " in space " << space << " is " << got;
            else
              EXPECT_NEAR(got, expected, 1e-6 * std::fabs(expected))
                  << what << ": slot " << slot << ' ' << c.texts[i] << " in space " << space;
          }
      }
      ASSERT_TRUE(run_x_space_chain(grv, from, kRawSpace)) << what;
      for (int slot = 1; slot <= 3; ++slot)
        for (std::size_t i = 0; i < file.size(); ++i) {
          const float got = grv.X(static_cast<int>(i) + 1, slot);
          if (file[i] == 0.0f) {
            EXPECT_TRUE(got == 0.0f && std::signbit(got) == std::signbit(file[i]))
                << what << ": slot " << slot << ' ' << c.texts[i] << " came back as " << got;
          } else {
            const float inf = std::numeric_limits<float>::infinity();
            EXPECT_TRUE(got == file[i] || got == std::nextafter(file[i], inf) ||
                        got == std::nextafter(file[i], -inf))
                << what << ": slot " << slot << ' ' << c.texts[i] << " came back as " << got;
          }
        }
    }
  }
}

// Grids of a file as its numbers are written: count values from `first` by `step`.
std::vector<std::string> written_grid(double first, double step, int count, const char* format) {
  std::vector<std::string> texts;
  char text[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, format, first + i * step);
    texts.push_back(text);
  }
  return texts;
}

// Whether the single-precision value is the double one rounded once: within half a unit in its
// last place (a value rounded twice, through another space, may lie a whole unit away).
bool rounded_once(float got, double exact) {
  const float nearest = static_cast<float>(exact);
  const double unit = std::nextafter(std::fabs(nearest), std::numeric_limits<float>::infinity()) -
                      std::fabs(nearest);
  return std::fabs(got - exact) <= 0.5000001 * unit;
}

// Grids of each data kind reached through Q in every other space and brought back: in each space
// every value is the textbook value of its file's rounded once, and back in the raw space every
// value is its file's, bit for bit. A time-of-flight grid came back as 2011.99988 for 2012.00 on
// 503 of 4,501 points; 2theta 170.00 as 170.00003 and 179.99 as 179.98375 with a wavelength of
// 1.909; sin(theta)/lambda and 1/d, reached through Q, were rounded twice.
TEST_F(XSpace, EverySpaceIsOneConversionFromTheFilesValues) {
  struct grid_case {
    const char* name;
    data_kind kind;
    double coefficient;  // the wavelength, or p1
    std::vector<std::string> texts;
  };
  const grid_case cases[] = {
      {"t.o.f. 2000 to 20000 by 4", data_kind::time_of_flight, 5000,
       written_grid(2000, 4, 4501, "%.2f")},
      {"2theta 170 to 180, lambda 1.909", data_kind::two_theta, 1.909,
       written_grid(170, 0.01, 1001, "%.2f")},
      {"energy 5 to 60 keV", data_kind::energy, kEnergyP1, written_grid(5, 0.005, 11001, "%.3f")},
  };
  for (const grid_case& c : cases) {
    const std::vector<float> file = as_read(c.texts);
    put_pattern(grv, 1, file, {});
    const float coefficient = static_cast<float>(c.coefficient);  // as the slot holds it
    grv.longueur_onde[1] = grv.p1[1] = coefficient;
    grv.plot_options.wavelength_given = grv.plot_options.p1_given = 1;
    grv.reflection_state.cw_data = c.kind == data_kind::two_theta ? 1 : 0;
    grv.reflection_state.tof_data = c.kind == data_kind::time_of_flight ? 1 : 0;
    grv.reflection_state.energy_data = c.kind == data_kind::energy ? 1 : 0;
    for (int space : {kQSpace, kDSpace, kStlSpace, kInverseDSpace}) {
      const std::string what = std::string(c.name) + " in space " + std::to_string(space);
      ASSERT_TRUE(run_x_space_chain(grv, kRawSpace, kQSpace)) << what;
      ASSERT_TRUE(run_x_space_chain(grv, kQSpace, space)) << what;
      int wrong = 0;
      for (std::size_t i = 0; i < file.size(); ++i) {
        const double expected = textbook(c.kind, space, file[i], coefficient);
        if (!rounded_once(grv.X(static_cast<int>(i) + 1, 1), expected) && wrong++ < 3)
          ADD_FAILURE() << what << ": " << c.texts[i] << " gives " << grv.X(static_cast<int>(i) + 1, 1)
                        << ", not " << expected << " rounded once";
      }
      ASSERT_TRUE(run_x_space_chain(grv, space, kRawSpace)) << what;
      wrong = 0;
      for (std::size_t i = 0; i < file.size(); ++i)
        if (grv.X(static_cast<int>(i) + 1, 1) != file[i] && wrong++ < 3)
          ADD_FAILURE() << what << ", back: " << c.texts[i] << " came back as "
                        << grv.X(static_cast<int>(i) + 1, 1);
    }
  }
}

// What moves the abscissae moves the raw ones: a shift in 2theta, then Q and back, gives the
// shifted values exactly; a shift in Q gives, back in 2theta, the one conversion of the shifted
// Q values; a new wavelength given in d gives, back in 2theta, the file's values exactly.
TEST_F(XSpace, AbscissaeMovedOrReExpressedComeBackFromTheirOwnValues) {
  load_two_theta_patterns();
  float shift = 0.013f;
  apply_x_shift(grv, shift);
  const std::vector<float> shifted = slot_x(grv, 2);
  run_x_space_chain(grv, kRawSpace, kQSpace);
  run_x_space_chain(grv, kQSpace, kRawSpace);
  EXPECT_EQ(slot_x(grv, 2), shifted) << "shifted in 2theta";

  run_x_space_chain(grv, kRawSpace, kQSpace);
  apply_x_shift(grv, shift);
  const std::vector<float> shifted_q = slot_x(grv, 2);
  run_x_space_chain(grv, kQSpace, kRawSpace);
  for (std::size_t i = 0; i < shifted_q.size(); ++i)
    ASSERT_EQ(grv.X(static_cast<int>(i) + 1, 2),
              static_cast<float>(x_value::q_to_two_theta(shifted_q[i], grv.longueur_onde[2])))
        << "shifted in Q, point " << i + 1;

  load_two_theta_patterns();
  const std::vector<float> file = slot_x(grv, 1);
  run_x_space_chain(grv, kRawSpace, kDSpace);
  grv.pattern_counters.x_space = kDSpace;
  ASSERT_TRUE(shell::set_pattern_coefficient(grv, 1, shell::coefficient::wavelength, 0.7093f));
  for (std::size_t i = 0; i < file.size(); ++i)
    ASSERT_TRUE(rounded_once(grv.X(static_cast<int>(i) + 1, 1), x_value::two_theta_to_d(file[i], 0.7093f)))
        << "in d with the new wavelength, point " << i + 1;
  run_x_space_chain(grv, kDSpace, kRawSpace);
  EXPECT_EQ(slot_x(grv, 1), file) << "back in 2theta";
}

// Each space's values after the chain from 2theta: Q, d, sin(theta)/lambda and 1/d of 30 degrees.
TEST_F(XSpace, ValuesInEverySpace) {
  put_pattern(grv, 1, {30.0f}, {});
  grv.longueur_onde[1] = static_cast<float>(kCuKalpha1);
  grv.plot_options.wavelength_given = 1;
  const double d = 2.976209;
  const struct {
    int space;
    double value;
  } cases[] = {{kQSpace, 2 * kPi / d}, {kDSpace, d}, {kStlSpace, 0.5 / d}, {kInverseDSpace, 1 / d}};
  for (const auto& c : cases) {
    run_x_space_chain(grv, kRawSpace, c.space);
    EXPECT_NEAR(grv.X(1, 1), c.value, 2e-6 * c.value) << "space " << c.space;
    run_x_space_chain(grv, c.space, kRawSpace);
  }
}

// Time of flight and energy go through p1: t.o.f. = p1 d, energy = p1 / d.
TEST_F(XSpace, TimeOfFlightAndEnergy) {
  put_pattern(grv, 1, {5034.7f, 10069.4f}, {});
  grv.p1[1] = 5034.7f;
  grv.plot_options.p1_given = 1;
  grv.reflection_state.tof_data = 1;
  run_x_space_chain(grv, kRawSpace, kDSpace);
  EXPECT_NEAR(grv.X(1, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(grv.X(2, 1), 2.0f, 1e-6f);
  run_x_space_chain(grv, kDSpace, kQSpace);
  EXPECT_NEAR(grv.X(2, 1), kPi, 1e-6);
  run_x_space_chain(grv, kQSpace, kRawSpace);
  EXPECT_NEAR(grv.X(2, 1), 10069.4f, 2e-3f);

  grv.reflection_state.tof_data = 0;
  grv.reflection_state.energy_data = 1;
  grv.p1[1] = 6.2f;  // keV angstrom
  put_pattern(grv, 1, {3.1f, 62.0f, 0.0f, -1.0f}, {});
  run_x_space_chain(grv, kRawSpace, kDSpace);
  EXPECT_FLOAT_EQ(grv.X(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(grv.X(2, 1), 0.1f);
  EXPECT_TRUE(std::isnan(grv.X(3, 1))) << "an energy of 0 has no d";
  EXPECT_FLOAT_EQ(grv.X(4, 1), -6.2f) << "a negative energy has a negative d";
  run_x_space_chain(grv, kDSpace, kQSpace);
  run_x_space_chain(grv, kQSpace, kRawSpace);
  EXPECT_NEAR(grv.X(1, 1), 3.1f, 1e-6f);
  EXPECT_NEAR(grv.X(2, 1), 62.0f, 1e-4f);
  EXPECT_EQ(grv.X(3, 1), 0.0f);
  EXPECT_NEAR(grv.X(4, 1), -1.0f, 1e-6f);
}

// The arcsine beyond 1: lambda Q / (4 pi) of absolute value 1 or more gives 180 degrees of its
// sign, for points, limits and window alike; a d near 0 gives 180 degrees too.
TEST_F(XSpace, ArcsineBeyondOne) {
  grv.longueur_onde[1] = 2.0f;
  grv.plot_options.wavelength_given = 1;
  grv.analysis_state.nb_excluded = 1;
  auto run = [&](int from, int to, std::vector<float> x, float lower, float upper) {
    put_pattern(grv, 1, x, {});
    grv.angle_min_zone_exclue[1] = lower;
    grv.angle_max_zone_exclue[1] = upper;
    grv.plot_frame.window_xmin = lower;
    grv.plot_frame.window_xmax = upper;
    run_x_space_chain(grv, from, to);
    return slot_x(grv, 1);
  };
  EXPECT_EQ(run(kQSpace, kRawSpace, {7.0f, 6.3f, -6.3f}, 6.3f, 7.0f),
            (std::vector<float>{180.0f, 180.0f, -180.0f}));
  EXPECT_EQ(grv.angle_max_zone_exclue[1], 180.0f);
  EXPECT_EQ(grv.plot_frame.window_xmax, 180.0f);
  EXPECT_EQ(run(kDSpace, kRawSpace, {1e-7f, 0.0f}, 1.0f, 2.0f), (std::vector<float>{180.0f, 180.0f}));
}

// A zero abscissa of a reciprocal conversion has no value: it becomes the no-abscissa mark and
// stays so through later conversions; limits and window stay finite and ordered.
TEST_F(XSpace, ZeroAbscissaeOfReciprocalConversions) {
  grv.p1[1] = 1000.0f;
  grv.longueur_onde[1] = 1.5f;
  grv.plot_options.p1_given = grv.plot_options.wavelength_given = 1;
  grv.analysis_state.nb_excluded = 1;
  struct zero_case {
    const char* name;
    int from, to;
    int tof_data, energy_data;  // the raw space's data kind
  };
  const zero_case cases[] = {{"tof-Q", kRawSpace, kQSpace, 1, 0},
                             {"stl-d", kStlSpace, kDSpace, 0, 0},
                             {"Q-d", kQSpace, kDSpace, 0, 0},
                             {"d-energy", kDSpace, kRawSpace, 0, 1}};
  for (const zero_case& c : cases) {
    grv.reflection_state.tof_data = c.tof_data;
    grv.reflection_state.energy_data = c.energy_data;
    put_pattern(grv, 1, {0.0f, 0.5f, 1.0f, 2.0f}, {});
    grv.angle_min_zone_exclue[1] = 0.0f;
    grv.angle_max_zone_exclue[1] = 0.5f;
    grv.plot_frame.window_xmin = 0.0f;
    grv.plot_frame.window_xmax = 2.0f;
    run_x_space_chain(grv, c.from, c.to);
    const float lower = grv.angle_min_zone_exclue[1], upper = grv.angle_max_zone_exclue[1];
    const float xmin = grv.plot_frame.window_xmin, xmax = grv.plot_frame.window_xmax;
    EXPECT_TRUE(std::isfinite(lower) && std::isfinite(upper) && lower <= upper)
        << c.name << ": region " << lower << ' ' << upper;
    EXPECT_TRUE(std::isfinite(xmin) && std::isfinite(xmax) && xmin < xmax)
        << c.name << ": window " << xmin << ' ' << xmax;
    // The window and the region reach the far end of the converted data.
    float far_end = -1e30f;
    for (float x : slot_x(grv, 1))
      if (std::isfinite(x)) far_end = std::max(far_end, x);
    EXPECT_EQ(xmax, far_end) << c.name;
    EXPECT_EQ(upper, far_end) << c.name;
  }
}

// A slot that is not plotted converts with its own wavelength as a plotted one does; the window of
// Q to 2theta follows the smallest wavelength of all slots, that of 2theta to Q the first plotted
// slot; the regions follow slot 1.
TEST_F(XSpace, SlotsAndWindowCoefficients) {
  put_pattern(grv, 1, {20.0f}, {});
  put_pattern(grv, 2, {20.0f}, {});
  put_pattern(grv, 3, {20.0f}, {});
  grv.longueur_onde[1] = 0.5f;
  grv.longueur_onde[2] = 0.7f;
  grv.longueur_onde[3] = 1.2f;
  grv.trace_pattern[1] = 0;
  grv.plot_options.wavelength_given = 1;
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = 20.0f;
  grv.angle_max_zone_exclue[1] = 30.0f;
  grv.plot_frame.window_xmin = 20.0f;
  grv.plot_frame.window_xmax = 30.0f;

  run_x_space_chain(grv, kRawSpace, kQSpace);
  EXPECT_NEAR(grv.X(1, 1), x_value::two_theta_to_q(20.0, 0.5), 1e-5) << "not plotted";
  EXPECT_NEAR(grv.X(1, 2), x_value::two_theta_to_q(20.0, 0.7), 1e-5);
  EXPECT_NEAR(grv.X(1, 3), x_value::two_theta_to_q(20.0, 1.2), 1e-5);
  EXPECT_NEAR(grv.angle_min_zone_exclue[1], x_value::two_theta_to_q(20.0, 0.5), 1e-5) << "slot 1";
  EXPECT_NEAR(grv.plot_frame.window_xmin, x_value::two_theta_to_q(20.0, 0.7), 1e-5) << "first plotted";

  run_x_space_chain(grv, kQSpace, kRawSpace);
  EXPECT_NEAR(grv.X(1, 1), 20.0f, 1e-4f) << "not plotted";
  EXPECT_NEAR(grv.X(1, 2), 20.0f, 1e-4f);
  EXPECT_NEAR(grv.X(1, 3), 20.0f, 1e-4f);
  EXPECT_NEAR(grv.angle_min_zone_exclue[1], 20.0f, 1e-4f);
  // The window comes back through the smallest wavelength, slot 1's though it is not plotted.
  EXPECT_NEAR(grv.plot_frame.window_xmin,
              x_value::q_to_two_theta(x_value::two_theta_to_q(20.0, 0.7), 0.5), 1e-4);

  // With one pattern loaded the window follows slot 1 in both directions.
  grv.pattern_counters.pattern_count = 1;
  grv.trace_pattern[1] = 1;
  grv.plot_frame.window_xmin = 20.0f;
  run_x_space_chain(grv, kRawSpace, kQSpace);
  EXPECT_NEAR(grv.plot_frame.window_xmin, x_value::two_theta_to_q(20.0, 0.5), 1e-5);
  run_x_space_chain(grv, kQSpace, kRawSpace);
  EXPECT_NEAR(grv.plot_frame.window_xmin, 20.0f, 1e-4f);
}

// The extra curve after the loaded patterns is converted with them.
TEST_F(XSpace, ExtraCurveIsConverted) {
  put_pattern(grv, 1, {30.0f}, {});
  grv.X(1, 2) = 30.0f;
  grv.nombre_de_points[2] = 1;
  grv.trace_pattern[2] = 1;
  grv.pattern_counters.extra_curves = 1;
  grv.longueur_onde[1] = grv.longueur_onde[2] = static_cast<float>(kCuKalpha1);
  grv.plot_options.wavelength_given = 1;
  run_x_space_chain(grv, kRawSpace, kDSpace);
  EXPECT_NEAR(grv.X(1, 2), 2.97621f, 1e-5f);
}

// Check W: a missing wavelength is asked for; Cancel converts nothing and leaves regions and window
// alone; a wavelength that a slot holds is known whatever the flag.
TEST_F(XSpace, WavelengthCheck) {
  load_two_theta_patterns();
  grv.longueur_onde[2] = 0.0f;
  wavelength_answer = 0.7f;
  run_x_space_chain(grv, kRawSpace, kDSpace);
  EXPECT_EQ(wavelength_asked, std::vector<int>{2});
  EXPECT_NEAR(grv.X(1, 2), x_value::two_theta_to_d(20.0, 0.7), 1e-5);

  load_two_theta_patterns();
  grv.longueur_onde[1] = 0.0f;
  wavelength_answer = 0.0f;  // Cancel
  wavelength_asked.clear();
  run_x_space_chain(grv, kRawSpace, kDSpace);
  EXPECT_EQ(wavelength_asked, std::vector<int>{1});
  EXPECT_EQ(grv.X(1, 2), 20.0f);
  EXPECT_EQ(grv.angle_min_zone_exclue[1], 40.0f);
  EXPECT_EQ(grv.plot_frame.window_xmax, 109.5f);

  // A refused member stops the chain: sin(theta)/lambda is not taken of the raw abscissae.
  run_x_space_chain(grv, kRawSpace, kStlSpace);
  EXPECT_EQ(grv.X(1, 1), 10.0f);

  // Held by the slots, not known by the flag (a doublet search stored it, say): converted without
  // a question, and the flag then says that the conversion went through.
  load_two_theta_patterns();
  grv.plot_options.wavelength_given = 0;
  wavelength_asked.clear();
  run_x_space_chain(grv, kRawSpace, kQSpace);
  EXPECT_TRUE(wavelength_asked.empty());
  EXPECT_NEAR(grv.X(1, 1), x_value::two_theta_to_q(10.0, kCuKalpha1), 1e-5);
  EXPECT_EQ(grv.plot_options.wavelength_given, 1);
}

// The p1 check of energy and time-of-flight data alike takes the p1 that a slot holds, whatever
// the flag says, asks for a missing one before any slot is converted and, when refused, converts
// and stores nothing.
TEST_F(XSpace, P1Checks) {
  put_pattern(grv, 1, {2.0f}, {});
  put_pattern(grv, 2, {4.0f}, {});
  grv.p1[1] = 10.0f;
  grv.p1[2] = 8.0f;
  grv.reflection_state.energy_data = 1;
  run_x_space_chain(grv, kRawSpace, kDSpace);  // energy to d
  EXPECT_TRUE(p1_asked.empty());
  EXPECT_FLOAT_EQ(grv.X(1, 1), 10.0f / 2.0f);
  EXPECT_FLOAT_EQ(grv.X(1, 2), 8.0f / 4.0f);
  // A pattern without p1 beside one whose p1 is known: asked for (energy / 0 has no d).
  put_pattern(grv, 1, {2.0f}, {});
  put_pattern(grv, 2, {4.0f}, {});
  grv.p1[2] = 0.0f;
  p1_answer = 6.0f;
  run_x_space_chain(grv, kRawSpace, kDSpace);
  EXPECT_EQ(p1_asked, std::vector<int>{2});
  EXPECT_FLOAT_EQ(grv.X(1, 2), 6.0f / 4.0f);

  put_pattern(grv, 1, {2.0f}, {});
  put_pattern(grv, 2, {4.0f}, {});
  grv.p1[1] = 10.0f;
  grv.p1[2] = 0.0f;
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = 1.0f;
  grv.angle_max_zone_exclue[1] = 3.0f;
  p1_answer = 0.0f;  // Cancel
  p1_asked.clear();
  grv.reflection_state.energy_data = 0;
  grv.reflection_state.tof_data = 1;
  run_x_space_chain(grv, kDSpace, kRawSpace);  // d to time of flight
  EXPECT_EQ(p1_asked, std::vector<int>{2});
  EXPECT_FLOAT_EQ(grv.X(1, 1), 2.0f) << "not converted before the refusal";
  EXPECT_FLOAT_EQ(grv.X(1, 2), 4.0f);
  EXPECT_FLOAT_EQ(grv.angle_max_zone_exclue[1], 3.0f);

  // Again: slot 1's p1 is known, slot 2's asked for; both converted once.
  p1_answer = 8.0f;
  p1_asked.clear();
  run_x_space_chain(grv, kDSpace, kRawSpace);
  EXPECT_EQ(p1_asked, std::vector<int>{2});
  EXPECT_FLOAT_EQ(grv.X(1, 1), 20.0f);
  EXPECT_FLOAT_EQ(grv.X(1, 2), 32.0f);
  EXPECT_EQ(grv.plot_options.p1_given, 1);
}

}  // namespace
}  // namespace plotter::analysis
