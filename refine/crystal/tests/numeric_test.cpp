// Known answers for the small numeric library: cell metrics, 3x3 inverse, Jacobi eigenvalues,
// angle helpers, bisection search and the cubic spline.
#include "refine/crystal/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fatal.h"

namespace {

using refine::records::matrix3;
using refine::records::vector3;

// Reference pi for the expected angles in radians.
constexpr double kPi = 3.14159265358979323846;

// Fills a matrix3 row by row through m(i, j), so the tests never depend on the type's element
// layout.
matrix3 make_matrix(std::initializer_list<std::initializer_list<float>> rows) {
  matrix3 m;
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    for (float value : row) m(i, j++) = value;
    ++i;
  }
  return m;
}

// A cubic cell of edge 4 has metric tensor diag(16) and Cartesian matrix diag(4).
TEST(CellMetrics, CubicAndHexagonalCells) {
  matrix3 g, m;
  refine::crystal::calc_metric_tensor({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, g);
  refine::crystal::calc_cartesian_matrix({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, m);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(g(i, j), i == j ? 16.0f : 0.0f, 1e-5f) << i << j;
      EXPECT_NEAR(m(i, j), i == j ? 4.0f : 0.0f, 1e-6f) << i << j;
    }
  }

  // Hexagonal a = 3, c = 5, gamma = 120: g(0,1) = a b cos gamma = -4.5. Column 0 of M (edge a) is
  // (a sin 120, a cos 120) = (0.866a, -a/2) while b lies along Y with length a, so a is the edge
  // placed off-axis.
  const float a = 3.0f;
  refine::crystal::calc_metric_tensor({a, a, 5.0f}, {90.0f, 90.0f, 120.0f}, g);
  refine::crystal::calc_cartesian_matrix({a, a, 5.0f}, {90.0f, 90.0f, 120.0f}, m);
  EXPECT_NEAR(g(0, 1), -a * a / 2.0f, 1e-5f);
  EXPECT_NEAR(g(1, 0), -a * a / 2.0f, 1e-5f);
  EXPECT_NEAR(m(0, 0), 0.8660254f * a, 1e-5f);
  EXPECT_NEAR(m(1, 0), -a / 2.0f, 1e-5f);
  EXPECT_NEAR(m(1, 1), a, 1e-5f);
  EXPECT_NEAR(m(2, 2), 5.0f, 1e-6f);
}

