// Tests of user form-factor tables: interpolation at and between the points, refused tables,
// and the Gaussian fit with its gradient.
#include "refine/crystal/form_factor_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/fatal.h"
#include "refine/crystal/element_tables.h"

namespace {

// Builds species 1 (index 0) as a user table named "usr " with the points in the order given;
// interpolation relies on ascending abscissae.
refine::crystal::species_tables table_of(std::initializer_list<std::pair<float, float>> points) {
  refine::crystal::species_tables species;
  species.scattering_species[0] = "usr ";
  int n = 0;
  for (const auto& [x, y] : points) {
    species.table_abscissa[0][n] = x;
    species.table_values[0][n] = y;
    ++n;
  }
  species.table_length[0] = n;
  return species;
}

TEST(InterpolateFormFactor, EndsInnerPointsAndBetween) {
  const auto species = table_of({{100.0f, 8.0f}, {200.0f, 6.0f}, {400.0f, 2.0f}});
  const struct {
    float x, f;
  } cases[] = {{50.0f, 8.0f}, {100.0f, 8.0f}, {150.0f, 7.0f}, {200.0f, 6.0f},
               {300.0f, 4.0f}, {400.0f, 2.0f}, {900.0f, 2.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(refine::crystal::interpolate_form_factor(species, 1, c.x, 1), c.f, 1e-5) << c.x;
  const auto single = table_of({{300.0f, 5.5f}});
  // A one-point table is a constant at every abscissa.
  for (float x : {0.0f, 300.0f, 1000.0f})
    EXPECT_EQ(refine::crystal::interpolate_form_factor(single, 1, x, 1), 5.5f);
}

TEST(InterpolateFormFactor, EmptyOrDisorderedTableStops) {
  refine::crystal::species_tables empty;
  // A default species has a length of 0.
  EXPECT_THROW(refine::crystal::interpolate_form_factor(empty, 1, 100.0f, 1), platform::FatalStop);
  // The abscissa 300 comes before 200.
  const auto disordered = table_of({{100.0f, 8.0f}, {300.0f, 6.0f}, {200.0f, 2.0f}, {400.0f, 1.0f}});
  EXPECT_THROW(refine::crystal::interpolate_form_factor(disordered, 1, 350.0f, 1),
               platform::FatalStop);
}

// Fills the fit points of a pattern with f(s) at n values of s from 0 to 1.
template <class F>
refine::crystal::form_factor_fit points_of(int n, F f) {
  refine::crystal::form_factor_fit fit;
  for (int i = 0; i < n; ++i) {
    // A single point is placed at s = 0.3.
    fit.abscissa[i] = n > 1 ? static_cast<float>(i) / (n - 1) : 0.3f;
    fit.value[i] = f(fit.abscissa[i]);
  }
  return fit;
}

TEST(FitFormFactor, ParametersUsedByPointCount) {
  const auto decay = [](float s) { return 10.0f * std::exp(-3.0f * s * s) + 1.0f; };
  const struct {
    int n;
    int moved;  // parameters that the model uses
  } cases[] = {{12, 9}, {9, 9}, {8, 8}, {2, 2}, {1, 1}};
  for (const auto& c : cases) {
    auto fit = points_of(c.n, decay);
    refine::crystal::species_tables species;
    refine::crystal::fit_form_factor(fit, species, 1, c.n, 1);
    const auto& v = species.table_values[0];
    for (int j = c.moved; j < 9; ++j) {
      // With fewer than three parameters used, value 3 is expected to be -0.000001 rather than 0.
      const float expected = (j == 2 && c.moved < 3) ? -0.000001f : 0.0f;
      EXPECT_EQ(v[j], expected) << "n " << c.n << " value " << j + 1;
    }
    if (c.n == 1) {
      EXPECT_EQ(v[1], 0.0f);  // a constant: b1 never moves
    }
  }
}

TEST(FitFormFactor, LowersTheSumOfSquaresOfARealTable) {
  refine::crystal::element_tables tables;
  refine::crystal::init_xray_ion_table(tables);
  const float* fe =
      tables.xray_coefficients[refine::crystal::find_symbol_row(tables.xray_symbols, "fe") - 1]
          .data();
  // The target is the tabulated Fe curve at s^2 for s from 0 to 1.
  auto fit = points_of(20, [fe](float s) { return refine::crystal::xray_form_factor(fe, s * s); });
  refine::crystal::species_tables species;
  refine::crystal::fit_form_factor(fit, species, 3, 20, 1);
  std::array<float, 10> start{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, result{};
  for (int j = 0; j < 9; ++j) result[j] = species.table_values[2][j];
  // The fitted parameters must at least halve the residual of the 1..9 starting set.
  EXPECT_LT(refine::crystal::calc_form_factor_fit_residual(fit, result),
            0.5f * refine::crystal::calc_form_factor_fit_residual(fit, start));
}

TEST(FitFormFactor, KeepsTheStartWhenNoStepLowersTheSum) {
  // Points of the starting model itself: every step can only raise the sum of squares.
  const std::array<float, 10> start{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  auto fit = points_of(15, [&start](float s) {
    float f = start[8];
    // The model is f = a9 + sum over pairs (a_k, b_k) at indices 0..7 of a_k exp(-b_k s^2); the
    // tenth entry is unused.
    for (int k = 0; k < 8; k += 2) f += start[k] * std::exp(-start[k + 1] * s * s);
    return f;
  });
  refine::crystal::species_tables species;
  refine::crystal::fit_form_factor(fit, species, 1, 15, 1);
  for (int j = 0; j < 9; ++j) EXPECT_EQ(species.table_values[0][j], start[j]) << j;
}

TEST(FitFormFactor, GradientMatchesFiniteDifferences) {
  auto fit = points_of(12, [](float s) { return 6.0f * std::exp(-2.0f * s * s) + 2.0f; });
  for (int i = 0; i < 12; ++i) {
    // The gradient routine is called directly, so s_squared, target and point_count are filled by
    // hand.
    fit.s_squared[i] = fit.abscissa[i] * fit.abscissa[i];
    fit.target[i] = fit.value[i];
  }
  fit.point_count = 12;
  std::array<float, 10> p{2.0f, 1.5f, 1.0f, 0.5f, 0.8f, 3.0f, 0.4f, 6.0f, 0.7f, 0.0f}, g{};
  refine::crystal::calc_form_factor_fit_gradient(fit, p, g);
  for (int j = 0; j < 9; ++j) {
    const float h = 1e-2f;
    auto up = p, down = p;
    up[j] += h;
    down[j] -= h;
    const float numeric = (refine::crystal::calc_form_factor_fit_residual(fit, up) -
                           refine::crystal::calc_form_factor_fit_residual(fit, down)) /
                          (2 * h);
    // The tolerance is 2 % plus an absolute 0.02, since h = 0.01 in float.
    EXPECT_NEAR(g[j], numeric, 2e-2f * (1.0f + std::abs(numeric))) << "parameter " << j + 1;
  }
  // The tenth parameter is not in the model, so its gradient stays 0.
  EXPECT_EQ(g[9], 0.0f);
}

TEST(FitFormFactor, NoPointsStops) {
  refine::crystal::form_factor_fit fit;
  refine::crystal::species_tables species;
  // Zero points is a fatal stop, not an empty fit.
  EXPECT_THROW(refine::crystal::fit_form_factor(fit, species, 1, 0, 1), platform::FatalStop);
}

}  // namespace
