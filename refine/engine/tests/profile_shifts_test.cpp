// Profile shifts: the cell from refined reciprocal-metric coefficients against an independent
// double-precision computation, snapping of angles, range fixes and propagation vectors.
#include "refine/engine/profile_shifts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "platform/fatal.h"
#include "refine/engine/tests/results_fixture.h"

namespace {

using refine::engine::apply_profile_shifts;
using ProfileShifts = refine::testing::ResultsJob;
using cell6 = std::array<double, 6>;

constexpr double kPi = 3.14159265358979323846;

// The 3 x 3 inverse of a symmetric matrix, in double.
std::array<std::array<double, 3>, 3> inverse(const std::array<std::array<double, 3>, 3>& m) {
  // Builds the inverse as adjugate over determinant; det is divided by directly, so the matrix
  // passed in must be nonsingular.
  std::array<std::array<double, 3>, 3> r{};
  // Determinant by expansion along the first row.
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give each cofactor its sign without a separate sign factor, and taking the
      // rows from j and the columns from i transposes it, as the adjugate needs. For i = j = 0,
      // rows 1, 2 and columns 1, 2 give m11 m22 - m12 m21.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  return r;
}

// Metric G of a cell (angles in degrees), or the cell of a metric.
std::array<std::array<double, 3>, 3> metric_of(const cell6& c) {
  // c[3..5] are alpha, beta and gamma in degrees, converted to radians for the cosines.
  const double ca = std::cos(c[3] * kPi / 180), cb = std::cos(c[4] * kPi / 180),
               cg = std::cos(c[5] * kPi / 180);
  // Each element is the dot product of two cell edges: a.b uses gamma, a.c uses beta and b.c uses
  // alpha. A cubic cell of edge 4 gives 16 on the diagonal and zeros elsewhere.
  return {{{c[0] * c[0], c[0] * c[1] * cg, c[0] * c[2] * cb},
           {c[0] * c[1] * cg, c[1] * c[1], c[1] * c[2] * ca},
           {c[0] * c[2] * cb, c[1] * c[2] * ca, c[2] * c[2]}}};
}
cell6 cell_of(const std::array<std::array<double, 3>, 3>& g) {
  // Inverts metric_of. The edges come from the diagonal, and each angle is the arccosine of an
  // off-diagonal element over its two edges. For example, diag(16, 25, 36) gives 4, 5, 6 and three
  // right angles.
  const double a = std::sqrt(g[0][0]), b = std::sqrt(g[1][1]), c = std::sqrt(g[2][2]);
  return {a,
          b,
          c,
          std::acos(g[1][2] / (b * c)) * 180 / kPi,
          std::acos(g[0][2] / (a * c)) * 180 / kPi,
          std::acos(g[0][1] / (a * b)) * 180 / kPi};
}

// A..F of 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk, and back to the cell.
cell6 coefficients_of(const cell6& cell) {
  // The reciprocal metric is the inverse of G, and 1/d^2 = H G* H^T counts each off-diagonal
  // element twice. That is why D (kl), E (hl) and F (hk) carry the factor 2.
  const auto r = inverse(metric_of(cell));
  return {r[0][0], r[1][1], r[2][2], 2 * r[1][2], 2 * r[0][2], 2 * r[0][1]};
}
cell6 cell_from_coefficients(const cell6& q) {
  // Undoes coefficients_of: it halves D, E and F back into the symmetric reciprocal metric,
  // inverts that to G and reads the cell from it.
  return cell_of(inverse(
      {{{q[0], q[5] / 2, q[4] / 2}, {q[5] / 2, q[1], q[3] / 2}, {q[4] / 2, q[3] / 2, q[2]}}}));
}

// Stores A..F as floats in profile slots 6 to 11 and the cell in phase_cell indices 1 to 6, then
// marks the phase as contributing to the pattern. Both are rounded to float separately, so they
// agree only to float precision.
void set_cell(refine::records::refinement_job& job, int phase, int pattern, const cell6& cell) {
  const cell6 q = coefficients_of(cell);
  for (int i = 0; i < 6; ++i) {
    job.profile_parameters[phase][6 + i][pattern] = static_cast<float>(q[i]);
    job.phase_cell[phase][pattern][i + 1] = static_cast<float>(cell[i]);
  }
  job.phase_pattern_control[phase].contribution[pattern] = 1;
}

TEST_F(ProfileShifts, TriclinicCellAndSigmasMatchTheJacobianInDouble) {
  // No angle lies near 90 or 120 degrees, so snapping cannot disturb the comparison.
  const cell6 start{5.1, 6.3, 7.7, 81.0, 97.0, 104.0};
  set_cell(job(), 1, 1, start);
  // Six refined parameters, one for each coefficient.
  job().run_control.refined_count = 6;

  // Shifts of A..F and a covariance L L^T with a fixed seed, small against the values.
  const unsigned seed = 20261212;
  // A fixed seed makes every run draw the same shifts and covariance, and the trace names the seed
  // if a check fails.
  std::mt19937 generator(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  // The lower triangle has diagonal 2 plus a number in [-1, 1], so every diagonal element lies in
  // [1, 3]. L is then nonsingular and L L^T is positive definite.
  std::array<std::array<double, 6>, 6> lower{};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j <= i; ++j) lower[i][j] = (i == j ? 2.0 : 0.0) + uniform(generator);
  // These codes scale each parameter's shift into its slot. The -1 and 0.5 check that sign and
  // scale reach both the values and the standard deviations.
  const std::array<float, 6> multipliers{1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.5f};
  std::array<float, 6> refined{};
  for (int i = 0; i < 6; ++i) {
    // Slot 6 + i takes refined parameter i + 1.
    job().profile_parameter_numbers[1][6 + i][1] = i + 1;
    job().profile_codes[1][6 + i][1] = multipliers[i];
    job().normal_vector[i + 1] = static_cast<float>(1e-5 * uniform(generator));
  }
  std::array<std::array<double, 6>, 6> covariance{};  // of the parameters, as stored (float)
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double s = 0;
      for (int k = 0; k < 6; ++k) s += lower[i][k] * lower[j][k];
      // The covariance is scaled by 1e-12, against shifts of about 1e-5. It is kept as the float
      // the code reads, so the expected variance uses exactly the stored numbers.
      const float stored = static_cast<float>(s * 1e-12);
      job().normal_matrix[refine::records::normal_index(i + 1, j + 1)] = stored;
      covariance[i][j] = stored;
    }
  // Expected slot values, computed in float as the old value plus the shift times the code.
  for (int i = 0; i < 6; ++i)
    refined[i] = job().profile_parameters[1][6 + i][1] +
                 job().normal_vector[i + 1] * multipliers[i];

