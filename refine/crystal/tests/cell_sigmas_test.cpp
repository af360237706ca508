// Cell values from reciprocal-metric coefficients against an inversion of the metric in double
// precision, and their standard deviations against finite-difference gradients.
#include "refine/crystal/cell_sigmas.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "refine/records/job_records.h"

namespace {

using Cell = std::array<double, 6>;  // a, b, c, alpha, beta, gamma (degrees)
using Coefficients = std::array<double, 6>;  // A..F

// Degrees-to-radians factor; cell angles are held in degrees and converted only at the cosine and
// arccosine calls.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Inverse of a symmetric 3x3 matrix given as (m00, m11, m22, m12, m02, m01).
std::array<double, 6> invert_symmetric(const std::array<double, 6>& m) {
  // Each entry is a cofactor of the symmetric matrix, and the inverse is these cofactors divided
  // by the determinant; it keeps the input's packing order, so r[3], r[4] and r[5] are the (1,2),
  // (0,2) and (0,1) entries.
  const double c00 = m[1] * m[2] - m[3] * m[3], c11 = m[0] * m[2] - m[4] * m[4],
               c22 = m[0] * m[1] - m[5] * m[5], c12 = m[4] * m[5] - m[0] * m[3],
               c02 = m[5] * m[3] - m[1] * m[4], c01 = m[4] * m[3] - m[2] * m[5];
  // The determinant is expanded along the first row, using c01 and c02 as the cofactors of m01 and
  // m02.
  const double det = m[0] * c00 + m[5] * c01 + m[4] * c02;
  return {c00 / det, c11 / det, c22 / det, c12 / det, c02 / det, c01 / det};
}

// Builds the direct metric (a^2, b^2, c^2, bc cos alpha, ac cos beta, ab cos gamma) and inverts it
// into the reciprocal metric Q. For a cubic cell with a = 5, G is diag(25, 25, 25), so A = B = C =
// 0.04 and D = E = F = 0.
Coefficients metric_from_cell(const Cell& cell) {
  const double a = cell[0], b = cell[1], c = cell[2];
  const auto r = invert_symmetric({a * a, b * b, c * c, b * c * std::cos(cell[3] * kDeg),
                                   a * c * std::cos(cell[4] * kDeg),
                                   a * b * std::cos(cell[5] * kDeg)});
  // The cross terms appear twice in h^T Q h, so D = 2 Q23, E = 2 Q13 and F = 2 Q12, matching the
  // A..F layout of the work record.
  return {r[0], r[1], r[2], 2 * r[3], 2 * r[4], 2 * r[5]};
}

// Reverses metric_from_cell: it halves D..F back to matrix entries, inverts to the direct metric,
// takes edges from the square roots of the diagonal, and takes each angle from cos = g_ij /
// (edge_i edge_j).
Cell cell_from_metric(const Coefficients& v) {
  const auto g = invert_symmetric({v[0], v[1], v[2], v[3] / 2, v[4] / 2, v[5] / 2});
  const double a = std::sqrt(g[0]), b = std::sqrt(g[1]), c = std::sqrt(g[2]);
  return {a, b, c, std::acos(g[3] / (b * c)) / kDeg, std::acos(g[4] / (a * c)) / kDeg,
          std::acos(g[5] / (a * b)) / kDeg};
}

// d cell_value / d coefficient by central differences: gradient[value][coefficient].
std::array<std::array<double, 6>, 6> cell_gradients(const Coefficients& v) {
  std::array<std::array<double, 6>, 6> grad{};
  for (int i = 0; i < 6; ++i) {
    // The step is relative to the coefficient, with a floor of 1e-3 so that zero coefficients
    // still get a usable step (1e-9).
    const double h = 1e-6 * std::fmax(std::fabs(v[i]), 1e-3);
    Coefficients up = v, down = v;
    up[i] += h;
    down[i] -= h;
    const Cell cu = cell_from_metric(up), cd = cell_from_metric(down);
    // The central difference makes the truncation error O(h^2).
    for (int k = 0; k < 6; ++k) grad[k][i] = (cu[k] - cd[k]) / (2 * h);
  }
  return grad;
}

// numbers gives the parameter of each coefficient A..F, with 0 meaning not refined; multipliers
// scale that parameter; normal_matrix is addressed through normal_index with 1-based parameter
// numbers.
struct Refinement {
  std::array<int, 6> numbers;
  std::array<float, 6> multipliers;
  std::vector<double> normal_matrix =
      std::vector<double>(refine::records::MSZ * refine::records::MSZ, 0.0);
};

// Runs the routine and checks every cell value and standard deviation against the references;
// cov(i, j) is the covariance of coefficients i and j implied by the refinement.
void check_cell_and_sigmas(const Cell& cell, const Refinement& refinement) {
  const Coefficients v0 = metric_from_cell(cell);
  std::array<float, 6> coefficients;
  // The routine takes floats, so the coefficients are rounded here, while the reference gradients
  // use the unrounded doubles.
  for (int i = 0; i < 6; ++i) coefficients[i] = static_cast<float>(v0[i]);
  refine::crystal::matrix6 w;
  refine::crystal::cell_vector v;
  ASSERT_TRUE(refine::crystal::calc_cell_sigmas(
      coefficients, refinement.numbers, refinement.multipliers, refinement.normal_matrix, w, v));

  // Coefficient i is multipliers[i] times parameter numbers[i], so its covariance with j is m_i
  // m_j C(n_i, n_j), and an unrefined coefficient contributes nothing.
  auto cov = [&](int i, int j) -> double {
    const int ni = refinement.numbers[i], nj = refinement.numbers[j];
    if (ni == 0 || nj == 0) return 0.0;
    return static_cast<double>(refinement.multipliers[i]) * refinement.multipliers[j] *
           refinement.normal_matrix[refine::records::normal_index(ni, nj)];
  };
  const auto grad = cell_gradients(v0);
  for (int k = 0; k < 6; ++k) {
    double variance = 0.0;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) variance += grad[k][i] * cov(i, j) * grad[k][j];
    // fmax clamps a tiny negative sum left by rounding before the square root.
    const double sigma = std::sqrt(std::fmax(variance, 0.0));
    EXPECT_NEAR(v[k], cell[k], 1e-5 * cell[k]) << "value " << k;
    // The absolute 1e-9 term lets a zero reference sigma pass.
    EXPECT_NEAR(w(k, k), sigma, 2e-3 * sigma + 1e-9) << "sigma " << k;
  }
  for (int i = 0; i < 6; ++i) {  // the off-diagonal keeps the coefficients' covariance
    for (int j = 0; j < 6; ++j) {
      if (i != j) {
        EXPECT_FLOAT_EQ(w(i, j), static_cast<float>(cov(i, j))) << i << j;
      }
    }
  }
}

