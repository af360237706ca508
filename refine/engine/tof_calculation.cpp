// Time-of-flight reflection and point calculation (see tof_calculation.h).
#include "refine/engine/tof_calculation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "refine/crystal/numeric.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/engine/analytic_background.h"
#include "refine/engine/broadening.h"
#include "refine/engine/cw_corrections.h"
#include "refine/engine/dispersive_points.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/point_normal_equations.h"
#include "refine/engine/reflection_profile.h"
#include "refine/engine/reflection_quantities.h"
#include "refine/engine/tof_shape.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;
using namespace refine::crystal;

namespace {

// Turns sqrt(sigma2) into the Gaussian FWHM that calc_tch_widths takes in calc_reflection_tof.
constexpr double kGaussFwhmPerSigma = 2.35482;  // sqrt(8 ln 2)

int refined_count(const refinement_job& job) { return job.run_control.refined_count; }

// e^-x (I0(x) + I1(x)) and e^-x I1(x)/x by their power series (x up to 30).
void scaled_bessel_sum(double x, double& sum01, double& i1_over_x) {
  // y = (x/2)^2 is the ratio between successive series terms apart from the factorials, so each
  // term comes from the one before by one multiply and one divide.
  const double y = 0.25 * x * x;
  double term0 = 1.0;         // (x/2)^2k / (k!)^2
  double term1 = 0.5;         // (x/2)^2k / (2 k! (k+1)!), I1/x term
  double i0 = 0.0, i1x = 0.0;
  for (int k = 0; k < 200; ++k) {
    i0 += term0;
    i1x += term1;
    // term1 is never larger than term0 (their ratio starts at 1/2 and shrinks as 1/(2(k+1))), so
    // testing term0 alone also ends the I1/x series; 200 terms is far more than x = 30 needs.
    if (term0 < 1e-17 * i0) break;
    term0 *= y / ((k + 1.0) * (k + 1.0));
    term1 *= y / ((k + 1.0) * (k + 2.0));
  }
  // The e^-x scale is applied once at the end, so the sums of up to about e^30 still fit in a
  // double. d/dx of e^-x (I0 + I1) is -e^-x I1/x, which is why the second output is returned.
  const double e = std::exp(-x);
  sum01 = e * (i0 + x * i1x);
  i1_over_x = e * i1x;
}

// The stop of a negative or zero Gaussian variance or a negative Lorentzian width.
[[noreturn]] void stop_on_width(refinement_job& job, int phase, int pattern, float position,
                                bool gaussian) {
  // The message prints slots 3 to 5 for a Gaussian stop and slots 46 to 48 for a Lorentzian stop.
  // The Gaussian branch stops before the Lorentzian text is written.
  const auto& p = job.profile_parameters[phase];
  const char* listing = gaussian ? " => Square of Gaussian-FWHM <0 at position "
                                 : " => Lorentzian-FWHM <0 at position ";
  job.units.write_line(listing_unit, common::fmt_widened("(A,F8.3,A,I4)", listing, position,
                                                         " for phase no. ", phase));
  write_message_value(job, gaussian ? " Square of G-FWHM <0 at TOF:" : " Lorentzian-FWHM <0 at TOF:",
                      0, position, 2);
  if (gaussian) {
    write_message(job, common::fmt_widened("(A,3F8.3)", "Values of Gaussian-FWHM parameters: ",
                                           p[3][pattern], p[4][pattern], p[5][pattern]));
    stop_program(job, " Square of FWHM <0 ");
  }
  write_message(job, common::fmt_widened("(A,3F8.3)", " Lorentzian-FWHM parameters: ",
                                         p[46][pattern], p[47][pattern], p[48][pattern]));
  stop_program(job, " Lorentzian-FWHM <0 ");
}

}  // namespace

