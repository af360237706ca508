// Cell parameters and their standard deviations (see cell_sigmas.h).
#include "refine/crystal/cell_sigmas.h"

#include <cmath>

#include "refine/records/job_records.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr float kOneOverPi = 0.318309873f;

}  // namespace

// Builds w as the covariance of the six coefficients from the normal-matrix entries of their
// refined-parameter numbers, each scaled by the two multipliers. Rows and columns of fixed
// coefficients stay 0. It then converts with scale 1.
bool calc_cell_sigmas(std::span<const float, 6> coefficients,
                      std::span<const int, 6> parameter_numbers,
                      std::span<const float, 6> multipliers, std::span<const double> normal_matrix,
                      matrix6& w, cell_vector& v) {
  std::array<float, 6> m{};
  for (int i = 0; i < 6; ++i) {
    v[i] = coefficients[i];
    // A fixed coefficient gets multiplier 0, so it contributes nothing to any sigma.
    m[i] = parameter_numbers[i] != 0 ? multipliers[i] : 0.0f;
  }
  for (int i = 0; i < 6; ++i) {
    for (int j = i; j < 6; ++j) {
      const int ni = parameter_numbers[i], nj = parameter_numbers[j];
      w(i, j) = w(j, i) =
          ni != 0 && nj != 0 ? m[i] * m[j] * normal_matrix[normal_index(ni, nj)] : 0.0f;
    }
  }
  return convert_metric_to_cell(w, v, 1.0f);
}

// Returns false and leaves w and v unchanged unless the coefficients form a positive-definite
// quadratic form: v[0] > 0, det4 > 0 and every 2×2 minor positive. The negated comparisons also
// reject NaN. On success, the diagonal of w holds the six sigmas and v holds the three lengths
// followed by the three angles in degrees.
bool convert_metric_to_cell(matrix6& w, cell_vector& v, float scale) {
  const float det4 = 4.0f * v[0] * v[1] * v[2] - v[0] * v[3] * v[3] - v[1] * v[4] * v[4] -
                     v[2] * v[5] * v[5] + v[3] * v[4] * v[5];
  if (!(v[0] > 0.0f) || !(det4 > 0.0f)) return false;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    if (!(4.0f * v[j] * v[k] - v[i + 3] * v[i + 3] > 0.0f)) return false;
  }

  cell_vector value{}, sigma{};
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const int ci = i + 3, cj = j + 3, ck = k + 3;  // companions I, J, K
    const float vi = v[i], vj = v[j], vk = v[k], vI = v[ci], vJ = v[cj], vK = v[ck];

    // Length of axis i: L^2 = cof / det4.
    const float cof = 4.0f * vj * vk - vI * vI;
    // The sigma of L comes from the gradient of L², divided by 2L as the derivative of the square
    // root. For g[i] the derivative -cof²/det4² equals -L⁴.
    const float length = std::sqrt(cof / det4);
    const float det4_sq = det4 * det4;
    cell_vector g{};
    g[i] = -(length * length) * (length * length);
    g[j] = (4.0f * vk * det4 - (4.0f * vi * vk - vJ * vJ) * cof) / det4_sq;
    g[k] = (4.0f * vj * det4 - (4.0f * vi * vj - vK * vK) * cof) / det4_sq;
    g[ci] = -(2.0f * vI * det4 - (2.0f * vi * vI - vJ * vK) * cof) / det4_sq;
    g[cj] = cof * (2.0f * vj * vJ - vI * vK) / det4_sq;
    g[ck] = cof * (2.0f * vk * vK - vI * vJ) / det4_sq;
    value[i] = length;
    sigma[i] = calc_sigma_from_gradient(w, g, scale) / (2.0f * length);

    // Angle between the axes j and k: cos = n / sqrt(m), x = cos^2.
    const float n = vK * vJ - 2.0f * vi * vI;
    const float m = (4.0f * vi * vj - vK * vK) * (4.0f * vi * vk - vJ * vJ);
    const float x = n * n / m;
    float angle = 90.0f, angle_sigma = 0.0f;
    // A cosine of 0 keeps 90 degrees with sigma 0, which also avoids dividing by sqrt(x).
    if (x != 0.0f) {
      // atan(sqrt((1-x)/x)) is the angle whose squared cosine is x. A negative n gives the obtuse
      // angle.
      angle = std::atan(std::sqrt((1.0f - x) / x)) * 180.0f * kOneOverPi;
      if (n < 0.0f) angle = 180.0f - angle;
      const float m_sq = m * m;
      g[i] = -4.0f * n * (vI * m + n * (8.0f * vi * vj * vk - vj * vJ * vJ - vk * vK * vK)) / m_sq;
      g[j] = -4.0f * n * n * (4.0f * vi * vi * vk - vi * vJ * vJ) / m_sq;
      g[k] = -4.0f * n * n * (4.0f * vi * vi * vj - vi * vK * vK) / m_sq;
      g[ci] = -4.0f * n * vi / m;
      g[cj] = 2.0f * n * (vK * m - n * vJ * (vK * vK - 4.0f * vi * vj)) / m_sq;
      g[ck] = 2.0f * n * (vJ * m - n * vK * (vJ * vJ - 4.0f * vi * vk)) / m_sq;
      angle_sigma = calc_sigma_from_gradient(w, g, scale) *
                    (1.0f / (2.0f * std::sqrt((1.0f - x) * x))) * 180.0f * kOneOverPi;
    }
    // An angle whose companion coefficient is not refined has no sigma.
    if (w(ci, ci) == 0.0f) angle_sigma = 0.0f;
    value[ci] = angle;
    sigma[ci] = angle_sigma;
  }
  // Two lengths equal within 8e-5 get the same sigma, taken from the second.
  if (std::fabs(value[0] - value[1]) < 8e-5f) sigma[0] = sigma[1];

  for (int i = 0; i < 6; ++i) {
    w(i, i) = sigma[i];
    v[i] = value[i];
  }
  return true;
}

float calc_sigma_from_gradient(const matrix6& w, const cell_vector& g, float scale) {
  float q = 0.0f;
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) q += (i == j ? 1.0f : 2.0f) * w(i, j) * g[i] * g[j];
  // A negative sum left by rounding is clamped to 0 so the square root is defined. Scale
  // multiplies the variance before the root.
  if (q < 0.0f) q = 0.0f;
  return std::sqrt(scale * q);
}

}  // namespace refine::crystal