// For any cell, M^T M is the metric tensor, and M maps the edges to vectors of lengths a, b, c.
TEST(CellMetrics, CartesianMatrixReproducesMetricOfTriclinicCell) {
  // M^T M = G holds exactly when the columns of M are the cell edges; the 2e-4 tolerance covers
  // float rounding on entries up to about 59.
  const vector3 lengths{5.1f, 6.3f, 7.7f}, angles{81.0f, 104.0f, 112.5f};
  matrix3 g, m, mt, mtm;
  refine::crystal::calc_metric_tensor(lengths, angles, g);
  refine::crystal::calc_cartesian_matrix(lengths, angles, m);
  refine::crystal::transpose_matrix(m.elements, mt.elements, 3);
  refine::crystal::multiply_matrices(mt.elements, m.elements, mtm.elements, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(mtm(i, j), g(i, j), 2e-4f) << i << j;
  // The fractional vector (0, 1, 0) is the edge b, so its length is b = 6.3.
  EXPECT_NEAR(refine::crystal::calc_cartesian_length(m, {0.0f, 1.0f, 0.0f}), 6.3f, 1e-5f);
  // Right-handed frame with Z along c: c has no X or Y component, a points along +X.
  EXPECT_GT(m(0, 0), 0.0f);
  // Exact zeros: c lies on the Z axis with no rounding residue.
  EXPECT_EQ(m(0, 2), 0.0f);
  EXPECT_EQ(m(1, 2), 0.0f);
}

// All three matrix helpers take flat column-major arrays and the order as the last argument.
TEST(SmallMatrices, ProductsTransposeCopyAndNorm) {
  // Column-major 2 x 2: a = [[1, 2], [3, 4]], b = [[0, 1], [1, 0]].
  const std::vector<float> a{1, 3, 2, 4}, b{0, 1, 1, 0};
  std::vector<float> c(4), t(4), y(2), u(2);
  refine::crystal::multiply_matrices(a, b, c, 2);
  // Right-multiplying by the swap matrix exchanges columns: a b = [[2, 1], [4, 3]], stored as {2,
  // 4, 1, 3}.
  EXPECT_EQ(c, (std::vector<float>{2, 4, 1, 3}));  // columns swapped
  refine::crystal::transpose_matrix(a, t, 2);
  EXPECT_EQ(t, (std::vector<float>{1, 2, 3, 4}));
  // a (1, -1) = (1 - 2, 3 - 4) = (-1, -1).
  refine::crystal::multiply_matrix_vector(a, std::vector<float>{1, -1}, y, 2);
  EXPECT_EQ(y, (std::vector<float>{-1, -1}));
  refine::crystal::copy_matrix(a, c, 2);
  EXPECT_EQ(c, a);
  // The norm is returned (5) and the unit vector written to u: (3, 4) / 5 = (0.6, 0.8).
  EXPECT_FLOAT_EQ(refine::crystal::calc_vector_norm(std::vector<float>{3, 4}, u, 2), 5.0f);
  EXPECT_FLOAT_EQ(u[0], 0.6f);
  EXPECT_FLOAT_EQ(u[1], 0.8f);
}

// A return of 0 means the inverse was written; B A must then be the identity within 1e-6.
TEST(InvertMatrix3x3, InverseTimesMatrixIsIdentityAndMayOverwriteInput) {
  const matrix3 a = make_matrix({{4, 1, 2}, {0.5f, 3, 1}, {1, -1, 5}});
  matrix3 b, product;
  ASSERT_EQ(refine::crystal::invert_matrix_3x3(a, b), 0);
  refine::crystal::multiply_matrices(b.elements, a.elements, product.elements, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(product(i, j), i == j ? 1.0f : 0.0f, 1e-6f);

  // Passing one object as both input and output must give bit-for-bit the same result as the
  // separate call.
  matrix3 in_place = a;
  ASSERT_EQ(refine::crystal::invert_matrix_3x3(in_place, in_place), 0);
  EXPECT_EQ(in_place.elements, b.elements);
}

// The output is pre-filled with 7s so any write by a failing call is seen; both a negative
// determinant (-1) and a zero one return 1.
TEST(InvertMatrix3x3, NegativeOrTinyDeterminantSetsFlagAndLeavesOutputAlone) {
  const matrix3 cases[] = {
      make_matrix({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}),  // determinant -1
      make_matrix({{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}),  // determinant 0
  };
  for (const auto& a : cases) {
    matrix3 b = make_matrix({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}});
    const matrix3 before = b;
    EXPECT_EQ(refine::crystal::invert_matrix_3x3(a, b), 1);
    EXPECT_EQ(b.elements, before.elements);
  }
}

// A V = V diag(E) and V orthonormal, for matrices whose eigenvalues are known.
TEST(DiagonaliseJacobi, KnownEigenvaluesAndEigenvectors) {
  // Eigenvalues are sorted only for comparison, since the order returned is not assumed.
  struct Case {
    matrix3 a;
    std::vector<float> eigenvalues;  // sorted
  };
  // A repeated eigenvalue (3, 3), a tridiagonal matrix (2 +- sqrt 2), the rank-one all-ones matrix
  // (0, 0, 3) and an already diagonal matrix with a negative entry.
  const Case cases[] = {
      {make_matrix({{2, 1, 0}, {1, 2, 0}, {0, 0, 3}}), {1, 3, 3}},
      {make_matrix({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}),
       {2.0f - std::sqrt(2.0f), 2.0f, 2.0f + std::sqrt(2.0f)}},
      {make_matrix({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}), {0, 0, 3}},
      {make_matrix({{5, 0, 0}, {0, -3, 0}, {0, 0, 1}}), {-3, 1, 5}},
  };
  for (const auto& c : cases) {
    vector3 e;
    matrix3 v;
    ASSERT_TRUE(refine::crystal::diagonalise_jacobi(c.a, e, v));
    std::vector<float> sorted(e.begin(), e.end());
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sorted[k], c.eigenvalues[k], 1e-5f) << k;
    // The unsorted e is used here, so value k must pair with column k of v: A v_k = e_k v_k, and
    // the columns must be orthonormal.
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 3; ++i) {
        const float av = c.a(i, 0) * v(0, k) + c.a(i, 1) * v(1, k) + c.a(i, 2) * v(2, k);
        EXPECT_NEAR(av, e[k] * v(i, k), 1e-5f) << "column " << k << " row " << i;
      }
      for (int l = 0; l < 3; ++l) {
        const float dot = v(0, k) * v(0, l) + v(1, k) * v(1, l) + v(2, k) * v(2, l);
        EXPECT_NEAR(dot, k == l ? 1.0f : 0.0f, 1e-5f);
      }
    }
  }
}

// The lower triangle holds 99, -7 and 42, yet the eigenvalues are those of the symmetric matrix
// built from the upper triangle (1, 3, 3).
TEST(DiagonaliseJacobi, ReadsOnlyUpperTriangle) {
  matrix3 a = make_matrix({{2, 1, 0}, {99, 2, 0}, {-7, 42, 3}});
  vector3 e;
  matrix3 v;
  ASSERT_TRUE(refine::crystal::diagonalise_jacobi(a, e, v));
  std::sort(e.begin(), e.end());
  EXPECT_NEAR(e[0], 1.0f, 1e-5f);
  EXPECT_NEAR(e[1], 3.0f, 1e-5f);
  EXPECT_NEAR(e[2], 3.0f, 1e-5f);
  EXPECT_EQ(a(1, 0), 99.0f);  // input untouched
}

