// STUB: stands in for the rigid bodies, integrated intensities and configuration search until
// they are built. Replace this file with them.
#include "refine/models/configuration_search.h"
#include "refine/models/model_services.h"
#include "refine/records/messages.h"

namespace refine::models {

using namespace refine::records;

void search_starting_configuration(refinement_job& job, int /*pattern*/) {
  write_message(job, " => search_starting_configuration is not built yet: no search was run");
}

void read_integrated_intensities(refinement_job& job, int, int phase) {
  write_message_value(job, " => read_integrated_intensities is not built yet: no observation of phase ",
                      phase, 0, 1);
}

}  // namespace refine::models
