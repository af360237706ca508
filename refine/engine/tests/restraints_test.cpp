// Tests of the soft distance and moment restraints: distances against an independent Cartesian
// calculation, the terms w Delta^2 by hand, the normal-equation terms against finite
// differences, label matching, and restraints that cannot be applied.
#include "refine/engine/restraints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "refine/records/job_records.h"
#include "refine/records/tests/job_fixture.h"

namespace {

using refine::records::vector3;

// A job of one phase whose atoms are added one by one, with n refined parameters.
struct restraint_job {
  std::unique_ptr<refine::records::refinement_job> job = refine::testing::fresh_job_with_window();
  refine::records::phase_control_record& phase = job->phase_control[1];

  explicit restraint_job(std::array<float, 6> cell, int jbt = 0, int refined = 20) {
    job->run_control.Nph = 1;
    job->run_control.refined_count = refined;
    phase.Jbt = jbt;
    for (int i = 0; i < 6; ++i) job->phase_cell[1][1][i + 1] = cell[i];
  }
  // An atom of N_t 1; its slots first..first+2 get parameters `numbers` (0 = fixed), codes 1.
  int add_atom(const std::string& label, vector3 values, int first = 1,
               std::array<int, 3> numbers = {}) {
    const int a = ++phase.Nat;
    job->atom_labels[a] = label;
    job->atom_attributes[a][1] = 1;
    for (int i = 0; i < 3; ++i) {
      job->atom_parameters[a][first + i] = values[i];
      job->atom_parameter_numbers[a][first + i] = numbers[i];
      job->atom_codes[a][first + i] = 1.0f;
    }
    return a;
  }
  void add_distance(const std::string& first, const std::string& second, int it_num,
                    vector3 t, float target, float sigma) {
    refine::records::distance_constraint& c = job->distance_constraints[1][++phase.Dis];
    c = {first, second, it_num, {0, t[0], t[1], t[2]}, target, sigma, -1.0f};
  }
  void add_moment(const std::string& label, float target, float sigma) {
    job->moment_constraints[1][++phase.Mom] = {label, target, sigma};
  }
  double vector(int p) const { return job->normal_vector[p]; }
  double matrix(int p, int q) const {
    return job->normal_matrix[refine::records::normal_index(p, q)];
  }
  const refine::records::restraint_sums_record& sums() const { return job->restraint_sums[1]; }
};

TEST(RestraintDistance, AgreesWithTheCartesianDistance) {
  // The second atom moved by rotation |ITnum| (with the inversion for a negative one) and a
  // translation, in a triclinic cell; the Cartesian length is computed independently.
  const std::array<float, 6> cell = {5.1f, 6.3f, 7.2f, 81, 97, 112};
  const struct {
    int it_num;
    vector3 t;
    vector3 image;  // of x2 = (0.3, 0.15, 0.4)
  } cases[] = {
      {1, {0, 0, 0}, {0.3f, 0.15f, 0.4f}},
      {-1, {0, 0, 0}, {-0.3f, -0.15f, -0.4f}},
      {2, {0.5f, 0, 0.5f}, {0.2f, -0.15f, 0.9f}},  // -x + 1/2, -y, z + 1/2
  };
  for (const auto& c : cases) {
    restraint_job r(cell);
    r.add_distance("A", "B", c.it_num, c.t, 1, 0.01f);
    const vector3 x1 = {0.05f, 0.1f, 0.2f}, x2 = {0.3f, 0.15f, 0.4f};
    vector3 g1{}, g2{};
    const float d = refine::engine::calc_restraint_distance(*r.job, x1, x2, g1, g2, 1, 1);
    refine::records::matrix3 m{};
    refine::crystal::calc_cartesian_matrix({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]},
                                           m);
    const vector3 diff = {x1[0] - c.image[0], x1[1] - c.image[1], x1[2] - c.image[2]};
    EXPECT_NEAR(d, refine::crystal::calc_cartesian_length(m, diff), 1e-5f) << c.it_num;
    // g1 and g2 are the gradients of d^2 / 2.
    for (int i = 0; i < 3; ++i) {
      for (int atom = 0; atom < 2; ++atom) {
        vector3 a = x1, b = x2;
        (atom == 0 ? a : b)[i] += 1e-3f;
        vector3 h1{}, h2{};
        const float up = refine::engine::calc_restraint_distance(*r.job, a, b, h1, h2, 1, 1);
        (atom == 0 ? a : b)[i] -= 2e-3f;
        const float down = refine::engine::calc_restraint_distance(*r.job, a, b, h1, h2, 1, 1);
        const float numeric = (up * up - down * down) / 2 / 2e-3f;
        EXPECT_NEAR((atom == 0 ? g1 : g2)[i], numeric, 2e-3f * (1 + std::abs(numeric)))
            << c.it_num << " atom " << atom << " coordinate " << i;
      }
    }
  }
}

