// The routines through which the least-squares cycles compute the profiles, the agreement,
// the restraints and the cycle results, and the routines of the integrated intensities and the
// progress plot that the cycles call. The cycles take the engine's own routine for every entry
// left empty (and skip the integrated intensities and the plot when nobody put them in); the
// job driver puts in the models' and the output's routines; a test can put a model of its own in
// their place (a linear model, say) and run the real cycles on it.
#pragma once

#include <array>
#include <functional>

namespace refine::records {

struct refinement_job;

struct cycle_routine_table {
  // (pattern, number of points)
  std::function<void(refinement_job&, int, int)> order_contributing_reflections;
  // By abscissa kind Uni 0 (2theta), 1 (time of flight), 2 (energy):
  // the reflection routine (reflection, pattern) and the point routine (point, pattern, x).
  std::array<std::function<void(refinement_job&, int, int)>, 3> calc_reflection;
  std::array<std::function<void(refinement_job&, int, int, float)>, 3> calc_point;
  // (pattern, number of refined parameters)
  std::function<void(refinement_job&, int, int)> calc_integrated_intensities;
  // (pattern, cycle, final-pass code)
  std::function<void(refinement_job&, int, int, int)> calc_agreement_factors;
  // (pattern, phase, mode)
  std::function<void(refinement_job&, int, int, int)> write_integrated_intensity_results;
  // (chi2 of the cycle)
  std::function<void(refinement_job&, float)> add_distance_restraints;
  // (cycle, final-pass code)
  std::function<void(refinement_job&, int, int)> write_cycle_results;
  // (current cycle)
  std::function<void(refinement_job&, int)> plot_refinement_progress;
};

}  // namespace refine::records
