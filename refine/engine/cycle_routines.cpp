// The engine's own routines of a cycle (see cycle_routines.h).
#include "refine/engine/cycle_routines.h"

#include "refine/engine/agreement_factors.h"
#include "refine/engine/contributing_reflections.h"
#include "refine/engine/cycle_results.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/point_calculation.h"

namespace refine::engine {

using namespace refine::records;

namespace {

// Puts `own` into `entry` only where `entry` converts to false, so any routine set before this
// call is kept rather than replaced.
template <class F, class G>
void fill(F& entry, const G& own) {
  if (!entry) entry = own;
}

}  // namespace

void complete_cycle_routines(cycle_routine_table& r) {
  fill(r.order_contributing_reflections, engine::order_contributing_reflections);
  // Index 0 of the reflection and point tables takes the 2-theta routines, 1 the time-of-flight
  // ones and 2 the energy ones, the same order in both tables.
  fill(r.calc_reflection[0], calc_reflection_2theta);
  fill(r.calc_reflection[1], calc_reflection_tof);
  fill(r.calc_reflection[2], calc_reflection_energy);
  fill(r.calc_point[0], calc_point_2theta);
  fill(r.calc_point[1], calc_point_tof);
  fill(r.calc_point[2], calc_point_energy);
  fill(r.calc_agreement_factors, engine::calc_agreement_factors);
  fill(r.add_distance_restraints, engine::add_distance_restraints);
  // Entries not named here are left as they are.
  fill(r.write_cycle_results, engine::write_cycle_results);
}

}  // namespace refine::engine
