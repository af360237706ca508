// The writers that the end-of-run output calls besides its own: the control-file writer, the
// background and simulated-pattern files, the structure files, the integrated-intensity file,
// the plot files, the IGOR profile file, the listing table and printer plot, the phase
// contribution file and the phase reflection file.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Writes the whole control file from the job records with the tail values Iscale, Idif, 2Th1 and
// 2Th2 (over the control file when Pcr is 1, else the ".new" file).
void write_control_file(refinement_job& job, int iscale, int idif, float window_low,
                        float window_high);

// Background, difference or XYDATA file of a pattern by its Ppl.
void write_background_file(refinement_job& job, int pattern);
// Simulated pattern of a calculated pattern with Poisson noise (replaces Yobs).
void write_simulated_pattern(refinement_job& job, int pattern);

void write_structure_plot_file(refinement_job& job, int phase);
void write_ins_file(refinement_job& job, int pattern);
void write_fourier_input(refinement_job& job, int pattern);
void write_integrated_intensity_file(refinement_job& job, int intensity_count, int phase,
                                     int pattern);
void write_pl_files_listdirected(refinement_job& job, int pattern, int reflection_total,
                                 float background_min, float intensity_max);
void write_pl_files_formatted(refinement_job& job, int pattern, int reflection_total,
                              float background_min, float intensity_max);
void write_prf_igor(refinement_job& job, int pattern, int reflection_total, int phase_count,
                    int point_count);
void write_profile_table(refinement_job& job, int pattern);
void write_phase_contribution_file(refinement_job& job, int pattern, int phase);
void write_printer_plot(refinement_job& job, int pattern, int& iscale, int& idif);
void write_phase_hkl_file(refinement_job& job, int pattern, int reflection_total, int phase);

}  // namespace refine