  int hits = 0;
  apply_profile_shifts(job(), 1, 1, hits, 0, 0);

  cell6 q{};
  for (int i = 0; i < 6; ++i) {
    // Exact equality shows the slots keep the shifted coefficients and are not overwritten with
    // cell values.
    ASSERT_EQ(job().profile_parameters[1][6 + i][1], refined[i]);  // slots keep A..F
    q[i] = refined[i];
  }
  // The reference cell is derived in double from the same float coefficients.
  const cell6 expected = cell_from_coefficients(q);
  // Jacobian of the cell with respect to A..F by central differences in double.
  std::array<cell6, 6> jacobian{};
  for (int k = 0; k < 6; ++k) {
    cell6 up = q, down = q;
    // The step is relative to the coefficient, plus 1e-12 so that a zero coefficient still gets a
    // nonzero step. Central differences keep the error of order h squared.
    const double h = 1e-7 * std::fabs(q[k]) + 1e-12;
    up[k] += h;
    down[k] -= h;
    const cell6 cu = cell_from_coefficients(up), cd = cell_from_coefficients(down);
    // jacobian[k][i] is the derivative of cell parameter i with respect to coefficient k.
    for (int i = 0; i < 6; ++i) jacobian[k][i] = (cu[i] - cd[i]) / (2 * h);
  }
  const auto& stored = job().phase_cell[1][1];
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(stored[i + 1], expected[i], 4e-6 * expected[i]) << "cell parameter " << i + 1;

  // The standard deviations, from a second call of the cell step on the same coefficients.
  refine::engine::profile_shift_results r;
  // The first call's results were discarded; this call, on unchanged coefficients, fills r.
  refine::engine::update_phase_cell(job(), 1, 1, r);
  for (int i = 0; i < 6; ++i) {
    double variance = 0;
    // Propagates J^T M C M J, with M the diagonal matrix of codes, because a slot moves by its
    // code times the parameter shift. Code -1 on D flips the sign of D's cross terms only; code
    // 0.5 on F quarters F's own variance.
    for (int k = 0; k < 6; ++k)
      for (int l = 0; l < 6; ++l)
        variance +=
            jacobian[k][i] * jacobian[l][i] * multipliers[k] * multipliers[l] * covariance[k][l];
    SCOPED_TRACE("cell parameter " + std::to_string(i + 1));
    EXPECT_NEAR(r.cell_sigma[i + 1], std::sqrt(variance), 1e-3 * std::sqrt(variance));
    EXPECT_EQ(r.cell_change[i + 1], 0.0f);  // the second call finds the cell it stored
  }