// Zero off-diagonals still leave e in input order, and the equal pair of 2s yields the 45-degree
// rotation [[h, h], [h, -h]] in v rather than the identity. The zero matrix also returns true,
// with zero eigenvalues.
TEST(DiagonaliseJacobi, EqualDiagonalPairRotatesBy45DegreesAndZeroMatrixEnds) {
  vector3 e;
  matrix3 v;
  ASSERT_TRUE(
      refine::crystal::diagonalise_jacobi(make_matrix({{2, 0, 0}, {0, 2, 0}, {0, 0, 5}}), e, v));
  EXPECT_FLOAT_EQ(e[0], 2.0f);
  EXPECT_FLOAT_EQ(e[1], 2.0f);
  EXPECT_FLOAT_EQ(e[2], 5.0f);
  const float h = 1.0f / std::sqrt(2.0f);
  EXPECT_FLOAT_EQ(v(0, 0), h);
  EXPECT_FLOAT_EQ(v(1, 0), h);
  EXPECT_FLOAT_EQ(v(0, 1), h);
  EXPECT_FLOAT_EQ(v(1, 1), -h);
  EXPECT_FLOAT_EQ(v(2, 2), 1.0f);

  ASSERT_TRUE(refine::crystal::diagonalise_jacobi(matrix3{}, e, v));
  EXPECT_EQ(e, (vector3{0, 0, 0}));
}

// y = R x + 2 t: R (0.1, 0.2, 0.3) = (-0.2, 0.1, 0.3), plus 2 x (0.5, 0, 0.25) = (1, 0, 0.5).
TEST(SymmetryOperator, RotationPlusMultipleOfTranslation) {
  const matrix3 r = make_matrix({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});  // 4-fold about z
  vector3 y;
  refine::crystal::apply_symmetry_operator(r, {0.1f, 0.2f, 0.3f}, y, {0.5f, 0.0f, 0.25f}, 2);
  EXPECT_FLOAT_EQ(y[0], -0.2f + 1.0f);
  EXPECT_FLOAT_EQ(y[1], 0.1f);
  EXPECT_FLOAT_EQ(y[2], 0.3f + 0.5f);
}

TEST(NearInteger, SetsFlagWithin1e4AndNeverClearsIt) {
  struct Case {
    float x;
    int flag_before, flag_after;
  };
  const Case cases[] = {
      {2.99995f, 0, 1}, {2.9998f, 0, 0}, {2.9998f, 1, 1}, {-3.00005f, 0, 1},
      {-2.5f, 0, 0},    {0.0f, 0, 1},    {-0.0f, 0, 1},   {7.00009f, 0, 1},
      {3e9f, 0, 1},     {-3e9f, 0, 1},
  };
  for (const auto& c : cases) {
    int flag = c.flag_before;
    refine::crystal::test_near_integer(c.x, flag);
    EXPECT_EQ(flag, c.flag_after) << c.x;
  }
  // Both ends of the range count as inside.
  EXPECT_TRUE(refine::crystal::test_in_range(1.0f, 1.0f, 2.0f));
  EXPECT_TRUE(refine::crystal::test_in_range(2.0f, 1.0f, 2.0f));
  EXPECT_FALSE(refine::crystal::test_in_range(2.0001f, 1.0f, 2.0f));
}

// acosd(-0.241922) is 104 degrees, the beta of the triclinic cell above.
TEST(Trigonometry, DegreesKnownValues) {
  EXPECT_NEAR(refine::crystal::sind(30.0f), 0.5f, 1e-7f);
  EXPECT_NEAR(refine::crystal::cosd(60.0f), 0.5f, 1e-7f);
  EXPECT_NEAR(refine::crystal::cosd(90.0f), 0.0f, 1e-7f);
  EXPECT_NEAR(refine::crystal::acosd(0.5f), 60.0f, 1e-5f);
  EXPECT_NEAR(refine::crystal::acosd(-1.0f), 180.0f, 1e-5f);
  EXPECT_NEAR(refine::crystal::acosd(-0.241922f), 104.0f, 1e-4f);
}