// Kinds other than 1, 2 and 3 keep the defaults: value 1 and zero derivatives. Only kind 1 sets
// d_second.
correction_term calc_absorption_tof(int iabscor, double lambda, double abscor1, double abscor2,
                                    double two_sin_theta) {
  correction_term a;
  switch (iabscor) {
    case 1: {
      const double x = lambda * abscor1 + abscor2;
      double da_dx;
      // Below x = 0.001 the series 1 - x + 2x^2/3 replaces (1 - e^-2x)/(2x), which would be 0/0 at
      // x = 0. For example, x = 0.5 gives (1 - e^-1)/1 = 0.632.
      if (x > 0.001) {
        const double e = std::exp(-2.0 * x);
        a.value = (1.0 - e) / (2.0 * x);
        da_dx = (2.0 * x * e - (1.0 - e)) / (2.0 * x * x);
      } else {
        a.value = 1.0 - (1.0 - 2.0 * x / 3.0) * x;
        da_dx = -1.0 + 4.0 * x / 3.0;
      }
      // dx/dABSCOR1 = lambda and dx/dABSCOR2 = 1.
      a.d_first = da_dx * lambda;
      a.d_second = da_dx;
      break;
    }
    case 2: {
      // Cylinder: the same coefficients as the constant-wavelength cylinder correction.
      const double x = lambda * abscor1;
      // two_sin_theta/2 is sin(theta), so s2 is sin^2(theta).
      const double s2 = two_sin_theta * two_sin_theta / 4.0;
      const double linear = 1.7133 - 0.0368 * s2;
      const double quadratic = 0.0927 + 0.375 * s2;
      a.value = std::exp(-linear * x + quadratic * x * x);
      a.d_first = a.value * (-linear + 2.0 * quadratic * x) * lambda;
      break;
    }
    case 3: {
      const double x = lambda * abscor1;
      a.value = std::exp(-x);
      a.d_first = -a.value * lambda;
      break;
    }
    default:
      break;
  }
  return a;
}

correction_term calc_extinction_tof(double x, double two_sin_theta) {
  // EL = e^-x (I0(x) + I1(x)), the Laue-case extinction; its series and asymptotic expansion
  // are the two usual approximations, which do not meet at x = 1. The function itself is used
  // up to x = 30, where the asymptotic form agrees with it to single precision.
  double el, del;
  if (x <= 30.0) {
    double i1_over_x;
    scaled_bessel_sum(x, el, i1_over_x);
    del = -i1_over_x;
  } else {
    // The asymptotic form is sqrt(2/(pi x)) poly(1/x). Its x-derivative, root (dpoly - poly/(2x)),
    // comes from differentiating poly in u and multiplying by du/dx = -u^2.
    const double u = 1.0 / x;
    const double poly = 1.0 - u / 8.0 - 3.0 * u * u / 128.0 - 15.0 * u * u * u / 1024.0;
    const double dpoly = u * u / 8.0 + 6.0 * u * u * u / 128.0 + 45.0 * u * u * u * u / 1024.0;
    const double root = std::sqrt(2.0 / (M_PI * x));
    el = root * poly;
    del = root * (dpoly - 0.5 * u * poly);
  }
  // EB = (1+x)^-1/2 is blended with EL linearly in sin^2(theta). At x = 0 both are 1, and both
  // slopes are -1/2, so E = 1 and dE/dx = -0.5.
  const double eb = 1.0 / std::sqrt(1.0 + x);
  const double deb = -0.5 * eb * eb * eb;
  const double s2 = two_sin_theta * two_sin_theta / 4.0;
  correction_term e;
  e.value = el + (eb - el) * s2;
  e.d_first = del + (deb - del) * s2;
  return e;
}

