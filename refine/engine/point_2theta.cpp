// Constant-wavelength point calculation: the profiles of the reflections that reach a point,
// the point's calculated intensity, and its derivatives into the normal equations.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "common/vector_clones.h"
#include "refine/engine/analytic_background.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/point_kernel.h"
#include "refine/engine/point_normal_equations.h"
#include "refine/engine/reflection_profile.h"
#include "refine/engine/reflection_quantities.h"
#include "refine/engine/single_exponentials.h"

namespace refine::engine {

using namespace refine::records;

namespace {

constexpr double kDegreesPerRadian = 57.2957795130823;
constexpr double kSplitAreaSlope = 0.253164589;  // 0.25 x kSplitAreaEta

// dS/dz of the asymmetry sum S = (P1 Fa + P2 Fb) / tan(theta) + (P3 Fa + P4 Fb) / tan(2theta),
// with Fa = 2z exp(-z^2) and Fb = (4z^2 - 3) Fa.
double asymmetry_sum_slope(double z, double p1, double p2, double p3, double p4, double tan_theta,
                           double tan_2theta) {
  const double fa = 2.0 * z * std::exp(-z * z);
  const double dfa = 2.0 * std::exp(-z * z) * (1.0 - 2.0 * z * z);
  const double dfb = dfa * (4.0 * z * z - 3.0) + 8.0 * z * fa;
  return (p1 * dfa + p2 * dfb) / tan_theta + (p3 * dfa + p4 * dfb) / tan_2theta;
}

// Factor phi of a column entry of `kind` at the point.
double derivative_factor(const refinement_job& job, int p, const point_profile& f, int kind,
                         const shape_values& shape, const peak_work& work) {
  const int asym = job.pattern_control[p].Asym;
  if (f.code == 13) {
    // The factor a does not depend on the shape's own parameters: it cancels from their slopes.
    if (f.omega * f.a <= 1.0e-10) return 0.0;
    const axial_profile_result& axial = work.axial;
    switch (kind) {
      case kind_eta: return axial.d_eta / f.omega;
      case kind_axial_source: return f.asymmetric ? axial.d_source / f.omega : 0.0;
      case kind_axial_detector: return f.asymmetric ? axial.d_detector / f.omega : 0.0;
      default: break;  // position, widths and asymmetry as for every code, from g and the slope
    }
  }
  const double h2 = f.h * f.h;
  switch (kind) {
    case kind_intensity: return 1.0;
    case kind_width:
      if (f.code == 12) return f.phi_left + f.phi_right;
      return f.code == 8 ? 0.5 * f.g / (f.h * f.hg) : 0.5 * f.g / h2;
    case kind_width_left: return f.phi_left;
    case kind_width_right: return f.phi_right;
    case kind_width_extra_low: return f.corrected <= 90.0 ? f.phi_left : 0.0;
    case kind_width_extra_high: return f.corrected > 90.0 ? f.phi_right : 0.0;
    case kind_lorentz_width:
    case kind_size: return 0.5 * f.g / f.h;
    case kind_position: return 2.0 * (f.position_slope + f.tau) / h2;
    case kind_metric: return (f.position_slope + f.tau) / h2;
    case kind_asymmetry_main:
    case kind_asymmetry_a: return f.asymmetric && asym == 0 ? f.fa / f.a : 0.0;
    case kind_asymmetry_b: return f.asymmetric && asym == 0 ? f.fb / f.a : 0.0;
    case kind_eta:
    case kind_eta_right: {
      if (f.code == 6) return eval_pseudo_voigt_eta_derivative(f.x) / (f.h * f.omega);
      if (f.code != 12) return 0.0;
      const bool own_side = (kind == kind_eta_right) == f.high_side;
      const double side_h = kind == kind_eta_right ? f.h_right : f.h_left;
      const double shape_term = own_side ? eval_lorentz_minus_gauss(f.x) / f.omega : 0.0;
      return (shape_term - kSplitAreaSlope * side_h) / f.split_area;
    }
    case kind_pearson: {
      const double c = shape.pvii_coef;
      return -std::log(1.0 + c * f.x) + shape.pvii_exponent_term * f.x / (1.0 + c * f.x) +
             shape.pvii_log_norm_slope;
    }
    case kind_tripled_eta:
      return calc_tripled_pseudo_voigt_derivatives(1, work, f.eta) / (f.h * f.omega);
    case kind_tripled_left:
      return calc_tripled_pseudo_voigt_derivatives(2, work, f.eta) / (f.h * f.omega);
    case kind_tripled_right:
      return calc_tripled_pseudo_voigt_derivatives(3, work, f.eta) / (f.h * f.omega);
    case kind_satellite_shift:
      return calc_tripled_pseudo_voigt_derivatives(4, work, f.eta) / (f.h * f.omega) *
             kDegreesPerRadian * f.tan_theta;
    case kind_satellite_weight:
      return calc_tripled_pseudo_voigt_derivatives(3, work, f.eta) / (f.h * f.omega) * f.tan_theta;
    default: return 0.0;
  }
}


// One pair of any profile code, as the shape library evaluates it: adds the pair's derivatives
// to dv and returns its intensity.
double eval_pair_any_shape(refinement_job& job, int p, int k, float xi,
                           const prepared_reflection& r, const derivative_entry* column_begin,
                           const derivative_entry* column_end, bool derivatives, shape_values& shape,
                           peak_work& work, profile_tables& tables,
                           std::unique_ptr<numerical_profile>& numerical, float* dv) {
  const pattern_control_record& pattern = job.pattern_control[p];
  const reflection_table& table = job.reflections[p];
  const int ph = r.phase;
  point_profile f;
  if (r.code == 9 && tables.numerical == nullptr) {
    numerical = std::make_unique<numerical_profile>(numerical_profile_of(job));
    tables.numerical = numerical.get();
  }
  const reflection_place place{r.corrected, r.tan_theta, r.tan_2theta};
  if (!eval_profile_2theta(job, p, k, xi, place, shape, work, tables, f)) return 0.0;
  const auto& pp = job.profile_parameters[ph];
  auto P = [&](int slot) { return pp[slot][p]; };
  const float h_total = table.reflection_peak[k - 1][0];
  const double t2 = f.tan_2theta;
  const bool alternative_asymmetry = f.alternative_asymmetry;
  // 9. Contribution.
  const double lorentz = table.reflection_peak[k - 1][2];
  const double scale = P(1);
  const double c = f.a * lorentz * f.omega * scale;
  const double k_factor = table.reflection_po_factor[k - 1];
  const double f2 = table.reflection_f2[k - 1];
  const double y = c * k_factor * f2;
  // A profile of no value here moves nothing (and its factors would divide by it).
  if (!derivatives || f.omega == 0.0) return y;

  // 12. Derivatives from the column.
  f.s = work.log_slope;
  f.g = 2.0 * f.s * f.x - 1.0;
  f.position_slope = f.s * f.delta;
  if (f.code == 5 && f.omega != 0.0) {
    // The main peak and its two satellites each move and widen with their own distance.
    const double d = work.satellite_shift;
    const double left = work.left_satellite_weight, right = work.right_satellite_weight;
    double sum_x = 0.0, sum_delta = 0.0;
    for (const auto& [weight, distance] :
         {std::pair{left, f.delta + d}, {1.0 - left - right, f.delta}, {right, f.delta - d}}) {
      const double x = distance * distance / (f.h * f.h);
      const double slope = weight * eval_pseudo_voigt_slope(f.eta, x);
      sum_x += slope * x;
      sum_delta += slope * distance;
    }
    const double shape_sum = f.omega * f.h;
    f.g = 2.0 * sum_x / shape_sum - 1.0;
    f.position_slope = sum_delta / shape_sum;
  }
  if (f.code == 13) {
    // The axial profile's slopes in its position and width, in the form of the other codes.
    f.position_slope = 0.5 * f.h * f.h * work.axial.d_position / f.omega;
    f.g = f.h * work.axial.d_fwhm / f.omega;
  }
  if (f.code == 12) {
    // Each half's width moves the profile through the shape of the half in use and through
    // the common normalisation N of both halves.
    const double own = 2.0 * f.s * f.x;
    const double g_left = (f.high_side ? 0.0 : own) -
                          0.25 * f.h_left * (kSplitArea + kSplitAreaEta * shape.shape_eta) / f.split_area;
    const double g_right = (f.high_side ? own : 0.0) -
                           0.25 * f.h_right * (kSplitArea + kSplitAreaEta * shape.shape_eta_right) / f.split_area;
    f.g = f.high_side ? g_right : g_left;
    f.phi_left = 0.5 * g_left / (f.h_left * f.h_left);
    f.phi_right = 0.5 * g_right / (f.h_right * f.h_right);
  }
  if (f.asymmetric && pattern.Asym == 0) {
    // The factor a = 1 - S(z) moves and widens with the peak through z = delta / H.
    const double z = f.delta / f.h;
    const double slope = asymmetry_sum_slope(z, P(14), P(35), P(36), P(37), f.tan_theta, t2);
    f.tau = 0.5 * f.h * slope / f.a;
    if (f.code == 12) {
      (f.high_side ? f.phi_right : f.phi_left) += 0.5 * slope * z / (f.a * f.h * f.h);
    } else {
      f.g += slope * z / f.a;
    }
  }
  const double asymmetry_derivative =
      alternative_asymmetry
          ? calc_asymmetric_profile_derivative(f.delta, f.h, P(14), t2, shape.shape_eta) *
                scale * lorentz / f.h
          : 0.0;
  // Eta part of the TCH widths: per unit of (dHL - q dH) x F2 K.
  double eta_part = 0.0, q = 0.0, dh_dhl = 0.0;
  if (f.code == 8) {
    float h_out = h_total, q_out = 0.0f, dh_dhg = 0.0f, dl = 0.0f, deta_dq = 0.0f;
    q_out = table.reflection_hwl[k - 1] / h_total;
    calc_tch_widths(1, table.reflection_hwg[k - 1], table.reflection_hwl[k - 1], h_out, q_out,
                    nullptr, &dh_dhg, &dl);
    calc_tch_widths(2, 0.0f, 0.0f, h_out, q_out, nullptr, nullptr, nullptr, &deta_dq);
    q = q_out;
    dh_dhl = dl;
    eta_part = f.a * lorentz * scale * eval_pseudo_voigt_eta_derivative(f.x) / (f.h * f.h) * deta_dq;
  }
  // One factor per kind of entry at this point: phi x c, plus the eta part of code 8.
  std::array<double, kind_count> factor{};
  for (int kind = 0; kind < kind_count; ++kind) {
    if ((r.kinds >> kind & 1u) == 0) continue;
    factor[kind] = derivative_factor(job, p, f, kind, shape, work) * c;
  }
  if (alternative_asymmetry) factor[kind_asymmetry_main] = asymmetry_derivative;
  if (f.code == 8) {
    factor[kind_width] += eta_part * (-q / (2.0 * f.hg));
    const double lorentz_eta = eta_part * ((dh_dhl != 0.0 ? 0.5 / dh_dhl : 0.0) - 0.5 * q);
    factor[kind_lorentz_width] += lorentz_eta;
    factor[kind_size] += lorentz_eta;
  }
  for (const derivative_entry* e = column_begin; e != column_end; ++e) {
    dv[e->number] += static_cast<float>(factor[e->kind] * e->value);
  }
  return y;
}

// target[j] += c x value[j], each term rounded to single precision as a column entry's is.
SUITE_AVX2_CLONES void add_dense_entries(
    float* __restrict target, const float* __restrict value, int count, double c) {
  for (int j = 0; j < count; ++j) target[j] += static_cast<float>(c * static_cast<double>(value[j]));
}

// The Gaussians of a block of pairs are evaluated together, this many at a time.
constexpr int kGaussBlock = 64;

constexpr double kFourLn2 = 2.77258873;
constexpr double kTwoOverPi = 0.636619747;
constexpr double kEightOverPi = 2.54647899;
constexpr double kGaussPeak = 0.93943727;   // 2 sqrt(ln2 / pi)
constexpr double kGaussSlope = 2.60467315;  // 4 ln2 x kGaussPeak

// The pseudo-Voigt shapes of a block of pairs from x = (delta / H)^2, the Gaussian exp(-4 ln2 x)
// and the mixing eta of each: the Lorentzian 1 / (1 + 4x), the shape and its reciprocal (the
// divisions of the block in vector instructions, each as the pair would divide alone).
SUITE_AVX2_CLONES void pseudo_voigt_block(const double* __restrict x, const float* __restrict gauss,
                                          const double* __restrict eta, double* __restrict lorentz,
                                          double* __restrict value, double* __restrict inverse_value,
                                          int count) {
  for (int b = 0; b < count; ++b) {
    const double l = 1.0 / (1.0 + 4.0 * x[b]);
    const double v = eta[b] * kTwoOverPi * l + (1.0 - eta[b]) * kGaussPeak * static_cast<double>(gauss[b]);
    lorentz[b] = l;
    value[b] = v;
    inverse_value[b] = 1.0 / v;
  }
}

}  // namespace

void prepare_reflection_2theta(const refinement_job& job, int p, int k, const overlap_slot& slot,
                               prepared_reflection& r, std::vector<derivative_entry>& columns,
                               std::vector<float>* dense) {
  r = prepared_reflection{};
  const reflection_table& table = job.reflections[p];
  const pattern_control_record& pattern = job.pattern_control[p];
  const int ph = unpack_reflection_code(table.reflection_code[k - 1]).phase;
  if (ph < 1 || ph > NPHT || job.phase_pattern_control[ph].contribution[p] == 0) return;
  const float h_total = table.reflection_peak[k - 1][0];
  if (!(h_total > 0.0f)) return;  // beyond 180 degrees in this cycle
  const auto& pp = job.profile_parameters[ph];
  auto P = [&](int s) { return pp[s][p]; };
  r.phase = ph;
  r.code = job.phase_pattern_control[ph].Npr[p];
  r.fwhm = h_total;
  r.position = table.reflection_peak[k - 1][1];
  r.asymmetric = r.position <= pattern.AsyLim;
  r.corrected = slot.corrected_position;
  r.tan_theta = slot.tan_theta;
  r.tan_2theta = slot.tan_2theta;
  r.lorentz = table.reflection_peak[k - 1][2];
  r.scale = P(1);
  r.correction = table.reflection_po_factor[k - 1];
  r.f2 = table.reflection_f2[k - 1];
  r.window2 = pattern.Wdt * pattern.Wdt;
  r.asymmetry[0] = P(14);
  r.asymmetry[1] = P(35);
  r.asymmetry[2] = P(36);
  r.asymmetry[3] = P(37);
  r.kinds = slot.kinds;
  const bool five_point_asymmetry = r.asymmetric && pattern.Asym == 1;
  r.kind = (r.code == 6 || r.code == 8) && !five_point_asymmetry ? prepared_reflection::pseudo_voigt
                                                                 : prepared_reflection::other_shape;
  // The leading intensity entries (in rising numbers) as one dense stretch, when they fill it
  // well enough.
  auto entry = slot.column.begin();
  if (dense != nullptr && r.kind == prepared_reflection::pseudo_voigt) {
    auto end = entry;
    while (end != slot.column.end() && end->kind == kind_intensity &&
           (end == entry || end->number > (end - 1)->number))
      ++end;
    const int count = static_cast<int>(end - entry);
    if (count >= 4) {
      const int first = entry->number, span = (end - 1)->number - first + 1;
      if (span <= 2 * count) {
        r.dense_first = first;
        r.dense_count = span;
        r.dense_begin = static_cast<int>(dense->size());
        dense->resize(dense->size() + span, 0.0f);
        for (auto e = entry; e != end; ++e) (*dense)[r.dense_begin + e->number - first] = e->value;
        entry = end;
      }
    }
  }
  r.column_begin = static_cast<int>(columns.size());
  columns.insert(columns.end(), entry, slot.column.end());
  r.column_end = static_cast<int>(columns.size());
  if (r.code == 6) r.eta = P(17) + P(15) * r.position;
  if (r.code == 8) {
    r.eta = table.reflection_eta[k - 1];
    r.hg = table.reflection_hwg[k - 1];
    float h_out = h_total, q_out = table.reflection_hwl[k - 1] / h_total;
    float dh_dhg = 0.0f, dl = 0.0f, deta_dq = 0.0f;
    calc_tch_widths(1, table.reflection_hwg[k - 1], table.reflection_hwl[k - 1], h_out, q_out,
                    nullptr, &dh_dhg, &dl);
    calc_tch_widths(2, 0.0f, 0.0f, h_out, q_out, nullptr, nullptr, nullptr, &deta_dq);
    r.q = q_out;
    r.dh_dhl = dl;
    r.deta_dq = deta_dq;
    r.inverse_hg = 1.0 / r.hg;
    r.eta_width = -r.q / (2.0 * r.hg);
    r.eta_lorentz_width = (r.dh_dhl != 0.0 ? 0.5 / r.dh_dhl : 0.0) - 0.5 * r.q;
  }
  r.inverse_fwhm = 1.0 / static_cast<double>(r.fwhm);
  r.inverse_tan_theta = 1.0 / r.tan_theta;
  r.inverse_tan_2theta = 1.0 / r.tan_2theta;
}

double calc_point_2theta_pairs(refinement_job& job, int p, float xi, int first, int last,
                               const prepared_reflection* reflections,
                               point_buffers& out) {
  const pattern_control_record& pattern = job.pattern_control[p];
  const int n = job.run_control.refined_count;
  const bool derivatives = std::abs(pattern.Job) <= 1 && n > 0;
  const bool peak_asymmetry = pattern.Asym == 0;
  float* dv = out.derivative_vector;
  out.work->point_abscissa = xi;
  // The numerical shapes, when a reflection needs them and the caller has not read them.
  std::unique_ptr<numerical_profile> numerical;
  profile_tables tables{out.numerical, &job.quadrature_tables};
  double y = 0.0;
  // The Gaussian of each pseudo-Voigt pair within its window, a block of pairs at once.
  alignas(32) float gauss_block[kGaussBlock];
  alignas(32) double x_block[kGaussBlock], eta_block[kGaussBlock], lorentz_block[kGaussBlock],
      value_block[kGaussBlock], inverse_value_block[kGaussBlock];
  // exp(-z^2) of the slopes of the asymmetric pairs of the block within their windows, in order.
  // (Fa and Fb keep the single-precision exponential of the library: a last bit of theirs
  // reaches the printed results of a refinement.)
  alignas(32) double asymmetry_exponential[kGaussBlock];
  int asymmetry_slot[kGaussBlock];
  int block_first = first - kGaussBlock;
  for (int k = first; k <= last; ++k) {
    if (k >= block_first + kGaussBlock) {
      block_first = k;
      const int count = std::min(kGaussBlock, last - k + 1);
      int asymmetric_pairs = 0;
      for (int b = 0; b < count; ++b) {
        const prepared_reflection& r = reflections[k + b - 1];
        float argument = 0.0f;
        double x = 0.0, eta = 0.0;
        if (r.kind == prepared_reflection::pseudo_voigt) {
          const double z = (xi - r.corrected) * r.inverse_fwhm;
          x = z * z;
          eta = r.eta;
          if (x <= r.window2) {
            argument = static_cast<float>(-kFourLn2 * x);
            if (r.asymmetric && peak_asymmetry) {
              asymmetry_slot[b] = asymmetric_pairs;
              asymmetry_exponential[asymmetric_pairs++] = -x;
            }
          }
        }
        gauss_block[b] = argument;
        x_block[b] = x;
        eta_block[b] = eta;
      }
      for (int b = count; b < (count + 7) / 8 * 8; ++b) gauss_block[b] = 0.0f;
      exponentials_in_place(gauss_block, (count + 7) / 8);
      if (asymmetric_pairs > 0) double_exponentials_in_place(asymmetry_exponential, asymmetric_pairs);
      pseudo_voigt_block(x_block, gauss_block, eta_block, lorentz_block, value_block,
                         inverse_value_block, count);
    }
    const prepared_reflection& r = reflections[k - 1];
    if (r.kind == prepared_reflection::skipped) continue;
    shape_values& shape = *out.shapes[r.phase];
    if (r.kind == prepared_reflection::other_shape) {
      y += eval_pair_any_shape(job, p, k, xi, r, r.column, r.column + (r.column_end - r.column_begin),
                               derivatives, shape, *out.work, tables, numerical, dv);
      continue;
    }
    // Pseudo-Voigt (code 6) and Thompson-Cox-Hastings (code 8): the value and every slope of
    // the pair from one Gaussian and one Lorentzian.
    // The reflection's reciprocals stand for its divisions: a pair divides only for the
    // Lorentzian, the logarithmic slope and the asymmetry factor.
    shape.shape_eta = r.eta;
    const double h = r.fwhm;
    const double inverse_h = r.inverse_fwhm;
    const double delta = xi - r.corrected;
    const double z = delta * inverse_h;
    const double x = z * z;
    if (x > r.window2) continue;
    double a = 1.0, e = 0.0;
    float fa = 0.0f, fb = 0.0f;
    const bool asymmetry = r.asymmetric && peak_asymmetry;
    const int b = k - block_first;
    if (asymmetry) {
      e = asymmetry_exponential[asymmetry_slot[b]];
      // Fa and Fb in single precision, as the asymmetry functions give them.
      const float zf = static_cast<float>(z);
      fa = 2.0f * zf * std::exp(-zf * zf);
      fb = fa * (4.0f * zf * zf - 3.0f);
      const double sum = (r.asymmetry[0] * fa + r.asymmetry[1] * fb) * r.inverse_tan_theta +
                         (r.asymmetry[2] * fa + r.asymmetry[3] * fb) * r.inverse_tan_2theta;
      a = 1.0 - sum;
      if (a <= 0.0) a = 1.0e-4;
    }
    const double eta = r.eta;
    const double gauss = gauss_block[b];
    const double lorentz_shape = lorentz_block[b];
    const double value = value_block[b];
    const double omega = value * inverse_h;
    const double c = a * r.lorentz * omega * r.scale;
    y += c * r.correction * r.f2;
    if (!derivatives || omega == 0.0) continue;

    const double inverse_value = inverse_value_block[b];
    const double slope = eta * kEightOverPi * lorentz_shape * lorentz_shape +
                         (1.0 - eta) * kGaussSlope * gauss;
    const double s = static_cast<double>(static_cast<float>(slope * inverse_value));
    double g = 2.0 * s * x - 1.0;
    const double position_slope = s * delta;
    double tau = 0.0, inverse_a = 1.0;
    if (asymmetry) {
      // dS/dz of S = (P1 Fa + P2 Fb) / tan(theta) + (P3 Fa + P4 Fb) / tan(2theta).
      inverse_a = 1.0 / a;
      const double fa_d = 2.0 * z * e;
      const double dfa = 2.0 * e * (1.0 - 2.0 * x);
      const double dfb = dfa * (4.0 * x - 3.0) + 8.0 * z * fa_d;
      const double dsum =
          (double(r.asymmetry[0]) * dfa + double(r.asymmetry[1]) * dfb) * r.inverse_tan_theta +
          (double(r.asymmetry[2]) * dfa + double(r.asymmetry[3]) * dfb) * r.inverse_tan_2theta;
      tau = 0.5 * h * dsum * inverse_a;
      g += dsum * z * inverse_a;
    }
    const double inverse_h2 = inverse_h * inverse_h;
    std::array<double, kind_count> factor;
    factor[kind_intensity] = c;
    factor[kind_width] = (r.code == 8 ? 0.5 * g * inverse_h * r.inverse_hg : 0.5 * g * inverse_h2) * c;
    factor[kind_lorentz_width] = factor[kind_size] = 0.5 * g * inverse_h * c;
    factor[kind_metric] = (position_slope + tau) * inverse_h2 * c;
    factor[kind_position] = 2.0 * factor[kind_metric];
    factor[kind_asymmetry_main] = factor[kind_asymmetry_a] = asymmetry ? double(fa) * inverse_a * c : 0.0;
    factor[kind_asymmetry_b] = asymmetry ? double(fb) * inverse_a * c : 0.0;
    const double eta_slope = kTwoOverPi * lorentz_shape - kGaussPeak * gauss;
    factor[kind_eta] = r.code == 6 ? eta_slope * inverse_value * c : 0.0;
    if (r.code == 8) {
      const double eta_part = a * r.lorentz * r.scale * eta_slope * inverse_h2 * r.deta_dq;
      factor[kind_width] += eta_part * r.eta_width;
      const double lorentz_eta = eta_part * r.eta_lorentz_width;
      factor[kind_lorentz_width] += lorentz_eta;
      factor[kind_size] += lorentz_eta;
    }
    if (r.dense_count > 0) add_dense_entries(dv + r.dense_first, r.dense, r.dense_count, c);
    for (const derivative_entry* entry = r.column, *end = r.column + (r.column_end - r.column_begin);
         entry != end; ++entry) {
      dv[entry->number] += static_cast<float>(factor[entry->kind] * entry->value);
    }
  }
  return y;
}

void calc_point_2theta(refinement_job& job, int i, int p, float xi) {
  const int n = job.run_control.refined_count;
  auto& dv = job.derivative_vector;
  std::fill(dv.begin() + 1, dv.begin() + 1 + n, 0.0f);
  const pattern_control_record& pattern = job.pattern_control[p];
  const int first = job.pattern_statistics.current_first_reflection[p];
  const int last = job.pattern_statistics.current_last_reflection[p];
  const bool derivatives = std::abs(pattern.Job) <= 1 && n > 0;
  double y = 0.0;
  if (first != 0 && last != 0) {
    // The reflections of the range prepared from their overlap slots, placed at their numbers.
    std::vector<prepared_reflection> reflections(last);
    std::vector<derivative_entry> columns;
    for (int k = first; k <= last; ++k) {
      prepare_reflection_2theta(job, p, k, job.overlap_store[overlap_slot_index(k)],
                                reflections[k - 1], columns);
    }
    for (int k = first; k <= last; ++k) place_entries(reflections[k - 1], columns, {});
    point_buffers out;
    out.derivative_vector = dv.data();
    out.work = &job.peak_work;
    for (int ph = 1; ph <= NPHT; ++ph) out.shapes[ph] = &job.phase_shape_values[ph][p];
    y = calc_point_2theta_pairs(job, p, xi, first, last, reflections.data(), out);
  }
  job.peak_work.point_abscissa = xi;

  // 3. Background derivatives.
  if (derivatives) {
    const double theta = 0.5 * xi / kDegreesPerRadian;
    const float q = static_cast<float>(12.566371 * std::sin(theta) / pattern.lambda1);
    add_background_derivatives(job, i, p, q);
  }
  job.points.point_ycalc[p][i] = static_cast<float>(y);
  if (std::abs(pattern.Job) > 1) return;
  add_point_to_normal_equations(job, i, p, static_cast<float>(y));
}

}  // namespace refine::engine
