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

void write_control_file(refinement_job& job, int, int, float, float) {
  not_written(job, "The new control file");
}
void write_background_file(refinement_job& job, int) { not_written(job, "The background file (.bac)"); }
void write_simulated_pattern(refinement_job& job, int) {
  not_written(job, "The simulated pattern (.sim)");
}
void write_structure_plot_file(refinement_job& job, int) {
  not_written(job, "The structure-drawing file (.sch)");
}
void write_ins_file(refinement_job& job, int) { not_written(job, "The structure-refinement file (.ins)"); }
void write_fourier_input(refinement_job& job, int) { not_written(job, "The Fourier input file (.inp)"); }
void write_integrated_intensity_file(refinement_job& job, int, int, int) {
  not_written(job, "The integrated-intensity file (.int)");
}
void write_pl_files_listdirected(refinement_job& job, int, int, float, float) {
  not_written(job, "The plot files (.pl1, .pl2)");
}
void write_pl_files_formatted(refinement_job& job, int, int, float, float) {
  not_written(job, "The plot files (.pl1, .pl2)");
}
void write_prf_igor(refinement_job& job, int, int, int, int) {
  not_written(job, "The profile file in the IGOR layout");
}
void write_profile_table(refinement_job& job, int) { not_written(job, "The profile table of the listing"); }
void write_phase_contribution_file(refinement_job& job, int, int) {
  not_written(job, "The phase contribution file (.sub)");
}
void write_printer_plot(refinement_job& job, int, int, int) {
  not_written(job, "The line-printer plot");
}
void write_phase_hkl_file(refinement_job& job, int, int, int) {
  not_written(job, "The phase reflection file (.hkl)");
}
void write_atoms_file(refinement_job& job, int, int) { not_written(job, "The atoms file (.atm)"); }

}  // namespace refine