float calc_intensity_corrections_tof(refinement_job& job, int pattern, int reflection, int phase,
                                     double invd2, double stl2, const std::array<double, 3>& hvec,
                                     const reciprocal_metric& metric, float& f2,
                                     bool want_derivatives) {
  const int n = refined_count(job);
  // The derivative work is skipped entirely when nothing is refined, even if it is requested.
  const bool derivatives = want_derivatives && n > 0;
  const pattern_control_record& pc = job.pattern_control[pattern];
  if (derivatives && pc.Nor != 0 && pc.Nor != 1) stop_program(job, " P.Orient. Model not available ");
  // Preferred orientation and temperature factor, with their derivatives.
  const float f2_in = f2;
  // Preferred orientation and temperature factor only: no surface roughness here.
  intensity_correction_inputs in = reflection_correction_inputs(job, phase, pattern);
  in.more = 0;
  // Parameter numbers index derivative_vector from 1, so the span starts at element 1. Without
  // derivatives the span is empty.
  std::span<float> dv(job.derivative_vector.data() + 1, derivatives ? n : 0);
  const double po = calc_intensity_corrections_2theta(in, 1, invd2, stl2, hvec, metric, 1.0, f2,
                                                      dv, derivatives);

  reflection_table& table = job.reflections[pattern];
  const double two_sin_theta = job.global_parameters[26][pattern];
  // lambda = 2 sin(theta) T / Dtt1 reads the position that calc_reflection_tof stores beforehand.
  // Calling this routine before the position is stored would use a stale wavelength.
  const double lambda = two_sin_theta * table.reflection_peak[reflection - 1][1] / pc.Dtt1;
  const auto& p = job.profile_parameters[phase];
  const correction_term absorption =
      calc_absorption_tof(pc.Iabscor, lambda, p[41][pattern], p[42][pattern], two_sin_theta);
  const double extinc = p[17][pattern];
  const auto& cell = job.phase_cell[phase][pattern];
  // The cell entries are read from index 1 to 6.
  const double volume = calc_cell_volume({cell[1], cell[2], cell[3], cell[4], cell[5], cell[6]});
  const double nc = job.phase_symmetry[phase].reduced_set_factor;
  // x = Extinc k: the extinction is 1 for Extinc <= 0; its slope there is taken from above.
  const double k = (lambda / volume) * (lambda / volume) * nc * f2_in;
  const correction_term extinction = calc_extinction_tof(extinc > 0.0 ? extinc * k : 0.0,
                                                         two_sin_theta);
  const double ae = absorption.value * extinction.value;
  const double c = po * ae;
  // The stored factor c includes orientation, temperature, absorption and extinction. f2 becomes
  // f2_in c.
  table.reflection_po_factor[reflection - 1] = static_cast<float>(c);
  f2 = static_cast<float>(f2_in * c);
  if (!derivatives) return static_cast<float>(c);
  // The derivatives from the orientation and temperature step are multiplied by A E, the factors
  // applied after that step.
  for (float& d : dv) d = static_cast<float>(d * ae);
  const double x = f2;
  // For each correction parameter, d(f2)/dp = f2 (dC/dp)/C with the corrected f2. Slots whose
  // parameter number is 0 are not refined and are skipped.
  auto add = [&](int slot, double value) {
    const int number = job.profile_parameter_numbers[phase][slot][pattern];
    if (number != 0) job.derivative_vector[number] += static_cast<float>(value);
  };
  add(41, x * absorption.d_first / absorption.value);
  if (pc.Iabscor == 1) add(42, x * absorption.d_second / absorption.value);
  // dE/dExtinc = dE/dx k. For Extinc <= 0 this uses the slope -0.5 at x = 0.
  add(17, x * extinction.d_first * k / extinction.value);
  return static_cast<float>(c);
}

