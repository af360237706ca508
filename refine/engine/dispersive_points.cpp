// The pairs of one time-of-flight or energy point (see dispersive_points.h).
#include "refine/engine/dispersive_points.h"

#include <array>

#include "refine/engine/peak_shapes.h"
#include "refine/engine/reflection_profile.h"

namespace refine::engine {

using namespace refine::records;

namespace {

constexpr int kPseudoVoigt = 6;
constexpr int kThompsonCoxHastings = 8;

}  // namespace

// Reflections run from first to last by number, and their table entries are at k - 1. Each one
// adds omega · peak[2] · the phase's profile parameter 1 for this pattern · F2 · its
// preferred-orientation factor to y. With derivatives, each entry of the reflection's derivative
// column is multiplied by the factor of its kind and added to the derivative vector at the entry's
// number.
float calc_point_tof_pairs(const refinement_job& job, int pattern, float x, int first, int last,
                           bool derivatives, const reflection_slots& slots,
                           dispersive_buffers& out) {
  const reflection_table& table = job.reflections[pattern];
  float* dv = out.derivative_vector;
  peak_work& work = *out.work;
  float y = 0.0f;
  for (int k = first; k <= last; ++k) {
    // The phase, unpacked from the reflection code, chooses which profile parameters scale the
    // peak.
    const int phase = unpack_reflection_code(table.reflection_code[k - 1]).phase;
    const auto& p = job.profile_parameters[phase];
    const overlap_slot& store = slots(k);
    const float omega = static_cast<float>(
        eval_profile_tof(job, pattern, k, x, place_of_overlap_slot(store), derivatives, work));
    // This is set for every reflection, with or without derivatives, because eval_profile_tof
    // always leaves its values in the shared work record.
    out.work_written = true;
    const tof_peak_block& b = work.tof;
    // c is the common intensity factor: y adds F2 and the preferred-orientation factor to it, and
    // each derivative factor scales a shape derivative by it.
    const float c = omega * table.reflection_peak[k - 1][2] * p[1][pattern];
    y += c * table.reflection_f2[k - 1] * table.reflection_po_factor[k - 1];
    if (!derivatives) continue;
    // The derivatives of the shape relative to the shape; none in its far tail.
    std::array<float, kind_count> factor{};
    factor[kind_intensity] = c;
    // Each factor is dOmega/dp / omega · c. The omega cancels, so what remains is the shape
    // derivative times peak[2] and the scale. The division is skipped when omega is nearly zero.
    if (omega > 1e-10f) {
      factor[kind_tof_variance] = b.tof_dom_dsig2 / omega * c;
      factor[kind_tof_lorentz] = b.tof_dom_dgam / omega * c;
      // Position and metric entries both move the peak, so both take the shape's derivative with
      // respect to the distance delta.
      factor[kind_position] = factor[kind_metric] = b.tof_dom_ddelta / omega * c;
      factor[kind_tof_rise] = b.tof_dom_dalpha / omega * c;
      factor[kind_tof_decay] = b.tof_dom_dbeta / omega * c;
    }
    // e.value holds the reflection's own partial derivative. The kind picks the shape factor, and
    // dv collects the sum over every reflection of the point.
    for (const derivative_entry& e : store.column) dv[e.number] += factor[e.kind] * e.value;
  }
  return y;
}

// Unlike the time-of-flight pairs, a reflection that eval_profile_energy declines is skipped
// completely. The factors here are relative to c (intensity factor 1), and c is applied once per
// column entry at the end.
float calc_point_energy_pairs(const refinement_job& job, int pattern, float x, int first,
                              int last, bool derivatives, const reflection_slots& slots,
                              dispersive_buffers& out) {
  const reflection_table& table = job.reflections[pattern];
  float* dv = out.derivative_vector;
  peak_work& work = *out.work;
  float y = 0.0f;
  for (int k = first; k <= last; ++k) {
    const int phase = unpack_reflection_code(table.reflection_code[k - 1]).phase;
    const int code = job.phase_pattern_control[phase].Npr[pattern];
    const auto& p = job.profile_parameters[phase];
    const overlap_slot& store = slots(k);
    // The shape's mixing is set before the window, the work record within it.
    if (code == kPseudoVoigt || code == kThompsonCoxHastings) out.shape_written[phase] = true;
    float omega = 0.0f, xx = 0.0f;
    // A false return skips the reflection before work_written is set. So if every reflection of a
    // point is declined, the work record stays unmarked.
    if (!eval_profile_energy(job, pattern, k, x, place_of_overlap_slot(store), *out.shapes[phase],
                             work, omega, xx)) {
      continue;
    }
    out.work_written = true;
    const float delta = work.distance;
    const float h = work.fwhm;
    const float c = omega * table.reflection_peak[k - 1][2] * p[1][pattern];
    y += c * table.reflection_po_factor[k - 1] * table.reflection_f2[k - 1];
    if (!derivatives) continue;
    const float s_log = work.log_slope;
    // g combines the log slope with the xx returned by eval_profile_energy. For example, with h =
    // 2 and g = 3, the width factor is 0.375 and the Lorentzian and size factor is 0.75.
    const float g = 2.0f * s_log * xx - 1.0f;
    std::array<float, kind_count> factor{};
    factor[kind_intensity] = 1.0f;
    factor[kind_width] = 0.5f * g / (h * h);
    factor[kind_lorentz_width] = factor[kind_size] = 0.5f * g / h;
    factor[kind_position] = factor[kind_metric] = 2.0f * delta * s_log / (h * h);
    // The eta factor is divided by h · omega so that it is relative like the others. It is left at
    // zero when omega is not positive.
    if (code == kPseudoVoigt && omega > 0.0f) {
      factor[kind_eta] = static_cast<float>(eval_pseudo_voigt_eta_derivative(xx) / (h * omega));
    }
    if (code == kThompsonCoxHastings) {
      const float hg = table.reflection_hwg[k - 1];
      const float hl = table.reflection_hwl[k - 1];
      // For this shape the column's width entries already carry dH/dHG (see
      // calc_reflection_energy). So the factor uses h · hg where the other shapes use h².
      factor[kind_width] = 0.5f * g / (h * hg);
      if (omega > 0.0f) {
        // The mixing eta follows q = HL/H: its part of every width derivative.
        float hh = h, q = hl / h, deta_dq = 0.0f, dh_dhg = 0.0f, dh_dhl = 0.0f;
        // The first call gives dH/dHG and dH/dHL, the second deta/dq, both at the stored HG and
        // HL.
        calc_tch_widths(1, hg, hl, hh, q, nullptr, &dh_dhg, &dh_dhl);
        calc_tch_widths(2, hg, hl, hh, q, nullptr, nullptr, nullptr, &deta_dq);
        const float eta_term = static_cast<float>(eval_pseudo_voigt_eta_derivative(xx)) /
                               (omega * h * h) * deta_dq;
        factor[kind_width] += eta_term * (-q / (2.0f * hg));
        // The term divides by dh_dhl, so it is added only when dh_dhl is positive. Size entries
        // keep the same factor as the Lorentzian width.
        if (dh_dhl > 0.0f) {
          factor[kind_lorentz_width] += eta_term * (1.0f / dh_dhl - q) * 0.5f;
          factor[kind_size] = factor[kind_lorentz_width];
        }
      }
    }
    // Because the factors are relative, c is multiplied in here. The intensity entry therefore
    // adds c · value.
    for (const derivative_entry& e : store.column) dv[e.number] += factor[e.kind] * e.value * c;
  }
  return y;
}

}  // namespace refine::engine
