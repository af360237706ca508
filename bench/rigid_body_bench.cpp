// Cost of one reflection's rigid-body structure factor (with and without derivatives) and of the
// once-per-cycle group update with the position derivatives, for a phase of sulfate groups.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/kit.h"
#include "refine/crystal/numeric.h"
#include "refine/crystal/rigid_body_structure_factor.h"
#include "refine/records/messages.h"

namespace {

using namespace refine::records;

// A P 21 21 21 phase of `groups` sulfate groups (angles, origin and one oxygen distance refined).
std::unique_ptr<refinement_job> sulfate_phase(int groups) {
  // The headless kit and its silenced scroll echo are set before the main window is opened and the
  // listing file is replaced.
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  auto job = std::make_unique<refinement_job>();
  open_main_window(*job);
  job->units.open_or_stop(listing_unit, "rigid_body_bench.out", platform::FileStatus::replace);
  job->run_control.Nph = 1;
  job->rigid_body_groups.rigid_body_files_written = 1;
  phase_control_record& pc = job->phase_control[1];
  pc.Jbt = 4;
  phase_symmetry& s = job->phase_symmetry[1];
  s.Nsym = 4;
  s.Cen = 1;
  s.operator_rotation_index = {1, 2, 3, 4};
  s.operator_translation[1] = {0.5f, 0, 0.5f};
  s.operator_translation[2] = {0, 0.5f, 0.5f};
  s.operator_translation[3] = {0.5f, 0.5f, 0};
  phase_metric_record& m = job->phase_metric_tensors[1];
  // An orthogonal cell of 9, 10 and 11; the inverse is taken from the Cartesian matrix before its
  // transpose, since each step reads the one before.
  refine::crystal::calc_cartesian_matrix({9.0f, 10.0f, 11.0f}, {90.0f, 90.0f, 90.0f}, m.cartesian_matrix);
  refine::crystal::invert_matrix_3x3(m.cartesian_matrix, m.inverse_cartesian);
  refine::crystal::transpose_matrix(m.inverse_cartesian.elements, m.inverse_cartesian_transposed.elements, 3);
  job->scattering_factors.scattering_species[1][1].assign(1, 'S');
  job->scattering_factors.delta_f1[1][1] = 0.2847f;
  // The counters n (atoms) and parameter (refined numbers) both start from 1, so group g holds
  // atoms 5g+1 to 5g+5.
  int n = 0, parameter = 0;
  for (int g = 0; g < groups; ++g) {
    for (int k = 1; k <= 5; ++k) {
      const int a = ++n;
      // A letter for each group and a digit for each atom: group 0 gives A1 to A5, group 1 gives
      // B1 to B5.
      job->atom_labels[a] = {char('A' + g), char('0' + k)};
      job->atom_types[a].assign(1, 'S');
      job->atom_pattern_scattering[a][1][0] = 1;
      auto& p = job->atom_parameters[a];
      p[5] = 1.0f;
      // Slot 9 is zero only for the first atom of a group, and slot 10 only for the first two.
      p[9] = k == 1 ? 0.0f : 1.47f;
      p[10] = k <= 2 ? 0.0f : 1.9106f;
      p[11] = 2.0944f * float(k);
      // The first atom carries six refined slots and the second one slot 9, so each group takes 7
      // parameter numbers: 14 for 2 groups, 70 for 10.
      if (k == 1) {
        p[6] = 1.0f, p[7] = 0.3f * float(g), p[8] = 0.7f, p[15] = 0.2f;
        p[12] = 0.1f * float(g), p[13] = 0.2f, p[14] = 0.3f;
        for (int slot : {7, 8, 15, 12, 13, 14}) {
          job->atom_parameter_numbers[a][slot] = ++parameter;
          job->atom_codes[a][slot] = 1.0f;
        }
      } else if (k == 2) {
        job->atom_parameter_numbers[a][9] = ++parameter;
        job->atom_codes[a][9] = 1.0f;
      }
    }
  }
  // Five atoms a group, so 2 groups give 10 atoms.
  pc.Nat = n;
  job->run_control.refined_count = parameter;
  return job;
}

void run_structure_factor(benchmark::State& state, bool with_derivatives) {
  auto job = sulfate_phase(static_cast<int>(state.range(0)));
  // Without derivatives only the refined count drops to zero; the atoms keep their parameter
  // numbers and codes.
  if (!with_derivatives) job->run_control.refined_count = 0;
  // The cycle stays 1 for every iteration, unlike the group update below, which gives each call a
  // new cycle.
  job->run_control.current_cycle = 1;
  for (auto _ : state) {
    const float f2 = refine::crystal::calc_rigid_body_structure_factor(*job, 1, 1, 1, {3, 2, 5}, 0.1f);
    benchmark::DoNotOptimize(f2);
  }
}

void BM_RigidBodyStructureFactor(benchmark::State& state) { run_structure_factor(state, false); }
void BM_RigidBodyStructureFactorWithDerivatives(benchmark::State& state) { run_structure_factor(state, true); }

// A new cycle every time: the groups rebuilt with their position derivatives.
void BM_RigidBodyGroupUpdate(benchmark::State& state) {
  auto job = sulfate_phase(static_cast<int>(state.range(0)));
  int cycle = 0;
  for (auto _ : state) {
    job->run_control.current_cycle = ++cycle;
    const float f2 = refine::crystal::calc_rigid_body_structure_factor(*job, 1, 1, 1, {3, 2, 5}, 0.1f);
    benchmark::DoNotOptimize(f2);
  }
}

// The argument is state.range(0), the number of groups: 2 and 10, that is 10 and 50 atoms.
BENCHMARK(BM_RigidBodyStructureFactor)->Arg(2)->Arg(10);
BENCHMARK(BM_RigidBodyStructureFactorWithDerivatives)->Arg(2)->Arg(10);
BENCHMARK(BM_RigidBodyGroupUpdate)->Arg(2)->Arg(10);

}  // namespace