// Mode 1 maps radians into [-pi, pi] and keeps both ends (-pi and pi unchanged; 4 becomes 4 -
// 2pi). Mode 0 keeps -1 but maps -1.5 to -0.5 and 1.5 to 0.5; mode 2 maps 3.25 to 0.25.
TEST(ReduceAngle, BothModes) {
  const float pi = static_cast<float>(kPi);
  struct Case {
    float x;
    int mode;
    float expected;
  };
  const Case cases[] = {
      {-pi, 1, -pi},          {pi, 1, pi},     {4.0f, 1, 4.0f - 2.0f * pi},
      {-7.0f, 1, -7.0f + 2.0f * pi}, {0.3f, 1, 0.3f},
      {-1.5f, 0, -0.5f},      {1.5f, 0, 0.5f}, {-1.0f, 0, -1.0f},
      {3.25f, 2, 0.25f},
  };
  for (const auto& c : cases) {
    float x = c.x;
    refine::crystal::reduce_angle(x, c.mode);
    EXPECT_NEAR(x, c.expected, 1e-6f) << c.x << " mode " << c.mode;
  }
  // A value too large to step down by 2 pi in single precision still ends in range.
  float huge = 3e9f;
  // Float spacing at 3e9 is 256, so subtracting 2pi leaves the value unchanged; stepping one
  // period at a time could never reach the range.
  refine::crystal::reduce_angle(huge, 1);
  EXPECT_TRUE(huge >= -pi && huge <= pi) << huge;
}

TEST(SphericalComponents, CrystalComponentsAndCartesianRoundTrip) {
  vector3 m;
  // In a hexagonal plane (gamma = 120) a moment along b has components (0, 1) on (a, b).
  refine::crystal::convert_spherical_to_crystal(1.0f, 120.0f, 90.0f, 120.0f, m);
  EXPECT_NEAR(m[0], 0.0f, 1e-6f);
  EXPECT_NEAR(m[1], 1.0f, 1e-6f);
  EXPECT_NEAR(m[2], 0.0f, 1e-6f);

  float r, theta, phi;
  // For (1, 1, sqrt 2): r = 2, theta = acos(sqrt 2 / 2) = pi/4 from Z, phi = atan2(1, 1) = pi/4,
  // both in radians.
  refine::crystal::convert_cartesian_to_spherical({1.0f, 1.0f, std::sqrt(2.0f)}, r, theta, phi);
  EXPECT_FLOAT_EQ(r, 2.0f);
  EXPECT_NEAR(theta, kPi / 4, 1e-6);
  EXPECT_NEAR(phi, kPi / 4, 1e-6);
  // On the Z axis phi is exactly 0 rather than atan2's sign-dependent value; the zero vector gives
  // theta and phi 0.
  refine::crystal::convert_cartesian_to_spherical({0.0f, 0.0f, -3.0f}, r, theta, phi);
  EXPECT_NEAR(theta, kPi, 1e-6);
  EXPECT_EQ(phi, 0.0f);
  refine::crystal::convert_cartesian_to_spherical({0.0f, 0.0f, 0.0f}, r, theta, phi);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_EQ(phi, 0.0f);
}

// For an ascending table the result counts the entries below x (2.5 in {1, 2, 3} gives 2); for a
// descending one it counts the entries at or above x (2.5 in {3, 2, 1} gives 1). A one-entry table
// acts as descending (6 gives 0, 4 gives 1); n = 0 gives 0.
TEST(Locate, AscendingDescendingAndEmptyTables) {
  const std::vector<float> up{1, 2, 3}, down{3, 2, 1}, one{5};
  struct Case {
    const std::vector<float>* table;
    int n;
    float x;
    int expected;
  };
  const Case cases[] = {
      {&up, 3, 1.0f, 0},   {&up, 3, 2.0f, 1},   {&up, 3, 2.5f, 2},   {&up, 3, 4.0f, 3},
      {&up, 3, 0.0f, 0},   {&down, 3, 3.5f, 0}, {&down, 3, 3.0f, 1}, {&down, 3, 2.5f, 1},
      {&down, 3, 1.0f, 3}, {&up, 0, 2.0f, 0},   {&one, 1, 6.0f, 0},  {&one, 1, 4.0f, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refine::crystal::locate(c.n, *c.table, c.x), c.expected)
        << "n " << c.n << " x " << c.x;
}

// Two equal abscissae around the point, or a table too short to interpolate, stop the program.
TEST(CubicSpline, DegenerateTablesStop) {
  // x = 2 falls between the equal abscissae 2 and 2 when n = 4, and n = 1 or 0 is too short; the
  // message, spaces included, must match exactly.
  const std::vector<float> x{0, 1, 2, 2}, y{0, 1, 2, 3}, y2{0, 0, 0, 0};
  for (int n : {4, 1, 0}) {
    try {
      refine::crystal::calc_spline_value(x, y, y2, n, 2.0f);
      FAIL() << "no stop, n " << n;
    } catch (const platform::FatalStop& stop) {
      EXPECT_STREQ(stop.what(),
                   " => Problem with interpolation!, check your background points! ");
    }
  }
}

}  // namespace
