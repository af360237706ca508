// Derivatives of the constant-wavelength calculated pattern (reflection column times point
// factor, plus the background) against central finite differences, family by family.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/testing.h"
#include "refine/engine/tests/cw_job_fixture.h"

namespace refine::testing {

using namespace refine::records;

namespace {

// Tolerance of the relative difference of the columns (norm over the points). The cell and
// wavelength columns carry the move of the position only (not that of the widths and of F2
// through theta), the Pearson VII normalisation slope and the numerical shape's slope come from
// tables interpolated apart from the values, and the file background is piecewise linear (the
// differences straddle its kinks): these are looser.
constexpr double kTolerance = 2e-3;
constexpr double kPositionOnly = 5e-3;
constexpr double kTabulated = 0.15;
constexpr double kPiecewise = 1e-2;

// One finite-difference probe. `refine` registers the parameter in the job, `step` is the
// half-width handed to `finite_difference`, and `tolerance` bounds the relative norm of the
// difference between the analytic and numeric columns.
struct parameter_step {
  std::function<void(cw_job&)> refine;
  float step;
  double tolerance = kTolerance;
};

// `code` becomes the phase's profile code through `one_phase`. `setup` runs before any `refine`,
// and `parameters` must list the steps in the order their `refine` calls register them, because
// the test pairs the j-th step with `c.parameters[j]`.
struct derivative_case {
  const char* name;
  int code;
  std::function<void(cw_job&)> setup;  // values that the case needs, before the ranges
  std::vector<parameter_step> parameters;
};

// The same single phase serves every case, so only the profile code and each case's setup differ
// between them.
std::vector<cw_phase> one_phase(int code) {
  cw_phase phase;
  phase.code = code;
  phase.scale = 2.0f;
  phase.atoms = {{{0.1f, 0.2f, 0.3f}, 0.6f, 1.0f, 0.58f},
                 {{0.7f, 0.15f, 0.45f}, 0.9f, 0.8f, 0.94f},
                 {{0.35f, 0.6f, 0.85f}, 0.4f, 1.0f, -0.37f}};
  return {phase};
}

// Each factory captures the slot and name by value, so the lambdas stay valid in the static table
// after the factory returns.
auto profile_slot(int slot, const char* name) {
  return [=](cw_job& c) { c.refine_profile(1, slot, name); };
}
auto global_slot(int slot, const char* name) {
  return [=](cw_job& c) { c.refine_global(slot, name); };
}
auto atom_slot(int atom, int slot, const char* name) {
  return [=](cw_job& c) { c.refine_atom(atom, slot, name); };
}

// An asymmetry factor of all four terms, and their steps in front of a case's own.
void set_asymmetry_factor(cw_job& c) {
  // All four terms are nonzero, so each asymmetry column is probed where every term contributes to
  // the factor.
  c.profile(1, 14) = 0.05f;
  c.profile(1, 35) = 0.02f;
  c.profile(1, 36) = 0.01f;
  c.profile(1, 37) = 0.01f;
}
// The four asymmetry steps come first and so take indices 0 to 3 of `c.parameters`. The case's own
// steps follow from index 4, in their given order.
std::vector<parameter_step> with_asymmetry_steps(std::vector<parameter_step> own) {
  std::vector<parameter_step> steps = {{profile_slot(14, "Asy1"), 2e-3f},
                                       {profile_slot(35, "Asy2"), 2e-3f},
                                       {profile_slot(36, "Asy3"), 2e-3f},
                                       {profile_slot(37, "Asy4"), 2e-3f}};
  steps.insert(steps.end(), own.begin(), own.end());
  return steps;
}

// The table is built once, on the first call, and shared by every later call. Its lambdas hold no
// state, so reusing it across cases carries nothing over.
const std::vector<derivative_case>& cases() {
  static const std::vector<derivative_case> table = {
      {"pseudo-Voigt",
       6,
       [](cw_job& c) {
         // Nonzero starting values, so the columns of X, Pref1, Pref2, Bov, Sycos and Sysin are
         // differenced around a point where the parameter has an effect.
         c.profile(1, 15) = 0.002f;
         c.profile(1, 12) = 0.85f;
         c.profile(1, 13) = 0.1f;
         c.profile(1, 2) = 0.3f;
         c.global(8) = 0.01f;
         c.global(9) = 0.01f;
       },
       {{profile_slot(1, "Scale"), 0.02f},
        {profile_slot(3, "U"), 2e-4f},
        {profile_slot(4, "V"), 2e-4f},
        {profile_slot(5, "W"), 2e-4f},
        {profile_slot(28, "GauSiz"), 2e-4f},
        {profile_slot(17, "Eta0"), 2e-3f},
        {profile_slot(15, "X"), 2e-5f},
        {profile_slot(6, "A"), 2e-6f, kPositionOnly},
        {profile_slot(7, "B"), 2e-6f, kPositionOnly},
        {profile_slot(2, "Bov"), 2e-3f},
        {profile_slot(12, "Pref1"), 2e-3f},
        {profile_slot(13, "Pref2"), 2e-3f},
        {global_slot(1, "Zero"), 2e-4f},
        {global_slot(8, "Sycos"), 2e-4f},
        {global_slot(9, "Sysin"), 2e-4f},
        {[](cw_job& c) { c.refine_wavelength(); }, 1e-5f, kPositionOnly},
        {global_slot(2, "B0"), 0.05f},
        {global_slot(3, "B1"), 0.05f},
        {global_slot(30, "B6"), 1.0f},
        {atom_slot(1, 1, "x1"), 2e-4f},
        {atom_slot(2, 3, "z2"), 2e-4f},
        {atom_slot(1, 4, "Biso1"), 2e-3f},
        {atom_slot(2, 5, "Occ2"), 2e-3f}}},
      {"Thompson-Cox-Hastings",
       8,
       [](cw_job& c) {
         c.profile(1, 15) = 0.03f;
         c.profile(1, 16) = 0.02f;
       },
       {{profile_slot(1, "Scale"), 0.02f},
        {profile_slot(3, "U"), 2e-4f},
        {profile_slot(4, "V"), 2e-4f},
        {profile_slot(5, "W"), 2e-4f},
        {profile_slot(28, "GauSiz"), 2e-4f},
        {profile_slot(15, "X"), 2e-4f},
        {profile_slot(16, "Y"), 2e-4f},
        {global_slot(1, "Zero"), 2e-4f},
        {profile_slot(8, "C"), 2e-6f, kPositionOnly}}},
      {"Pearson VII",
       7,
       [](cw_job& c) {
         c.profile(1, 17) = 1.2f;
         c.profile(1, 15) = 0.02f;
         c.profile(1, 16) = 0.05f;
       },
       {{profile_slot(17, "m0"), 2e-3f, kTabulated},
        {profile_slot(15, "X"), 2e-4f, kTabulated},
        {profile_slot(16, "Y"), 2e-4f, kTabulated},
        {profile_slot(5, "W"), 2e-4f},
        {global_slot(1, "Zero"), 2e-4f}}},
      {"satellite pseudo-Voigt",
       5,
       [](cw_job& c) {
         c.profile(1, 15) = 0.1f;
         c.profile(1, 16) = 0.08f;
         c.profile(1, 41) = 0.002f;
         c.profile(1, 42) = 0.05f;
       },
       {{profile_slot(17, "Eta0"), 2e-3f},
        {profile_slot(15, "Left weight"), 2e-3f},
        {profile_slot(16, "Right weight"), 2e-3f},
        {profile_slot(41, "Satellite distance"), 2e-5f},
        {profile_slot(42, "Right weight slope"), 2e-3f},
        {profile_slot(5, "W"), 2e-4f},
        {global_slot(1, "Zero"), 2e-3f}}},
      {"numerical shape",
       9,
       [](cw_job& c) {
         // One tabulated Gaussian of unit FWHM in u = distance / FWHM, with its slope.
         refinement_job& j = *c.job;
         // The shape spans u from -6 to 6 in NPR samples. With 2.77258873 = 4 ln 2, f is 1/2 at u
         // = +-0.5 (unit FWHM), and 0.93943727 = sqrt(4 ln 2 / pi) makes it integrate to one. The
         // companion is df/du.
         j.run_control.shape_count = 1;
         j.run_control.shape_point_count = NPR;
         j.numerical_profile.shape_keys[1] = 50.0f;
         for (int k = 1; k <= NPR; ++k) {
           const float u = -6.0f + 12.0f * static_cast<float>(k - 1) / (NPR - 1);
           const float f = 0.93943727f * std::exp(-2.77258873f * u * u);
           j.numerical_profile.shape_abscissae[k] = u;
           j.numerical_profile.shape_values[k][1] = f;
           j.numerical_profile.shape_companions[k][1] = -2.0f * 2.77258873f * u * f;
         }
       },
       {{profile_slot(1, "Scale"), 0.02f},
        {profile_slot(5, "W"), 2e-4f, kTabulated},
        {global_slot(1, "Zero"), 2e-3f, kTabulated}}},
      {"split pseudo-Voigt",
       12,
       [](cw_job& c) { c.profile(1, 50) = 0.001f; },
       {{profile_slot(3, "U"), 2e-4f},
        {profile_slot(4, "V"), 2e-4f},
        {profile_slot(5, "W"), 2e-4f},
        {profile_slot(46, "Ur"), 2e-4f},
        {profile_slot(47, "Vr"), 2e-4f},
        {profile_slot(48, "Wr"), 2e-4f},
        {profile_slot(28, "GauSiz"), 2e-4f},
        {profile_slot(17, "Eta0"), 2e-3f},
        {profile_slot(49, "Etar"), 2e-3f},
        {profile_slot(50, "Xr"), 2e-5f},
        {global_slot(1, "Zero"), 2e-4f}}},
      {"axial divergence",
       13,
       [](cw_job& c) {
         c.job->pattern_control[1].AsyLim = 60.0f;
         c.profile(1, 41) = 0.03f;
         c.profile(1, 42) = 0.02f;
       },
       {{profile_slot(1, "Scale"), 0.02f},
        {profile_slot(3, "U"), 2e-4f},
        {profile_slot(5, "W"), 2e-4f},
        {profile_slot(17, "Eta0"), 2e-3f},
        // Small steps: the quadrature order steps with the angular range these two set.
        {profile_slot(41, "S_L"), 2e-5f},
        {profile_slot(42, "D_L"), 2e-5f},
        {global_slot(1, "Zero"), 2e-3f},
        {profile_slot(6, "A"), 2e-6f, kPositionOnly}}},
      {"asymmetry factor",
       6,
       [](cw_job& c) {
         c.job->pattern_control[1].AsyLim = 50.0f;
         set_asymmetry_factor(c);
       },
       with_asymmetry_steps({
        // The factor moves and widens with the peak.
        {global_slot(1, "Zero"), 2e-3f},
        {profile_slot(5, "W"), 2e-4f}})},
      {"axial divergence with asymmetry factor",
       13,
       [](cw_job& c) {
         c.job->pattern_control[1].AsyLim = 60.0f;
         c.profile(1, 41) = 0.03f;
         c.profile(1, 42) = 0.02f;
         set_asymmetry_factor(c);
       },
       with_asymmetry_steps({
        {profile_slot(17, "Eta0"), 2e-3f},
        {profile_slot(41, "S_L"), 2e-5f},
        {profile_slot(42, "D_L"), 2e-5f},
        {global_slot(1, "Zero"), 2e-3f},
        {profile_slot(5, "W"), 2e-4f},
        {profile_slot(6, "A"), 2e-6f, kPositionOnly}})},
      {"split pseudo-Voigt with asymmetry factor",
       12,
       [](cw_job& c) {
         c.job->pattern_control[1].AsyLim = 50.0f;
         c.profile(1, 50) = 0.001f;
         set_asymmetry_factor(c);
       },
       with_asymmetry_steps({
        {profile_slot(5, "W"), 2e-4f},
        {profile_slot(48, "Wr"), 2e-4f},
        {global_slot(1, "Zero"), 2e-3f}})},
      {"asymmetric profile",
       6,
       [](cw_job& c) {
         c.job->pattern_control[1].AsyLim = 50.0f;
         c.job->pattern_control[1].Asym = 1;
         c.profile(1, 14) = 0.05f;
       },
       {{profile_slot(14, "Asy1"), 2e-3f}}},
      {"Debye-like background",
       6,
       [](cw_job& c) {
         c.job->pattern_control[1].Nba = 1;
         c.job->pattern_control[1].nba_sign = -1;
         c.global(10) = 20.0f;
         c.global(16) = 2.5f;
       },
       {{global_slot(10, "Bc1"), 0.05f}, {global_slot(16, "D1"), 2e-3f}}},
      {"file background",
       6,
       [](cw_job& c) {
         c.job->pattern_control[1].Nba = 1;
         // A smooth stored background between 30 and 50 for points 1..c.points. The c and d
         // columns still straddle the kinks of its piecewise-linear use, hence kPiecewise.
         for (int i = 1; i <= c.points; ++i) {
           c.job->points.point_background[1][i] =
               40.0f + 10.0f * std::sin(0.01f * static_cast<float>(i));
         }
         c.global(22) = 1.1f;
         c.global(23) = 2.0f;
         c.global(24) = 0.0005f;
         c.global(25) = 0.01f;
       },
       {{global_slot(22, "a"), 2e-3f},
        {global_slot(23, "b"), 0.05f},
        {global_slot(24, "c"), 1e-4f, kPiecewise},
        {global_slot(25, "d"), 5e-3f, kPiecewise}}},
  };
  return table;
}

// The Euclidean norm over every entry. Entry 0 of `column` and `difference` stays zero because the
// loop below starts at 1.
double norm(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

TEST(CwDerivatives, EveryColumnMatchesCentralDifferences) {
  platform::testing::ScratchFolder scratch;
  for (const derivative_case& dc : cases()) {
    // A fresh job for each case, so profile values, refined flags and windows from one case never
    // carry into the next.
    cw_job c(20.0f, 0.05f, 1201, one_phase(dc.code));
    dc.setup(c);
    // Registration order here fixes each parameter's index in `c.parameters`. It must match the
    // table order for the pairing below.
    for (const parameter_step& p : dc.parameters) p.refine(c);
    c.order();
    // Every reflection reaches every point: no window edge moves across a point below.
    c.job->pattern_control[1].Wdt = 1000.0f;
    // Ordering again rebuilds the ranges with the 1000-FWHM windows. Without it the ranges from
    // the first call would stand, and a difference step could move a window edge across a point.
    c.order();
    std::vector<std::vector<double>> analytic;
    // `analytic` is read as [point][parameter number], with the number taken from `c.parameters`.
    c.calculate(&analytic);
    for (std::size_t j = 0; j < dc.parameters.size(); ++j) {
      const refined_parameter& parameter = c.parameters[j];
      // `numeric` has one entry per point from index 1. Entry 0 is not compared.
      const std::vector<double> numeric = c.finite_difference(static_cast<int>(j), dc.parameters[j].step);
      std::vector<double> column(numeric.size()), difference(numeric.size());
      for (std::size_t i = 1; i < numeric.size(); ++i) {
        column[i] = analytic[i][parameter.number];
        difference[i] = column[i] - numeric[i];
      }
      // A zero numeric column means the step did not change the pattern. The test stops there,
      // because the ratio below would divide by zero.
      ASSERT_GT(norm(numeric), 0.0) << dc.name << ": " << parameter.name;
      // A relative L2 check: with kTolerance = 2e-3, the analytic column may differ from the
      // numeric one by at most 0.2 % of the numeric column's norm over all points.
      EXPECT_LT(norm(difference) / norm(numeric), dc.parameters[j].tolerance)
          << dc.name << ": " << parameter.name << " analytic " << norm(column) << " numeric "
          << norm(numeric);
    }
  }
}

}  // namespace
}  // namespace refine::testing
