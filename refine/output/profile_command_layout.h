// The profile file of a pattern in its command layout (Prf 2): data waves of the abscissa, the
// observed, calculated and difference intensities, one tick wave a phase and one wave an excluded
// region, then "X " command lines that display them with colours, offsets, labels and a text box.
#pragma once

#include "platform/system.h"
#include "refine/records/job_records.h"

namespace refine::output {

// Writes pattern p's profile file on the open profile-file unit (17) and closes it; nref the
// reflections of all phases, nph the phases, npts the points. `now` stamps the text box and the
// closing comment (tests pass their own).
void write_prf_command_layout(records::refinement_job& job, int p, int nref, int nph, int npts,
                              const platform::DateTime& now = platform::now());

}  // namespace refine::output
