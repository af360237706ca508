// The structure factor of integrated-intensity reflections with the phase's atoms and species
// taken once per calculation.
#include "refine/models/integrated_structure_factor.h"

#include <algorithm>
#include <cstdlib>

#include "refine/crystal/conical_structure_factor.h"
#include "refine/crystal/magnetic_structure_factor.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/crystal/rigid_body_structure_factor.h"

namespace refine::models {

using namespace refine::records;
using namespace refine::crystal;

// context_ refers to atoms_, species_ and derivatives_, so it must stay declared after them to be
// built from initialised members. derivatives_ holds MSZ zeroed slots.
integrated_structure_factor::integrated_structure_factor(refinement_job& job, int pattern,
                                                         int phase, kind10_magnetic_rule rule)
    : job_(job),
      pattern_(pattern),
      phase_(phase),
      atom_offset_(phase_atom_offset(job, phase)),
      rule_(rule),
      atoms_(phase_atom_records(job, phase)),
      species_(pattern_species_tables(job, pattern)),
      derivatives_(MSZ, 0.0f),
      context_{atoms_, species_, derivatives_} {
  // These settings are copied once, at construction.
  context_.pattern = pattern;
  context_.nsc = job.pattern_control[pattern].Nsc;
  context_.fou = job.pattern_control[pattern].Fou;
  context_.irf = job.phase_pattern_control[phase].Irf[pattern];
  context_.jtyp = job.phase_pattern_control[phase].Jtyp[pattern];
  context_.intensity_data_type = job.phase_control[phase].integrated_data_kind;
  context_.refined_parameters = job.run_control.refined_count;
  context_.cry = job.run_control.Cry;
}

void integrated_structure_factor::refresh_atoms() {
  for (std::size_t a = 0; a < atoms_.size(); ++a) {
    // Atom rows are addressed from 1 after the phase's offset, and their slot 0 is not copied.
    const auto& row = job_.atom_parameters[atom_offset_ + static_cast<int>(a) + 1];
    std::copy(row.begin() + 1, row.end(), atoms_[a].parameters.begin());
  }
}

void integrated_structure_factor::pass_derivatives() {
  // Only the first refined_count slots, at most MSZ, are added into the 1-based derivative_vector;
  // zeroing them lets each reflection start from nothing.
  const int n = std::min(job_.run_control.refined_count, MSZ);
  for (int v = 1; v <= n; ++v) {
    job_.derivative_vector[v] += derivatives_[v - 1];
    derivatives_[v - 1] = 0.0f;
  }
}

// The reverse of refresh_atoms; only the magnetic paths call it.
void integrated_structure_factor::return_atoms() {
  for (std::size_t a = 0; a < atoms_.size(); ++a) {
    auto& row = job_.atom_parameters[atom_offset_ + static_cast<int>(a) + 1];
    std::copy(atoms_[a].parameters.begin(), atoms_[a].parameters.end(), row.begin() + 1);
  }
}

float integrated_structure_factor::nuclear(int reflection, const std::array<float, 3>& h,
                                           float s2) {
  const structure_factor_phase view{job_.phase_symmetry[phase_], job_.phase_control[phase_].Nat, 0};
  const float f2 =
      calc_structure_factor(context_, view, job_.reflections[pattern_], reflection, h, s2);
  pass_derivatives();
  return f2;
}

namespace {

magnetic_phase_view magnetic_view_of(refinement_job& job, int pattern, int phase) {
  const phase_control_record& control = job.phase_control[phase];
  // The pm flag is true only for the exact string "Y"; the self-opposite flags are taken for
  // vectors up to min(Nvk, NEQV), and the cell's six values from slot 1.
  magnetic_phase_view v{{job.phase_symmetry[phase], control.Nat, 0},
                        control.Jbt,
                        control.Nvk,
                        control.Hel,
                        job.phase_pm_kvectors[phase] == "Y",
                        {},
                        {},
                        job.cycle_phase_sums[phase][2]};
  for (int k = 1; k <= std::min(control.Nvk, NEQV); ++k)
    v.kvector_self_opposite[k] = job.propagation_vectors[phase].kvector_pm_equivalent[k];
  for (int i = 1; i <= 6; ++i) v.cell[i - 1] = job.phase_cell[phase][pattern][i];
  return v;
}

}  // namespace

float integrated_structure_factor::magnetic(int reflection, const std::array<float, 3>& h,
                                            float s2) {
  const float f2 =
      calc_magnetic_structure_factor(context_, magnetic_view_of(job_, pattern_, phase_),
                                     job_.reflections[pattern_], reflection, h, s2);
  pass_derivatives();
  return_atoms();
  return f2;
}

float integrated_structure_factor::conical(int reflection, const std::array<int, 3>& hkl,
                                           const std::array<float, 3>& h, float s2) {
  const float f2 = calc_conical_magnetic_structure_factor(
      context_, magnetic_view_of(job_, pattern_, phase_), job_.cone_axis[phase_],
      job_.reflections[pattern_], reflection, hkl, h, s2);
  pass_derivatives();
  return_atoms();
  return f2;
}

float integrated_structure_factor::f2(int reflection, const std::array<int, 3>& hkl,
                                      const std::array<float, 3>& h, float s2) {
  reflection_table& table = job_.reflections[pattern_];
  const phase_control_record& control = job_.phase_control[phase_];
  float& magnetic_f2 = table.reflection_magnetic_f2[reflection - 1];
  float f2 = 0.0f;
  // Negative Jbt reaches cases 1, 5 and 10 like the positive value, while Jbt -4 gets 0. The
  // rigid-body routine is given the job itself, so pass_derivatives is not run after it.
  switch (std::abs(control.Jbt)) {
    case 0:
      if (control.Jbt == 0) f2 = nuclear(reflection, h, s2);
      break;
    case 1:
      f2 = magnetic_f2 = magnetic(reflection, h, s2);
      break;
    case 4:
      if (control.Jbt == 4)
        f2 = calc_rigid_body_structure_factor(job_, pattern_, reflection, phase_, h, s2);
      break;
    case 5:
      f2 = magnetic_f2 = conical(reflection, hkl, h, s2);
      break;
    case 10:
      // A satellite gets only the magnetic part; a fundamental gets the nuclear part, plus a
      // magnetic part under the rule of the kind10_magnetic_rule.
      if (table.reflection_kvector[reflection - 1] != 0) {
        f2 = magnetic_f2 = magnetic(reflection, h, s2);
      } else {
        f2 = nuclear(reflection, h, s2);
        const bool operators = rule_ == kind10_magnetic_rule::cycles || control.Isy != 0;
        if (control.MagMat > 0 && control.Nvk == 0 && operators) {
          magnetic_f2 = magnetic(reflection, h, s2);
          f2 += magnetic_f2;
        }
      }
      break;
    default:
      break;
  }
  // Set for every kind, as 0 for a kind without a structure factor; reflection_magnetic_f2 keeps
  // its old value where no magnetic part is computed.
  table.reflection_f2[reflection - 1] = f2;
  return f2;
}

int scale_slot_of_code(int code) {
  if (code == 6) return 12;
  // Example: code 3 gives slot 3, code 0 or 7 slot 1.
  return code >= 1 && code <= 5 ? code : 1;
}

std::array<float, 3> scattering_vector(const refinement_job& job, int phase,
                                       const std::array<int, 3>& hkl, int ivk) {
  std::array<float, 3> h{static_cast<float>(hkl[0]), static_cast<float>(hkl[1]),
                         static_cast<float>(hkl[2])};
  // An ivk outside 1 to NEQV leaves the integer indices; e.g. (1,0,0) with k (0,0,0.5) gives
  // (1,0,0.5).
  if (ivk >= 1 && ivk <= NEQV)
    for (int i = 0; i < 3; ++i) h[i] += job.propagation_vectors[phase].components[ivk][i + 1];
  return h;
}

float sin_theta_over_lambda_squared(const std::array<float, 6>& m, const std::array<float, 3>& h) {
  // Example: a cubic cell with a = 4 has A = B = C = 1/16 and D = E = F = 0; (1,0,0) gives 1/64,
  // so sin(theta)/lambda is 1/8 = 1/(2d).
  return (m[0] * h[0] * h[0] + m[1] * h[1] * h[1] + m[2] * h[2] * h[2] + m[3] * h[1] * h[2] +
          m[4] * h[0] * h[2] + m[5] * h[0] * h[1]) /
         4.0f;
}

std::array<float, 6> phase_reciprocal_metric(const refinement_job& job, int phase, int pattern) {
  std::array<float, 6> m{};
  for (int i = 0; i < 6; ++i) m[i] = job.profile_parameters[phase][6 + i][pattern];
  return m;
}

int integrated_block_top(const refinement_job& job, int phase) {
  int before = 0;
  // Only the current integrated_reflection_count of earlier phases counts, so a phase's top is
  // right only after those phases have been read.
  for (int q = 1; q < phase; ++q) before += job.phase_control[q].integrated_reflection_count;
  return IRS - before;
}

}  // namespace refine::models