TEST(DistanceRestraints, WeightedSquareDeviationByHand) {
  // a = 5: atoms 1.5 apart along a, target 1.52, sigma 0.01: w = chi2 / 1e-4, Delta = 0.02, so
  // w Delta^2 = 4 chi2. The second atom's x is parameter 1: dd/dx = 5, so the right-hand side
  // gains w Delta 5 and the matrix w 25.
  for (float chi2 : {1.0f, 2.5f}) {
    restraint_job r({5, 5, 5, 90, 90, 90});
    r.add_atom("Fe1", {0, 0, 0});
    r.add_atom("O1", {0.3f, 0, 0}, 1, {1, 0, 0});
    r.add_distance("Fe1", "O1", 1, {0, 0, 0}, 1.52f, 0.01f);
    r.job->restraints_present = 1;
    refine::engine::add_distance_restraints(*r.job, chi2);
    EXPECT_EQ(r.sums().distance_count, 1);
    EXPECT_NEAR(r.sums().distance_mean_square, 4 * chi2, 1e-3f * chi2);
    EXPECT_NEAR(r.sums().distance_rms, 0.02f, 1e-6f);
    EXPECT_NEAR(r.job->distance_constraints[1][1].computed_distance, 1.5f, 1e-6f);
    const double w = chi2 / 1e-4;
    EXPECT_NEAR(r.vector(1), w * 0.02 * 5, 1e-3 * w);
    EXPECT_NEAR(r.matrix(1, 1), w * 25, 1e-3 * w);
  }
}

TEST(DistanceRestraints, NormalEquationTermsMatchFiniteDifferences) {
  // Both atoms' coordinates refined (parameters 1-3 and 4-6, one multiplier -0.5), operator -3
  // with a translation in a triclinic cell. Only products within one atom enter the matrix.
  restraint_job r({5.1f, 6.3f, 7.2f, 81, 97, 112});
  const int a1 = r.add_atom("Mn", {0.05f, 0.1f, 0.2f}, 1, {1, 2, 3});
  const int a2 = r.add_atom("O2", {0.3f, 0.15f, 0.4f}, 1, {4, 5, 6});
  r.job->atom_codes[a2][2] = -0.5f;
  r.add_distance("Mn", "O2", -3, {0.5f, 0, 0}, 2.0f, 0.05f);
  const float chi2 = 1.7f;
  refine::engine::add_distance_restraints(*r.job, chi2);
  const float d = r.job->distance_constraints[1][1].computed_distance;
  const double w = chi2 / (0.05 * 0.05), delta = 2.0 - d;
  std::array<double, 7> e{};
  for (int p = 1; p <= 6; ++p) {
    const int atom = p <= 3 ? a1 : a2, slot = p <= 3 ? p : p - 3;
    vector3 x1 = {r.job->atom_parameters[a1][1], r.job->atom_parameters[a1][2], r.job->atom_parameters[a1][3]};
    vector3 x2 = {r.job->atom_parameters[a2][1], r.job->atom_parameters[a2][2], r.job->atom_parameters[a2][3]};
    vector3 g1{}, g2{};
    (atom == a1 ? x1 : x2)[slot - 1] += 1e-3f;
    const float up = refine::engine::calc_restraint_distance(*r.job, x1, x2, g1, g2, 1, 1);
    (atom == a1 ? x1 : x2)[slot - 1] -= 2e-3f;
    const float down = refine::engine::calc_restraint_distance(*r.job, x1, x2, g1, g2, 1, 1);
    e[p] = r.job->atom_codes[atom][slot] * (up - down) / 2e-3;
    EXPECT_NEAR(r.vector(p), w * delta * e[p], 2e-3 * (1 + std::abs(w * delta * e[p]))) << p;
  }
  for (int p = 1; p <= 6; ++p)
    for (int q = 1; q <= 6; ++q) {
      const bool same_atom = (p <= 3) == (q <= 3);
      const double expected = same_atom ? w * e[p] * e[q] : 0.0;
      EXPECT_NEAR(r.matrix(p, q), expected, 2e-3 * (1 + std::abs(expected))) << p << ' ' << q;
    }
}

