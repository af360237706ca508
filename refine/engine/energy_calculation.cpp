// Energy-dispersive reflection and point calculation (see energy_calculation.h).
#include "refine/engine/energy_calculation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/fixed_format.h"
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
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;
using namespace refine::crystal;

namespace {

constexpr int kThompsonCoxHastings = 8;
constexpr int kPseudoVoigt = 6;

// Size derivative entries exist when a size model is set or Str is at least 2.
bool has_size_entries(const phase_control_record& pc) { return pc.Size_Model != 0 || pc.Str >= 2; }

// First slot of the size derivatives: the spherical harmonics take 51.., the others 29...
int size_first_slot(const phase_control_record& pc) {
  // For example, Size_Model -15 with Str 1 gives rule 15 and slot 51. The same model with Str 2
  // gives slot 29.
  const int rule = std::abs(pc.Size_Model);
  return pc.Str < 2 && (rule == 15 || rule == 16) ? 51 : 29;
}

}  // namespace

// The inputs are the phase's intensity corrections for this pattern, with more set to 0. The
// derivatives of the correction go into the job's derivative vector. f2 is scaled in place, and
// the factor c is stored as the reflection's po factor.
float calc_preferred_orientation_energy(refinement_job& job, int pattern, int reflection,
                                        int phase, double invd2, double stl2,
                                        const std::array<double, 3>& hvec,
                                        const reciprocal_metric& metric, float& f2,
                                        bool want_derivatives) {
  const int n = job.run_control.refined_count;
  const bool derivatives = want_derivatives && n > 0;
  // Preferred orientation and temperature factor only: no surface roughness here.
  intensity_correction_inputs in = reflection_correction_inputs(job, phase, pattern);
  in.more = 0;
  // The span starts at entry 1, so parameter number j lands at derivative_vector[j]. It is empty
  // when there are no refined parameters or no derivatives are wanted.
  std::span<float> dv(job.derivative_vector.data() + 1, derivatives ? n : 0);
  const float c = calc_intensity_corrections_2theta(in, 1, invd2, stl2, hvec, metric, 1.0, f2,
                                                    dv, derivatives);
  job.reflections[pattern].reflection_po_factor[reflection - 1] = c;
  return c;
}

