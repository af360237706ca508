// The engine's own routines of a cycle (records/cycle_routine_table.h).
#pragma once

#include "refine/records/cycle_routine_table.h"

namespace refine::engine {

// Puts the engine's own routine into every entry of the table that is empty: the contributing
// reflections, the reflection and point routines, the agreement factors, the restraints and the
// cycle results. The integrated intensities and the progress plot are not the engine's.
void complete_cycle_routines(records::cycle_routine_table& routines);

}  // namespace refine::engine