  // The volume from the determinant of the metric.
  const auto g = metric_of(expected);
  // The volume is the square root of the determinant of the metric.
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  // cell_values[1][1] is checked against that volume to a relative 1e-5.
  EXPECT_NEAR(job().phase_metric_tensors[1].cell_values[1][1], std::sqrt(det), 1e-5 * std::sqrt(det));
}

TEST_F(ProfileShifts, AnglesNearNinetyAndOneHundredTwentySnap) {
  struct Case {
    cell6 cell;
    std::array<float, 6> expected;  // 0: only near the input, not snapped
  };
  // Alpha 5e-5 below 90 and gamma 8e-5 below 120 snap, while alpha 2e-4 above 90 does not. An edge
  // of 90.00005 is a length, so it stays as given, although it is as close to 90 as the first
  // case's angle.
  const Case cases[] = {
      {{4, 5, 6, 89.99995, 90, 90}, {0, 0, 0, 90.0f, 90.0f, 90.0f}},
      {{4, 4, 6, 90, 90, 119.99992}, {0, 0, 0, 90.0f, 90.0f, 120.0f}},
      {{4, 5, 6, 90.0002, 90, 90}, {0, 0, 0, 0, 90.0f, 90.0f}},
      {{90.00005, 5, 6, 90, 90, 90}, {0, 0, 0, 90.0f, 90.0f, 90.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cell[0]) + " " + std::to_string(c.cell[3]) + " " +
                 std::to_string(c.cell[5]));
    set_cell(job(), 1, 1, c.cell);
    job().phase_cell[1][1][6] = 100.0f;  // the stored gamma before the call
    refine::engine::profile_shift_results r;
    refine::engine::update_phase_cell(job(), 1, 1, r);
    for (int i = 0; i < 6; ++i) {
      // An expected 0 means the value is not snapped: it must differ from 90 and stay within 2e-5
      // of the input. For the edges 4, 5 and 6 the first check holds trivially.
      if (c.expected[i] != 0) {
        EXPECT_EQ(r.cell[i + 1], c.expected[i]) << "parameter " << i + 1;
      } else {
        EXPECT_NE(r.cell[i + 1], 90.0f) << "parameter " << i + 1;
        EXPECT_NEAR(r.cell[i + 1], c.cell[i], 2e-5) << "parameter " << i + 1;
      }
      // The stored cell equals the reported one, so the snapped value is the one written.
      EXPECT_EQ(job().phase_cell[1][1][i + 1], r.cell[i + 1]);
    }
    // The change in gamma is measured from the stored 100, not from the value the coefficients
    // give.
    EXPECT_EQ(r.cell_change[6], r.cell[6] - 100.0f);
  }
}

TEST_F(ProfileShifts, DegenerateCellStopsTheProgram) {
  set_cell(job(), 1, 1, {4, 5, 6, 90, 90, 90});
  // Slot 6 is coefficient A. Making it negative on a 4 x 5 x 6 right-angled cell gives
  // coefficients that no real cell can produce.
  job().profile_parameters[1][6][1] = -0.1f;
  int hits = 0;
  EXPECT_THROW(apply_profile_shifts(job(), 1, 1, hits, 0, 0), platform::FatalStop);
}

TEST_F(ProfileShifts, PropagationVectorsShiftOncePerCycle) {
  // The phase contributes to patterns 2 and 3 only.
  job().run_control.pattern_count = 3;
  job().run_control.refined_count = 1;
  set_cell(job(), 1, 2, {4, 4, 4, 90, 90, 90});
  set_cell(job(), 1, 3, {4, 4, 4, 90, 90, 90});
  job().phase_control[1].Nvk = 1;
  auto& vectors = job().propagation_vectors[1];
  // components[1] holds kx, ky and kz at indices 1 to 3 after a leading 0, here (0.5, 0, 0.25).
  vectors.components[1] = {0, 0.5f, 0.0f, 0.25f};
  // Only kz is refined, as parameter 1 with code 1.
  vectors.numbers[1][3] = 1;
  vectors.codes[1][3] = 1.0f;
  solve(1, 0.125f, 0.0625f);
  int hits = 0;
  apply_profile_shifts(job(), 2, 1, hits, 1, 0);
  apply_profile_shifts(job(), 3, 1, hits, 1, 0);
  // kz moves from 0.25 to 0.375 just once: the call for pattern 3 does not add the shift of 0.125
  // again.
  EXPECT_EQ(vectors.components[1][3], 0.375f);
  // kx has no parameter number and keeps 0.5.
  EXPECT_EQ(vectors.components[1][1], 0.5f);
  // Both calls list the vector with its shift and standard deviation.
  int listed = 0;
  // Each component is listed as value, shift and standard deviation. kz shows 0.375, 0.125 and
  // 0.25, which is the square root of the 0.0625 given to solve.
  for (const std::string& line : listing())
    if (line ==
        " => Propagation Vector  1 [K]=  0.5000  0.0000  0.0000   0.0000  0.0000  "
        "0.0000   0.3750  0.1250  0.2500 ")
      ++listed;
  // One listed line for each of the two calls.
  EXPECT_EQ(listed, 2);
}

