// Constant-wavelength reflection quantities of a cycle: position, widths, squared structure
// factor and corrections of one reflection, and its derivative column in the overlap store.
#include <cmath>
#include <cstdlib>
#include <span>

#include "common/fixed_format.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/engine/broadening.h"
#include "refine/engine/cw_corrections.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/reflection_profile.h"
#include "refine/engine/reflection_quantities.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;
using namespace refine::crystal;

namespace {

// 114.59… is 360/π, which is twice the degrees-per-radian factor. It gives the 2θ scale in
// degrees.
constexpr double kDegreesPerRadian = 57.2957795130823;
constexpr double kThreeSixtyOverPi = 114.591559026165;

// A non-positive squared FWHM ends the program.
[[noreturn]] void stop_negative_width(refinement_job& job, float position, int phase,
                                      std::string_view window_text) {
  // A listing line with the position and phase is written first, then the message with the value,
  // and only then does the program stop.
  job.units.write_line(listing_unit,
                       common::fmt_widened("(A,F8.3,A,I4)", " => Square of FWHM <0 at position ",
                                           position, " for phase no. ", phase));
  write_message_value(job, window_text, 0, position, 2);
  stop_program(job, " Square of FWHM <0 ");
}

}  // namespace

void calc_reflection_2theta(refinement_job& job, int k, int p) {
  // The derivative vector is cleared before the set-up fills it. Because trial is false here, a
  // non-positive squared width stops the program instead of making the call return false.
  std::fill(job.derivative_vector.begin(), job.derivative_vector.end(), 0.0f);
  setup_reflection_2theta(job, k, p, job.derivative_vector.data(),
                          job.overlap_store[overlap_slot_index(k)], false);
}