TEST(DistanceRestraints, LabelsFirstMatchMissingAtomsAndZeroSigma) {
  restraint_job r({4, 4, 4, 90, 90, 90});
  r.add_atom("Fe", {0, 0, 0});
  r.add_atom("O", {0.5f, 0, 0});
  r.add_atom("O", {0.25f, 0, 0});  // the same label again: never the one restrained
  r.add_distance("Fe", "O", 1, {0, 0, 0}, 2.1f, 0.1f);
  r.add_distance("Fe", "Cl", 1, {0, 0, 0}, 2.0f, 0.1f);  // not applied
  r.add_distance("Fe", "O", 1, {0, 0, 0}, 1.9f, 0.0f);   // sigma 0 taken as 0.001
  refine::engine::add_distance_restraints(*r.job, 1.0f);
  EXPECT_FLOAT_EQ(r.job->distance_constraints[1][1].computed_distance, 2.0f);
  EXPECT_EQ(r.job->distance_constraints[1][2].computed_distance, -1.0f);  // kept
  EXPECT_EQ(r.sums().distance_count, 2);
  EXPECT_NEAR(r.sums().distance_mean_square, (1.0f + 1e4f) / 2, 1.0f);
  EXPECT_NEAR(r.sums().distance_rms, 0.1f, 1e-5f);
  const auto& lines = platform::scroll_lines(r.job->main_window);
  EXPECT_NE(std::find(lines.begin(), lines.end(), " => Warning constraint:   2 not applied!"), lines.end());

  // A phase none of whose restraints applies leaves zero statistics, not a division by zero.
  restraint_job none({4, 4, 4, 90, 90, 90});
  none.add_atom("Fe", {0, 0, 0});
  none.add_distance("Cu", "Fe", 1, {0, 0, 0}, 2.0f, 0.1f);
  none.add_moment("Cu", 2.0f, 0.1f);
  refine::engine::add_distance_restraints(*none.job, 1.0f);
  EXPECT_EQ(none.sums().distance_count, 0);
  EXPECT_EQ(none.sums().distance_mean_square, 0.0f);
  EXPECT_EQ(none.sums().distance_rms, 0.0f);
  EXPECT_EQ(none.sums().moment_count, 0);
  EXPECT_EQ(none.sums().moment_q, 0.0f);
}

TEST(DistanceRestraints, TwoAtomsOnOneSiteAddNoTerms) {
  restraint_job r({4, 4, 4, 90, 90, 90});
  r.add_atom("A", {0.1f, 0.1f, 0.1f}, 1, {1, 2, 3});
  r.add_atom("B", {0.1f, 0.1f, 0.1f}, 1, {4, 5, 6});
  r.add_distance("A", "B", 1, {0, 0, 0}, 0.5f, 0.1f);
  refine::engine::add_distance_restraints(*r.job, 1.0f);
  EXPECT_EQ(r.sums().distance_count, 1);
  for (int p = 1; p <= 6; ++p) EXPECT_TRUE(std::isfinite(r.vector(p)) && r.vector(p) == 0.0) << p;
}