void calc_reflection_tof(refinement_job& job, int reflection, int pattern) {
  // The vector is cleared first because the intensity corrections add into it.
  std::fill(job.derivative_vector.begin(), job.derivative_vector.end(), 0.0f);
  reflection_setup r;
  if (!begin_reflection(job, reflection, pattern, r, false)) return;
  const int phase = r.phase;
  const int n = job.run_control.refined_count;
  const pattern_control_record& pc = job.pattern_control[pattern];
  auto P = [&](int slot) -> double { return job.profile_parameters[phase][slot][pattern]; };
  auto N = [&](int slot) { return job.profile_parameter_numbers[phase][slot][pattern]; };
  auto GN = [&](int slot) { return job.global_parameter_numbers[slot][pattern]; };

  // r.q is 1/d^2. For example, q = 0.25 gives d = 2 and stl2 = 0.0625.
  const double stl2 = r.q / 4.0;
  const double d = 1.0 / std::sqrt(r.q);
  const double d2 = d * d;
  broadening_derivatives d_strain{}, d_size{}, d_shift{};
  const broadening_terms terms = calc_reflection_broadening(
      job, r, pc.lambda1,
      strain_unit_factor(abscissa_kind::time_of_flight, job.global_parameters[8][pattern]),
      d_strain, d_size, d_shift);

  // sigma2 = (P3 + P28) d^4 + (P4 + strain) d^2 + P5. For example, with d = 2, P4 = 1, P5 = 3 and
  // the other terms 0, sigma2 = 4 + 3 = 7.
  const double sigma2 = ((P(3) + P(28)) * d2 + P(4) + terms.strain) * d2 + P(5);
  const double gamma = (P(46) + terms.size) * d2 + (P(47) + P(49)) * d + P(48);
  // The position is stored before the intensity corrections, which take the wavelength from it.
  const float position = static_cast<float>(pc.Dtt1 * d + terms.shift);
  reflection_table& table = job.reflections[pattern];
  table.reflection_peak[reflection - 1][1] = position;
  // Written as !(sigma2 > 0), so that a NaN variance also stops.
  if (!(sigma2 > 0.0)) stop_on_width(job, phase, pattern, position, true);
  if (gamma < 0.0) stop_on_width(job, phase, pattern, position, false);
  table.reflection_hwg[reflection - 1] = static_cast<float>(sigma2);
  table.reflection_hwl[reflection - 1] = static_cast<float>(gamma);
  float h = 0.0f, q = 0.0f, eta = 0.0f;
  calc_tch_widths(0, static_cast<float>(kGaussFwhmPerSigma * std::sqrt(sigma2)),
                  static_cast<float>(gamma), h, q, &eta);
  table.reflection_eta[reflection - 1] = eta;
  table.reflection_peak[reflection - 1][0] = h;

  // The structure factor squared is computed after the widths and corrected in place by the next
  // call.
  float f2 = calc_reflection_f2(job, reflection, pattern, phase, r.hkl, r.h_float(),
                                static_cast<float>(stl2));
  calc_intensity_corrections_tof(job, pattern, reflection, phase, r.q, stl2, r.h, r.metric, f2,
                                 n > 0);

  overlap_slot& store = job.overlap_store[overlap_slot_index(reflection)];
  const double d_point = position / pc.Dtt1;  // d' carries the shift into the Dtt2 term
  store.corrected_position = corrected_position_dispersive(job, pattern, position, d_point);
  const double x = f2;
  if (!start_derivative_column(job, store, N(1), P(1), x)) return;
  // Position entries: X times the derivative of delta = x - T.
  add_column_entry(store, GN(1), kind_position, -x);
  add_column_entry(store, GN(8), kind_position, -x * d);
  add_column_entry(store, GN(9), kind_position, -x * d2);
  if (job.phase_control[phase].Sol != 0) {
    add_column_entry(store, N(39), kind_position, -x * d_shift[0]);
    add_column_entry(store, N(40), kind_position, -x * d_shift[1]);
  }
  // dT/dq = -d^3 (Dtt1/2 + Dtt2 d) for q = 1/d^2, so delta moves by +d^3 (Dtt1/2 + Dtt2 d) per
  // unit of q.
  add_metric_entries(job, r, x * d2 * d * (pc.Dtt1 / 2.0 + pc.Dtt2 * d), store);
  // Width entries: X times the derivative of sigma^2, gamma, alpha or beta.
  const double d4 = d2 * d2;
  // These factors follow the sigma2 and gamma formulas above, term by term. Strain and size terms
  // carry their own derivative times d^2.
  add_column_entry(store, N(3), kind_tof_variance, x * d4);
  add_column_entry(store, N(4), kind_tof_variance, x * d2);
  add_column_entry(store, N(5), kind_tof_variance, x);
  add_column_entry(store, N(28), kind_tof_variance, x * d4);
  for (int i = 0; i < 10; ++i) add_column_entry(store, N(18 + i), kind_tof_variance, x * d2 * d_strain[i]);
  add_column_entry(store, N(46), kind_tof_lorentz, x * d2);
  add_column_entry(store, N(47), kind_tof_lorentz, x * d);
  add_column_entry(store, N(48), kind_tof_lorentz, x);
  add_column_entry(store, N(49), kind_tof_lorentz, x * d);
  // The spherical-harmonic size coefficients have no entries here.
  const int size_rule = std::abs(job.phase_control[phase].Size_Model);
  // The size coefficients are skipped only when Str is below 2 and the size rule is 15 or 16.
  if (job.phase_control[phase].Str >= 2 || size_rule < 15 || size_rule > 16) {
    for (int i = 0; i < 6; ++i) add_column_entry(store, N(29 + i), kind_tof_lorentz, x * d2 * d_size[i]);
  }
  // In the shape, alpha = alph0 + alph1/d and beta = beta0 + beta1/d^4. The rise entries are
  // therefore 1 and 1/d, and the decay entries 1 and 1/d^4.
  add_column_entry(store, N(14), kind_tof_rise, x);
  add_column_entry(store, N(36), kind_tof_rise, x / d);
  add_column_entry(store, N(35), kind_tof_decay, x);
  add_column_entry(store, N(37), kind_tof_decay, x / d4);
  finish_derivative_column(store);
}

void calc_point_tof(refinement_job& job, int point, int pattern, float x) {
  const point_setup setup = begin_point(job, pattern);
  dispersive_buffers out;
  out.derivative_vector = job.derivative_vector.data();
  out.work = &job.peak_work;
  // The point's value sums the reflections from setup.first to setup.last, reading their stored
  // columns. It is then handed to finish_point together with the point's Debye q.
  const float y = calc_point_tof_pairs(job, pattern, x, setup.first, setup.last, setup.derivatives,
                                       {job.overlap_store.data(), false}, out);
  finish_point(job, point, pattern, y, debye_q(job.pattern_control[pattern], x));
}

}  // namespace refine::engine