// Unequal edges and three non-right angles make every coefficient A..F non-zero.
const Cell kTriclinic{5.1, 6.3, 7.7, 81.0, 104.0, 112.5};

TEST(CellSigmas, TriclinicWithDiagonalCovarianceMatchesFiniteDifferences) {
  Refinement r{{1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}};
  const Coefficients v0 = metric_from_cell(kTriclinic);
  for (int i = 0; i < 6; ++i) {
    // Each coefficient gets a standard deviation of 0.2 % of its value, with no correlations.
    const double s = 2e-3 * std::fabs(v0[i]);
    r.normal_matrix[refine::records::normal_index(i + 1, i + 1)] = static_cast<float>(s * s);
  }
  check_cell_and_sigmas(kTriclinic, r);
}

// Out-of-order parameter numbers, signed multipliers, two coefficients tied to one parameter
// and correlated parameters: the covariance block must be gathered from the right places.
TEST(CellSigmas, CorrelatedAndTiedParametersMatchFiniteDifferences) {
  // A and C share parameter 7 with multipliers 1 and 0.5, so cov(A, C) = 0.5 C77; B's parameter 3
  // enters with sign -1.
  Refinement r{{7, 3, 7, 12, 1, 5}, {1.0f, -1.0f, 0.5f, 2.0f, 1.0f, 1.0f}};
  const int used[] = {1, 3, 5, 7, 12};
  const double scale[] = {1e-4, 2e-5, 3e-5, 1e-5, 5e-5};
  for (int a = 0; a < 5; ++a) {
    for (int b = 0; b < 5; ++b) {
      // The correlation is +0.3 or -0.3 by the parity of a + b, which keeps the block symmetric.
      const double correlation = a == b ? 1.0 : 0.3 * ((a + b) % 2 == 0 ? 1 : -1);
      r.normal_matrix[refine::records::normal_index(used[a], used[b])] =
          static_cast<float>(correlation * scale[a] * scale[b]);
    }
  }
  check_cell_and_sigmas({5.43, 5.91, 7.2, 92.0, 99.5, 87.0}, r);
}

