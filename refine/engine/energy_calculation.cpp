// Energy-dispersive reflection and point calculation (see energy_calculation.h).
#include "refine/engine/energy_calculation.h"

#include <cmath>
#include <cstdlib>

#include "common/fixed_format.h"
#include "refine/engine/broadening.h"
#include "refine/engine/cw_corrections.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/point_normal_equations.h"
#include "refine/engine/reflection_structure_factor.h"
#include "refine/engine/reflection_terms.h"
#include "refine/job/messages.h"

namespace refine {
namespace {

constexpr int kThompsonCoxHastings = 8;
constexpr int kPseudoVoigt = 6;

// Codes whose shape the energy points compute; the others contribute nothing.
bool shape_supported(int code) { return (code >= 1 && code <= 4) || code == 6 || code == 8 || code == 9; }

bool has_size_entries(const phase_control_record& pc) { return pc.Size_Model != 0 || pc.Str >= 2; }

// First slot of the size derivatives: the spherical harmonics take 51.., the others 29...
int size_first_slot(const phase_control_record& pc) {
  const int rule = std::abs(pc.Size_Model);
  return pc.Str < 2 && (rule == 15 || rule == 16) ? 51 : 29;
}

// Families of the point factor.
enum energy_family : unsigned char { kUnit, kGaussian, kLorentzian, kPosition, kShape };

parameter_families energy_families(const refinement_job& job, int phase, int pattern, int code) {
  parameter_families f{};
  mark_profile_family(f, job, phase, pattern, 3, 5, kGaussian);
  mark_profile_family(f, job, phase, pattern, 18, 28, kGaussian);
  mark_profile_family(f, job, phase, pattern, 43, 45, kGaussian);
  if (code == kThompsonCoxHastings) {
    mark_profile_family(f, job, phase, pattern, 15, 16, kLorentzian);
    if (has_size_entries(job.phase_control[phase])) {
      mark_profile_family(f, job, phase, pattern, 29, 34, kLorentzian);
      mark_profile_family(f, job, phase, pattern, 51, 59, kLorentzian);
    }
  }
  for (int slot : {1, 8, 9}) mark_global_family(f, job, pattern, slot, kPosition);
  mark_profile_family(f, job, phase, pattern, 39, 40, kPosition);
  mark_profile_family(f, job, phase, pattern, 6, 11, kPosition);
  mark_kvector_family(f, job, phase, kPosition);
  if (code == kPseudoVoigt) {
    mark_profile_family(f, job, phase, pattern, 15, 15, kShape);
    mark_profile_family(f, job, phase, pattern, 17, 17, kShape);
  }
  return f;
}

}  // namespace

float calc_preferred_orientation_energy(refinement_job& job, int pattern, int reflection,
                                        int phase, double invd2, double stl2,
                                        const std::array<double, 3>& hvec,
                                        const reciprocal_metric& metric, float& f2,
                                        bool want_derivatives) {
  const int n = job.run_control.refined_count;
  const bool derivatives = want_derivatives && n > 0;
  const intensity_correction_inputs in = preferred_orientation_inputs(job, phase, pattern, metric);
  std::span<float> dv(job.derivative_vector.data() + 1, derivatives ? n : 0);
  const float c = calc_intensity_corrections_2theta(in, 1, invd2, stl2, hvec, metric, 1.0, f2,
                                                    dv, derivatives);
  job.reflections[pattern].reflection_po_factor[reflection - 1] = c;
  return c;
}

void calc_reflection_energy(refinement_job& job, int reflection, int pattern) {
  job.derivative_vector.fill(0.0f);
  const reflection_geometry r = get_reflection_geometry(job, reflection, pattern);
  const int phase = r.code.phase;
  if (job.phase_pattern_control[phase].contribution[pattern] == 0) return;
  const int n = job.run_control.refined_count;
  const int code = job.phase_pattern_control[phase].Npr[pattern];
  const phase_control_record& phc = job.phase_control[phase];
  const pattern_control_record& pc = job.pattern_control[pattern];
  const double stl2 = r.invd2 / 4.0;
  const double s = std::sqrt(r.invd2);
  const double e0 = pc.Dtt1 * s;  // StE1 s

  const profile_slots slots = phase_profile_slots(job, phase, pattern);
  const broadening_model model = phase_broadening_model(job, phase, pattern);
  const broadening_reflection b = broadening_input(job, r);
  broadening_derivatives strain_d{}, size_d{}, shift_d{};
  const double strain = calc_strain_broadening(
      model, slots, b, r.metric,
      strain_unit_factor(abscissa_kind::energy, job.global_parameters[8][pattern]), &strain_d);
  const double size = calc_size_broadening(model, slots, b, r.metric, &size_d);
  const double shift = calc_hkl_shift(model, slots, b, r.metric, &shift_d);
  auto slot = [&](int k) -> double { return slots[k - 1]; };

  reflection_table& table = job.reflections[pattern];
  const float position = static_cast<float>(e0 + shift);
  table.reflection_peak[reflection - 1][1] = position;
  const double hg2 = e0 * e0 * (slot(3) + strain) + e0 * slot(4) + slot(5) + slot(28) +
                     table.reflection_instrumental_hg2[reflection - 1];
  if (!(hg2 > 0.0)) {
    job.units.write_line(listing_unit, common::fmt("(A,F8.3,A,I4)",
                                                   " => Square of FWHM <0 at position ", position,
                                                   " for phase no. ", phase));
    write_message_value(job, " Square of FWHM <0 at 2theta/TOF/E(KeV):", 0, position, 2);
    stop_program(job, " Square of FWHM <0 ");
  }
  const float hg = static_cast<float>(std::sqrt(hg2));
  table.reflection_hwg[reflection - 1] = hg;
  float h = hg, q = 0.0f, eta = 0.0f;
  float dh_dhg = 1.0f, dh_dhl = 0.0f;
  if (code == kThompsonCoxHastings) {
    float hl = static_cast<float>(e0 * slot(15) + slot(16) + size +
                                  table.reflection_instrumental_hl[reflection - 1]);
    if (hl < 0.0f) hl = 1e-6f;
    table.reflection_hwl[reflection - 1] = hl;
    calc_tch_widths(0, hg, hl, h, q, &eta);
    table.reflection_eta[reflection - 1] = eta;
    calc_tch_widths(1, hg, hl, h, q, nullptr, &dh_dhg, &dh_dhl);
  }
  table.reflection_peak[reflection - 1][0] = h;

  float f2 = calc_reflection_f2(job, pattern, reflection, phase, r.hvec, static_cast<float>(stl2));
  table.reflection_f2[reflection - 1] = f2;
  calc_preferred_orientation_energy(job, pattern, reflection, phase, r.invd2, stl2, r.hvec,
                                    r.metric, f2, n > 0);
  if (n > 0) {
    const double x = f2;
    if (slot(1) != 0.0) add_profile_derivative(job, phase, 1, pattern, x / slot(1));
    if (phc.Sol != 0) {
      add_profile_derivative(job, phase, 39, pattern, x * shift_d[0]);
      add_profile_derivative(job, phase, 40, pattern, x * shift_d[1]);
    }
    const double g = code == kThompsonCoxHastings ? dh_dhg : 1.0;  // dH/dHG
    add_profile_derivative(job, phase, 3, pattern, x * g * e0 * e0);
    add_profile_derivative(job, phase, 4, pattern, x * g * e0);
    add_profile_derivative(job, phase, 5, pattern, x * g);
    add_profile_derivative(job, phase, 28, pattern, x * g);
    for (int i = 0; i < 10; ++i) {
      add_profile_derivative(job, phase, 18 + i, pattern, x * g * e0 * e0 * strain_d[i]);
    }
    if (code == kPseudoVoigt) {
      add_profile_derivative(job, phase, 17, pattern, x);
      add_profile_derivative(job, phase, 15, pattern, x * position);
    }
    if (code == kThompsonCoxHastings) {
      add_profile_derivative(job, phase, 15, pattern, 2.0 * x * dh_dhl * e0);
      add_profile_derivative(job, phase, 16, pattern, 2.0 * x * dh_dhl);
      if (has_size_entries(phc)) {
        const int first = size_first_slot(phc);
        const int count = first == 51 ? 9 : 6;
        for (int i = 0; i < count; ++i) {
          add_profile_derivative(job, phase, first + i, pattern, 2.0 * x * dh_dhl * size_d[i]);
        }
      }
    }
    add_global_derivative(job, 1, pattern, x);
    add_global_derivative(job, 8, pattern, x * s);
    add_global_derivative(job, 9, pattern, x * s * s);
    add_metric_position_derivatives(job, r, x * (pc.Dtt1 / (2.0 * s) + pc.Dtt2));
  }
  store_derivative_column(job, reflection, static_cast<float>(e0));
}

void calc_point_energy(refinement_job& job, int point, int pattern, float x) {
  const auto [n, refining, first, last] = begin_point(job, pattern);
  const pattern_control_record& pc = job.pattern_control[pattern];
  const reflection_table& table = job.reflections[pattern];
  const float zero = job.global_parameters[1][pattern];
  const float wdt2 = pc.Wdt * pc.Wdt;
  float y = 0.0f;
  peak_work work;
  work.point_abscissa = x;
  const profile_tables tables;
  int families_phase = 0;
  parameter_families families{};
  for (int k = first; k <= last; ++k) {
    const int phase = unpack_reflection_code(table.reflection_code[k - 1]).phase;
    const int code = job.phase_pattern_control[phase].Npr[pattern];
    if (!shape_supported(code)) continue;
    const auto& p = job.profile_parameters[phase];
    const overlap_slot& slot = job.overlap_store.slot_of(k);
    const float position = table.reflection_peak[k - 1][1];
    const float e0_ratio = slot.companion / pc.Dtt1;
    const float t = position + zero + pc.Dtt2 * e0_ratio * e0_ratio;
    const float delta = x - t;
    const float h = table.reflection_peak[k - 1][0];
    shape_values shape;
    if (code == kPseudoVoigt) shape.shape_eta = p[17][pattern] + p[15][pattern] * position;
    if (code == kThompsonCoxHastings) shape.shape_eta = table.reflection_eta[k - 1];
    const float xx = delta * delta / (h * h);
    if (xx > wdt2) continue;
    work.corrected_peak_position = t;
    work.distance = delta;
    work.fwhm = h;
    work.phase = phase;
    const float omega = static_cast<float>(eval_profile_function(code, xx, t, work, shape, tables));
    const float c = omega * table.reflection_peak[k - 1][2] * p[1][pattern];
    y += c * table.reflection_po_factor[k - 1] * table.reflection_f2[k - 1];
    if (!refining || n == 0) continue;
    if (phase != families_phase) {
      families = energy_families(job, phase, pattern, code);
      families_phase = phase;
    }
    const float s_log = work.log_slope;
    const float g = 2.0f * s_log * xx - 1.0f;
    float factor[5] = {1.0f, 0.5f * g / (h * h), 0.5f * g / h, 2.0f * delta * s_log / (h * h), 0.0f};
    if (code == kPseudoVoigt && omega > 0.0f) {
      factor[kShape] = static_cast<float>(eval_pseudo_voigt_eta_derivative(xx) / (h * omega));
    }
    if (code == kThompsonCoxHastings) {
      const float hg = table.reflection_hwg[k - 1];
      const float hl = table.reflection_hwl[k - 1];
      factor[kGaussian] = 0.5f * g / (h * hg);
      if (omega > 0.0f) {
        // The mixing eta follows q = HL/H: its part of every width derivative.
        float hh = h, q = hl / h, deta_dq = 0.0f, dh_dhg = 0.0f, dh_dhl = 0.0f;
        calc_tch_widths(1, hg, hl, hh, q, nullptr, &dh_dhg, &dh_dhl);
        calc_tch_widths(2, hg, hl, hh, q, nullptr, nullptr, nullptr, &deta_dq);
        const float eta_term = static_cast<float>(eval_pseudo_voigt_eta_derivative(xx)) /
                               (omega * h * h) * deta_dq;
        factor[kGaussian] += eta_term * (-q / (2.0f * hg));
        if (dh_dhl > 0.0f) factor[kLorentzian] += eta_term * (1.0f / dh_dhl - q) * 0.5f;
      }
    }
    for (int v = 1; v <= n; ++v) job.derivative_vector[v] += factor[families[v]] * slot.column[v] * c;
  }
  add_point_to_normal_equations(job, point, pattern, y);
}

}  // namespace refine
