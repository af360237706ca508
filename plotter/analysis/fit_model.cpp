// The profile-fit model (see fit_model.h).
#include "plotter/analysis/fit_model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "common/vector_clones.h"

namespace plotter::analysis {

using shell::fit_control_record;
using shell::fit_line_table_record;
using shell::grv_def;

namespace {

constexpr float kHalfDegree = 0.5f * 0.01745329f;   // theta in radians per degree of 2theta
constexpr float kTwoThetaPerRadian = 114.59156f;     // 360 / pi
constexpr float kLorentzNorm = 0.63661975f;          // 2 / pi
constexpr float kGaussNorm = 0.93943727f;            // 2 sqrt(ln 2 / pi)
constexpr float kGaussWidth = 1.6651093f;            // 2 sqrt(ln 2)
constexpr float kHalfPi = 1.5707964f;
constexpr float kLn2 = 0.69314718f;
constexpr float kReach = 25.0f;                      // half-widths a line reaches
constexpr float kAsymmetryCoefficient = 0.01f;
constexpr float kSmallestAsymmetryFactor = 0.0001f;
constexpr float kSmallestRoot = 0.0001f;             // of SQRT((U t + V) t + W), for its derivatives
constexpr float kSmallestEta = 0.000001f;
constexpr float kSmallestZ = 0.000001f;

// exp(t) for t <= 0, in a form the compiler turns into vector code: 2^n times a polynomial of
// the remainder r = t - n ln 2, |r| <= ln 2 / 2 (within 2 units of the last place of std::exp;
// 0 below -87). n is rounded by adding 1.5 * 2^23, which leaves it in the low bits.
inline float exp_nonpositive(float t) {
  constexpr float kShift = 12582912.0f;
  const bool tiny = t < -87.0f;
  t = tiny ? -87.0f : t;
  const float shifted = t * 1.44269504f + kShift;
  const float fn = shifted - kShift;
  const std::int32_t n = std::bit_cast<std::int32_t>(shifted) - std::bit_cast<std::int32_t>(kShift);
  const float r = (t - fn * 0.693145752f) - fn * 1.42860677e-6f;
  float p = 1.0f / 5040.0f;
  p = p * r + 1.0f / 720.0f;
  p = p * r + 1.0f / 120.0f;
  p = p * r + 1.0f / 24.0f;
  p = p * r + 1.0f / 6.0f;
  p = p * r + 0.5f;
  p = p * r + 1.0f;
  p = p * r + 1.0f;
  const float scale = std::bit_cast<float>((n + 127) << 23);
  const float e = p * scale;
  return tiny ? 0.0f : e;
}

// One line over a block of points: its value and its value per unit of the line's intensity,
// and the partial derivatives of the value with respect to the line's position (width and
// mixing held), its width, the first line's width through the asymmetry, its mixing and A1;
// all 0 beyond the line's reach (the first line reaches strictly less than 25 half-widths, the
// second up to 25).
struct line_block {
  float y[kFitBlock], q[kFitBlock], d_position[kFitBlock], d_width[kFitBlock],
      d_first_width[kFitBlock], d_eta[kFitBlock], d_asymmetry[kFitBlock];
};

struct line_shape {
  float position, width, eta, intensity, first_width, a1;
  bool second;
};

// The loop over the block's points, without a branch so that it runs in vector registers.
template <bool Derivatives>
inline void line_block_loop(const float* __restrict x, int count, const line_shape& l,
                            line_block& __restrict t) {
  const float H = l.width, eta = l.eta, I = l.intensity, a1 = l.a1, T = l.position;
  const float first_width = l.first_width;
  const float h2 = first_width * first_width;
  // "reach <= 25" for the second line is "reach < the float after 25".
  const float reach_limit = l.second ? std::nextafter(kReach, 2 * kReach) : kReach;
  for (int i = 0; i < count; ++i) {
    const float d = x[i] - T;
    const float u = 2.0f * d / H;
    const bool inside = std::fabs(u) < reach_limit;
    const float sign = d < 0 ? -1.0f : 1.0f;
    const float d2 = d * d;
    const float a = -sign * d2 * (1.0f - kAsymmetryCoefficient * h2 * d2);
    const float s_raw = 1.0f + a1 * a;
    const bool floored = s_raw <= 0;
    const float s = floored ? kSmallestAsymmetryFactor : s_raw;
    const float u2 = u * u;
    const float L = kLorentzNorm / (1.0f + u2);
    const float gu = kGaussWidth * u;
    const float G = kGaussNorm * exp_nonpositive(-gu * gu * 0.25f);
    const float shape = eta * L + (1.0f - eta) * G;
    const float q = shape * s / H;
    const float y = I * q;
    t.q[i] = inside ? q : 0.0f;
    t.y[i] = inside ? y : 0.0f;
    if constexpr (Derivatives) {
      const float k = I * s / H;
      const float lorentz_part = 2.0f * kHalfPi * eta * L * L;  // pi eta L^2
      const float gauss_part = 2.0f * kLn2 * (1.0f - eta) * G;  // 2 ln2 (1 - eta) G
      const float d_width = -(k / H) * shape + k * (lorentz_part + gauss_part) * u2 / H;
      const float d_eta = k * (L - G);
      // Where the factor is floored it is constant: neither the position nor A1 nor H1 moves it.
      const float ratio = y / s;
      const float y_per_s = floored ? 0.0f : ratio;
      const float d_position =
          k * (2.0f * lorentz_part + 2.0f * gauss_part) * u / H +
          (1.0f - 2.0f * kAsymmetryCoefficient * h2 * d2) * a1 * sign * 2.0f * d * y_per_s;
      const float d_first_width =
          y_per_s * a1 * sign * 2.0f * kAsymmetryCoefficient * first_width * d2 * d2;
      const float d_asymmetry = y_per_s * a;
      t.d_position[i] = inside ? d_position : 0.0f;
      t.d_width[i] = inside ? d_width : 0.0f;
      t.d_first_width[i] = inside ? d_first_width : 0.0f;
      t.d_eta[i] = inside ? d_eta : 0.0f;
      t.d_asymmetry[i] = inside ? d_asymmetry : 0.0f;
    }
  }
}

SUITE_VECTOR_CLONES
void evaluate_line_block(const float* x, int count, const line_shape& l, bool derivatives,
                         line_block& t) {
  if (derivatives)
    line_block_loop<true>(x, count, l, t);
  else
    line_block_loop<false>(x, count, l, t);
}

// The derivatives of the global parameters over a block, summed over the peaks.
struct global_block {
  float R[kFitBlock], A1[kFitBlock], U[kFitBlock], V[kFitBlock], W[kFitBlock], Z[kFitBlock],
      Eta0[kFitBlock], X[kFitBlock];
};

// What carries a peak's lines to its parameters.
struct peak_factors {
  float dT2_dT, dH1_dT, dH2_dT, X, c1, R, c1_I1;
  float dH1_dU, dH1_dV, dH1_dW, dH1_dZ, deta1_dX, dH2_dU, dH2_dV, dH2_dW, dH2_dZ, deta2_dX;
};

peak_factors peak_factors_of(const fit_line_table_record& t, int n, float X, float c1, float R) {
  return {t.dT2_dT[n], t.dH1_dT[n], t.dH2_dT[n], X,           c1,          R,
          c1 * t.I1[n], t.dH1_dU[n], t.dH1_dV[n], t.dH1_dW[n], t.dH1_dZ[n], t.deta1_dX[n],
          t.dH2_dU[n], t.dH2_dV[n], t.dH2_dW[n], t.dH2_dZ[n], t.deta2_dX[n]};
}

// A peak's derivatives over a block from its two lines (without the second line's terms where
// it takes no part): its own four parameters' rows of D (refined indices, 0 when not refined),
// and the global parameters' sums. Leaving out the terms of a second line that takes no part
// leaves out additions of zeros: the sums are the same.
template <bool SecondLine>
inline void combine_loop(int count, const line_block& __restrict l1, const line_block& __restrict l2,
                         const peak_factors& f, float* __restrict position,
                         float* __restrict intensity, float* __restrict width,
                         float* __restrict eta, global_block& __restrict g) {
  for (int i = 0; i < count; ++i) {
    if constexpr (SecondLine) {
      // Everything that moves with the first line's width (its own profile, and the asymmetry
      // of both lines), and with the second line's.
      const float by_h1 = l1.d_width[i] + l1.d_first_width[i] + l2.d_first_width[i];
      const float by_h2 = l2.d_width[i];
      const float by_eta1 = l1.d_eta[i], by_eta2 = l2.d_eta[i];
      position[i] = l1.d_position[i] + l2.d_position[i] * f.dT2_dT + by_h1 * f.dH1_dT +
                    by_h2 * f.dH2_dT + by_eta1 * f.X + by_eta2 * f.X * f.dT2_dT;
      intensity[i] = f.c1 * l1.q[i] + f.R * f.c1 * l2.q[i];
      width[i] = by_h1 + by_h2;
      eta[i] = by_eta1 + by_eta2;
      g.U[i] += by_h1 * f.dH1_dU + by_h2 * f.dH2_dU;
      g.V[i] += by_h1 * f.dH1_dV + by_h2 * f.dH2_dV;
      g.W[i] += by_h1 * f.dH1_dW + by_h2 * f.dH2_dW;
      g.Z[i] += by_h1 * f.dH1_dZ + by_h2 * f.dH2_dZ;
      g.Eta0[i] += by_eta1 + by_eta2;
      g.X[i] += by_eta1 * f.deta1_dX + by_eta2 * f.deta2_dX;
      g.A1[i] += l1.d_asymmetry[i] + l2.d_asymmetry[i];
      g.R[i] += f.c1_I1 * (l2.q[i] - l1.q[i]);
    } else {
      const float by_h1 = l1.d_width[i] + l1.d_first_width[i];
      const float by_eta1 = l1.d_eta[i];
      position[i] = l1.d_position[i] + by_h1 * f.dH1_dT + by_eta1 * f.X;
      intensity[i] = f.c1 * l1.q[i];
      width[i] = by_h1;
      eta[i] = by_eta1;
      g.U[i] += by_h1 * f.dH1_dU;
      g.V[i] += by_h1 * f.dH1_dV;
      g.W[i] += by_h1 * f.dH1_dW;
      g.Z[i] += by_h1 * f.dH1_dZ;
      g.Eta0[i] += by_eta1;
      g.X[i] += by_eta1 * f.deta1_dX;
      g.A1[i] += l1.d_asymmetry[i];
      g.R[i] += f.c1_I1 * (0.0f - l1.q[i]);
    }
  }
}

SUITE_VECTOR_CLONES
void combine_peak_derivatives(int count, const line_block& l1, const line_block& l2,
                              bool second_line, const peak_factors f, float* D, int stride,
                              const std::array<int, 4> rows, global_block& g) {
  float position[kFitBlock], intensity[kFitBlock], width[kFitBlock], eta[kFitBlock];
  if (second_line)
    combine_loop<true>(count, l1, l2, f, position, intensity, width, eta, g);
  else
    combine_loop<false>(count, l1, l2, f, position, intensity, width, eta, g);
  const float* const values[4] = {position, intensity, width, eta};
  for (int j = 0; j < 4; ++j) {
    if (rows[static_cast<std::size_t>(j)] == 0) continue;
    float* row = D + static_cast<std::size_t>(rows[static_cast<std::size_t>(j)] - 1) * static_cast<std::size_t>(stride);
    for (int i = 0; i < count; ++i) row[i] += values[j][i];
  }
}

// The width SQRT((U t + V) t + W) + Z / cos(theta) of a line at theta, with its derivatives.
struct width_terms {
  float H = 0, dU = 0, dV = 0, dW = 0, dZ = 0, dT = 0;  // dT: per degree of 2theta
};

width_terms line_width(float theta, float u, float v, float w, float z, bool derivatives) {
  width_terms r;
  const float t = std::tan(theta);
  const float c = std::cos(theta);
  const float root = std::sqrt((u * t + v) * t + w);  // not a number when the sum is negative
  r.H = z / c + root;
  if (!derivatives) return r;
  const float dtheta = kHalfDegree;
  float droot_dtheta = 0;
  if (root > kSmallestRoot) {
    r.dU = 0.5f * t * t / root;
    r.dV = 0.5f * t / root;
    r.dW = 0.5f / root;
    droot_dtheta = (2.0f * u * t + v) * (1.0f + t * t) / (2.0f * root);
  }
  r.dZ = z > kSmallestZ ? 1.0f / c : 0.0f;
  r.dT = (z * t / c + droot_dtheta) * dtheta;
  return r;
}

// The full parameter vector: refined values where flagged, current values elsewhere; and the
// place of each refined parameter among the refined ones.
void build_parameter_vector(grv_def& grv, std::span<const float> refined) {
  fit_line_table_record& table = grv.fit_line_table;
  const shell::fit_parameters_record& p = grv.fit_parameters;
  const int count = std::min(fit_parameter_count(grv.fit_control), shell::kFitParameters);
  int r = 0;
  for (int k = 1; k <= count; ++k) {
    if (p.refine_flag[k] != 0 && r < static_cast<int>(refined.size())) {
      ++r;
      table.values[k] = refined[r - 1];
      table.refined_index[k] = r;
    } else {
      table.values[k] = p.value[k];
      table.refined_index[k] = 0;
    }
  }
  table.refined_count = r;
}

// The per-peak set-up from the parameter vector in the table.
void set_up_lines(grv_def& grv, bool derivatives) {
  fit_line_table_record& t = grv.fit_line_table;
  fit_control_record& c = grv.fit_control;
  const auto& P = t.values;
  const float R = P[kFitRatio], U = P[kFitU], V = P[kFitV], W = P[kFitW], Z = P[kFitZ];
  const float eta0 = P[kFitEta0], X = P[kFitX];
  const float c1 = 1.0f / (1.0f + R);
  c.ka1_share = c1;
  const float r = c.wavelength_ratio;
  const bool doublet = c.Jobt == 1 || c.Jobt == 3;
  const int peaks = std::min(c.Npeak, shell::kFitPeaks);
  for (int n = 1; n <= peaks; ++n) {
    const int first = fit_peak_parameter(c.Nbac, n);
    const float T = P[first], I = P[first + 1], dH = P[first + 2], deta = P[first + 3];
    t.I1[n] = c1 * I;
    const float theta = T * kHalfDegree;
    const width_terms w1 = line_width(theta, U, V, W, Z, derivatives);
    t.H1[n] = w1.H + dH;
    t.eta1[n] = std::max(T * X + eta0 + deta, kSmallestEta);
    t.dH1_dU[n] = w1.dU;
    t.dH1_dV[n] = w1.dV;
    t.dH1_dW[n] = w1.dW;
    t.dH1_dZ[n] = w1.dZ;
    t.dH1_dT[n] = w1.dT;
    t.deta1_dX[n] = T;
    if (doublet) {
      const float sine = std::sin(theta);
      const float theta2 = std::asin(r * sine);
      t.T2[n] = kTwoThetaPerRadian * theta2;
      t.dT2_dT[n] = r * std::cos(theta) / std::sqrt(1.0f - r * r * sine * sine);
      t.I2[n] = R * t.I1[n];
      const width_terms w2 = line_width(theta2, U, V, W, Z, derivatives);
      t.H2[n] = w2.H + dH;
      t.eta2[n] = t.T2[n] * X + eta0 + deta;
      t.dH2_dU[n] = w2.dU;
      t.dH2_dV[n] = w2.dV;
      t.dH2_dW[n] = w2.dW;
      t.dH2_dZ[n] = w2.dZ;
      // dH2/dT = dH2/d(2theta2) * d(2theta2)/dT.
      t.dH2_dT[n] = w2.dT * t.dT2_dT[n];
      t.deta2_dX[n] = t.T2[n];
    } else {
      t.T2[n] = T;
      t.I2[n] = 0;
      t.dT2_dT[n] = 1;
      t.H2[n] = 0;
      t.eta2[n] = 0;
      t.dH2_dU[n] = t.dH2_dV[n] = t.dH2_dW[n] = t.dH2_dZ[n] = t.dH2_dT[n] = t.deta2_dX[n] = 0;
    }
  }
}

}  // namespace

float fit_background_at(const fit_control_record& c, std::span<const float> values, float x,
                        int& k, float& f) {
  const int nbac = std::clamp(c.Nbac, 0, shell::kFitBackgroundPoints);
  const auto& p = c.background_positions;
  if (nbac < 1) {
    k = 0;
    f = 0;
    return 0;
  }
  if (nbac == 1) {
    k = 1;
    f = 0;
    return values[kFitFirstBackground];
  }
  k = 0;
  for (int j = 1; j < nbac; ++j)
    if (p[j] <= x && x <= p[j + 1]) {
      k = j;
      break;
    }
  if (k == 0) k = x < p[1] ? 1 : nbac - 1;
  const float span = p[k + 1] - p[k];
  f = span != 0 ? (x - p[k]) / span : 0.0f;
  const float bk = values[kFitFirstBackground + k - 1];
  const float bk1 = values[kFitFirstBackground + k];
  return bk + f * (bk1 - bk);
}

void calc_fit_profile_block(grv_def& grv, std::span<const float> x, int first_point,
                            std::span<const float> refined, std::span<float> y,
                            std::span<float> derivatives) {
  fit_line_table_record& t = grv.fit_line_table;
  const fit_control_record& c = grv.fit_control;
  const bool with_derivatives = !derivatives.empty();
  const int count = std::min(static_cast<int>(x.size()), kFitBlock);
  if (first_point == 1) {
    build_parameter_vector(grv, refined);
    set_up_lines(grv, with_derivatives);
  }
  if (count <= 0) return;
  const auto& P = t.values;
  const std::span<const float> values(P.data(), P.size());
  const auto& index = t.refined_index;
  const int refined_count = t.refined_count;
  float* const D = derivatives.data();
  if (with_derivatives)
    std::fill(derivatives.begin(), derivatives.begin() + refined_count * count, 0.0f);
  // dy/dp of refined parameter `parameter` at point i.
  auto add = [&](int parameter, int i, float value) {
    const int r = index[parameter];
    if (r != 0) D[(r - 1) * count + i] += value;
  };

  // The background and its two values of each point's interval.
  for (int i = 0; i < count; ++i) {
    int k = 0;
    float f = 0;
    y[static_cast<std::size_t>(i)] = fit_background_at(c, values, x[static_cast<std::size_t>(i)], k, f);
    if (with_derivatives && k > 0) {
      add(kFitFirstBackground + k - 1, i, 1.0f - f);
      if (c.Nbac > 1) add(kFitFirstBackground + k, i, f);
    }
  }

  const int peaks = std::min(c.Npeak, shell::kFitPeaks);
  const bool second_line = c.Jobt == 1 || c.Jobt == 3;
  const bool second_derivatives = c.Jobt == 1;
  const float a1 = P[kFitAsymmetry1], R = P[kFitRatio], X = P[kFitX], c1 = c.ka1_share;
  // The global parameters' derivatives, summed over the peaks per point.
  global_block globals{};
  line_block l1, l2;
  // A line whose reach holds none of the block's points gives them nothing.
  const float x_low = *std::min_element(x.begin(), x.begin() + count);
  const float x_high = *std::max_element(x.begin(), x.begin() + count);
  auto beyond_reach = [&](float position, float width) {
    const float reach = 0.5f * kReach * width * 1.0001f;
    return width > 0 && (x_high < position - reach || x_low > position + reach);
  };
  auto clear = [&](line_block& l) {
    std::fill(std::begin(l.y), std::end(l.y), 0.0f);
    std::fill(std::begin(l.q), std::end(l.q), 0.0f);
    std::fill(std::begin(l.d_position), std::end(l.d_position), 0.0f);
    std::fill(std::begin(l.d_width), std::end(l.d_width), 0.0f);
    std::fill(std::begin(l.d_first_width), std::end(l.d_first_width), 0.0f);
    std::fill(std::begin(l.d_eta), std::end(l.d_eta), 0.0f);
    std::fill(std::begin(l.d_asymmetry), std::end(l.d_asymmetry), 0.0f);
  };
  for (int n = 1; n <= peaks; ++n) {
    const int first = fit_peak_parameter(c.Nbac, n);
    const float H1 = t.H1[n];
    const bool near1 = !beyond_reach(P[first], H1);
    const bool near2 = second_line && !beyond_reach(t.T2[n], t.H2[n]);
    if (!near1 && !near2) continue;
    // A line that takes no part adds zeros: it is left out.
    if (near1)
      evaluate_line_block(x.data(), count, {P[first], H1, t.eta1[n], t.I1[n], H1, a1, false},
                          with_derivatives, l1);
    else
      clear(l1);
    if (near2)
      evaluate_line_block(x.data(), count, {t.T2[n], t.H2[n], t.eta2[n], t.I2[n], H1, a1, true},
                          with_derivatives && second_derivatives, l2);
    if (near2)
      for (int i = 0; i < count; ++i) y[static_cast<std::size_t>(i)] += l1.y[i] + l2.y[i];
    else
      for (int i = 0; i < count; ++i) y[static_cast<std::size_t>(i)] += l1.y[i];
    if (!with_derivatives) continue;
    // With Jobt 3 the second line enters the profile, not the derivatives.
    combine_peak_derivatives(count, l1, l2, near2 && second_derivatives,
                             peak_factors_of(t, n, X, c1, R), D, count,
                             {index[first], index[first + 1], index[first + 2], index[first + 3]},
                             globals);
  }
  if (!with_derivatives) return;
  const std::pair<int, const float*> global_rows[] = {
      {second_derivatives ? kFitRatio : 0, globals.R}, {kFitAsymmetry1, globals.A1},
      {kFitU, globals.U}, {kFitV, globals.V}, {kFitW, globals.W}, {kFitZ, globals.Z},
      {kFitEta0, globals.Eta0}, {kFitX, globals.X}};
  for (const auto& [parameter, sums] : global_rows) {
    const int r = parameter != 0 ? index[parameter] : 0;
    if (r == 0) continue;
    float* row = D + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(count);
    for (int i = 0; i < count; ++i) row[i] += sums[i];
  }
}

float calc_fit_profile(grv_def& grv, float x, int point, std::span<const float> refined,
                       bool derivatives) {
  float y = 0;
  float column[shell::kFitParameters];
  if (point == 1) {
    // The set-up first, to know how many refined parameters there are.
    build_parameter_vector(grv, refined);
    set_up_lines(grv, derivatives);
  }
  const int n = grv.fit_line_table.refined_count;
  calc_fit_profile_block(grv, std::span<const float>(&x, 1), 0, refined, std::span<float>(&y, 1),
                         derivatives ? std::span<float>(column, static_cast<std::size_t>(std::max(n, 1)))
                                     : std::span<float>());
  if (derivatives)
    for (int r = 1; r <= n; ++r) grv.fit_parameters.derivative[r] = column[r - 1];
  return y;
}

void calc_fit_curves(grv_def& grv, int points, std::span<const float> x, int peaks,
                     std::span<float> curves) {
  fit_control_record& c = grv.fit_control;
  fit_line_table_record& t = grv.fit_line_table;
  const auto& P = grv.fit_parameters.value;
  const float R = P[kFitRatio], a1 = P[kFitAsymmetry1];
  const float c1 = 1.0f / (1.0f + R);
  c.ka1_share = c1;
  const float r = c.wavelength_ratio;
  const bool second_line = c.Jobt == 1 || c.Jobt == 3;
  const int n_peaks = std::min({peaks, c.Npeak, shell::kFitPeaks});
  std::vector<float> position(static_cast<std::size_t>(n_peaks) + 1), I1(position.size()),
      T2(position.size()), I2(position.size());
  for (int n = 1; n <= n_peaks; ++n) {
    const int first = fit_peak_parameter(c.Nbac, n);
    position[n] = P[first];
    I1[n] = c1 * P[first + 1];
    if (second_line) {
      const float theta = P[first] * kHalfDegree;
      T2[n] = kTwoThetaPerRadian * std::asin(r * std::sin(theta));
      I2[n] = R * I1[n];
    } else {
      T2[n] = P[first];
      I2[n] = 0;
    }
  }
  line_block l;
  for (int from = 0; from < points; from += kFitBlock) {
    const int count = std::min(kFitBlock, points - from);
    const float* xs = x.data() + from;
    float background[kFitBlock];
    for (int i = 0; i < count; ++i) background[i] = interpolate_fit_background(grv, xs[i]);
    for (int n = 1; n <= n_peaks; ++n) {
      float* curve = curves.data() + static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(points) +
                     static_cast<std::size_t>(from);
      const float H1 = t.H1[n];
      evaluate_line_block(xs, count, {position[n], H1, t.eta1[n], I1[n], H1, a1, false}, false, l);
      for (int i = 0; i < count; ++i) curve[i] = background[i] + l.y[i];
      if (!second_line) continue;
      evaluate_line_block(xs, count, {T2[n], t.H2[n], t.eta2[n], I2[n], H1, a1, true}, false, l);
      for (int i = 0; i < count; ++i) curve[i] += l.y[i];
    }
  }
}

float interpolate_fit_background(const grv_def& grv, float x) {
  int k = 0;
  float f = 0;
  const auto& P = grv.fit_parameters.value;
  return fit_background_at(grv.fit_control, std::span<const float>(P.data(), P.size()), x, k, f);
}

double calc_fit_chi2(int degrees_of_freedom, int points, std::span<const float> observed,
                     std::span<const float> weights, std::span<const float> calculated) {
  double sum = 0;
  for (int i = 0; i < points; ++i) {
    const double r = static_cast<double>(observed[static_cast<std::size_t>(i)]) -
                     static_cast<double>(calculated[static_cast<std::size_t>(i)]);
    sum += static_cast<double>(weights[static_cast<std::size_t>(i)]) * r * r;
  }
  return degrees_of_freedom > 0 ? sum / degrees_of_freedom : sum;
}

std::vector<float> collect_refined_values(const grv_def& grv) {
  std::vector<float> refined;
  const int count = std::min(fit_parameter_count(grv.fit_control), shell::kFitParameters);
  for (int k = 1; k <= count; ++k)
    if (grv.fit_parameters.refine_flag[k] != 0) refined.push_back(grv.fit_parameters.value[k]);
  return refined;
}

}  // namespace plotter::analysis
