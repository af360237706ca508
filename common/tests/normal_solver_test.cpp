// The normal-equation solver against exact inverses (diagonal, Hilbert, badly scaled), its
// condition estimate, and the failure on singular matrices and on a size beyond the storage.
#include "common/normal_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int MSZ = 300;  // storage of the refinement program's normal matrix
int normal_index(int i, int j) { return (j - 1) * MSZ + (i - 1); }

struct System {
  std::vector<double> a = std::vector<double>(MSZ * MSZ, 0.0);
  std::vector<double> b = std::vector<double>(MSZ, 0.0);
  double& at(int i, int j) { return a[normal_index(i, j)]; }  // from 1
};

struct Solver {
  common::normal_solver_work work{MSZ};
  common::status outcome;
  double solve(System& s, int n) {
    double cond = -1.0;
    outcome = common::solve_normal_equations(s.a, s.b, n, MSZ, cond, work);
    return cond;
  }
};

double binomial(int n, int k) {
  double r = 1.0;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// Exact inverse of the n x n Hilbert matrix 1/(i + j - 1).
double hilbert_inverse(int n, int i, int j) {
  const double c = binomial(i + j - 2, i - 1);
  return ((i + j) % 2 == 0 ? 1.0 : -1.0) * (i + j - 1) * binomial(n + i - 1, n - j) *
         binomial(n + j - 1, n - i) * c * c;
}

TEST(SolveNormalEquations, SingleParameter) {
  System s;
  s.at(1, 1) = 4.0f;
  s.b[0] = 3.0f;
  Solver solver;
  EXPECT_EQ(solver.solve(s, 1), 1.0f);
  EXPECT_EQ(s.at(1, 1), 0.25f);
  EXPECT_EQ(s.b[0], 0.75f);
}

TEST(SolveNormalEquations, IdentityAndDiagonalMatrices) {
  const std::vector<std::vector<float>> diagonals{
      {1, 1, 1, 1, 1}, {2, 0.5f, 8, 1e-3f, 4e4f}, {1e-10f, 3e10f}};
  for (const auto& d : diagonals) {
    const int n = static_cast<int>(d.size());
    System s;
    float largest = 0.0f, smallest = std::numeric_limits<float>::max();
    for (int i = 1; i <= n; ++i) {
      s.at(i, i) = d[i - 1];
      s.b[i - 1] = static_cast<float>(i);
      largest = std::fmax(largest, d[i - 1]);
      smallest = std::fmin(smallest, d[i - 1]);
    }
    Solver solver;
    const float cond = solver.solve(s, n);
    EXPECT_FLOAT_EQ(cond, largest / smallest) << "n " << n;
    for (int i = 1; i <= n; ++i) {
      EXPECT_FLOAT_EQ(s.b[i - 1], static_cast<float>(i) / d[i - 1]) << i;
      for (int j = 1; j <= n; ++j)
        EXPECT_FLOAT_EQ(s.at(i, j), i == j ? 1.0f / d[i - 1] : 0.0f) << i << "," << j;
    }
  }
}

// Diagonal matrices whose condition passes the single-precision range (there, an infinity): the
// estimate is still max(d) / min(d), a number, whether the product of the norms or a norm alone
// overflows single precision.
TEST(SolveNormalEquations, ConditionPastTheSinglePrecisionRangeIsANumber) {
  const std::vector<std::vector<double>> diagonals{{1e-20, 1e25}, {1e39, 1e-30, 1.0}, {2.0, 3e-5}};
  for (const auto& d : diagonals) {
    const int n = static_cast<int>(d.size());
    System s;
    for (int i = 1; i <= n; ++i) s.at(i, i) = d[i - 1];
    Solver solver;
    const double cond = solver.solve(s, n);
    ASSERT_TRUE(solver.outcome.ok());
    const double expected = *std::max_element(d.begin(), d.end()) /
                            *std::min_element(d.begin(), d.end());
    EXPECT_TRUE(std::isfinite(cond)) << d[0];
    EXPECT_NEAR(cond, expected, 1e-6 * expected) << d[0];
  }
}

// The Hilbert matrix times lcm(1..15) has integer elements, exact in single precision, so its
// exact inverse is known; a condition number near 3e10 needs the double-precision elimination.
// Stale working storage (here NaN) must not matter.
TEST(SolveNormalEquations, HilbertMatrixOfOrder8AgainstExactInverse) {
  const int n = 8;
  const double lcm = 360360.0;
  const std::vector<double> x_true{1, -2, 3, 0, 5, -1, 2, 4};
  System s;
  for (int i = 1; i <= n; ++i) {
    double rhs = 0.0;
    for (int j = 1; j <= n; ++j) {
      s.at(i, j) = static_cast<float>(lcm / (i + j - 1));
      rhs += lcm / (i + j - 1) * x_true[j - 1];
    }
    s.b[i - 1] = static_cast<float>(rhs);  // an integer below 2^24: exact
  }
  Solver solver;
  std::fill(solver.work.w.begin(), solver.work.w.end(), std::nan(""));
  std::fill(solver.work.y.begin(), solver.work.y.end(), std::nan(""));
  const float cond = solver.solve(s, n);

  double inverse_norm = 0.0, norm = 0.0;
  for (int i = 1; i <= n; ++i) {
    double row = 0.0, row_h = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double exact = hilbert_inverse(n, i, j) / lcm;
      EXPECT_NEAR(s.at(i, j), exact, 1e-5 * std::fabs(exact)) << i << "," << j;
      row += std::fabs(exact);
      row_h += lcm / (i + j - 1);
    }
    inverse_norm = std::fmax(inverse_norm, row);
    norm = std::fmax(norm, row_h);
    EXPECT_NEAR(s.b[i - 1], x_true[i - 1], 1e-4) << i;
  }
  EXPECT_NEAR(cond, norm * inverse_norm, 1e-5 * norm * inverse_norm);
  EXPECT_GT(cond, 3e10f);
  EXPECT_TRUE(solver.outcome.ok());
}

