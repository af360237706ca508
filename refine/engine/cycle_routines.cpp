// The engine's own routines of a cycle (see cycle_routines.h).
#include "refine/engine/cycle_routines.h"

#include "refine/engine/agreement_factors.h"
#include "refine/engine/contributing_reflections.h"
#include "refine/engine/cycle_results.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/point_calculation.h"
#include "refine/models/integrated_intensities.h"
#include "refine/output/job_progress_plot.h"

namespace refine {

cycle_routine_table::cycle_routine_table()
    : order_contributing_reflections(refine::order_contributing_reflections),
      calc_reflection{calc_reflection_2theta, calc_reflection_tof, calc_reflection_energy},
      calc_point{calc_point_2theta, calc_point_tof, calc_point_energy},
      calc_integrated_intensities(refine::calc_integrated_intensities),
      calc_agreement_factors(refine::calc_agreement_factors),
      write_integrated_intensity_results(refine::write_integrated_intensity_results),
      add_distance_restraints(refine::add_distance_restraints),
      write_cycle_results(refine::write_cycle_results),
      plot_refinement_progress(refine::plot_refinement_progress) {}

}  // namespace refine