TEST_F(ProfileShifts, ValuesOutsideTheirRangeAreReset) {
  struct Case {
    const char* name;
    int irf, nprof, uni, nor;
    std::array<std::pair<int, float>, 3> slots;  // slot, value before (slot 0: none)
    std::array<std::pair<int, float>, 3> after;
    std::vector<std::string> messages;
  };
  // The cases check these rules. Pref2 (slot 13) is clipped to 0..1. A negative Pref1 (slot 12)
  // becomes 1 only with March-Dollase (Nor 1). A negative scale (slot 1) becomes 1e-15, and a
  // negative time-of-flight extinction (slot 17) becomes 0.0001, each with two warning lines.
  // Extinction -0.3 without time of flight stays. With Irf -4 every negative scale slot is fixed,
  // while a Pref2 of 1.5 stays.
  const Case cases[] = {
      {"Pref2 above 1 and Pref1 without March-Dollase",
       0,
       5,
       0,
       0,
       {{{13, 1.3f}, {12, -0.5f}, {0, 0}}},
       {{{13, 1.0f}, {12, -0.5f}, {0, 0}}},
       {}},
      {"Pref2 below 0 and Pref1 with March-Dollase",
       0,
       5,
       0,
       1,
       {{{13, -0.2f}, {12, -0.5f}, {0, 0}}},
       {{{13, 0.0f}, {12, 1.0f}, {0, 0}}},
       {}},
      {"negative scale",
       0,
       5,
       0,
       0,
       {{{1, -2.0f}, {17, -0.3f}, {0, 0}}},
       {{{1, 1.0e-15f}, {17, -0.3f}, {0, 0}}},
       {" => WARNING, Negative Scale factor for phase:       1",
        " => Program is fixing SCALE to 1.E-15"}},
      {"negative extinction of time-of-flight data",
       0,
       5,
       1,
       0,
       {{{17, -0.3f}, {1, -0.0f}, {0, 0}}},
       {{{17, 0.0001f}, {1, -0.0f}, {0, 0}}},
       {" => WARNING, Negative Extinction for phase:       1",
        " => Program is fixing Extinction to 0.0001"}},
      {"integrated intensities: every negative scale factor",
       -4,
       5,
       0,
       0,
       {{{2, -1.0f}, {12, -3.0f}, {13, 1.5f}}},
       {{{2, 1.0e-15f}, {12, 1.0e-15f}, {13, 1.5f}}},
       {" => WARNING, Negative Scale factor number:       2",
        " => Program is fixing SCALE to 1.E-15",
        " => WARNING, Negative Scale factor number:       6",
        " => Program is fixing SCALE to 1.E-15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& j = job();
    const std::size_t before = window().size();
    set_cell(j, 1, 1, {4, 4, 4, 90, 90, 90});
    // Every slot the cases inspect starts at 0.5, inside all ranges, so only the case's own values
    // can trigger a fix.
    for (int s : {1, 2, 12, 13, 17}) j.profile_parameters[1][s][1] = 0.5f;
    j.phase_pattern_control[1].Irf[1] = c.irf;
    // Npr holds the profile function plus one.
    j.phase_pattern_control[1].Npr[1] = c.nprof + 1;
    j.pattern_control[1].Uni = c.uni;
    j.pattern_control[1].Nor = c.nor;
    for (auto [slot, value] : c.slots)
      if (slot != 0) j.profile_parameters[1][slot][1] = value;
    int hits = 0;
    apply_profile_shifts(j, 1, 1, hits, 0, 0);
    for (auto [slot, value] : c.after) {
      if (slot == 0) continue;
      EXPECT_EQ(j.profile_parameters[1][slot][1], value) << "slot " << slot;
      // The sign bit separates -0.0 from 0.0. The scale of -0.0 in the time-of-flight case counts
      // as not negative and keeps its sign.
      EXPECT_EQ(std::signbit(j.profile_parameters[1][slot][1]), std::signbit(value));
    }
    const auto lines = window();
    // Only the window lines added during this case are compared, starting from the size recorded
    // before it.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(before), lines.end()), c.messages);
  }
}

TEST_F(ProfileShifts, NegativeXAndYAreFixedForProfileFunctionsFourAndSeven) {
  // Functions 4 and 7 fix negative values in slots 15 and 16; function 5 leaves them as they are.
  for (int nprof : {4, 7, 5}) {
    SCOPED_TRACE(nprof);
    auto& j = job();
    const std::size_t before = window().size();
    set_cell(j, 1, 1, {4, 4, 4, 90, 90, 90});
    j.run_control.refined_count = 1;
    j.phase_pattern_control[1].Npr[1] = nprof + 1;
    j.profile_parameters[1][1][1] = 1.0f;
    j.profile_parameter_numbers[1][1][1] = 1;  // an unlimited update of the scale
    j.profile_codes[1][1][1] = 1.0f;
    solve(1, 0.0f, 0.0f);
    // Slots 15 and 16 are set after solve, so the call sees them negative.
    j.profile_parameters[1][15][1] = -0.2f;
    j.profile_parameters[1][16][1] = -0.1f;
    int hits = 0;
    apply_profile_shifts(j, 1, 1, hits, 0, 0);
    const bool fixed = nprof != 5;
    EXPECT_EQ(j.profile_parameters[1][15][1], fixed ? 0.0001f : -0.2f);
    EXPECT_EQ(j.profile_parameters[1][16][1], fixed ? 0.0001f : -0.1f);
    const auto lines = window();
    // Two warning lines when fixed, one per slot, with the Y line last.
    EXPECT_EQ(lines.size() - before, fixed ? 2u : 0u);
    if (fixed) {
      EXPECT_EQ(lines.back(), " => WARNING, parameter Y < 0, fixed to 0.0001");
    }
  }
}

// Which blocks of the profile listing a phase gets, by its generalized strain and size, its data
// kind and its abscissa.
TEST_F(ProfileShifts, ListingBlocksFollowThePhaseKind) {
  struct Case {
    const char* name;
    int str, irf, uni;
    std::vector<std::string> listed;  // lines expected once in the listing
    std::vector<std::string> absent;
  };
  const std::string strain = " => Generalized strain parameters:";
  const std::string size = " => Generalized size parameters ==>";
  const std::string scales = " => Scale factors: ";
  const std::string eta = " => Eta(p-Voigt) or m(Pearson VII):   0.500000  0.000000  0.000000";
  const Case cases[] = {
      {"strain and size",
       3,
       0,
       0,
       {strain, size, " => ETA(p-Voigt) or M(Pearson VII):   0.500000  0.000000  0.000000"},
       {scales, eta}},
      {"strain only", 1, 0, 0, {strain}, {size, scales}},
      {"size only", 2, 0, 0, {size}, {strain, scales}},
      {"integrated intensities",
       0,
       4,
       0,
       {scales, " => Extinction Parameters: "},
       {" => Cell parameters: ", strain}},
      {"time of flight",
       0,
       0,
       1,
       {" => T.O.F. extinct. parameter :   0.500000  0.000000  0.000000",
        " => STRAIN PARAMETER  LSTR : "},
       {eta}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& j = job();
    // Replacing the listing file for each case makes the counts refer to that case alone.
    j.units.open_or_stop(refine::records::listing_unit, folder() + "job.out",
                         platform::FileStatus::replace);
    set_cell(j, 1, 1, {4, 4, 4, 90, 90, 90});
    // Slot 17 at 0.5 shows up in the eta line of angle-dispersive data and in the extinction line
    // of time-of-flight data. With strain and size (Str 3) the eta line is printed in capitals,
    // and the lower-case form must be absent.
    j.profile_parameters[1][17][1] = 0.5f;
    j.phase_control[1].Str = c.str;
    j.phase_pattern_control[1].Irf[1] = c.irf;
    j.pattern_control[1].Uni = c.uni;
    int hits = 0;
    apply_profile_shifts(j, 1, 1, hits, 1, 0);
    const auto lines = listing();
    for (const std::string& line : c.listed)
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    for (const std::string& line : c.absent)
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 0) << line;
  }
}

}  // namespace
