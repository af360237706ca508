// Pseudo-Voigt peak with axial-divergence asymmetry, by Gauss-Legendre quadrature over the
// angles 2phi that divergent rays reach between the minimum angle and the Bragg angle.
#include "refine/engine/axial_divergence.h"

#include <cmath>

namespace refine::engine {

using namespace refine::records;

namespace {

constexpr double kDegToRad = 0.017453292;
constexpr double kRadToDeg = 57.29578;

// Positive nodes of the n-point Gauss-Legendre rule (n even) in increasing order with their
// weights, by Newton iteration on the Legendre polynomial P_n from the usual cosine guesses.
void fill_rule(int n, float* abscissa, float* weight) {
  // The rule is symmetric about zero, so only its n/2 positive nodes and their weights are
  // computed and stored; each rule of order n fills n/2 slots from its offset.
  const int half = n / 2;
  for (int i = 1; i <= half; ++i) {
    // Newton starts from cos(pi (i - 0.25) / (n + 0.5)) and works in long double so that orders up
    // to the largest rule still converge to distinct roots.
    long double x = std::cos(M_PI * (i - 0.25) / (n + 0.5));
    long double derivative = 1.0L;
    for (int iteration = 0; iteration < 100; ++iteration) {
      long double p0 = 1.0L;
      long double p1 = x;
      // Three-term recurrence k P_k = (2k - 1) x P_(k-1) - (k - 1) P_(k-2); after the loop p1
      // holds P_n(x) and p0 holds P_(n-1)(x).
      for (int k = 2; k <= n; ++k) {
        const long double p2 = ((2.0L * k - 1.0L) * x * p1 - (k - 1.0L) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // P_n'(x) = n (x P_n - P_(n-1)) / (x^2 - 1), which is finite because every node lies
      // strictly inside (-1, 1).
      derivative = n * (x * p1 - p0) / (x * x - 1.0L);
      const long double step = p1 / derivative;
      x -= step;
      // Iteration stops once the Newton step is below 1e-19, or after 100 passes; the derivative
      // of the last pass is kept for the weight.
      if (std::fabs(step) < 1.0e-19L) break;
    }
    // i = 1 is the largest node; store in increasing order.
    abscissa[half - i] = static_cast<float>(x);
    // The Gauss-Legendre weight is 2 / ((1 - x^2) P_n'(x)^2).
    weight[half - i] = static_cast<float>(2.0L / ((1.0L - x * x) * derivative * derivative));
  }
}

}  // namespace

int axial_quadrature_rule(double range_deg) {
  // For example, a range of 0.5 degrees gives 200 steps, and the first rule whose order reaches
  // 200 is chosen; a range of zero or below gives k <= 0 and takes rule 0.
  const double steps = 400.0 * range_deg;
  // INT truncates toward zero; a range beyond any rule takes the largest one.
  const long k = steps > 1.0e6 ? 1000001L : static_cast<long>(steps);
  for (int rule = 0; rule < kQuadratureRules; ++rule) {
    if (kQuadratureOrders[rule] >= k) return rule;
  }
  // Reached when no order is large enough.
  return kQuadratureRules - 1;
}


void init_gauss_legendre_tables(quadrature_tables& tables) {
  for (int rule = 0; rule < kQuadratureRules; ++rule) {
    const int offset = kQuadratureOffsets[rule];
    fill_rule(kQuadratureOrders[rule], &tables.abscissa[offset], &tables.weight[offset]);
  }
  // Set only after all rules are filled.
  tables.loaded = 1;
}

kernel_value eval_gaussian_profile(double x, double x0, double h) {
  kernel_value g;
  const double d = x - x0;
  // Non-positive width, or a point more than 6 FWHM from the centre, returns the all-zero default.
  if (h <= 0.0 || std::fabs(d) / h > 6.0) return g;
  // t = 2 sqrt(ln2) d / h, so exp(-t^2) falls to one half at d = h / 2.
  const double t = 1.6651092 * d / h;
  g.value = 0.93943727 * std::exp(-t * t) / h;
  g.d_position = 5.5451770 * d * g.value / (h * h);
  // From value = C exp(-t^2) / h: d(value)/dh = value (2 t^2 - 1) / h.
  g.d_fwhm = (2.0 * t * t - 1.0) * g.value / h;
  return g;
}

kernel_value eval_lorentzian_profile(double x, double x0, double h) {
  kernel_value l;
  // Unlike the Gaussian, the Lorentzian tails are never cut off.
  if (h <= 0.0) return l;
  const double d = x - x0;
  const double denominator = h * h + 4.0 * d * d;
  l.value = 0.63661975 * h / denominator;
  // d/dx0 of (2 / pi) h / (h^2 + 4 d^2) is (16 / pi) h d / denominator^2.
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
  // The mix is linear in eta, so its eta derivative is L - G.
  p.d_eta = l.value - g.value;
  return p;
}

axial_profile_result eval_axial_divergence_profile(const quadrature_tables& tables, float eta,
                                                   float h, float s_l, float d_l, float x,
                                                   float x0, int asymmetry) {
  axial_profile_result result;
  if (h <= 0.0f) return result;  // no width: a defined zero, never a value left from before
  // Without divergence, or with asymmetry off, the symmetric pseudo-Voigt is used, and d_source
  // and d_detector stay zero.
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

  // Derivatives are carried for three parameters: 0 the position x0, 1 S_L, 2 D_L.
  constexpr int kParameters = 3;
  const double d_centre[kParameters] = {1.0, 0.0, 0.0};
  const double d_c[kParameters] = {-std::sin(centre * kDegToRad) * kDegToRad, 0.0, 0.0};
  const double d_a[kParameters] = {0.0, 1.0, 1.0};
  const double d_s[kParameters] = {0.0, 1.0, 0.0};
  const double d_d[kParameters] = {0.0, 0.0, 1.0};

  double phi_infl = centre;
  // The branch change lies at acos(cos(2theta) sqrt(1 + b^2)) and needs both widths nonzero.
  // Otherwise it stays at the centre, so every node falls on the first branch.
  if (sl != 0.0 && dl != 0.0 && std::fabs(c * std::sqrt(1.0 + b * b)) <= 1.0) {
    phi_infl = std::acos(c * std::sqrt(1.0 + b * b)) * kRadToDeg;
  }
  const double root_a = std::sqrt(1.0 + a * a);
  const double u = c * root_a;
  double phi_min = 0.0;
  double d_phi_min[kParameters] = {0.0, 0.0, 0.0};
  // With |u| > 1 no real minimum angle exists, and phi_min is clamped to 0 or 180 degrees with
  // zero derivative.
  if (std::fabs(u) <= 1.0) {
    phi_min = std::acos(u) * kRadToDeg;
    const double q_min = (1.0 - c * c * (1.0 + a * a)) * (1.0 + a * a);
    // q_min equals (1 - u^2)(1 + a^2); requiring it positive keeps sqrt(1 - u^2) in the derivative
    // away from zero.
    if (q_min > 0.0) {
      for (int j = 0; j < kParameters; ++j) {
        const double d_u = d_c[j] * root_a + c * a / root_a * d_a[j];
        d_phi_min[j] = -d_u / std::sqrt(1.0 - u * u) * kRadToDeg;
      }
    }
  } else {
    phi_min = u > 0.0 ? 0.0 : 180.0;
  }

  const int rule = axial_quadrature_rule(centre - phi_min);
  const int offset = kQuadratureOffsets[rule];
  const int nodes = kQuadratureOrders[rule] / 2;

  // Sums over the nodes of g = w W (weight times geometric weight), g P and their derivatives.
  double sw = 0.0, spw = 0.0, sdh = 0.0, sde = 0.0;
  double sum_dw[kParameters] = {0.0, 0.0, 0.0};
  double sum_dgp[kParameters] = {0.0, 0.0, 0.0};
  for (int i = 0; i < nodes; ++i) {
    const double t = tables.abscissa[offset + i];
    const double w = tables.weight[offset + i];
    // Positive nodes t in (0, 1) map phi from phi_min up to the Bragg angle.
    const double phi = phi_min + (centre - phi_min) * t;
    const double s = std::sin(phi * kDegToRad);
    double k = std::cos(phi * kDegToRad);
    // Near 90 degrees the cosine is held at 1e-15 so that the divisions by k stay finite, and its
    // derivative is taken as zero.
    const bool k_clamped = std::fabs(k) < 1.0e-15;
    if (k_clamped) k = 1.0e-15;
    const double q = k * k - c * c;
    // hh = |c| / sqrt(k^2 - c^2), and zero where that root is not real.
    const double hh = q > 0.0 ? std::fabs(c) / std::sqrt(q) : 0.0;
    const bool first_branch = std::fabs(phi - phi_min) <= std::fabs(phi_infl - phi_min);
    // The geometric weight W = factor h / k, or (A h - 1) / k on the first branch.
    double factor = 0.0;
    double weight = 0.0;
    if (first_branch) {
      weight = (a * hh - 1.0) / k;
    } else {
      factor = 2.0 * (sl <= dl ? sl : dl);
      weight = factor * hh / k;
    }
    // Shifting the abscissa by centre - phi is the same as centring the peak at phi, so the
    // kernel's position derivative follows phi.
    const kernel_value p = eval_pseudo_voigt_derivatives(x - phi + centre, centre, eta, h);
    const double g = w * weight;
    sw += g;
    spw += g * p.value;
    sdh += g * p.d_fwhm;
    sde += g * p.d_eta;
    for (int j = 0; j < kParameters; ++j) {
      // Because phi = (1 - t) phi_min + t centre, its derivative mixes those of phi_min and the
      // centre in the same proportion.
      const double d_phi = (1.0 - t) * d_phi_min[j] + t * d_centre[j];
      const double d_k = k_clamped ? 0.0 : -s * kDegToRad * d_phi;
      double d_h = 0.0;
      if (q > 0.0) {
        const double d_q = 2.0 * k * d_k - 2.0 * c * d_c[j];
        // Derivative of |c| / sqrt(q) by the quotient rule, with the sign of c carried onto d_c.
        d_h = (c < 0.0 ? -d_c[j] : d_c[j]) / std::sqrt(q) - hh * d_q / (2.0 * q);
      }
      double d_weight = 0.0;
      if (first_branch) {
        d_weight = (d_a[j] * hh + a * d_h) / k - weight * d_k / k;
      } else {
        const double d_factor = 2.0 * (sl <= dl ? d_s[j] : d_d[j]);
        d_weight = (d_factor * hh + factor * d_h) / k - weight * d_k / k;
      }
      sum_dw[j] += w * d_weight;
      // The pseudo-Voigt centred at phi moves with phi.
      sum_dgp[j] += w * d_weight * p.value + g * p.d_position * d_phi;
    }
  }
  // A zero weight sum is replaced by 1 so the division below stays defined.
  if (sw == 0.0) sw = 1.0;
  const double value = spw / sw;
  double derivative[kParameters];
  // Quotient rule for spw / sw: (d spw - value d sw) / sw.
  for (int j = 0; j < kParameters; ++j) derivative[j] = (sum_dgp[j] - value * sum_dw[j]) / sw;
  result.value = static_cast<float>(value);
  result.d_position = static_cast<float>(derivative[0]);
  // The geometric weights do not depend on h or eta, so these derivatives are plain weighted
  // means.
  result.d_fwhm = static_cast<float>(sdh / sw);
  result.d_eta = static_cast<float>(sde / sw);
  result.d_source = static_cast<float>(derivative[1]);
  result.d_detector = static_cast<float>(derivative[2]);
  return result;
}

}  // namespace refine::engine
