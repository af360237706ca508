// STUB: stands in for the incident-spectrum normalisation until it is built; the intensities
// stay as read. Replace this file with the normalisation.
#include "refine/job/incident_spectrum.h"

#include "refine/job/messages.h"

namespace refine {

void normalize_incident_spectrum(refinement_job& job, int /*pattern*/) {
  write_message(job, " => normalize_incident_spectrum is not built yet: intensities kept as read");
}

}  // namespace refine
