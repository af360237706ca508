// Common start of the reflection routines of a cycle, and the inputs of their corrections.
#include "refine/engine/reflection_quantities.h"

#include <algorithm>

namespace refine::engine {

using namespace refine::records;

// Decodes the packed code of table entry k-1, since k counts from 1. The reflection, pattern and
// phase fields of r are filled before the checks, so they hold values even when the function
// returns false.
bool begin_reflection(const refinement_job& job, int k, int p, reflection_setup& r,
                      bool check_contribution) {
  const reflection_table& table = job.reflections[p];
  const reflection_code_fields fields = unpack_reflection_code(table.reflection_code[k - 1]);
  r.reflection = k;
  r.pattern = p;
  r.phase = fields.phase;
  // The phase range is checked before phase_pattern_control is indexed by it, so a corrupt code
  // never reads outside the phase tables.
  if (r.phase < 1 || r.phase > NPHT) return false;
  if (check_contribution && job.phase_pattern_control[r.phase].contribution[p] == 0) return false;
  r.wavelength = fields.wavelength;
  r.hkl = {fields.h, fields.k, fields.l};
  r.h = {double(fields.h), double(fields.k), double(fields.l)};
  r.kvector = table.reflection_kvector[k - 1];
  // For a satellite, components 1..3 of propagation vector kvector are added to h, while hkl keeps
  // the integers. For example, hkl (1,0,0) with vector (0,0,0.5) gives h = (1,0,0.5).
  if (r.kvector > 0) {
    const auto& vector = job.propagation_vectors[r.phase].components[r.kvector];
    for (int c = 0; c < 3; ++c) r.h[c] += vector[c + 1];
  }
  const auto& pp = job.profile_parameters[r.phase];
  r.metric = {pp[6][p], pp[7][p], pp[8][p], pp[9][p], pp[10][p], pp[11][p]};
  const auto& h = r.h;
  const auto& g = r.metric;
  // q is h·G·h with a, b, c on the squares and d, e, f on the kl, hl and hk cross terms, each used
  // at full weight. For example, h = (1,1,0) gives q = a + b + f.
  r.q = g.a * h[0] * h[0] + g.b * h[1] * h[1] + g.c * h[2] * h[2] + g.d * h[1] * h[2] +
        g.e * h[0] * h[2] + g.f * h[0] * h[1];
  return true;
}

broadening_model broadening_model_of(const refinement_job& job, int phase, int pattern) {
  const phase_control_record& control = job.phase_control[phase];
  broadening_model model;
  model.str = control.Str;
  model.strain_model = control.Strain_Model;
  model.size_model = control.Size_Model;
  model.shift_model = control.ModS;
  model.laue_class = control.Laue;
  // Index 0 is left empty so that the loop index a matches the row of phase_axis_vectors: 1 shift,
  // 2 size, 3 strain.
  phase_axis* axes[4] = {nullptr, &model.shift_axis, &model.size_axis, &model.strain_axis};
  for (int a = 1; a <= 3; ++a) {
    const auto& vector = job.phase_axis_vectors[phase][a];
    axes[a]->direction = {vector[1], vector[2], vector[3]};
    // A stored squared length of zero falls back to 1.0.
    axes[a]->length2 = vector[4] != 0.0f ? vector[4] : 1.0;
  }
  for (int i = 1; i <= 6; ++i) model.cell[i - 1] = job.phase_cell[phase][pattern][i];
  return model;
}

broadening_terms calc_reflection_broadening(const refinement_job& job, const reflection_setup& r,
                                            float wavelength, double strain_unit,
                                            broadening_derivatives& d_strain,
                                            broadening_derivatives& d_size,
                                            broadening_derivatives& d_shift) {
  const int ph = r.phase;
  const int p = r.pattern;
  const broadening_model model = broadening_model_of(job, ph, p);
  profile_slots slots{};
  // Slot s (from 1) of the profile parameters of (phase, pattern) goes to index s-1, for every
  // slot up to MPAR.
  for (int s = 1; s <= MPAR; ++s) slots[s - 1] = job.profile_parameters[ph][s][p];
  broadening_reflection reflection;
  reflection.index = r.reflection;
  reflection.hkl = r.hkl;
  reflection.h = r.h;
  reflection.satellite = r.kvector > 0;
  reflection.q = r.q;
  reflection.wavelength = wavelength;
  reflection.file_value = job.reflections[p].reflection_file_value[r.reflection - 1];
  broadening_terms terms;
  // Only the strain term takes strain_unit. Each of the three terms writes its derivatives to its
  // own record passed in by the caller.
  terms.strain = calc_strain_broadening(model, slots, reflection, r.metric, strain_unit, &d_strain);
  terms.size = calc_size_broadening(model, slots, reflection, r.metric, &d_size);
  terms.shift = calc_hkl_shift(model, slots, reflection, r.metric, &d_shift);
  return terms;
}

void add_metric_entries(const refinement_job& job, const reflection_setup& r, double g,
                        overlap_slot& store) {
  // A parameter number of 0 marks a slot that is not refined, and it gives no entry.
  auto add = [&store](int number, double value) {
    if (number != 0) store.column.push_back({number, kind_metric, static_cast<float>(value)});
  };
  const auto& h = r.h;
  // For a fundamental reflection, dq/dg_i is the i-th product of indices. These go to the
  // parameter numbers of profile slots 6..11, the same slots begin_reflection reads the metric
  // from.
  if (r.kvector == 0) {
    const auto& numbers = job.profile_parameter_numbers[r.phase];
    const int p = r.pattern;
    const double terms[6] = {h[0] * h[0], h[1] * h[1], h[2] * h[2],
                             h[1] * h[2], h[0] * h[2], h[0] * h[1]};
    for (int i = 0; i < 6; ++i) add(numbers[6 + i][p], g * terms[i]);
    return;
  }
  const auto& m = r.metric;
  const auto& vectors = job.propagation_vectors[r.phase];
  const double d_q[3] = {2.0 * m.a * h[0] + m.f * h[1] + m.e * h[2],
                         2.0 * m.b * h[1] + m.d * h[2] + m.f * h[0],
                         2.0 * m.c * h[2] + m.d * h[1] + m.e * h[0]};
  for (int c = 1; c <= 3; ++c) {
    // The entry's sign follows the sign of the stored vector component; a component of zero counts
    // as positive.
    const double sign = vectors.components[r.kvector][c] < 0.0f ? -1.0 : 1.0;
    add(vectors.numbers[r.kvector][c], sign * g * d_q[c - 1]);
  }
}

numerical_profile numerical_profile_of(const refinement_job& job) {
  numerical_profile profile;
  const auto& shapes = job.numerical_profile;
  // Counts are clipped to the array capacities INPR and NPR, so shapes or points beyond them are
  // dropped without notice.
  profile.shape_count = std::min(job.run_control.shape_count, INPR);
  profile.point_count = std::min(job.run_control.shape_point_count, NPR);
  for (int j = 1; j <= profile.point_count; ++j) {
    profile.abscissa[j - 1] = shapes.shape_abscissae[j];
    for (int k = 1; k <= profile.shape_count; ++k) {
      profile.value[k - 1][j - 1] = shapes.shape_values[j][k];
      profile.derivative[k - 1][j - 1] = shapes.shape_companions[j][k];
    }
  }
  // The job arrays count from 1 and the library arrays from 0; each shape's reference position
  // comes from shape_keys.
  for (int k = 1; k <= profile.shape_count; ++k) profile.reference_position[k - 1] = shapes.shape_keys[k];
  return profile;
}

intensity_correction_inputs reflection_correction_inputs(const refinement_job& job, int phase, int p) {
  const auto& pp = job.profile_parameters[phase];
  const auto& pn = job.profile_parameter_numbers[phase];
  const auto& pattern = job.pattern_control[p];
  intensity_correction_inputs in;
  in.bov = pp[2][p];
  in.bov_number = pn[2][p];
  in.pref1 = pp[12][p];
  in.pref1_number = pn[12][p];
  in.pref2 = pp[13][p];
  in.pref2_number = pn[13][p];
  const auto& direction = job.phase_pattern_control[phase].Pr[p];
  in.pref_direction = {direction[1], direction[2], direction[3]};
  // The squared length is taken as stored, with no zero fallback as in the broadening axes.
  in.pref_length2 = direction[4];
  in.p0 = job.global_parameters[27][p];
  in.p0_number = job.global_parameter_numbers[27][p];
  in.cp = job.global_parameters[28][p];
  in.cp_number = job.global_parameter_numbers[28][p];
  in.tau = job.global_parameters[29][p];
  in.tau_number = job.global_parameter_numbers[29][p];
  in.nor = pattern.Nor;
  in.more = pattern.MORE;
  in.ilo = pattern.Ilo;
  in.job = pattern.Job;
  in.ratio = pattern.wavelength_ratios[2];
  return in;
}

// This overload accumulates into the job's own derivative_vector, which is why the job is not
// const.
bool start_derivative_column(refinement_job& job, overlap_slot& store, int scale_number,
                             double scale, double f2) {
  return start_derivative_column(job, store, scale_number, scale, f2, job.derivative_vector.data());
}

bool start_derivative_column(const refinement_job& job, overlap_slot& store, int scale_number,
                             double scale, double f2, float* derivative_vector) {
  // The column and its kinds are reset even when nothing is refined, so entries of an earlier
  // reflection never stay in the slot.
  store.column.clear();
  store.kinds = 0;
  const int n = job.run_control.refined_count;
  // With no refined parameters, the function returns false before derivative_vector is touched.
  if (n == 0) return false;
  // Adds f2/scale at the scale's number, for example 25 for f2 = 50 and scale = 2. It is skipped
  // for number 0 and for a zero scale, so it never divides by zero.
  if (scale_number != 0 && scale != 0.0) {
    derivative_vector[scale_number] += static_cast<float>(f2 / scale);
  }
  // Only non-zero derivatives become entries, and they are in increasing parameter number.
  for (int i = 1; i <= n; ++i) {
    if (derivative_vector[i] != 0.0f) {
      store.column.push_back({i, kind_intensity, derivative_vector[i]});
    }
  }
  return true;
}

// Sets bit e.kind of kinds for each entry. Call it after the last add_column_entry or
// add_metric_entries, or the kinds of later entries stay unmarked.
void finish_derivative_column(overlap_slot& store) {
  for (const derivative_entry& e : store.column) store.kinds |= 1u << e.kind;
}

}  // namespace refine::engine
