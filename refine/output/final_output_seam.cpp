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

void write_structure_plot_file(refinement_job& job, int) {
  not_written(job, "The structure-drawing file (.sch)");
}
void write_ins_file(refinement_job& job, int) { not_written(job, "The structure-refinement file (.ins)"); }
void write_fourier_input(refinement_job& job, int) { not_written(job, "The Fourier input file (.inp)"); }
void write_phase_hkl_file(refinement_job& job, int, int, int) {
  not_written(job, "The phase reflection file (.hkl)");
}
void write_integrated_intensity_file(refinement_job& job, int, int, int) {
  not_written(job, "The integrated-intensity file (.int)");
}
void write_atoms_file(refinement_job& job, int, int) { not_written(job, "The atoms file (.atm)"); }

}  // namespace refine
