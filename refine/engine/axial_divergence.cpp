// Pseudo-Voigt peak with axial-divergence asymmetry, by Gauss-Legendre quadrature over the
// angles 2phi that divergent rays reach between the minimum angle and the Bragg angle.
#include "refine/engine/axial_divergence.h"

#include <cmath>

namespace refine {
namespace {

constexpr double kDegToRad = 0.017453292;
constexpr double kRadToDeg = 57.29578;

// Positive nodes of the n-point Gauss-Legendre rule (n even) in increasing order with their
// weights, by Newton iteration on the Legendre polynomial P_n from the usual cosine guesses.
void fill_rule(int n, float* abscissa, float* weight) {
  const int half = n / 2;
  for (int i = 1; i <= half; ++i) {
    long double x = std::cos(M_PI * (i - 0.25) / (n + 0.5));
    long double derivative = 1.0L;
    for (int iteration = 0; iteration < 100; ++iteration) {
      long double p0 = 1.0L;
      long double p1 = x;
      for (int k = 2; k <= n; ++k) {
        const long double p2 = ((2.0L * k - 1.0L) * x * p1 - (k - 1.0L) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      derivative = n * (x * p1 - p0) / (x * x - 1.0L);
      const long double step = p1 / derivative;
      x -= step;
      if (std::fabs(step) < 1.0e-19L) break;
    }
    // i = 1 is the largest node; store in increasing order.
    abscissa[half - i] = static_cast<float>(x);
    weight[half - i] = static_cast<float>(2.0L / ((1.0L - x * x) * derivative * derivative));
  }
}

int rule_for_range(double range_deg) {
  const double steps = 400.0 * range_deg;
  // INT truncates toward zero; a range beyond any rule takes the largest one.
  const long k = steps > 1.0e6 ? 1000001L : static_cast<long>(steps);
  for (int rule = 0; rule < kQuadratureRules; ++rule) {
    if (kQuadratureOrders[rule] >= k) return rule;
  }
  return kQuadratureRules - 1;
}

}  // namespace

void init_gauss_legendre_tables(quadrature_tables& tables) {
  for (int rule = 0; rule < kQuadratureRules; ++rule) {
    const int offset = kQuadratureOffsets[rule];
    fill_rule(kQuadratureOrders[rule], &tables.abscissa[offset], &tables.weight[offset]);
  }
  tables.loaded = 1;
}

kernel_value eval_gaussian_profile(double x, double x0, double h) {
  kernel_value g;
  const double d = x - x0;
  if (h <= 0.0 || std::fabs(d) / h > 6.0) return g;
  const double t = 1.6651092 * d / h;
  g.value = 0.93943727 * std::exp(-t * t) / h;
  g.d_position = 5.5451770 * d * g.value / (h * h);
  g.d_fwhm = (2.0 * t * t - 1.0) * g.value / h;
  return g;
}

kernel_value eval_lorentzian_profile(double x, double x0, double h) {
  kernel_value l;
  if (h <= 0.0) return l;
  const double d = x - x0;
  const double denominator = h * h + 4.0 * d * d;
  l.value = 0.63661975 * h / denominator;
  l.d_position = 5.0929580 * h * d / (denominator * denominator);
  l.d_fwhm = 0.63661975 * (4.0 * d * d - h * h) / (denominator * denominator);
  return l;
}

kernel_value eval_pseudo_voigt_derivatives(double x, double x0, double eta, double h) {
  const kernel_value g = eval_gaussian_profile(x, x0, h);
  const kernel_value l = eval_lorentzian_profile(x, x0, h);
  kernel_value p;
  p.value = eta * l.value + (1.0 - eta) * g.value;
  p.d_position = eta * l.d_position + (1.0 - eta) * g.d_position;
  p.d_fwhm = eta * l.d_fwhm + (1.0 - eta) * g.d_fwhm;
  p.d_eta = l.value - g.value;
  return p;
}

axial_profile_result eval_axial_divergence_profile(const quadrature_tables& tables, float eta,
                                                   float h, float s_l, float d_l, float x,
                                                   float x0, int asymmetry) {
  axial_profile_result result;
  if (h <= 0.0f) return result;  // no width: a defined zero, never a value left from before
  if ((s_l == 0.0f && d_l == 0.0f) || asymmetry == 0) {
    const kernel_value p = eval_pseudo_voigt_derivatives(x, x0, eta, h);
    result.value = static_cast<float>(p.value);
    result.d_position = static_cast<float>(p.d_position);
    result.d_fwhm = static_cast<float>(p.d_fwhm);
    result.d_eta = static_cast<float>(p.d_eta);
    return result;
  }
  const double sl = s_l;
  const double dl = d_l;
  const double a = sl + dl;
  const double b = sl - dl;
  const double centre = x0;
  const double c = std::cos(centre * kDegToRad);

  double phi_infl = centre;
  if (sl != 0.0 && dl != 0.0 && std::fabs(c * std::sqrt(1.0 + b * b)) <= 1.0) {
    phi_infl = std::acos(c * std::sqrt(1.0 + b * b)) * kRadToDeg;
  }
  const double u = c * std::sqrt(1.0 + a * a);
  double phi_min = 0.0;
  double q_min = 0.0;
  if (std::fabs(u) <= 1.0) {
    phi_min = std::acos(u) * kRadToDeg;
    q_min = (1.0 - c * c * (1.0 + a * a)) * (1.0 + a * a);
  } else {
    phi_min = u > 0.0 ? 0.0 : 180.0;
  }
  const double rate = (std::fabs(u) <= 1.0 && q_min > 0.0) ? -c * a / std::sqrt(q_min) : 0.0;

  const int rule = rule_for_range(centre - phi_min);
  const int offset = kQuadratureOffsets[rule];
  const int nodes = kQuadratureOrders[rule] / 2;

  double sw = 0.0, spw = 0.0, sdx = 0.0, sdh = 0.0, sde = 0.0;
  double sws = 0.0, spws = 0.0, swd = 0.0, spwd = 0.0, sbc = 0.0;
  for (int i = 0; i < nodes; ++i) {
    const double t = tables.abscissa[offset + i];
    const double w = tables.weight[offset + i];
    const double phi = phi_min + (centre - phi_min) * t;
    const double dphi = (1.0 - t) * rate;
    const double s = std::sin(phi * kDegToRad);
    double k = std::cos(phi * kDegToRad);
    if (std::fabs(k) < 1.0e-15) k = 1.0e-15;
    const double tan_phi = s / k;
    const double q = k * k - c * c;
    double hh = 0.0;
    double dh = 0.0;
    if (q > 0.0) {
      hh = std::fabs(c) / std::sqrt(q);
      dh = k * c * s * dphi / std::pow(q, 1.5);
    }
    double weight = 0.0, weight_s = 0.0, weight_d = 0.0;
    if (std::fabs(phi - phi_min) <= std::fabs(phi_infl - phi_min)) {
      weight = (a * hh - 1.0) / k;
      weight_s = (hh + a * dh + tan_phi * dphi * (a * hh - 1.0)) / k;
      weight_d = weight_s;
    } else if (sl <= dl) {
      weight = 2.0 * sl * hh / k;
      weight_d = 2.0 * sl * (tan_phi * dphi * hh + dh) / k;
      weight_s = 2.0 * hh / k + weight_d;
    } else {
      weight = 2.0 * dl * hh / k;
      weight_s = 2.0 * dl * (tan_phi * dphi * hh + dh) / k;
      weight_d = 2.0 * hh / k + weight_s;
    }
    const kernel_value p = eval_pseudo_voigt_derivatives(x - phi + centre, centre, eta, h);
    const double g = w * weight;
    sw += g;
    spw += g * p.value;
    sdx += g * p.d_position;
    sdh += g * p.d_fwhm;
    sde += g * p.d_eta;
    sws += w * weight_s;
    spws += w * weight_s * p.value;
    swd += w * weight_d;
    spwd += w * weight_d * p.value;
    sbc += dphi * p.d_position * g * kRadToDeg;
  }
  if (sw == 0.0) sw = 1.0;
  result.value = static_cast<float>(spw / sw);
  result.d_position = static_cast<float>(sdx / sw);
  result.d_fwhm = static_cast<float>(sdh / sw);
  result.d_eta = static_cast<float>(sde / sw);
  result.d_source =
      static_cast<float>((spws + kDegToRad * sbc) / sw - kDegToRad * sws * spw / (sw * sw));
  result.d_detector =
      static_cast<float>((spwd + kDegToRad * sbc) / sw - kDegToRad * swd * spw / (sw * sw));
  return result;
}

}  // namespace refine
