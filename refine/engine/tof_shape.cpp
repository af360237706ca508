// Time-of-flight peak shape: back-to-back exponentials convolved with a pseudo-Voigt.
#include "refine/engine/tof_shape.h"

#include <cmath>

namespace refine::engine {

using namespace refine::records;

namespace {

using real = long double;

// 2/sqrt(pi) as the single-precision routine stores it, and to extended precision for the shape,
// whose derivatives cancel down to a few per cent of their terms.
constexpr float kTwoOverSqrtPiStored = 1.12837923f;
constexpr real kTwoOverSqrtPi = 1.12837916709551257390L;
constexpr real kTwoOverPi = 0.636619747L;

// Exponent of the erfc approximation: erfc(x) = t exp(-x^2 + erfc_exponent(t)), t = 1/(1 + |x|/2).
real erfc_exponent(real t) {
  return -1.26551223L +
         t * (1.00002372L +
              t * (0.374091953L +
                   t * (0.0967841819L +
                        t * (-0.186288059L +
                             t * (0.278868079L +
                                  t * (-1.13520396L +
                                       t * (1.48851585L +
                                            t * (-0.822152257L + t * 0.170872763L))))))));
}

real erfc_extended(real x) {
  const real ax = std::fabs(x);
  const real t = 1.0L / (1.0L + 0.5L * ax);
  const real value = t * std::exp(-ax * ax + erfc_exponent(t));
  return x < 0.0L ? 2.0L - value : value;
}

// e^(y^2) erfc(y) for y >= 0, the scaled complementary error function, to full extended
// precision: the direct product while it is representable, else its asymptotic series (whose
// first neglected term is below 1E-16 from y = 60 on). The peak shape and its derivatives rest
// on it, so that the derivatives are those of the value (the single-precision approximation of
// calc_erfc is not accurate enough where its terms nearly cancel).
real scaled_erfc(real y) {
  if (y < 60.0L) return std::exp(y * y) * std::erfc(y);
  const real inverse = 1.0L / (2.0L * y * y);
  const real series =
      1.0L - inverse * (1.0L - 3.0L * inverse * (1.0L - 5.0L * inverse * (1.0L - 7.0L * inverse)));
  return series * kTwoOverSqrtPi / (2.0L * y);
}

// One Gaussian term of the shape: e^w erfc(y) and e^w erfc'(y), where w - y^2 equals
// gauss_exponent (= -delta^2 / (2 sigma^2) for both terms). For y >= 0 the product is formed with
// the scaled complementary error function, so that a large w (far in the tail after or before
// the peak, beyond w = 30) neither overflows nor drops the term; w > 0 implies y > 0.
struct erfc_term {
  real value = 0.0L;  // e^w erfc(y)
  real slope = 0.0L;  // e^w erfc'(y)
};

erfc_term exp_times_erfc(real w, real y, real gauss_exponent) {
  erfc_term term;
  if (y >= 0.0L) {
    term.value = std::exp(gauss_exponent) * scaled_erfc(y);
  } else {
    term.value = std::exp(w) * std::erfc(y);
  }
  term.slope = -kTwoOverSqrtPi * std::exp(gauss_exponent);
  return term;
}

}  // namespace

float calc_erfc(float x) { return static_cast<float>(erfc_extended(x)); }

float calc_erfc_derivative(float x) {
  return -kTwoOverSqrtPiStored * std::exp(-x * x);
}

std::complex<double> calc_exp_integral_e1(std::complex<double> z) {
  const double modulus = std::abs(z);
  const double a = z.real();
  if (modulus == 0.0) return {1.0e300, 0.0};
  if (modulus <= 10.0 || (a <= 0.0 && modulus < 20.0)) {
    std::complex<double> sum = 1.0;
    std::complex<double> term = 1.0;
    for (int k = 1; k <= 150; ++k) {
      const double kk = k;
      term = -term * kk * z / ((kk + 1.0) * (kk + 1.0));
      sum += term;
      if (std::abs(term) <= 1.0e-15 * std::abs(sum)) break;
    }
    const std::complex<double> e1 = -0.577215665 - std::log(z) + z * sum;
    return std::exp(z) * e1;
  }
  std::complex<double> c = 0.0;
  for (int k = 120; k >= 1; --k) {
    const double kk = k;
    c = kk / (1.0 + kk / (z + c));
  }
  std::complex<double> result = 1.0 / (z + c);
  if (a <= 0.0 && z.imag() == 0.0 && !std::signbit(z.imag())) {
    result -= std::complex<double>(0.0, M_PI) * std::exp(z);
  }
  return result;
}

void calc_tch_derivatives(float sigma2, float gamma, float h, float& deta_dsigma2,
                          float& deta_dgamma) {
  deta_dsigma2 = 0.0f;
  deta_dgamma = 0.0f;
  if (h <= 0.0f) return;  // no width: eta has no defined derivatives
  const double hg = std::sqrt(5.54517746 * std::fabs(static_cast<double>(sigma2)));
  const double g = gamma;
  const double hh = h;
  const double q = g / hh;
  const double eta_prime = 1.36603 - 0.95438 * q + 0.33348 * q * q;
  const double h4 = hh * hh * hh * hh;
  const double dh_dgamma = 0.2 / h4 *
                           (2.69269 * hg * hg * hg * hg + 4.85686 * hg * hg * hg * g +
                            13.41489 * hg * hg * g * g + 0.31368 * hg * g * g * g +
                            5.0 * g * g * g * g);
  const double dh_dhg = 0.2 / h4 *
                        (5.0 * hg * hg * hg * hg + 10.77076 * hg * hg * hg * g +
                         7.28529 * hg * hg * g * g + 8.94326 * hg * g * g * g +
                         0.07842 * g * g * g * g);
  deta_dgamma = static_cast<float>(eta_prime * (1.0 - q * dh_dgamma) / hh);
  // A vanishing Gaussian width makes d(HG)/d(sigma2) infinite; the derivative is then left 0.
  if (sigma2 > 0.0f) {
    deta_dsigma2 = static_cast<float>(-eta_prime * (q / hh) * dh_dhg * 2.77258873 / hg);
  }
}

double eval_tof_profile(double delta_in, bool want_derivatives, tof_peak_block& block) {
  const real delta = delta_in;
  const real d = block.tof_d;
  const real alpha = block.tof_alph0 + block.tof_alph1 / d;
  const real beta = block.tof_beta0 + block.tof_beta1 / (d * d * d * d);
  const real sigma2 = block.tof_sigma2;
  const real gamma = block.tof_gamma;
  const real eta = block.tof_eta;
  const real norm = alpha * beta / (2.0L * (alpha + beta));

  // Gaussian part: G = e^u erfc(y) + e^v erfc(z), with r = sqrt(2 sigma^2).
  erfc_term first;   // e^u erfc(y) and e^u erfc'(y)
  erfc_term second;  // e^v erfc(z) and e^v erfc'(z)
  real r = 0.0L;
  if (sigma2 > 0.0L) {
    const real u = 0.5L * alpha * (alpha * sigma2 + 2.0L * delta);
    const real v = 0.5L * beta * (beta * sigma2 - 2.0L * delta);
    r = std::sqrt(2.0L * sigma2);
    const real y = (alpha * sigma2 + delta) / r;
    const real z = (beta * sigma2 - delta) / r;
    const real gauss_exponent = -delta * delta / (2.0L * sigma2);
    first = exp_times_erfc(u, y, gauss_exponent);
    second = exp_times_erfc(v, z, gauss_exponent);
  } else {
    // No Gaussian width: the limit sigma2 -> 0, the bare back-to-back exponentials.
    const real before = delta < 0.0L ? 2.0L : (delta == 0.0L ? 1.0L : 0.0L);
    const real after = 2.0L - before;
    first.value = before * std::exp(alpha * std::fmin(delta, 0.0L));
    second.value = after * std::exp(-beta * std::fmax(delta, 0.0L));
  }
  const real gauss = first.value + second.value;

  // Lorentzian part through the exponential integral.
  const std::complex<double> p(static_cast<double>(alpha * delta),
                               static_cast<double>(alpha * gamma / 2.0L));
  const std::complex<double> q(static_cast<double>(-beta * delta),
                               static_cast<double>(beta * gamma / 2.0L));
  const std::complex<double> r1 = calc_exp_integral_e1(p);
  const std::complex<double> r2 = calc_exp_integral_e1(q);
  const real lorentz = -static_cast<real>(r1.imag()) - static_cast<real>(r2.imag());

  const real omega = norm * ((1.0L - eta) * gauss + kTwoOverPi * eta * lorentz);

  if (want_derivatives) {
    const real a1 = -r1.imag();
    const real a2 = -r2.imag();
    const real b1 = -r1.real();
    const real b2 = -r2.real();
    // e^u V and e^v W of the derivative formulas.
    real eu_v = alpha * first.value;
    real ev_w = beta * second.value;
    real sigma_part = 0.0L;
    if (sigma2 > 0.0L) {
      eu_v += first.slope / r;
      ev_w += second.slope / r;
      sigma_part = (alpha * eu_v + beta * ev_w -
                    delta * (first.slope - second.slope) / (r * sigma2)) /
                   2.0L;
    }
    const real mix = kTwoOverPi * lorentz - gauss;
    block.tof_dom_ddelta = static_cast<float>(
        norm * ((1.0L - eta) * (eu_v - ev_w) + kTwoOverPi * eta * (alpha * a1 - beta * a2)));
    block.tof_dom_dalpha = static_cast<float>(
        norm * ((1.0L - eta) * (sigma2 * eu_v + delta * first.value) +
                kTwoOverPi * eta * (delta * a1 + (gamma / 2.0L) * b1) +
                2.0L * omega / (alpha * alpha)));
    block.tof_dom_dbeta = static_cast<float>(
        norm * ((1.0L - eta) * (sigma2 * ev_w - delta * second.value) +
                kTwoOverPi * eta * (-delta * a2 + (gamma / 2.0L) * b2) +
                2.0L * omega / (beta * beta)));
    block.tof_dom_dsig2 = static_cast<float>(
        norm * ((1.0L - eta) * sigma_part + block.tof_deta_dsig2 * mix));
    block.tof_dom_dgam = static_cast<float>(
        norm * (mix * block.tof_deta_dgam + kTwoOverPi * eta * (alpha * b1 + beta * b2) / 2.0L));
  }
  return static_cast<double>(omega);
}

}  // namespace refine::engine
