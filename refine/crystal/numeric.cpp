// Small numeric routines shared by the whole refinement program (see numeric.h).
#include "refine/crystal/numeric.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fatal.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kJacobiMaxSweeps = 50;
// Used as the tolerance for equal diagonals, for negligible off-diagonals and for convergence.
constexpr float kJacobiSmall = 1e-10f;

}  // namespace

// Angles are in degrees. A negative root from impossible angles gives volume 0 instead of NaN. A
// cube of side 2 gives 8.
double calc_cell_volume(const std::array<float, 6>& cell) {
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(cell[3] * kRadiansPerDegree), cb = std::cos(cell[4] * kRadiansPerDegree),
               cg = std::cos(cell[5] * kRadiansPerDegree);
  const double root = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
  return double(cell[0]) * cell[1] * cell[2] * std::sqrt(std::max(root, 0.0));
}

// Direct-space metric G(i,j) = a_i . a_j. The angles are ordered alpha, beta, gamma.
void calc_metric_tensor(const vector3& lengths, const vector3& angles, matrix3& g) {
  const float a = lengths[0], b = lengths[1], c = lengths[2];
  g(0, 0) = a * a;
  g(1, 1) = b * b;
  g(2, 2) = c * c;
  g(0, 1) = g(1, 0) = a * b * cosd(angles[2]);
  g(0, 2) = g(2, 0) = a * c * cosd(angles[1]);
  g(1, 2) = g(2, 1) = b * c * cosd(angles[0]);
}

// Columns are a, b and c in a Cartesian frame with c along z and b in the y-z plane. Gamma enters
// through the reciprocal gamma*.
void calc_cartesian_matrix(const vector3& lengths, const vector3& angles, matrix3& m) {
  const float cos_alpha = cosd(angles[0]), sin_alpha = sind(angles[0]);
  const float cos_beta = cosd(angles[1]), sin_beta = sind(angles[1]);
  const float cos_gamma_star = (cos_alpha * cos_beta - cosd(angles[2])) / (sin_alpha * sin_beta);
  const float sin_gamma_star = std::sqrt(1.0f - cos_gamma_star * cos_gamma_star);
  const float a = lengths[0], b = lengths[1], c = lengths[2];
  m = matrix3{};
  m(0, 0) = a * sin_beta * sin_gamma_star;
  m(1, 0) = -a * sin_beta * cos_gamma_star;
  m(2, 0) = a * cos_beta;
  m(1, 1) = b * sin_alpha;
  m(2, 1) = b * cos_alpha;
  m(2, 2) = c;
}

// |M v|: the Cartesian length of fractional vector v.
float calc_cartesian_length(const matrix3& m, const vector3& v) {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float component = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2];
    sum += component * component;
  }
  return std::sqrt(sum);
}

// Column-major storage, with element (i,j) at j n + i, giving C = A B. c must not alias a or b,
// because columns are written while they are still being read.
void multiply_matrices(std::span<const float> a, std::span<const float> b, std::span<float> c,
                       int n) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < n; ++k) sum += a[k * n + i] * b[j * n + k];
      c[j * n + i] = sum;
    }
  }
}

// y = M v in the same column-major layout.
void multiply_matrix_vector(std::span<const float> m, std::span<const float> v,
                            std::span<float> y, int n) {
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) sum += m[k * n + i] * v[k];
    y[i] = sum;
  }
}

// b must be separate from a.
void transpose_matrix(std::span<const float> a, std::span<float> b, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[j * n + i] = a[i * n + j];
}

void copy_matrix(std::span<const float> a, std::span<float> b, int n) {
  for (int k = 0; k < n * n; ++k) b[k] = a[k];
}

// u may be v itself, because the norm is summed before any write.
float calc_vector_norm(std::span<const float> v, std::span<float> u, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += v[i] * v[i];
  const float norm = std::sqrt(sum);
  for (int i = 0; i < n; ++i) u[i] = v[i] / norm;
  return norm;
}

