// Shared terms of the reflection and point routines (see reflection_terms.h).
#include "refine/engine/reflection_terms.h"

#include <cmath>

namespace refine {

reflection_geometry get_reflection_geometry(const refinement_job& job, int reflection,
                                            int pattern) {
  // The table's arrays are 0-based while reflection numbers start at 1, hence every index
  // reflection - 1 below.
  const reflection_table& table = job.reflections[pattern];
  reflection_geometry r;
  r.reflection = reflection;
  r.pattern = pattern;
  // The packed code gives h, k, l, the phase and the wavelength number; the phase then selects the
  // propagation vector and the profile slots.
  r.code = unpack_reflection_code(table.reflection_code[reflection - 1]);
  r.kvector = table.reflection_kvector[reflection - 1];
  const int phase = r.code.phase;
  // A fundamental reflection takes vector 1 with weight 0.
  const int vector = r.kvector == 0 ? 1 : r.kvector;
  const double m = r.kvector == 0 ? 0.0 : 1.0;
  // Propagation-vector components are read at indices 1..3, so k[1] adds to h, k[2] to k and k[3]
  // to l.
  const auto& k = job.propagation_vectors[phase].components[vector];
  // Example: indices (1,0,0) of a satellite whose vector is (0.5,0,0) give hvec (1.5,0,0); a
  // fundamental keeps (1,0,0) because m is 0.
  r.hvec = {r.code.h + m * k[1], r.code.k + m * k[2], r.code.l + m * k[3]};
  const auto& p = job.profile_parameters[phase];
  r.metric = {p[6][pattern], p[7][pattern], p[8][pattern],
              p[9][pattern], p[10][pattern], p[11][pattern]};
  const auto& h = r.hvec;
  const reciprocal_metric& g = r.metric;
  // The cross coefficients pair as d with k·l, e with h·l and f with h·k; for hvec (1.5,0,0) only
  // a contributes, giving 2.25 a.
  r.invd2 = g.a * h[0] * h[0] + g.b * h[1] * h[1] + g.c * h[2] * h[2] + g.d * h[1] * h[2] +
            g.e * h[0] * h[2] + g.f * h[0] * h[1];
  return r;
}

profile_slots phase_profile_slots(const refinement_job& job, int phase, int pattern) {
  profile_slots slots{};
  // Slot s lands at element s - 1 of the returned array.
  for (int s = 1; s <= MPAR; ++s) slots[s - 1] = job.profile_parameters[phase][s][pattern];
  return slots;
}

broadening_model phase_broadening_model(const refinement_job& job, int phase, int pattern) {
  const phase_control_record& pc = job.phase_control[phase];
  broadening_model model;
  model.str = pc.Str;
  model.strain_model = pc.Strain_Model;
  model.size_model = pc.Size_Model;
  model.shift_model = pc.ModS;
  // A Laue class of zero or below is replaced by 1.
  model.laue_class = pc.Laue > 0 ? pc.Laue : 1;
  // Cell components 1..6 of the record become elements 0..5 of the model.
  for (int i = 0; i < 6; ++i) model.cell[i] = job.phase_cell[phase][pattern][i + 1];
  return model;
}

broadening_reflection broadening_input(const refinement_job& job, const reflection_geometry& r) {
  broadening_reflection b;
  b.index = r.reflection;
  b.hkl = {r.code.h, r.code.k, r.code.l};
  b.h = r.hvec;
  b.satellite = r.kvector != 0;
  b.q = r.invd2;
  // The first wavelength is used whatever wavelength number the reflection code holds.
  b.wavelength = job.pattern_control[r.pattern].lambda1;
  b.file_value = job.reflections[r.pattern].reflection_file_value[r.reflection - 1];
  return b;
}

void add_profile_derivative(refinement_job& job, int phase, int slot, int pattern, double value) {
  const int n = job.profile_parameter_numbers[phase][slot][pattern];
  // Numbers outside 1..MSZ, including 0 for an unrefined parameter, are ignored, so the write
  // stays within entries 1..MSZ of the 1-based vector.
  if (n > 0 && n <= MSZ) job.derivative_vector[n] += static_cast<float>(value);
}

void add_global_derivative(refinement_job& job, int slot, int pattern, double value) {
  const int n = job.global_parameter_numbers[slot][pattern];
  if (n > 0 && n <= MSZ) job.derivative_vector[n] += static_cast<float>(value);
}

void add_metric_position_derivatives(refinement_job& job, const reflection_geometry& r,
                                     double w) {
  const int phase = r.code.phase;
  const auto& h = r.hvec;
  // For a fundamental, d(1/d^2)/dA..F are the index products h^2, k^2, l^2, kl, hl, hk, in the
  // same order as metric slots 6-11.
  if (r.kvector == 0) {
    const double terms[6] = {h[0] * h[0], h[1] * h[1], h[2] * h[2],
                             h[1] * h[2], h[0] * h[2], h[0] * h[1]};
    for (int i = 0; i < 6; ++i) add_profile_derivative(job, phase, 6 + i, r.pattern, w * terms[i]);
    return;
  }
  const reciprocal_metric& g = r.metric;
  // For a satellite this is the gradient of 1/d^2 with respect to hvec; since hvec moves by one
  // per unit of a vector component, it is also the derivative with respect to that component, and
  // the cell coefficients get no entry here.
  const double gradient[3] = {2.0 * g.a * h[0] + g.f * h[1] + g.e * h[2],
                              2.0 * g.b * h[1] + g.d * h[2] + g.f * h[0],
                              2.0 * g.c * h[2] + g.e * h[0] + g.d * h[1]};
  const propagation_vector_record& v = job.propagation_vectors[phase];
  for (int i = 0; i < 3; ++i) {
    const int n = v.numbers[r.kvector][i + 1];
    if (n <= 0 || n > MSZ) continue;
    // A zero component counts as positive.
    const double sign = v.components[r.kvector][i + 1] < 0.0f ? -1.0 : 1.0;
    job.derivative_vector[n] += static_cast<float>(w * sign * gradient[i]);
  }
}

void store_derivative_column(refinement_job& job, int reflection, float companion) {
  overlap_slot& slot = job.overlap_store.slot_of(reflection);
  // Only the first refined_count entries are copied; the rest of the column keeps what it held
  // before.
  const int n = job.run_control.refined_count;
  for (int i = 1; i <= n; ++i) slot.column[i] = job.derivative_vector[i];
  slot.companion = companion;
}

void mark_profile_family(parameter_families& families, const refinement_job& job, int phase,
                         int pattern, int first_slot, int last_slot, unsigned char family) {
  for (int s = first_slot; s <= last_slot; ++s) {
    const int n = job.profile_parameter_numbers[phase][s][pattern];
    if (n > 0 && n <= MSZ) families[n] = family;
  }
}

void mark_global_family(parameter_families& families, const refinement_job& job, int pattern,
                        int slot, unsigned char family) {
  const int n = job.global_parameter_numbers[slot][pattern];
  if (n > 0 && n <= MSZ) families[n] = family;
}

void mark_kvector_family(parameter_families& families, const refinement_job& job, int phase,
                         unsigned char family) {
  const propagation_vector_record& v = job.propagation_vectors[phase];
  // Vectors beyond NEQV are skipped even when Nvk is larger.
  for (int j = 1; j <= job.phase_control[phase].Nvk && j <= NEQV; ++j) {
    for (int i = 1; i <= 3; ++i) {
      const int n = v.numbers[j][i];
      if (n > 0 && n <= MSZ) families[n] = family;
    }
  }
}

intensity_correction_inputs preferred_orientation_inputs(const refinement_job& job, int phase,
                                                         int pattern,
                                                         const reciprocal_metric& metric) {
  intensity_correction_inputs in;
  const auto& numbers = job.profile_parameter_numbers[phase];
  // Slot 2 gives the temperature-factor coefficient and slots 12 and 13 the two
  // preferred-orientation parameters, each with its refined-parameter number.
  in.bov = job.profile_parameters[phase][2][pattern];
  in.bov_number = numbers[2][pattern];
  in.pref1 = job.profile_parameters[phase][12][pattern];
  in.pref1_number = numbers[12][pattern];
  in.pref2 = job.profile_parameters[phase][13][pattern];
  in.pref2_number = numbers[13][pattern];
  const auto& pr = job.phase_pattern_control[phase].Pr[pattern];
  in.pref_direction = {pr[1], pr[2], pr[3]};
  const std::array<double, 3> direction = {pr[1], pr[2], pr[3]};
  // A positive fourth entry of Pr is used as the squared length as it stands; zero or a negative
  // value makes it computed from the metric.
  in.pref_length2 = pr[4] > 0.0f ? pr[4] : static_cast<float>(metric_product(metric, direction,
                                                                            direction));
  const pattern_control_record& pc = job.pattern_control[pattern];
  in.nor = pc.Nor;
  in.ilo = pc.Ilo;
  in.job = pc.Job;
  return in;
}

}  // namespace refine
