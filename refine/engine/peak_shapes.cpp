// Peak-shape library: every profile code's normalised shape with its logarithmic slope, and the
// helpers the point calculations use to differentiate it.
#include "refine/engine/peak_shapes.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "platform/fatal.h"

namespace refine::engine {

using namespace refine::records;

namespace {

// The shapes take x = (distance / FWHM)^2, and kFourLn2 is 4 ln2.
constexpr double kFourLn2 = 2.77258873;
constexpr double kTwoOverPi = 0.636619747;
constexpr double kEightOverPi = 2.54647899;
constexpr double kGaussPeak = 0.93943727;  // 2 sqrt(ln2 / pi)
constexpr double kGaussSlope = 2.60467315;  // 4 ln2 x kGaussPeak

// Unnormalised Lorentzian and Gaussian of x. Both are 1 at x = 0 and 1/2 at x = 1/4, half a FWHM
// from the centre.
double lorentz(double x) { return 1.0 / (1.0 + 4.0 * x); }
double gauss(double x) { return std::exp(-kFourLn2 * x); }

// Bisection in a monotonic table of n values: the number of entries that do not exceed the
// value for an ascending table (0 below the first entry, n at or above the last).
int locate_in_table(const float* table, int n, double value) {
  // lower and upper are 1-based bracket positions, so middle - 1 indexes the table. Example: table
  // {1, 2, 3} and value 2.5 give middle 2 (2.5 >= 2, lower 2), then middle 3 (2.5 < 3, upper 3),
  // and return 2. For a descending table the test flips, and the result counts entries above the
  // value.
  int lower = 0;
  int upper = n + 1;
  const bool ascending = table[n - 1] >= table[0];
  while (upper - lower > 1) {
    const int middle = (upper + lower) / 2;
    if ((value >= table[middle - 1]) == ascending) {
      lower = middle;
    } else {
      upper = middle;
    }
  }
  return lower;
}

double eval_numerical_profile(const numerical_profile& profile, double u, double peak_position,
                              float& slope) {
  const int shapes = profile.shape_count;
  const int points = profile.point_count;
  if (shapes < 1 || points < 2) return 0.0;
  int j = 1;
  double xi = 0.0;
  if (shapes > 1) {
    // The shape index is clamped to 1..shapes - 1. A peak outside the reference positions
    // therefore extrapolates between the nearest two shapes, with xi below 0 or above 1.
    j = locate_in_table(profile.reference_position.data(), shapes, peak_position);
    if (j < 1) j = 1;
    if (j > shapes - 1) j = shapes - 1;
    xi = (peak_position - profile.reference_position[j - 1]) /
         (profile.reference_position[j] - profile.reference_position[j - 1]);
  }
  const int i = locate_in_table(profile.abscissa.data(), points, u);
  // A point below the first abscissa, or at or beyond the last, has zero intensity.
  if (i <= 0 || i >= points) return 0.0;
  const double step = profile.abscissa[i] - profile.abscissa[i - 1];
  const auto& values = profile.value[j - 1];
  const auto& derivatives = profile.derivative[j - 1];
  // These are the gradients of value and derivative over the interval, blended between shapes j
  // and j + 1 by xi.
  double a_v = (values[i] - values[i - 1]) / step;
  double a_d = (derivatives[i] - derivatives[i - 1]) / step;
  if (shapes > 1) {
    const auto& next_values = profile.value[j];
    const auto& next_derivatives = profile.derivative[j];
    a_v += xi * ((next_values[i] - next_values[i - 1]) / step - a_v);
    a_d += xi * ((next_derivatives[i] - next_derivatives[i - 1]) / step - a_d);
  }
  const double offset = u - profile.abscissa[i - 1];
  const double f = values[i - 1] + a_v * offset;
  const double d = derivatives[i - 1] + a_d * offset;
  // log_slope is minus d ln f / d(u^2) = -(df/du) / (2 u f). Near u = 0, or where f is tiny, it
  // keeps the value it had.
  if (std::fabs(u) > 1.0e-5 && f > 1.0e-5) slope = static_cast<float>(-0.5 * d / (u * f));
  return f;
}

// Each side of the peak uses its own width and eta, while area spreads one normalisation over both
// halves. At the centre both sides therefore have the same height, 1 / area.
double eval_split_pseudo_voigt(const peak_work& work, const shape_values& shape, float& slope) {
  const bool high_side = work.distance > 0.0f;
  const double h = high_side ? work.right_fwhm : work.fwhm;
  const double eta = high_side ? shape.shape_eta_right : shape.shape_eta;
  const double area = 0.25 * (work.fwhm * (2.12893391 + 1.0126586 * shape.shape_eta) +
                               work.right_fwhm * (2.12893391 + 1.0126586 * shape.shape_eta_right));
  if (h <= 0.0 || area <= 0.0) return 0.0;
  const double x = (work.distance / h) * (work.distance / h);
  const double l = lorentz(x);
  const double g = gauss(x);
  const double mixed = eta * l + (1.0 - eta) * g;
  if (std::fabs(mixed) > 1.0e-6) {
    // This is minus d ln f / dx, using d lorentz/dx = -4 lorentz^2 and d gauss/dx = -4 ln2 gauss.
    slope = static_cast<float>((4.0 * eta * l * l + kFourLn2 * (1.0 - eta) * g) / mixed);
  }
  return mixed / area;
}

// Weighted sum over the tripled pseudo-Voigt's main peak and satellites of fn(x).
template <typename Fn>
double tripled_sum(const peak_work& work, Fn fn) {
  // The point lies distance from the main peak, so distance + d and distance - d are its distances
  // from satellites placed at -d and +d. The main peak gets the weight left over, 1 - left -
  // right.
  const double h = work.fwhm;
  const double d = work.satellite_shift;
  const double left = work.left_satellite_weight;
  const double right = work.right_satellite_weight;
  const double x = (work.distance / h) * (work.distance / h);
  const double x_left = ((work.distance + d) / h) * ((work.distance + d) / h);
  const double x_right = ((work.distance - d) / h) * ((work.distance - d) / h);
  return left * fn(x_left) + (1.0 - left - right) * fn(x) + right * fn(x_right);
}

// Pearson VII ratio R(y) = Gamma(y) / Gamma(y - 1/2) and its derivative dR/dy at
// y = 0.60, 0.62, ..., 1.62, computed from the gamma and digamma functions.
constexpr std::array<float, 52> kGammaRatio = {
    0.156534508f, 0.183771073f, 0.209925856f, 0.235088783f, 0.259339486f, 0.282748753f,
    0.305379749f, 0.327289036f, 0.348527424f, 0.369140705f, 0.389170271f, 0.40865364f,
    0.42762491f,  0.446115152f, 0.464152748f, 0.481763679f, 0.498971787f, 0.515798994f,
    0.532265499f, 0.548389947f, 0.564189584f, 0.579680388f, 0.594877189f, 0.609793773f,
    0.624442977f, 0.638836773f, 0.652986338f, 0.666902128f, 0.680593934f, 0.694070938f,
    0.707341759f, 0.720414502f, 0.733296792f, 0.745995817f, 0.758518354f, 0.770870805f,
    0.783059219f, 0.795089323f, 0.806966538f, 0.818696005f, 0.8302826f,   0.841730957f,
    0.853045479f, 0.864230353f, 0.875289569f, 0.886226925f, 0.897046047f, 0.90775039f,
    0.918343258f, 0.928827805f, 0.939207049f, 0.949483878f};
constexpr std::array<float, 52> kGammaRatioSlope = {
    1.39051728f,  1.33398729f,  1.28223893f,  1.2347162f,   1.19094293f,  1.15050929f,
    1.11306101f,  1.07829045f,  1.04592942f,  1.01574321f,  0.987525655f, 0.961095028f,
    0.936290627f, 0.912969889f, 0.891005963f, 0.870285657f, 0.850707691f, 0.832181209f,
    0.814624498f, 0.797963894f, 0.782132838f, 0.767071057f, 0.752723853f, 0.739041488f,
    0.725978649f, 0.713493968f, 0.701549618f, 0.690110946f, 0.679146154f, 0.668626013f,
    0.658523618f, 0.648814162f, 0.639474743f, 0.630484179f, 0.621822863f, 0.613472614f,
    0.605416552f, 0.597638989f, 0.590125325f, 0.582861956f, 0.575836192f, 0.569036182f,
    0.562450849f, 0.556069825f, 0.549883398f, 0.543882461f, 0.538058468f, 0.532403386f,
    0.526909664f, 0.521570195f, 0.516378283f, 0.511327617f};

}  // namespace

// Unit area in u = distance / FWHM: 2/pi / (1 + 4u^2) and 2 sqrt(ln2/pi) exp(-4 ln2 u^2) each
// integrate to 1. Dividing by the FWHM then gives unit area in distance.
double eval_pseudo_voigt(double eta, double x) {
  return eta * kTwoOverPi * lorentz(x) + (1.0 - eta) * kGaussPeak * gauss(x);
}

// Minus d/dx of eval_pseudo_voigt, taken term by term.
double eval_pseudo_voigt_slope(double eta, double x) {
  const double l = lorentz(x);
  return eta * kEightOverPi * l * l + (1.0 - eta) * kGaussSlope * gauss(x);
}

// The derivative with respect to eta, which enters eval_pseudo_voigt linearly.
double eval_pseudo_voigt_eta_derivative(double x) {
  return kTwoOverPi * lorentz(x) - kGaussPeak * gauss(x);
}

double eval_lorentz_minus_gauss(double x) { return lorentz(x) - gauss(x); }

double eval_profile_function(int code, double x, float peak_position, peak_work& work,
                             const shape_values& shape, const profile_tables& tables) {
  // log_slope is reset first, so cases that never set it (10, 11, 13) and the early zero returns
  // report 0.
  work.log_slope = 0.0f;
  const double h = work.fwhm;
  // A peak without width has no shape: a defined zero rather than a division by zero.
  if (code >= 1 && code <= 9 && !(h > 0.0)) return 0.0;
  switch (code) {
    case 1:
      work.log_slope = static_cast<float>(kFourLn2);
      return kGaussPeak * gauss(x) / h;
    case 2: {
      const double l = lorentz(x);
      work.log_slope = static_cast<float>(4.0 * l);
      return kTwoOverPi * l / h;
    }
    // Codes 3, 4 and 7 have f proportional to base^-p with base = 1 + c x, so log_slope = p c /
    // base. For example, 3.31370854 = 2 x 1.65685427 here and 3.52440619 = 1.5 x 2.34960413 below.
    case 3: {
      const double base = 1.0 + 1.65685427 * x;
      work.log_slope = static_cast<float>(3.31370854 / base);
      return 0.819449663 / (base * base) / h;
    }
    case 4: {
      const double base = 1.0 + 2.34960413 * x;
      work.log_slope = static_cast<float>(3.52440619 / base);
      return 0.76642096 / std::pow(base, 1.5) / h;
    }
    case 5: {
      const double eta = shape.shape_eta;
      const double f = tripled_sum(work, [eta](double v) { return eval_pseudo_voigt(eta, v); });
      const double slope =
          tripled_sum(work, [eta](double v) { return eval_pseudo_voigt_slope(eta, v); });
      // The log-slope of the tripled shape is the ratio of the weighted slope and value sums, not
      // the log-slope of a single peak.
      if (f != 0.0) work.log_slope = static_cast<float>(slope / f);
      return f / h;
    }
    case 6:
    case 8: {
      const double f = eval_pseudo_voigt(shape.shape_eta, x);
      if (f != 0.0) work.log_slope = static_cast<float>(eval_pseudo_voigt_slope(shape.shape_eta, x) / f);
      return f / h;
    }
    case 7: {
      // Needs calc_pearson_vii_norm to have run for this shape_eta: it supplies pvii_norm and
      // pvii_slope_coef, which equals m x c here.
      const double m = shape.shape_eta;
      const double c = 4.0 * (std::pow(2.0, 1.0 / m) - 1.0);
      const double base = 1.0 + c * x;
      work.log_slope = static_cast<float>(shape.pvii_slope_coef / base);
      return shape.pvii_norm * std::pow(base, -m) / h;
    }
    case 9: {
      if (tables.numerical == nullptr) return 0.0;
      // The table is indexed by u = distance / FWHM rather than by x, and the result is scaled by
      // 1/FWHM like the analytic shapes.
      const double u = work.distance / h;
      return eval_numerical_profile(*tables.numerical, u, peak_position, work.log_slope) / h;
    }
    case 10:
    case 11:
      return eval_tof_profile(work.distance, false, work.tof);
    case 12:
      // The split shape is normalised by its own area and is not divided by the FWHM here.
      return eval_split_pseudo_voigt(work, shape, work.log_slope);
    case 13: {
      if (tables.quadrature == nullptr || tables.quadrature->loaded == 0) {
        platform::fatal_stop(" Gauss-Legendre tables not loaded for profile function 12");
      }
      // The whole axial-divergence result is kept in work.axial; only its value is returned, and
      // log_slope stays 0.
      work.axial = eval_axial_divergence_profile(
          *tables.quadrature, shape.shape_eta, work.fwhm, work.axial_param1, work.axial_param2,
          work.point_abscissa, work.corrected_peak_position, work.asymmetry_active);
      return work.axial.value;
    }
    default:
      platform::fatal_stop(" Illegal profile function request");
  }
}

void calc_tch_widths(int mode, float hg, float hl, float& h, float& q, float* eta,
                     float* dh_dhg, float* dh_dhl, float* deta_dq) {
  const double g = hg;
  const double l = hl;
  // Mode 0 must come before modes 1 and 2, which read h and q from it. Example: hg = 0, hl = 1
  // gives h = 1, q = 1 and eta = 1.36603 - 0.47719 + 0.11116 = 1. hg = 1, hl = 0 gives q = 0 and
  // eta at its floor 1e-6.
  if (mode == 0) {
    const double s = g * g * g * g * g + 2.69269 * g * g * g * g * l + 2.42843 * g * g * g * l * l +
                     4.47163 * g * g * l * l * l + 0.07842 * g * l * l * l * l +
                     l * l * l * l * l;
    // Both widths zero (or a negative sum) takes the floor width rather than whatever the
    // caller's variable held.
    h = s > 0.0 ? static_cast<float>(std::pow(s, 0.2)) : 0.01f;
    q = static_cast<float>(l / h);
    if (eta != nullptr) {
      const double qq = q;
      double value = 1.36603 * qq - 0.47719 * qq * qq + 0.11116 * qq * qq * qq;
      if (value < 1.0e-6) value = 1.0e-6;
      *eta = static_cast<float>(value);
    }
  } else if (mode == 1) {
    // Nothing is written unless both outputs are given.
    if (dh_dhg == nullptr || dh_dhl == nullptr) return;
    const double hh = h;
    // For h = S^(1/5), dh/dhg = (dS/dhg) / (5 h^4). Each coefficient below is the matching
    // coefficient of S times its power, e.g. 10.77076 = 4 x 2.69269.
    const double scale = 0.2 / (hh * hh * hh * hh);
    *dh_dhg = static_cast<float>((5.0 * g * g * g * g + 10.77076 * g * g * g * l +
                                  7.28529 * g * g * l * l + 8.94326 * g * l * l * l +
                                  0.07842 * l * l * l * l) * scale);
    *dh_dhl = static_cast<float>((2.69269 * g * g * g * g + 4.85686 * g * g * g * l +
                                  13.41489 * g * g * l * l + 0.31368 * g * l * l * l +
                                  5.0 * l * l * l * l) * scale);
  } else if (mode == 2) {
    // Derivative of the eta cubic: 0.95438 = 2 x 0.47719 and 0.33348 = 3 x 0.11116.
    if (deta_dq == nullptr) return;
    const double qq = q;
    *deta_dq = static_cast<float>(1.36603 - 0.95438 * qq + 0.33348 * qq * qq);
  }
}

void calc_asymmetry_functions(float z, float& fa, float& fb) {
  fa = 2.0f * z * std::exp(-z * z);
  // fb reuses fa, so the exponential is evaluated once.
  fb = fa * (4.0f * z * z - 3.0f);
}

namespace {

// Boole's rule over tau = 0, 1/4, 1/2, 3/4, 1 of the offsets tau^2 D.
constexpr std::array<double, 5> kBooleOffsets = {0.0, 1.0 / 16.0, 0.25, 9.0 / 16.0, 1.0};
// The weights sum to 90, so a weighted sum divided by 90 is the Boole mean over tau in [0, 1].
constexpr std::array<double, 5> kBooleWeights = {7.0, 32.0, 12.0, 32.0, 7.0};

}  // namespace

// Averages the unit-area pseudo-Voigt over centre offsets tau^2 D, with D = p / t and tau from 0
// to 1. log_slope is the ratio of the weighted slope and value sums. A width that is not positive
// gives 0.
double eval_asymmetric_profile(double delta, double h, double p, double t, float eta,
                               peak_work& work) {
  work.log_slope = 0.0f;
  if (!(h > 0.0)) return 0.0;
  const double d = p / t;
  double sum = 0.0;
  double slope = 0.0;
  for (int k = 0; k < 5; ++k) {
    const double u = (delta + kBooleOffsets[k] * d) / h;
    sum += kBooleWeights[k] * eval_pseudo_voigt(eta, u * u);
    slope += kBooleWeights[k] * eval_pseudo_voigt_slope(eta, u * u);
  }
  if (sum != 0.0) work.log_slope = static_cast<float>(slope / sum);
  return sum / 90.0 / h;
}

double calc_asymmetric_profile_derivative(double delta, double h, double p, double t, float eta) {
  if (!(h > 0.0)) return 0.0;
  const double d = p / t;
  // Each factor is a Boole weight times its offset tau^2: 32 x 1/16 = 2, 12 x 1/4 = 3, 32 x 9/16 =
  // 18 and 7 x 1 = 7. The tau = 0 term has a zero factor and is skipped.
  constexpr std::array<double, 4> kFactors = {2.0, 3.0, 18.0, 7.0};
  double sum = 0.0;
  for (int k = 1; k < 5; ++k) {
    const double u = (delta + kBooleOffsets[k] * d) / h;
    sum += kFactors[k - 1] * u * eval_pseudo_voigt_slope(eta, u * u);
  }
  // Dividing by 45 h = 90 h / 2 folds in d(u^2)/dD = 2 u tau^2 / h. With the minus sign in the
  // slope, the result is minus the D-derivative of the Boole mean before its final 1/h.
  return sum / (45.0 * h);
}

// Selects the derivative returned: 1 gives d/d eta; 2 and 3 give the derivatives with respect to
// the left and right weights, each of which trades weight with the main peak; 4 gives d/d
// satellite_shift. None is divided by the FWHM, and any other value gives 0.
double calc_tripled_pseudo_voigt_derivatives(int which, const peak_work& work, float eta) {
  const double h = work.fwhm;
  if (!(h > 0.0)) return 0.0;
  const double delta = work.distance;
  const double d = work.satellite_shift;
  const double left = work.left_satellite_weight;
  const double right = work.right_satellite_weight;
  const double x = (delta / h) * (delta / h);
  const double x_left = ((delta + d) / h) * ((delta + d) / h);
  const double x_right = ((delta - d) / h) * ((delta - d) / h);
  switch (which) {
    case 1:
      return tripled_sum(work, [](double v) { return eval_pseudo_voigt_eta_derivative(v); });
    case 2:
      return eval_pseudo_voigt(eta, x_left) - eval_pseudo_voigt(eta, x);
    case 3:
      return eval_pseudo_voigt(eta, x_right) - eval_pseudo_voigt(eta, x);
    case 4:
      return (2.0 / h) * (right * ((delta - d) / h) * eval_pseudo_voigt_slope(eta, x_right) -
                          left * ((delta + d) / h) * eval_pseudo_voigt_slope(eta, x_left));
    default:
      return 0.0;
  }
}

void calc_pearson_vii_norm(shape_values& shape, std::ostream& listing) {
  const double m = shape.shape_eta;
  // The table starts at 0.6, so smaller m cannot be reduced into it.
  if (m < 0.6) {
    char value[16];
    std::snprintf(value, sizeof value, "%6.2f", m);
    listing << "\n\n => Unacceptable M value in calculating Pearson VII function" << value
            << "\n\n\n";
    platform::fatal_stop(" Pearson VII M-value unacceptable!");
  }
  // m is reduced by a whole number n to y in [0.6, 1.6) and the table is read at step 0.02.
  // Example: m = 2.35 gives n = 1, y = 1.35, k = 38 and fraction 0.5, then one recurrence step
  // from z = 1.35. The cap at 51 keeps rounding near y = 1.6 inside the last interval.
  const int n = static_cast<int>(m - 0.6);
  const double y = m - n;
  int k = static_cast<int>(50.0 * (y - 0.6) + 1.0001);
  if (k > 51) k = 51;
  const double fraction = (y - (0.6 + 0.02 * (k - 1))) * 50.0;
  double ratio = kGammaRatio[k - 1] + fraction * (kGammaRatio[k] - kGammaRatio[k - 1]);
  double ratio_slope =
      kGammaRatioSlope[k - 1] + fraction * (kGammaRatioSlope[k] - kGammaRatioSlope[k - 1]);
  // Gamma(z + 1) = z Gamma(z) gives R(z + 1) = z R(z) / (z - 0.5). The slope follows by the
  // product rule, with d/dz of z / (z - 0.5) = -0.5 / (z - 0.5)^2.
  for (int step = 0; step < n; ++step) {
    const double z = y + step;
    ratio_slope = z * ratio_slope / (z - 0.5) - 0.5 * ratio / ((z - 0.5) * (z - 0.5));
    ratio = z * ratio / (z - 0.5);
  }
  const double power = std::pow(2.0, 1.0 / m);
  const double e2 = power - 1.0;
  const double e = std::sqrt(e2);
  const double ln2 = 0.693147181;
  shape.pvii_root_term = static_cast<float>(e);
  shape.pvii_norm = static_cast<float>(2.0 * ratio * e / std::sqrt(3.1415925));
  shape.pvii_root_slope = static_cast<float>(ln2 * power / (2.0 * e2));
  shape.pvii_exponent_term = static_cast<float>(4.0 * ln2 * power / m);
  shape.pvii_slope_coef = static_cast<float>(4.0 * m * e2);
  // Since d ln e / dm = -pvii_root_slope / m^2 and dy/dm = 1, this is d ln(pvii_norm) / dm.
  shape.pvii_log_norm_slope =
      static_cast<float>(ratio_slope / ratio - shape.pvii_root_slope / (m * m));
  shape.pvii_coef = static_cast<float>(4.0 * e2);
}

}  // namespace refine::engine