TEST(MomentRestraints, ComponentsInTheCellMetricAgainstFiniteDifferences) {
  // Kind 1: the moment's length in the metric of the unit axes of a monoclinic cell; the
  // restraint "Fe" acts on Fe1 and Fe2, not on F1 (other label) nor on Fe3 (N_t 2).
  restraint_job r({5, 6, 7, 90, 110, 90}, 1);
  const vector3 m1 = {1.2f, -0.5f, 2.0f};
  const int fe1 = r.add_atom("Fe1", m1, 6, {1, 2, 3});
  r.job->atom_codes[fe1][8] = -0.5f;
  r.add_atom("Fe2", {0, 0, 3}, 6);
  r.add_atom("F1", {1, 0, 0}, 6, {4, 5, 6});
  const int fe3 = r.add_atom("Fe3", {1, 0, 0}, 6, {7, 8, 9});
  r.job->atom_attributes[fe3][1] = 2;
  r.add_moment("Fe", 2.5f, 0.1f);
  refine::engine::add_distance_restraints(*r.job, 1.0f);

  const auto length = [](vector3 m) {
    const float cb = std::cos(110 * 3.14159265f / 180);
    return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + 2 * cb * m[0] * m[2]);
  };
  const float mu = length(m1);
  EXPECT_EQ(r.sums().moment_count, 2);
  const float d1 = 2.5f - mu, d2 = 2.5f - 3.0f;
  EXPECT_NEAR(r.sums().moment_q, 100 * (d1 * d1 + d2 * d2) / 2, 1e-3f);
  EXPECT_NEAR(r.sums().moment_r, std::sqrt((d1 * d1 + d2 * d2) / 2), 1e-5f);
  std::array<double, 4> e{};
  for (int k = 0; k < 3; ++k) {
    vector3 up = m1, down = m1;
    up[k] += 1e-3f;
    down[k] -= 1e-3f;
    e[k + 1] = r.job->atom_codes[fe1][6 + k] * (length(up) - length(down)) / 2e-3;
    EXPECT_NEAR(r.vector(k + 1), 100 * d1 * e[k + 1], 1e-2 * (1 + std::abs(100 * d1 * e[k + 1]))) << k;
  }
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l)
      EXPECT_NEAR(r.matrix(k, l), 100 * e[k] * e[l], 1e-2 * (1 + 100 * std::abs(e[k] * e[l])));
  for (int p = 4; p <= 9; ++p) EXPECT_EQ(r.vector(p), 0.0) << p;
}

TEST(MomentRestraints, MagnitudeKindsAndZeroMoments) {
  // Kind -1: the moment is parameter 6 itself. Kind 1 with a zero moment counts but adds no
  // terms.
  restraint_job r({5, 5, 5, 90, 90, 90}, -1);
  const int a = r.add_atom("Mn1", {3.2f, 40, 70}, 6, {2, 3, 4});
  r.job->atom_codes[a][6] = -2.0f;
  r.add_moment("Mn", 3.0f, 0.2f);
  refine::engine::add_distance_restraints(*r.job, 2.0f);
  const double w = 2.0 / 0.04;
  EXPECT_NEAR(r.vector(2), w * (3.0 - 3.2) * -2.0, 1e-3);
  EXPECT_NEAR(r.matrix(2, 2), w * 4.0, 1e-3);
  EXPECT_EQ(r.vector(3), 0.0);

  restraint_job zero({5, 5, 5, 90, 90, 90}, 10);
  zero.add_atom("Co1", {0, 0, 0}, 6, {1, 2, 3});
  zero.add_moment("Co", 1.0f, 0.0f);  // sigma 0 taken as 0.001
  refine::engine::add_distance_restraints(*zero.job, 1.0f);
  EXPECT_EQ(zero.sums().moment_count, 1);
  EXPECT_NEAR(zero.sums().moment_q, 1e6f, 1.0f);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(zero.vector(p), 0.0) << p;
}

TEST(DistanceRestraints, FixedAtomsCountButAddNothing) {
  restraint_job r({4, 4, 4, 90, 90, 90});
  r.add_atom("A", {0, 0, 0});
  r.add_atom("B", {0.5f, 0, 0});
  r.add_distance("A", "B", 1, {0, 0, 0}, 2.1f, 0.1f);
  refine::engine::add_distance_restraints(*r.job, 1.0f);
  EXPECT_EQ(r.sums().distance_count, 1);
  for (int p = 1; p <= 20; ++p) EXPECT_EQ(r.vector(p), 0.0);
  for (double v : r.job->normal_matrix) ASSERT_EQ(v, 0.0);
}

}  // namespace
