// STUB: stands in for the writers that are not built yet: each says in the main window which
// file it has not written. Replace each with its writer.
#include <string>

#include "refine/job/messages.h"
#include "refine/output/final_output.h"
#include "refine/output/final_output_services.h"

namespace refine {
namespace {

void not_written(refinement_job& job, const std::string& what) {
  write_message(job, " => " + what + " is not written yet");
}

}  // namespace

void write_integrated_intensity_file(refinement_job& job, int, int, int) {
  not_written(job, "The integrated-intensity file (.int)");
}
void write_prf_igor(refinement_job& job, int, int, int, int) {
  not_written(job, "The profile file in the IGOR layout");
}

}  // namespace refine
