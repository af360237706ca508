// Test support: a job with phases of kind 4 built record by record (cell and its matrices,
// operators, atoms with their parameters and codes, neutron species), its listing and summary
// open on files, and the rigid-body structure factor of one reflection.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "refine/crystal/numeric.h"
#include "refine/crystal/rigid_body_structure_factor.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

// Small double-precision matrices for the tests' independent computations, [row][column].
using mat3d = std::array<std::array<double, 3>, 3>;
using vec3d = std::array<double, 3>;

inline mat3d product(const mat3d& a, const mat3d& b) {
  mat3d c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}
inline mat3d transposed(const mat3d& a) {
  mat3d t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
  return t;
}
inline vec3d mat_vec(const mat3d& a, const vec3d& v) {
  vec3d out{};
  for (int i = 0; i < 3; ++i) out[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
  return out;
}

struct rigid_body_job {
  std::unique_ptr<records::refinement_job> job = fresh_job_with_window();
  int cycle = 0;

  explicit rigid_body_job(const std::string& code = "rb") {
    job->job_code = code;
    job->job_title = "Rigid-body test job";
    job->units.open_or_stop(records::listing_unit, code + ".out", platform::FileStatus::replace);
    job->units.open_or_stop(records::summary_unit, code + ".sum", platform::FileStatus::replace);
    setup_records();
  }

  // The records of a one-phase job of kind 4 in P 1 with the species C, O and S (again after
  // the job's reset).
  void setup_records() {
    job->run_control.Nph = 1;
    job->run_control.NCY = 5;
    job->phase_control[1].Jbt = 4;
    set_symmetry(1, {{1, {0, 0, 0}}}, 1, "P 1");
    neutron_species(1, "C", 0.6646f);
    neutron_species(2, "O", 0.5803f);
    neutron_species(3, "S", 0.2847f, 0.05f);
  }

  // The cell of a phase (pattern 1) with its orthogonalisation matrix and inverses.
  void set_cell(int phase, std::array<float, 6> cell) {
    for (int k = 0; k < 6; ++k) job->phase_cell[phase][1][k + 1] = cell[k];
    records::phase_metric_record& metric = job->phase_metric_tensors[phase];
    crystal::calc_cartesian_matrix({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]},
                                   metric.cartesian_matrix);
    crystal::invert_matrix_3x3(metric.cartesian_matrix, metric.inverse_cartesian);
    crystal::transpose_matrix(metric.inverse_cartesian.elements,
                              metric.inverse_cartesian_transposed.elements, 3);
  }

  // Operators as (signed rotation-table index, translation).
  void set_symmetry(int phase, const std::vector<std::pair<int, std::array<float, 3>>>& ops, int cen,
                    const std::string& symbol) {
    records::phase_symmetry& s = job->phase_symmetry[phase];
    s.Nsym = static_cast<int>(ops.size());
    s.Cen = cen;
    for (std::size_t k = 0; k < ops.size(); ++k) {
      s.operator_rotation_index[k] = ops[k].first;
      s.operator_translation[k] = ops[k].second;
    }
    job->phase_control[phase].Nsym = s.Nsym;
    job->phase_control[phase].Cen = cen;
    job->space_group_symbols[phase] = symbol;
  }

  void neutron_species(int slot, const std::string& name, float b, float b_imaginary = 0) {
    auto& sf = job->scattering_factors;
    sf.scattering_species[slot][1] = name;
    sf.delta_f1[slot][1] = b;
    sf.delta_f2[slot][1] = b_imaginary;
  }

  // Adds an atom to `phase` (phases filled in order) with the given parameters P1 ... P16;
  // returns its job-wide number. Its species is the slot named like its type.
  int add_atom(int phase, const std::string& label, const std::string& type,
               const std::map<int, float>& parameters) {
    int offset = 0;
    for (int q = 1; q <= phase; ++q) offset += job->phase_control[q].Nat;
    const int a = offset + 1;
    ++job->phase_control[phase].Nat;
    job->atom_labels[a] = label;
    job->atom_types[a] = type;
    job->atom_parameters[a][5] = 1.0f;
    for (const auto& [slot, value] : parameters) job->atom_parameters[a][slot] = value;
    for (int s = 1; s <= records::N_SPE; ++s)
      if (job->scattering_factors.scattering_species[s][1] == type)
        job->atom_pattern_scattering[a][1][0] = s;
    return a;
  }

  // Refines slot `slot` of atom `a` as parameter n with multiplier m.
  void refine_atom(int a, int slot, int n, float m = 1.0f) {
    job->atom_parameter_numbers[a][slot] = n;
    job->atom_codes[a][slot] = m;
    job->run_control.refined_count = std::max(job->run_control.refined_count, n);
  }
  void refine_profile(int phase, int slot, int n, float m = 1.0f) {
    job->profile_parameter_numbers[phase][slot][1] = n;
    job->profile_codes[phase][slot][1] = m;
    job->run_control.refined_count = std::max(job->run_control.refined_count, n);
  }
  float& profile(int phase, int slot) { return job->profile_parameters[phase][slot][1]; }
  float& p(int a, int slot) { return job->atom_parameters[a][slot]; }

  float s2_of(int phase, const std::array<float, 3>& h) const {
    const records::matrix3& n = job->phase_metric_tensors[phase].inverse_cartesian_transposed;
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
      const float q = n(i, 0) * h[0] + n(i, 1) * h[1] + n(i, 2) * h[2];
      sum += q * q;
    }
    return sum / 4;
  }

  // The groups rebuilt (a new cycle) and F^2 of reflection 1 with its derivatives.
  float f2(const std::array<float, 3>& h, int phase = 1) {
    job->run_control.current_cycle = ++cycle;
    for (float& d : job->derivative_vector) d = 0;
    return crystal::calc_rigid_body_structure_factor(*job, 1, 1, phase, h, s2_of(phase, h));
  }

  // The groups rebuilt as in a new cycle, without a reflection.
  void update(int phase = 1) {
    const float f = f2({1, 0, 0}, phase);
    (void)f;
  }
};

}  // namespace refine::testing
