// Time-of-flight reflection and point calculation (see tof_calculation.h).
#include "refine/engine/tof_calculation.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "refine/engine/broadening.h"
#include "refine/engine/cw_corrections.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/point_normal_equations.h"
#include "refine/engine/reflection_structure_factor.h"
#include "refine/engine/reflection_terms.h"
#include "refine/engine/tof_shape.h"
#include "refine/job/messages.h"

namespace refine {
namespace {

constexpr double kGaussFwhmPerSigma = 2.35482;  // sqrt(8 ln 2)

int refined_count(const refinement_job& job) { return job.run_control.refined_count; }

double cell_volume(const std::array<float, 7>& cell) {
  constexpr double kDeg = M_PI / 180.0;
  const double ca = std::cos(cell[4] * kDeg), cb = std::cos(cell[5] * kDeg),
               cg = std::cos(cell[6] * kDeg);
  return cell[1] * cell[2] * cell[3] *
         std::sqrt(std::fabs(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
}

// e^-x (I0(x) + I1(x)) and e^-x I1(x)/x by their power series (x up to 30).
void scaled_bessel_sum(double x, double& sum01, double& i1_over_x) {
  const double y = 0.25 * x * x;
  double term0 = 1.0;         // (x/2)^2k / (k!)^2
  double term1 = 0.5;         // (x/2)^2k / (2 k! (k+1)!), I1/x term
  double i0 = 0.0, i1x = 0.0;
  for (int k = 0; k < 200; ++k) {
    i0 += term0;
    i1x += term1;
    if (term0 < 1e-17 * i0) break;
    term0 *= y / ((k + 1.0) * (k + 1.0));
    term1 *= y / ((k + 1.0) * (k + 2.0));
  }
  const double e = std::exp(-x);
  sum01 = e * (i0 + x * i1x);
  i1_over_x = e * i1x;
}

// The stop of a negative or zero Gaussian variance or a negative Lorentzian width.
[[noreturn]] void stop_on_width(refinement_job& job, int phase, int pattern, float position,
                                bool gaussian) {
  const auto& p = job.profile_parameters[phase];
  const char* listing = gaussian ? " => Square of Gaussian-FWHM <0 at position "
                                 : " => Lorentzian-FWHM <0 at position ";
  job.units.write_line(listing_unit,
                       common::fmt("(A,F8.3,A,I4)", listing, position, " for phase no. ", phase));
  write_message_value(job, gaussian ? " Square of G-FWHM <0 at TOF:" : " Lorentzian-FWHM <0 at TOF:",
                      0, position, 2);
  if (gaussian) {
    write_message(job, common::fmt("(A,3F8.3)", "Values of Gaussian-FWHM parameters: ",
                                   p[3][pattern], p[4][pattern], p[5][pattern]));
    stop_program(job, " Square of FWHM <0 ");
  }
  write_message(job, common::fmt("(A,3F8.3)", " Lorentzian-FWHM parameters: ", p[46][pattern],
                                 p[47][pattern], p[48][pattern]));
  stop_program(job, " Lorentzian-FWHM <0 ");
}

// Families of the point factor.
enum tof_family : unsigned char { kUnit, kSigma2, kGamma, kDelta, kAlpha, kBeta };

parameter_families tof_families(const refinement_job& job, int phase, int pattern) {
  parameter_families f{};
  mark_profile_family(f, job, phase, pattern, 3, 5, kSigma2);
  mark_profile_family(f, job, phase, pattern, 18, 28, kSigma2);
  mark_profile_family(f, job, phase, pattern, 46, 49, kGamma);
  mark_profile_family(f, job, phase, pattern, 29, 34, kGamma);
  for (int slot : {1, 8, 9}) mark_global_family(f, job, pattern, slot, kDelta);
  mark_profile_family(f, job, phase, pattern, 39, 40, kDelta);
  mark_profile_family(f, job, phase, pattern, 14, 14, kAlpha);
  mark_profile_family(f, job, phase, pattern, 35, 35, kBeta);
  mark_profile_family(f, job, phase, pattern, 36, 36, kAlpha);
  mark_profile_family(f, job, phase, pattern, 37, 37, kBeta);
  mark_profile_family(f, job, phase, pattern, 6, 11, kDelta);
  mark_kvector_family(f, job, phase, kDelta);
  return f;
}

}  // namespace

correction_term calc_absorption_tof(int iabscor, double lambda, double abscor1, double abscor2,
                                    double two_sin_theta) {
  correction_term a;
  switch (iabscor) {
    case 1: {
      const double x = lambda * abscor1 + abscor2;
      double da_dx;
      if (x > 0.001) {
        const double e = std::exp(-2.0 * x);
        a.value = (1.0 - e) / (2.0 * x);
        da_dx = (2.0 * x * e - (1.0 - e)) / (2.0 * x * x);
      } else {
        a.value = 1.0 - (1.0 - 2.0 * x / 3.0) * x;
        da_dx = -1.0 + 4.0 * x / 3.0;
      }
      a.d_first = da_dx * lambda;
      a.d_second = da_dx;
      break;
    }
    case 2: {
      // Cylinder: the same coefficients as the constant-wavelength cylinder correction.
      const double x = lambda * abscor1;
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
    const double u = 1.0 / x;
    const double poly = 1.0 - u / 8.0 - 3.0 * u * u / 128.0 - 15.0 * u * u * u / 1024.0;
    const double dpoly = u * u / 8.0 + 6.0 * u * u * u / 128.0 + 45.0 * u * u * u * u / 1024.0;
    const double root = std::sqrt(2.0 / (M_PI * x));
    el = root * poly;
    del = root * (dpoly - 0.5 * u * poly);
  }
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
  const bool derivatives = want_derivatives && n > 0;
  const pattern_control_record& pc = job.pattern_control[pattern];
  if (derivatives && pc.Nor != 0 && pc.Nor != 1) stop_program(job, " P.Orient. Model not available ");
  // Preferred orientation and temperature factor, with their derivatives.
  const float f2_in = f2;
  const intensity_correction_inputs in = preferred_orientation_inputs(job, phase, pattern, metric);
  std::span<float> dv(job.derivative_vector.data() + 1, derivatives ? n : 0);
  const double po = calc_intensity_corrections_2theta(in, 1, invd2, stl2, hvec, metric, 1.0, f2,
                                                      dv, derivatives);

  reflection_table& table = job.reflections[pattern];
  const double two_sin_theta = job.global_parameters[26][pattern];
  const double lambda = two_sin_theta * table.reflection_peak[reflection - 1][1] / pc.Dtt1;
  const auto& p = job.profile_parameters[phase];
  const correction_term absorption =
      calc_absorption_tof(pc.Iabscor, lambda, p[41][pattern], p[42][pattern], two_sin_theta);
  const double extinc = p[17][pattern];
  const double volume = cell_volume(job.phase_cell[phase][pattern]);
  const double nc = job.phase_symmetry[phase].reduced_set_factor;
  // x = Extinc k: the extinction is 1 for Extinc <= 0; its slope there is taken from above.
  const double k = (lambda / volume) * (lambda / volume) * nc * f2_in;
  const correction_term extinction = calc_extinction_tof(extinc > 0.0 ? extinc * k : 0.0,
                                                         two_sin_theta);
  const double ae = absorption.value * extinction.value;
  const double c = po * ae;
  table.reflection_po_factor[reflection - 1] = static_cast<float>(c);
  f2 = static_cast<float>(f2_in * c);
  if (!derivatives) return static_cast<float>(c);
  for (float& d : dv) d = static_cast<float>(d * ae);
  const double x = f2;
  add_profile_derivative(job, phase, 41, pattern, x * absorption.d_first / absorption.value);
  if (pc.Iabscor == 1) {
    add_profile_derivative(job, phase, 42, pattern, x * absorption.d_second / absorption.value);
  }
  add_profile_derivative(job, phase, 17, pattern, x * extinction.d_first * k / extinction.value);
  return static_cast<float>(c);
}

void calc_reflection_tof(refinement_job& job, int reflection, int pattern) {
  const reflection_geometry r = get_reflection_geometry(job, reflection, pattern);
  const int phase = r.code.phase;
  const int n = refined_count(job);
  const bool derivatives = n > 0;
  job.derivative_vector.fill(0.0f);

  const double inverse_d = std::sqrt(r.invd2);
  const double stl2 = r.invd2 / 4.0;
  const double d = 1.0 / inverse_d;
  const double d2 = d * d;

  const profile_slots slots = phase_profile_slots(job, phase, pattern);
  const broadening_model model = phase_broadening_model(job, phase, pattern);
  const broadening_reflection b = broadening_input(job, r);
  broadening_derivatives strain_d{}, size_d{}, shift_d{};
  const double strain = calc_strain_broadening(
      model, slots, b, r.metric,
      strain_unit_factor(abscissa_kind::time_of_flight, job.global_parameters[8][pattern]),
      &strain_d);
  const double size = calc_size_broadening(model, slots, b, r.metric, &size_d);
  const double shift = calc_hkl_shift(model, slots, b, r.metric, &shift_d);

  const auto& p = job.profile_parameters[phase];
  auto slot = [&](int s) -> double { return p[s][pattern]; };
  const double sigma2 = ((slot(3) + slot(28)) * d2 + slot(4) + strain) * d2 + slot(5);
  const double gamma = (slot(46) + size) * d2 + (slot(47) + slot(49)) * d + slot(48);
  const pattern_control_record& pc = job.pattern_control[pattern];
  const float position = static_cast<float>(pc.Dtt1 * d + shift);
  reflection_table& table = job.reflections[pattern];
  table.reflection_peak[reflection - 1][1] = position;
  if (!(sigma2 > 0.0)) stop_on_width(job, phase, pattern, position, true);
  if (gamma < 0.0) stop_on_width(job, phase, pattern, position, false);
  table.reflection_hwg[reflection - 1] = static_cast<float>(sigma2);
  table.reflection_hwl[reflection - 1] = static_cast<float>(gamma);
  float h = 0.0f, q = 0.0f, eta = 0.0f;
  calc_tch_widths(0, static_cast<float>(kGaussFwhmPerSigma * std::sqrt(sigma2)),
                  static_cast<float>(gamma), h, q, &eta);
  table.reflection_eta[reflection - 1] = eta;
  table.reflection_peak[reflection - 1][0] = h;

  float f2 = calc_reflection_f2(job, pattern, reflection, phase, r.hvec,
                                static_cast<float>(stl2));
  table.reflection_f2[reflection - 1] = f2;
  calc_intensity_corrections_tof(job, pattern, reflection, phase, r.invd2, stl2, r.hvec, r.metric,
                                 f2, derivatives);
  if (!derivatives) {
    store_derivative_column(job, reflection, 0.0f);
    return;
  }
  const double x = f2;
  const double dtt2 = pc.Dtt2;
  add_global_derivative(job, 1, pattern, -x);
  add_global_derivative(job, 8, pattern, -x * d);
  add_global_derivative(job, 9, pattern, -x * d2);
  if (slot(1) != 0.0) add_profile_derivative(job, phase, 1, pattern, x / slot(1));
  if (job.phase_control[phase].Sol != 0) {
    add_profile_derivative(job, phase, 39, pattern, -x * shift_d[0]);
    add_profile_derivative(job, phase, 40, pattern, -x * shift_d[1]);
  }
  add_metric_position_derivatives(job, r, x * d2 * d * (pc.Dtt1 / 2.0 + dtt2 * d));
  const double d4 = d2 * d2;
  add_profile_derivative(job, phase, 3, pattern, x * d4);
  add_profile_derivative(job, phase, 4, pattern, x * d2);
  add_profile_derivative(job, phase, 5, pattern, x);
  add_profile_derivative(job, phase, 28, pattern, x * d4);
  for (int i = 0; i < 10; ++i) add_profile_derivative(job, phase, 18 + i, pattern, x * d2 * strain_d[i]);
  add_profile_derivative(job, phase, 46, pattern, x * d2);
  add_profile_derivative(job, phase, 47, pattern, x * d);
  add_profile_derivative(job, phase, 48, pattern, x);
  add_profile_derivative(job, phase, 49, pattern, x * d);
  // The spherical-harmonic size coefficients have no entries here.
  const int size_rule = std::abs(model.size_model);
  if (model.str >= 2 || size_rule < 15 || size_rule > 16) {
    for (int i = 0; i < 6; ++i) add_profile_derivative(job, phase, 29 + i, pattern, x * d2 * size_d[i]);
  }
  add_profile_derivative(job, phase, 14, pattern, x);
  add_profile_derivative(job, phase, 35, pattern, x);
  add_profile_derivative(job, phase, 36, pattern, x / d);
  add_profile_derivative(job, phase, 37, pattern, x / d4);
  store_derivative_column(job, reflection, 0.0f);
}

void calc_point_tof(refinement_job& job, int point, int pattern, float x) {
  const auto [n, refining, first, last] = begin_point(job, pattern);
  const pattern_control_record& pc = job.pattern_control[pattern];
  const reflection_table& table = job.reflections[pattern];
  const float zero = job.global_parameters[1][pattern];
  float y = 0.0f;
  peak_work work;
  int families_phase = 0;
  parameter_families families{};
  for (int k = first; k <= last; ++k) {
    const int phase = unpack_reflection_code(table.reflection_code[k - 1]).phase;
    const auto& p = job.profile_parameters[phase];
    const float position = table.reflection_peak[k - 1][1];
    const float d = position / pc.Dtt1;
    const float t = position + zero + pc.Dtt2 * d * d;
    const float delta = x - t;
    tof_peak_block& b = work.tof;
    b.tof_sigma2 = table.reflection_hwg[k - 1];
    b.tof_gamma = table.reflection_hwl[k - 1];
    b.tof_eta = table.reflection_eta[k - 1];
    b.tof_d = d;
    b.tof_alph0 = p[14][pattern];
    b.tof_alph1 = p[36][pattern];
    b.tof_beta0 = p[35][pattern];
    b.tof_beta1 = p[37][pattern];
    work.fwhm = table.reflection_peak[k - 1][0];
    work.phase = phase;
    if (refining) {
      calc_tch_derivatives(b.tof_sigma2, b.tof_gamma, work.fwhm, b.tof_deta_dsig2,
                           b.tof_deta_dgam);
    }
    const float omega = static_cast<float>(eval_tof_profile(delta, refining, b));
    const float lorentz = table.reflection_peak[k - 1][2];
    const float scale = p[1][pattern];
    const float c = omega * lorentz * scale;
    y += c * table.reflection_f2[k - 1] * table.reflection_po_factor[k - 1];
    if (!refining || n == 0) continue;
    if (phase != families_phase) {
      families = tof_families(job, phase, pattern);
      families_phase = phase;
    }
    float ratio[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (omega > 1e-10f) {
      ratio[kSigma2] = b.tof_dom_dsig2 / omega;
      ratio[kGamma] = b.tof_dom_dgam / omega;
      ratio[kDelta] = b.tof_dom_ddelta / omega;
      ratio[kAlpha] = b.tof_dom_dalpha / omega;
      ratio[kBeta] = b.tof_dom_dbeta / omega;
    }
    const overlap_slot& slot = job.overlap_store.slot_of(k);
    for (int v = 1; v <= n; ++v) {
      job.derivative_vector[v] += ratio[families[v]] * slot.column[v] * c;
    }
  }
  add_point_to_normal_equations(job, point, pattern, y);
}

}  // namespace refine
