// STUB: stands in for the reading of the pattern parameters, data files and phases until it is
// built; the job keeps what the global section of the control file gave. Replace this file.
#include "refine/job/parameters_reader.h"

#include "refine/job/messages.h"

namespace refine {

void read_parameters_and_data(refinement_job& job) {
  write_message(job, " => read_parameters_and_data is not built yet: no phase or data was read");
}

}  // namespace refine