// Cyclic indices give the signed cofactors with no (-1)^(i+j) term. The inverse is the transposed
// cofactor matrix over det. It returns 1 and leaves b untouched when det is below 1e-20.
int invert_matrix_3x3(const matrix3& a, matrix3& b) {
  matrix3 cof;  // cof(i, j): cofactor of element (i, j)
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      cof(i, j) = a(i1, j1) * a(i2, j2) - a(i1, j2) * a(i2, j1);
    }
  }
  const float det = a(0, 0) * cof(0, 0) + a(0, 1) * cof(0, 1) + a(0, 2) * cof(0, 2);
  if (det < 1e-20f) return 1;  // signed test: a negative determinant counts as singular
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b(i, j) = cof(j, i) / det;
  return 0;
}

// Jacobi diagonalisation reading only the upper triangle of a. e receives the eigenvalues and the
// columns of v the eigenvectors. It returns true once a sweep changes the sum of squared diagonal
// elements by no more than 1e-10 relative, and false after 50 sweeps.
bool diagonalise_jacobi(const matrix3& a, vector3& e, matrix3& v) {
  // Full symmetric working copy built from the upper triangle of a.
  matrix3 w;
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) w(i, j) = w(j, i) = a(i, j);
  v = matrix3{};
  for (int k = 0; k < 3; ++k) v(k, k) = 1.0f;
  float previous = a(0, 0) * a(0, 0) + a(1, 1) * a(1, 1) + a(2, 2) * a(2, 2);

  constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int sweep = 1; sweep <= kJacobiMaxSweeps; ++sweep) {
    for (const auto& pair : kPairs) {
      const int i = pair[0], j = pair[1];
      const float d = w(i, i) - w(j, j);
      float c, s;
      // Equal diagonals need a 45-degree rotation.
      if (std::fabs(d) <= kJacobiSmall) {
        c = s = 1.0f / std::sqrt(2.0f);
      } else if (std::fabs(w(i, j)) <= kJacobiSmall) {
        w(i, j) = w(j, i) = 0.0f;
        continue;
      } else {
        // Rotation angle with tan(2 theta) = t/|d|: c^2 = (1 + cos 2theta)/2, and s = sin 2theta /
        // (2c) = sin(theta).
        const float t = 2.0f * w(i, j) * (d < 0.0f ? -1.0f : 1.0f);
        const float r = std::sqrt(d * d + t * t);
        c = std::sqrt((1.0f + std::fabs(d) / r) / 2.0f);
        s = t / (2.0f * c * r);
      }
      // W := R W R with the symmetric rotation R(i,i) = c, R(i,j) = R(j,i) = s, R(j,j) = -c.
      matrix3 rot;
      for (int k = 0; k < 3; ++k) rot(k, k) = 1.0f;
      rot(i, i) = c;
      rot(i, j) = rot(j, i) = s;
      rot(j, j) = -c;
      matrix3 tmp, rotated;
      multiply_matrices(w.elements, rot.elements, tmp.elements, 3);
      multiply_matrices(rot.elements, tmp.elements, rotated.elements, 3);
      w = rotated;
      // Accumulates V := V R.
      for (int k = 0; k < 3; ++k) {
        const float vi = v(k, i), vj = v(k, j);
        v(k, i) = c * vi + s * vj;
        v(k, j) = s * vi - c * vj;
      }
      // Sets the pivot exactly to zero, removing its rounding residue.
      w(i, j) = w(j, i) = 0.0f;
    }
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
      e[k] = w(k, k);
      sum += e[k] * e[k];
    }
    // A quotient that is not a number (sum 0) fails the test and ends the iteration too.
    const bool changing = 1.0f - previous / sum > kJacobiSmall;
    if (!changing) return true;
    previous = sum;
  }
  return false;
}

void apply_symmetry_operator(const matrix3& r, const vector3& x, vector3& y, const vector3& t,
                             int n) {
  for (int i = 0; i < 3; ++i)
    y[i] = r(i, 0) * x[0] + r(i, 1) * x[1] + r(i, 2) * x[2] + static_cast<float>(n) * t[i];
}