// It returns false only in trial mode, when a squared width is not positive. Every other path
// returns true, including reflections that are skipped or lie beyond 180 degrees.
bool setup_reflection_2theta(refinement_job& job, int k, int p, float* dv, overlap_slot& store,
                             bool trial) {
  reflection_table& table = job.reflections[p];
  reflection_setup r;
  // A reflection rejected by begin_reflection returns true and leaves the store untouched.
  if (!begin_reflection(job, k, p, r)) return true;
  const int ph = r.phase;
  const pattern_control_record& pattern = job.pattern_control[p];
  const int code = job.phase_pattern_control[ph].Npr[p];
  auto P = [&](int slot) { return job.profile_parameters[ph][slot][p]; };
  auto N = [&](int slot) { return job.profile_parameter_numbers[ph][slot][p]; };
  auto G = [&](int slot) { return job.global_parameters[slot][p]; };
  auto GN = [&](int slot) { return job.global_parameter_numbers[slot][p]; };

  // Second-wavelength reflections use slots 43..45 for U, V and W when uvw2_flag is 1; all others
  // use slots 3..5.
  const int uvw = (r.wavelength == 2 && pattern.uvw2_flag == 1) ? 43 : 3;
  const double u = P(uvw), v = P(uvw + 1), w = P(uvw + 2), gau_siz = P(28);
  const double lambda = r.wavelength == 2 ? pattern.Lambda2 : pattern.lambda1;
  // With q = 1/d², sin²θ = λ²q/4. For example, λ = 1.5406 and d = 2 give q = 0.25 and sin²θ ≈
  // 0.148.
  const double sin2 = lambda * lambda * r.q / 4.0;
  if (sin2 > 1.0) {
    // Beyond 180 degrees: the reflection reaches no point this cycle, and its slot holds no
    // column of an earlier reflection.
    table.reflection_peak[k - 1][0] = 0.0f;
    store.column.clear();
    store.tan_theta = 0.0f;
    return true;
  }
  const double cos2 = 1.0 - sin2;
  const double tan_theta = std::sqrt(sin2 / cos2);
  const double tan2 = tan_theta * tan_theta;
  const double cos_theta = std::sqrt(cos2);
  const double sin_theta = std::sqrt(sin2);
  store.tan_theta = static_cast<float>(tan_theta);

  // hkl-dependent strain, size and shift.
  broadening_derivatives d_strain{}, d_size{}, d_shift{};
  const broadening_terms terms = calc_reflection_broadening(
      job, r, static_cast<float>(lambda),
      strain_unit_factor(abscissa_kind::two_theta, G(8)), d_strain, d_size, d_shift);

  // The 2θ in degrees is 2·atan(tanθ) plus the hkl-dependent shift. For example, tanθ ≈ 0.417
  // gives θ ≈ 22.65 and 2θ ≈ 45.3 before the shift.
  const double two_theta = 2.0 * std::atan(tan_theta) * kDegreesPerRadian + terms.shift;
  table.reflection_peak[k - 1][1] = static_cast<float>(two_theta);
  // Asymmetry entries are added only for reflections at or below AsyLim.
  const bool asymmetric = two_theta <= pattern.AsyLim;
  const double two_theta_rad = two_theta / kDegreesPerRadian;
  const double tan_2theta = std::sin(two_theta_rad) / std::cos(two_theta_rad);

  // The G(8) and G(9) terms give this corrected position. It is used only to decide, for code 12,
  // whether the extra low-side (P(41)) or high-side (P(42)) term applies around 90 degrees.
  const double corrected = two_theta + G(8) * std::cos(two_theta_rad / 2.0) +
                           G(9) * std::fabs(std::sin(two_theta_rad));
  // The squared Gaussian width is (U + strain)·tan²θ + V·tanθ + W + size/cos²θ, plus the
  // reflection's instrumental part.
  double hg2 = (u + terms.strain) * tan2 + v * tan_theta + w + gau_siz / cos2 +
               table.reflection_instrumental_hg2[k - 1];
  if (code == 12 && corrected <= 90.0) hg2 += P(41) / tan2;
  // The negated test also catches a NaN width.
  if (!(hg2 > 0.0)) {
    if (trial) return false;
    stop_negative_width(job, static_cast<float>(two_theta), ph,
                        " Square of FWHM <0 at 2theta/TOF/E(KeV):");
  }
  const float hg = static_cast<float>(std::sqrt(hg2));
  table.reflection_hwg[k - 1] = hg;
  float h = hg;
  // For codes other than 8, the total width is the Gaussian width itself, and the width
  // derivatives carry a factor of 1.
  float dh_dhg = 1.0f, dh_dhl = 0.0f;
  if (code == 8) {
    // The Lorentzian width is X·tanθ + (Y + size)/cosθ plus the instrumental part. A negative
    // result is raised to 1e-6.
    float hl = static_cast<float>(P(15) * tan_theta + (P(16) + terms.size) / cos_theta +
                                  table.reflection_instrumental_hl[k - 1]);
    if (hl < 0.0f) hl = 1.0e-6f;
    table.reflection_hwl[k - 1] = hl;
    float q = 0.0f, eta = 0.0f;
    // Mode 0 gives the total width and eta. Mode 1 gives the partial derivatives of the total
    // width with respect to hg and hl, which scale the Gaussian and Lorentzian width derivatives
    // below.
    calc_tch_widths(0, hg, hl, h, q, &eta);
    table.reflection_eta[k - 1] = eta;
    calc_tch_widths(1, hg, hl, h, q, nullptr, &dh_dhg, &dh_dhl);
  } else if (code == 12) {
    // For code 12, a second width is built from slots 46..48, with the P(42) term added above 90
    // degrees. Its root is stored in reflection_hwl.
    double hr2 = (P(46) + terms.strain) * tan2 + P(47) * tan_theta + P(48) + gau_siz / cos2;
    if (corrected > 90.0) hr2 += P(42) / tan2;
    if (!(hr2 > 0.0)) {
      if (trial) return false;
      stop_negative_width(job, static_cast<float>(corrected), ph,
                          " Square of FWHM <0 at 2theta/TOF/E(KeV): ");
    }
    table.reflection_hwl[k - 1] = static_cast<float>(std::sqrt(hr2));
  }
  // reflection_peak[k-1][0] now holds the total width.
  table.reflection_peak[k - 1][0] = h;

  float f2 = calc_reflection_f2(job, k, p, ph, r.hkl, r.h_float(), static_cast<float>(r.q / 4.0), dv);
  const int n = job.run_control.refined_count;
  // The correction's derivatives go into dv[1..n], which is why the span starts at dv + 1. They
  // are requested only when n > 0.
  const float correction = calc_intensity_corrections_2theta(
      reflection_correction_inputs(job, ph, p), r.wavelength, r.q, r.q / 4.0, r.h, r.metric, sin2, f2,
      std::span<float>(dv + 1, static_cast<std::size_t>(n)), n > 0);
  table.reflection_po_factor[k - 1] = correction;

  // The point calculation's corrected position and tan(2theta) of the reflection.
  const reflection_place place = place_2theta(job, p, two_theta, tan_theta);
  store.corrected_position = place.corrected_position;
  store.tan_2theta = place.tan_2theta;
  // When start_derivative_column fails, no entries are added and the column is not finished, but
  // the call still returns true.
  if (!start_derivative_column(job, store, N(1), P(1), f2, dv)) return true;
  auto add = [&store](int number, derivative_kind kind, double value) {
    add_column_entry(store, number, kind, value);
  };

  // Every entry below is scaled by the squared structure factor.
  const double F = f2;

  if (job.phase_control[ph].Sol != 0) {
    add(N(39), kind_position, F * d_shift[0]);
    add(N(40), kind_position, F * d_shift[1]);
  }
  add_metric_entries(job, r, F * kThreeSixtyOverPi * (lambda * lambda / 4.0) / (sin_theta * cos_theta),
                     store);

  // Widths.
  const double gauss_factor = code == 8 ? dh_dhg : 1.0;
  // For code 12, U, V and W move the left-side width. For code 8, every Gaussian width entry is
  // weighted by dh_dhg.
  const derivative_kind low_kind = code == 12 ? kind_width_left : kind_width;
  add(N(uvw), low_kind, F * gauss_factor * tan2);
  add(N(uvw + 1), low_kind, F * gauss_factor * tan_theta);
  add(N(uvw + 2), low_kind, F * gauss_factor);
  add(N(28), kind_width, F * gauss_factor / cos2);
  // The ten strain coefficients sit in slots 18..27, each entering as tan²θ times its partial
  // derivative.
  for (int i = 0; i < 10; ++i) add(N(18 + i), kind_width, F * gauss_factor * tan2 * d_strain[i]);
  if (code == 12) {
    add(N(46), kind_width_right, F * tan2);
    add(N(47), kind_width_right, F * tan_theta);
    add(N(48), kind_width_right, F);
  }
  if (code == 8) {
    add(N(15), kind_lorentz_width, 2.0 * F * dh_dhl * tan_theta);
    add(N(16), kind_lorentz_width, 2.0 * F * dh_dhl / cos_theta);
    const phase_control_record& control = job.phase_control[ph];
    const int size_rule = std::abs(control.Size_Model);
    // Size slots: Str ≥ 2, or a non-zero size rule other than 15 and 16, gives six slots from 29.
    // Rules ±15 and ±16 give nine slots from 51. Rule 0 with Str < 2 adds none.
    int first_size = 0;
    if (control.Str >= 2) {
      first_size = 29;
    } else if (size_rule == 15 || size_rule == 16) {
      first_size = 51;
    } else if (size_rule != 0) {
      first_size = 29;
    }
    if (first_size != 0) {
      const int count = first_size == 51 ? 9 : 6;
      for (int i = 0; i < count; ++i) {
        add(N(first_size + i), kind_size, 2.0 * F * dh_dhl * d_size[i] / cos_theta);
      }
    }
  }

  // Shape.
  switch (code) {
    case 5:
      add(N(17), kind_tripled_eta, F);
      add(N(15), kind_tripled_left, F);
      add(N(16), kind_tripled_right, F);
      add(N(41), kind_satellite_shift, F);
      add(N(42), kind_satellite_weight, F);
      break;
    case 6:
    case 13:
      add(N(17), kind_eta, F);
      add(N(15), kind_eta, F * two_theta);
      if (code == 13 && asymmetric) {
        add(N(41), kind_axial_source, F);
        add(N(42), kind_axial_detector, F);
      }
      break;
    case 7:
      add(N(17), kind_pearson, F);
      // The Pearson slots enter scaled by 100/2θ and 10000/2θ². At 2θ = 50, these factors are 2
      // and 4.
      add(N(15), kind_pearson, F * 100.0 / two_theta);
      add(N(16), kind_pearson, F * 10000.0 / (two_theta * two_theta));
      break;
    case 12:
      add(N(17), kind_eta, F);
      add(N(15), kind_eta, F * two_theta);
      add(N(49), kind_eta_right, F);
      add(N(50), kind_eta_right, F * two_theta);
      add(N(41), kind_width_extra_low, F / tan2);
      add(N(42), kind_width_extra_high, F / tan2);
      break;
    default:
      break;
  }

  // Zero, displacement and wavelength.
  add(GN(1), kind_position, F);
  // Slots 8 and 9 use cos(θ) and sin(2θ), matching the corrected position; the absolute value used
  // there is dropped.
  add(GN(8), kind_position, F * std::cos(two_theta_rad / 2.0));
  add(GN(9), kind_position, F * std::sin(two_theta_rad));
  // With sinθ = λ/2d, d(2θ)/dλ = 2·tanθ/λ in radians, which is (360/π)·tanθ/λ in degrees.
  add(GN(26), kind_position, F * kThreeSixtyOverPi * tan_theta / pattern.lambda1);

  if (asymmetric) {
    // Asym 0 uses the 1/tanθ form for slot 14; any other value uses 1/tan2θ.
    add(N(14), kind_asymmetry_main, pattern.Asym == 0 ? -F / tan_theta : -F / tan_2theta);
    add(N(35), kind_asymmetry_b, -F / tan_theta);
    add(N(36), kind_asymmetry_a, -F / tan_2theta);
    add(N(37), kind_asymmetry_b, -F / tan_2theta);
  }
  finish_derivative_column(store);
  return true;
}

}  // namespace refine::engine