// Parameters in very different units: A = D M D with D spanning 16 orders of magnitude; the
// exact inverse is D^-1 M^-1 D^-1.
TEST(SolveNormalEquations, BadlyScaledMatrix) {
  const int n = 4;
  const double d[] = {1e-8, 1.0, 1e4, 1e8};
  // M = 5 I - 1 (ones): inverse (I + J / (5 - 4)) / 5 = (I + J) / 5 for J the matrix of ones.
  System s;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j)
      s.at(i, j) = static_cast<float>(d[i - 1] * ((i == j ? 5.0 : 0.0) - 1.0) * d[j - 1]);
    s.b[i - 1] = static_cast<float>(d[i - 1]);  // b = D 1, so x = D^-1 M^-1 1 = D^-1 * 1
  }
  Solver solver;
  solver.solve(s, n);
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(s.b[i - 1], 1.0 / d[i - 1], 1e-6 / d[i - 1]) << i;
    for (int j = 1; j <= n; ++j) {
      const double exact = ((i == j ? 1.0 : 0.0) + 1.0) / 5.0 / (d[i - 1] * d[j - 1]);
      EXPECT_NEAR(s.at(i, j), exact, 2e-6 * std::fabs(exact)) << i << "," << j;
    }
  }
}

// Two parameters with identical derivatives, and a parameter with none, give exactly
// singular normal matrices: the solver says so, naming the parameter whose pivot vanished.
TEST(SolveNormalEquations, SingularMatricesFail) {
  const int points = 10, n = 3;
  for (int kind : {0, 1}) {
    std::vector<float> jac(points * n);
    for (int p = 0; p < points; ++p) {
      jac[p * n + 0] = 1.0f + 0.1f * p;
      jac[p * n + 1] = std::sin(0.3f * p);
      jac[p * n + 2] = kind == 0 ? jac[p * n + 1] : 0.0f;
    }
    System s;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        float sum = 0.0f;
        for (int p = 0; p < points; ++p) sum += jac[p * n + i - 1] * jac[p * n + j - 1];
        s.at(i, j) = sum;
      }
      s.b[i - 1] = 1.0f;
    }
    Solver solver;
    solver.solve(s, n);
    ASSERT_FALSE(solver.outcome.ok()) << "kind " << kind;
    EXPECT_EQ(solver.outcome.error().message, "Singular matrix: the pivot of parameter 3 vanishes")
        << "kind " << kind;
  }
}

// A parameter that no observation depends on (a zero row and column) is named at whichever step
// of the elimination it comes, first or second of the steps taken together or the last one.
TEST(SolveNormalEquations, ZeroRowIsNamedAtItsStep) {
  for (int n : {4, 5}) {
    for (int zero = 1; zero <= n; ++zero) {
      System s;
      for (int i = 1; i <= n; ++i) {
        s.at(i, i) = i == zero ? 0.0 : 2.0 + i;
        if (i < n && i != zero && i + 1 != zero) s.at(i, i + 1) = s.at(i + 1, i) = 0.5;
        s.b[i - 1] = 1.0;
      }
      Solver solver;
      solver.solve(s, n);
      ASSERT_FALSE(solver.outcome.ok()) << n << " " << zero;
      EXPECT_EQ(solver.outcome.error().message,
                "Singular matrix: the pivot of parameter " + std::to_string(zero) + " vanishes")
          << n << " " << zero;
    }
  }
}

TEST(SolveNormalEquations, ParameterCountBeyondCapacityFails) {
  System s;
  Solver solver;
  for (int n : {MSZ + 1, 0}) {
    solver.solve(s, n);
    ASSERT_FALSE(solver.outcome.ok()) << n;
    EXPECT_EQ(solver.outcome.error().message, " Number of refined parameters outside 1..300 ");
  }
  // Storage for fewer parameters than the matrix's leading dimension bounds the size too.
  common::normal_solver_work small(10);
  double cond = 0;
  EXPECT_FALSE(common::solve_normal_equations(s.a, s.b, 11, MSZ, cond, small).ok());
}

}  // namespace