// flag is only set to 1 here, never cleared, so a flag already at 1 stays 1.
void test_near_integer(float x, int& flag) {
  // From 2^23 up every float is an integer (and the rounding below would overflow an int).
  if (std::fabs(x) >= 8388608.0f) {
    flag = 1;
    return;
  }
  // Rounds half away from zero, so -2.5 gives -3. Then 2.99995 is within 1e-4 of 3 and sets the
  // flag.
  const int nearest = std::signbit(x) ? static_cast<int>(x - 0.5f) : static_cast<int>(x + 0.5f);
  if (std::fabs(x - static_cast<float>(nearest)) < 1e-4f) flag = 1;
}

// Both bounds are inclusive.
bool test_in_range(float x, float low, float high) { return low <= x && x <= high; }

float sind(float angle_deg) { return std::sin(angle_deg * kDegToRad); }

float cosd(float angle_deg) { return std::cos(angle_deg * kDegToRad); }

// The result lies in 0..180 degrees for x in [-1, 1].
float acosd(float x) { return std::atan2(std::sqrt((1.0f + x) * (1.0f - x)), x) * kRadToDeg; }

// Mode 1 brings radians into [-pi, pi]; any other mode brings x into [-1, 1] in steps of 1. In
// mode 1, 7 becomes about 0.717. Non-finite x is left unchanged.
void reduce_angle(float& x, int mode) {
  const float bound = mode == 1 ? kPi : 1.0f;
  const float step = mode == 1 ? 2.0f * kPi : 1.0f;
  if (!std::isfinite(x)) return;
  // A value so large that one step no longer changes it is reduced at once, not looped on.
  while (x < -bound) x = x + step == x ? std::remainder(x, step) : x + step;
  while (x > bound) x = x - step == x ? std::remainder(x, step) : x - step;
}

// Converts Cartesian components, with x along a and y in the a-b plane, to components along a and
// b. With gamma 90 they are unchanged.
void convert_spherical_to_crystal(float r, float phi_deg, float theta_deg, float gamma_deg,
                                  vector3& m) {
  const float mx = r * sind(theta_deg) * cosd(phi_deg);
  const float my = r * sind(theta_deg) * sind(phi_deg);
  const float mz = r * cosd(theta_deg);
  const float sin_gamma = sind(gamma_deg);
  m[0] = mx - my * cosd(gamma_deg) / sin_gamma;
  m[1] = my / sin_gamma;
  m[2] = mz;
}

// theta and phi come out in radians. A zero or NaN length gives zero angles, and at the poles phi
// is 0.
void convert_cartesian_to_spherical(const vector3& v, float& r, float& theta, float& phi) {
  r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(r > 0.0f)) {
    theta = phi = 0.0f;
    return;
  }
  float cos_theta = v[2] / r;
  if (std::fabs(cos_theta) > 1.0f) cos_theta = cos_theta > 0.0f ? 1.0f : -1.0f;
  theta = std::acos(cos_theta);
  if (std::fabs(theta) < 1e-6f || std::fabs(theta - kPi) < 1e-6f)
    phi = 0.0f;
  else
    phi = std::atan2(v[1], v[0]);
}

// Binary search returning j in 0..n such that x lies between table[j-1] and table[j]. It returns 0
// below the first entry and n beyond the last, and it works for both ascending and descending
// tables. n of 0 or less returns 0.
int locate(int n, std::span<const float> table, float x) {
  if (n <= 0) return 0;
  const bool ascending = table[0] < table[n - 1];
  int jl = 0, ju = n + 1;
  while (ju - jl > 1) {
    const int jm = (ju + jl) / 2;
    if ((table[jm - 1] < x) == ascending)
      jl = jm;
    else
      ju = jm;
  }
  return jl;
}

// A failed interpolation stops the program instead of returning a value.
float calc_spline_value(std::span<const float> x, std::span<const float> y,
                        std::span<const float> y2, int n, float x0) {
  const common::result<float> value = common::calc_spline_value(x, y, y2, n, x0);
  if (!value) platform::fatal_stop(" => Problem with interpolation!, check your background points! ");
  return value.value();
}

}  // namespace refine::crystal
