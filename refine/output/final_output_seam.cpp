// STUB: stands in for the integrated-intensity file until its writer is built: it says in the
// main window that the file is not written.
#include "refine/output/final_output_services.h"
#include "refine/records/messages.h"

namespace refine::output {

using namespace refine::records;

void write_integrated_intensity_file(refinement_job& job, int, int, int) {
  write_message(job, " => The integrated-intensity file (.int) is not written yet");
}

}  // namespace refine::output
