// Intensity corrections of a constant-wavelength reflection and their derivatives.
#include "refine/engine/cw_corrections.h"

#include <cmath>

#include "platform/fatal.h"

namespace refine::engine {
namespace {

constexpr double kHalfPiSquared = 2.4674;  // (pi/2)^2 as the exponential model uses it

struct preferred_orientation {
  double factor = 1.0;   // P
  double d_g1 = 0.0;     // dP/dG1 / P
  double d_g2 = 0.0;     // dP/dG2 / P
};

// Leaves P at 1 with zero derivatives when both parameters are zero and neither is refined. The
// derivatives are stored divided by P so that multiplying them by the corrected intensity, which
// already holds P, gives dI/dG.
preferred_orientation calc_preferred_orientation(const intensity_correction_inputs& in, double q,
                                                 const std::array<double, 3>& h,
                                                 const reciprocal_metric& g) {
  preferred_orientation po;
  if (in.pref1 == 0.0f && in.pref2 == 0.0f && in.pref1_number == 0 && in.pref2_number == 0) {
    return po;
  }
  const std::array<double, 3> direction = {in.pref_direction[0], in.pref_direction[1],
                                           in.pref_direction[2]};
  const double cos2 = axis_cosine_squared(g, h, q, direction, in.pref_length2);
  const double g1 = in.pref1;
  const double g2 = in.pref2;
  if (in.nor == 1) {  // March-Dollase
    // With g1 = 1 and cos2 in 0..1, x = cos2 + 1 - cos2 = 1, so the power is 1, P = 1 and d_g2 = 0
    // whatever g2 is.
    const double x = g1 * g1 * cos2 + std::fabs(1.0 - cos2) / g1;
    const double power = std::pow(x, -1.5);
    po.factor = g2 + (1.0 - g2) * power;
    po.d_g1 = -1.5 * (1.0 - g2) * std::pow(x, -2.5) *
              (2.0 * g1 * cos2 - std::fabs(1.0 - cos2) / (g1 * g1)) / po.factor;
    po.d_g2 = (1.0 - power) / po.factor;
  } else if (in.nor == 0) {  // exponential; G1 carries the sign of the effect
    double alpha2 = kHalfPiSquared;
    // When cos2 is 0 the tangent would be infinite, so alpha takes pi/2 directly and alpha2 is
    // (pi/2)^2.
    if (cos2 != 0.0) {
      const double alpha = std::atan(std::sqrt(std::fabs((1.0 - cos2) / cos2)));
      alpha2 = alpha * alpha;
    }
    const double e = std::exp(g1 * alpha2);
    po.factor = g2 + (1.0 - g2) * e;
    po.d_g1 = (1.0 - g2) * alpha2 * e / po.factor;
    po.d_g2 = (1.0 - e) / po.factor;
  } else if (in.nor == 2) {
    platform::fatal_stop(" P.Orient. Model not available ");
  } else {
    platform::fatal_stop(" Illegal value of NORI  ");
  }
  return po;
}

// Parameter numbers count from 1. A number of 0 (not refined) or one beyond the vector adds
// nothing.
void add_derivative(std::span<float> derivative_vector, int number, double value) {
  if (number <= 0 || number > static_cast<int>(derivative_vector.size())) return;
  derivative_vector[number - 1] += static_cast<float>(value);
}

}  // namespace

float calc_intensity_corrections_2theta(const intensity_correction_inputs& in, int wavelength,
                                        double q, double s2, const std::array<double, 3>& h,
                                        const reciprocal_metric& g, double sin2theta, float& f2,
                                        std::span<float> derivative_vector,
                                        bool want_derivatives) {
  const preferred_orientation po = calc_preferred_orientation(in, q, h, g);

  // The surface-roughness factor SR applies only under these settings; otherwise it stays 1 and
  // adds no derivatives.
  const bool roughness =
      in.more != 0 && (in.ilo == 0 || in.ilo == 3) && (in.job == 0 || in.job == 2);
  double sr = 1.0;
  double t = 0.0;
  const double sin_theta = std::sqrt(sin2theta);
  if (roughness) {
    t = in.tau / sin_theta;
    sr = 1.0 - in.p0 - in.cp * t * (1.0 - t);
  }
  // The reflection of the second wavelength is scaled by the intensity ratio.
  const double share = wavelength == 2 ? in.ratio : 1.0;
  const double k = std::exp(-2.0 * in.bov * s2) * po.factor * sr * share;
  // f2 is corrected in place, and the same factor k is returned.
  f2 = static_cast<float>(f2 * k);

  if (!want_derivatives || derivative_vector.empty()) return static_cast<float>(k);
  // The existing derivatives belong to the uncorrected f2, so they are scaled by k first. Each
  // term added below is f times the derivative of the log of its factor. For the temperature
  // factor that is d/dBov of -2 Bov s2, so the term is -2 s2 f.
  for (float& d : derivative_vector) d = static_cast<float>(d * k);
  const double f = f2;
  add_derivative(derivative_vector, in.bov_number, -2.0 * s2 * f);
  if (in.pref1_number != 0 || in.pref2_number != 0) {
    // The models other than 0 and 1 stopped above, when preferred orientation is in play.
    add_derivative(derivative_vector, in.pref1_number, f * po.d_g1);
    add_derivative(derivative_vector, in.pref2_number, f * po.d_g2);
  }
  if (roughness) {
    // dSR/dp0 = -1, divided by SR because f already holds SR.
    add_derivative(derivative_vector, in.p0_number, -f / sr);
    add_derivative(derivative_vector, in.cp_number, -f * t * (1.0 - t) / sr);
    add_derivative(derivative_vector, in.tau_number,
                   -f * in.cp * (1.0 - 2.0 * t) / (sin_theta * sr));
  }
  return static_cast<float>(k);
}

}  // namespace refine::engine
