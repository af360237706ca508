// Displacement-tensor analysis: an isotropic tensor gives three equal eigenvalues and B = 8 pi^2 U,
// a tensor with a known off-diagonal term its principal axes at 45 degrees, and a tensor that is
// not positive definite its warnings without the r.m.s. block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "refine/engine/cycle_results_services.h"
#include "refine/engine/tests/results_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr double kPi = 3.14159265358979;
constexpr const char* kNotPositive = "   -> Matrix U non-positive definite! ";

// Betas x 10000 of a tensor U (angstrom^2) in an orthogonal cell:
// beta_ij = 2 pi^2 U_ij / (a_i a_j).
std::array<float, 6> betas_of(const std::array<double, 3>& cell, double u11, double u22,
                              double u33, double u12) {
  const double f = 2.0 * kPi * kPi * 10000.0;
  return {static_cast<float>(f * u11 / (cell[0] * cell[0])),
          static_cast<float>(f * u22 / (cell[1] * cell[1])),
          static_cast<float>(f * u33 / (cell[2] * cell[2])),
          static_cast<float>(f * u12 / (cell[0] * cell[1])), 0.0f, 0.0f};
}

// One principal axis as listed: eigenvalue, eigenvector, r.m.s. displacement, angles with a, b, c.
struct axis {
  double lambda = 0;
  std::array<double, 3> vector{};
  double rms = 0;
  std::array<double, 3> angles{};
};

class DisplacementAnalysis : public refine::testing::ResultsJob {
 protected:
  Lines analyse(const std::array<double, 3>& cell, const std::array<float, 6>& betas) {
    const refine::records::vector3 lengths{static_cast<float>(cell[0]), static_cast<float>(cell[1]),
                                           static_cast<float>(cell[2])};
    refine::engine::print_u_eigen_analysis(job(), lengths, {90.0f, 90.0f, 90.0f}, betas);
    return listing();
  }
  // The three axes of a positive definite tensor, read back from the listing.
  static std::vector<axis> axes_of(const Lines& out) {
    std::vector<axis> axes(3);
    for (int k = 0; k < 3; ++k) {
      auto& x = axes[static_cast<std::size_t>(k)];
      EXPECT_EQ(std::sscanf(out[static_cast<std::size_t>(2 + k)].c_str(), "%lf ---- %lf %lf %lf",
                            &x.lambda, &x.vector[0], &x.vector[1], &x.vector[2]),
                4);
      EXPECT_EQ(std::sscanf(out[static_cast<std::size_t>(9 + k)].c_str(), "%lf ---- %lf %lf %lf",
                            &x.rms, &x.angles[0], &x.angles[1], &x.angles[2]),
                4);
    }
    return axes;
  }
  static double b_iso(const Lines& out) {
    double b = 0;
    for (const std::string& line : out)
      if (std::sscanf(line.c_str(), "    Isotropic temperature factor B(A**2): %lf", &b) == 1)
        return b;
    ADD_FAILURE() << "no isotropic B";
    return 0;
  }
};

TEST_F(DisplacementAnalysis, IsotropicTensorGivesThreeEqualEigenvaluesAndItsB) {
  const double u = 0.01;
  const Lines out = analyse({4.0, 4.0, 4.0}, betas_of({4.0, 4.0, 4.0}, u, u, u, 0.0));
  ASSERT_EQ(out.size(), 13u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
  EXPECT_EQ(out[8], "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
  EXPECT_EQ(out[12], " ");
  EXPECT_NEAR(b_iso(out), 8.0 * kPi * kPi * u, 1e-4);
  for (const axis& x : axes_of(out)) {
    EXPECT_NEAR(x.lambda, u, 1e-5);
    EXPECT_NEAR(x.rms, std::sqrt(u), 1e-5);
    // In a cubic cell the axes are the Cartesian axes: the angles follow the eigenvector.
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(std::cos(x.angles[j] * kPi / 180.0), x.vector[j], 2e-4);
  }
}

TEST_F(DisplacementAnalysis, OffDiagonalTermTurnsTheAxesByFortyFiveDegrees) {
  // U11 = U22 = 0.02, U12 = 0.01, U33 = 0.005: eigenvalues 0.03 along [110], 0.01 along [1-10]
  // and 0.005 along c.
  const std::array<double, 3> cell{5.0, 5.0, 7.0};
  const Lines out = analyse(cell, betas_of(cell, 0.02, 0.02, 0.005, 0.01));
  ASSERT_EQ(out.size(), 13u);
  EXPECT_NEAR(b_iso(out), 8.0 * kPi * kPi * (0.03 + 0.01 + 0.005) / 3.0, 1e-4);
  std::vector<axis> axes = axes_of(out);
  std::sort(axes.begin(), axes.end(),
            [](const axis& l, const axis& r) { return l.lambda > r.lambda; });
  const double expected_lambda[3] = {0.03, 0.01, 0.005};
  // Angles with a, b, c up to the sign of the eigenvector (theta or 180 - theta).
  const double expected_angles[3][3] = {{45, 45, 90}, {45, 135, 90}, {90, 90, 0}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const axis& x = axes[static_cast<std::size_t>(k)];
    EXPECT_NEAR(x.lambda, expected_lambda[k], 1e-5);
    EXPECT_NEAR(x.rms, std::sqrt(expected_lambda[k]), 1e-5);
    const bool flipped = std::fabs(x.angles[2] - expected_angles[k][2]) > 1.0 ||
                         std::fabs(x.angles[0] - expected_angles[k][0]) > 1.0;
    for (int j = 0; j < 3; ++j) {
      const double want = flipped ? 180.0 - expected_angles[k][j] : expected_angles[k][j];
      EXPECT_NEAR(x.angles[j], want, 0.01) << j;
    }
  }
}

TEST_F(DisplacementAnalysis, NegativeEigenvaluesAreReportedWithoutTheRmsBlock) {
  struct Case {
    double u11, u22, u33;
    int warnings;
  };
  const Case cases[] = {{0.01, 0.02, -0.005, 1}, {-0.01, 0.02, -0.005, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warnings);
    const Lines out = analyse({4.0, 4.0, 4.0}, betas_of({4.0, 4.0, 4.0}, c.u11, c.u22, c.u33, 0));
    EXPECT_EQ(std::count(out.begin(), out.end(), kNotPositive), c.warnings);
    EXPECT_EQ(std::count(out.begin(), out.end(),
                         "     R.M.S. in ANGSTROMS ------       Angles with A, B, C"),
              0);
    // B from the signed sum of the eigenvalues.
    EXPECT_NEAR(b_iso(out), 8.0 * kPi * kPi * (c.u11 + c.u22 + c.u33) / 3.0, 1e-4);
    job().units.open_or_stop(refine::records::listing_unit, "job.out",
                             platform::FileStatus::replace);
  }
}

}  // namespace