TEST(CellSigmas, CubicRefinedThroughOneParameter) {
  // A, B and C all come from parameter 4, and D, E and F are not refined.
  Refinement r{{4, 4, 4, 0, 0, 0}, {1, 1, 1, 1, 1, 1}};
  const double a = 5.4309, coefficient = 1.0 / (a * a), sigma_a = 2e-4;
  // sigma(A) from a = A^(-1/2): dA/da = -2 / a^3.
  const double sigma_coefficient = 2.0 / (a * a * a) * sigma_a;
  r.normal_matrix[refine::records::normal_index(4, 4)] =
      static_cast<float>(sigma_coefficient * sigma_coefficient);
  std::array<float, 6> coefficients{static_cast<float>(coefficient),
                                    static_cast<float>(coefficient),
                                    static_cast<float>(coefficient), 0, 0, 0};
  refine::crystal::matrix6 w;
  refine::crystal::cell_vector v;
  ASSERT_TRUE(refine::crystal::calc_cell_sigmas(coefficients, r.numbers, r.multipliers,
                                                r.normal_matrix, w, v));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(v[i], a, 1e-5);
    EXPECT_NEAR(w(i, i), sigma_a, 1e-3 * sigma_a);
    // With D = E = F = 0 the angles come out exactly 90, and they carry no sigma because those
    // coefficients are unrefined.
    EXPECT_EQ(v[i + 3], 90.0f);
    EXPECT_EQ(w(i + 3, i + 3), 0.0f);
  }
  // The three edges share one parameter and identical gradients, so their sigmas must be
  // bit-identical.
  EXPECT_EQ(w(0, 0), w(1, 1));
  EXPECT_EQ(w(1, 1), w(2, 2));
}

TEST(CellSigmas, NothingRefinedGivesZeroSigmas) {
  // With every number 0 the covariance is zero, so every sigma is 0 while the cell values are
  // still checked.
  check_cell_and_sigmas(kTriclinic, Refinement{{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}});
}

TEST(CellSigmas, MetricThatIsNotPositiveDefiniteIsRefused) {
  refine::crystal::matrix6 w{};
  // The first case gives cos alpha* = Q23 / sqrt(Q22 Q33) = 0.1 / 0.04 = 2.5; the second has a
  // negative A; the third is singular.
  const refine::crystal::cell_vector cases[] = {
      {0.04f, 0.04f, 0.04f, 0.2f, 0.0f, 0.0f},  // |cos alpha*| > 1
      {-0.04f, 0.04f, 0.04f, 0.0f, 0.0f, 0.0f},
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    refine::crystal::cell_vector v = c;
    EXPECT_FALSE(refine::crystal::convert_metric_to_cell(w, v, 1.0f));
    // A refused metric leaves the vector as it was given.
    EXPECT_EQ(v, c);
  }
}

// Only the upper triangle is read; the third argument scales the form before the square root, so 2
// * 14 = 28.
TEST(SigmaFromGradient, QuadraticFormOfUpperTriangleAndNegativeGivesZero) {
  refine::crystal::matrix6 w{};
  w(0, 0) = 4.0f;
  w(1, 1) = 1.0f;
  w(0, 1) = 1.5f;
  w(1, 0) = 99.0f;  // never read
  // g = (1, 2): 4 + 2 * 1.5 * 2 + 1 * 4 = 14.
  EXPECT_FLOAT_EQ(refine::crystal::calc_sigma_from_gradient(w, {1, 2, 0, 0, 0, 0}, 2.0f),
                  std::sqrt(28.0f));
  // The form becomes 4 - 40 + 4 = -32; a negative value gives a sigma of 0, not a NaN.
  w(0, 1) = -10.0f;
  EXPECT_EQ(refine::crystal::calc_sigma_from_gradient(w, {1, 2, 0, 0, 0, 0}, 1.0f), 0.0f);
}

}  // namespace