void calc_reflection_energy(refinement_job& job, int reflection, int pattern) {
  // The vector is cleared before begin_reflection, so an early return still leaves it at zero.
  std::fill(job.derivative_vector.begin(), job.derivative_vector.end(), 0.0f);
  reflection_setup r;
  if (!begin_reflection(job, reflection, pattern, r)) return;
  const int phase = r.phase;
  const int n = job.run_control.refined_count;
  const int code = job.phase_pattern_control[phase].Npr[pattern];
  const phase_control_record& phc = job.phase_control[phase];
  const pattern_control_record& pc = job.pattern_control[pattern];
  auto P = [&](int slot) -> double { return job.profile_parameters[phase][slot][pattern]; };
  auto N = [&](int slot) { return job.profile_parameter_numbers[phase][slot][pattern]; };
  auto GN = [&](int slot) { return job.global_parameter_numbers[slot][pattern]; };
  // r.q is 1/d², so s = 1/d and stl2 = (sin theta / lambda)². For example, q = 0.25 gives s = 0.5,
  // stl2 = 0.0625 and e0 = 0.5 Dtt1.
  const double stl2 = r.q / 4.0;
  const double s = std::sqrt(r.q);
  const double e0 = pc.Dtt1 * s;  // StE1 s
  const float wavelength = r.wavelength == 2 ? pc.Lambda2 : pc.lambda1;
  broadening_derivatives d_strain{}, d_size{}, d_shift{};
  const broadening_terms terms = calc_reflection_broadening(
      job, r, wavelength,
      strain_unit_factor(abscissa_kind::energy, job.global_parameters[8][pattern]), d_strain,
      d_size, d_shift);

  reflection_table& table = job.reflections[pattern];
  const float position = static_cast<float>(e0 + terms.shift);
  table.reflection_peak[reflection - 1][1] = position;
  // HG² = e0²(P3 + strain) + e0 P4 + P5 + P28 + the instrumental part. The strain term is
  // therefore scaled by e0², like P3.
  const double hg2 = e0 * e0 * (P(3) + terms.strain) + e0 * P(4) + P(5) + P(28) +
                     table.reflection_instrumental_hg2[reflection - 1];
  // Written as !(hg2 > 0) so that a NaN also stops the run, along with zero and negative values.
  if (!(hg2 > 0.0)) {
    job.units.write_line(listing_unit,
                         common::fmt_widened("(A,F8.3,A,I4)", " => Square of FWHM <0 at position ",
                                             position, " for phase no. ", phase));
    write_message_value(job, " Square of FWHM <0 at 2theta/TOF/E(KeV):", 0, position, 2);
    stop_program(job, " Square of FWHM <0 ");
  }
  const float hg = static_cast<float>(std::sqrt(hg2));
  table.reflection_hwg[reflection - 1] = hg;
  // Without the Thompson-Cox-Hastings shape, h equals hg, dH/dHG is 1 and no Lorentzian width or
  // eta is stored.
  float h = hg, q = 0.0f, eta = 0.0f;
  float dh_dhg = 1.0f, dh_dhl = 0.0f;
  if (code == kThompsonCoxHastings) {
    // HL = e0 P15 + P16 + size + the instrumental Lorentzian width. A negative HL is replaced by
    // 1e-6 before the widths are combined.
    float hl = static_cast<float>(e0 * P(15) + P(16) + terms.size +
                                  table.reflection_instrumental_hl[reflection - 1]);
    if (hl < 0.0f) hl = 1e-6f;
    table.reflection_hwl[reflection - 1] = hl;
    // Mode 0 gives the combined FWHM h, the ratio q and eta. Mode 1 then gives the derivatives of
    // h with respect to HG and HL.
    calc_tch_widths(0, hg, hl, h, q, &eta);
    table.reflection_eta[reflection - 1] = eta;
    calc_tch_widths(1, hg, hl, h, q, nullptr, &dh_dhg, &dh_dhl);
  }
  table.reflection_peak[reflection - 1][0] = h;

  float f2 = calc_reflection_f2(job, reflection, pattern, phase, r.hkl, r.h_float(),
                                static_cast<float>(stl2));
  // f2 comes back multiplied by the po factor, so x below already includes preferred orientation.
  calc_preferred_orientation_energy(job, pattern, reflection, phase, r.q, stl2, r.h, r.metric,
                                    f2, n > 0);

  overlap_slot& store = job.overlap_store[overlap_slot_index(reflection)];
  store.tan_theta = static_cast<float>(e0);  // the slot's companion value E0
  // e0_ratio = e0 / Dtt1, which is s (for example 0.5 when q = 0.25).
  const double e0_ratio = e0 / pc.Dtt1;
  store.corrected_position = corrected_position_dispersive(job, pattern, position, e0_ratio);
  const double x = f2;
  // Each entry added below is x times the partial derivative of its quantity. When
  // start_derivative_column returns false, the column gets no further entries.
  if (!start_derivative_column(job, store, N(1), P(1), x)) return;
  if (phc.Sol != 0) {
    add_column_entry(store, N(39), kind_position, x * d_shift[0]);
    add_column_entry(store, N(40), kind_position, x * d_shift[1]);
  }
  const double g = code == kThompsonCoxHastings ? dh_dhg : 1.0;  // dH/dHG
  add_column_entry(store, N(3), kind_width, x * g * e0 * e0);
  add_column_entry(store, N(4), kind_width, x * g * e0);
  add_column_entry(store, N(5), kind_width, x * g);
  add_column_entry(store, N(28), kind_width, x * g);
  // The ten strain derivatives are scaled by e0² because strain enters HG² multiplied by e0².
  for (int i = 0; i < 10; ++i) add_column_entry(store, N(18 + i), kind_width, x * g * e0 * e0 * d_strain[i]);
  if (code == kPseudoVoigt) {
    add_column_entry(store, N(17), kind_eta, x);
    add_column_entry(store, N(15), kind_eta, x * position);
  }
  if (code == kThompsonCoxHastings) {
    // The factor 2 pairs with the 0.5 of the Lorentzian factor in calc_point_energy_pairs.
    add_column_entry(store, N(15), kind_lorentz_width, 2.0 * x * dh_dhl * e0);
    add_column_entry(store, N(16), kind_lorentz_width, 2.0 * x * dh_dhl);
    if (has_size_entries(phc)) {
      const int first = size_first_slot(phc);
      // First slot 51 has nine size entries; first slot 29 has six.
      const int count = first == 51 ? 9 : 6;
      for (int i = 0; i < count; ++i) {
        add_column_entry(store, N(first + i), kind_size, 2.0 * x * dh_dhl * d_size[i]);
      }
    }
  }
  // These are the derivatives of E = Zero + StE1 s + StE2 s² with respect to its three global
  // coefficients: 1, s and s².
  add_column_entry(store, GN(1), kind_position, x);
  add_column_entry(store, GN(8), kind_position, x * s);
  add_column_entry(store, GN(9), kind_position, x * s * s);
  // Since s² = q, dE/dq = Dtt1 / (2s) + Dtt2. For example, q = 0.25 gives Dtt1 + Dtt2.
  add_metric_entries(job, r, x * (pc.Dtt1 / (2.0 * s) + pc.Dtt2), store);
  finish_derivative_column(store);
}

// The pairs read reflections from the job's overlap store by slot index, not one slot per
// reflection. They write straight into the job's derivative vector, work record and each phase's
// shape record for this pattern.
void calc_point_energy(refinement_job& job, int point, int pattern, float x) {
  const point_setup setup = begin_point(job, pattern);
  dispersive_buffers out;
  out.derivative_vector = job.derivative_vector.data();
  out.work = &job.peak_work;
  for (int ph = 1; ph <= NPHT; ++ph) out.shapes[ph] = &job.phase_shape_values[ph][pattern];
  const float y = calc_point_energy_pairs(job, pattern, x, setup.first, setup.last,
                                          setup.derivatives, {job.overlap_store.data(), false}, out);
  finish_point(job, point, pattern, y, debye_q(job.pattern_control[pattern], x));
}

}  // namespace refine::engine
