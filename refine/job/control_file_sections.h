// The sections of the control file's global section that read_control_file reads in turn.
#pragma once

#include <string>
#include <string_view>

#include "refine/records/file_lines.h"
#include "refine/records/job_records.h"

namespace refine::job {

// Run conditions written while the main flags are checked.
void write_data_file_line(records::refinement_job& job, int pattern);
void write_pattern_run_conditions(records::refinement_job& job, int pattern);

// Auxiliary files of a pattern.
void read_numerical_peak_shapes(records::refinement_job& job);
void read_intensity_corrections(records::refinement_job& job, int pattern);

// Output flags with their forced settings, the ".sym" and ".rpa" files, the instrument lines and
// the cycle lines.
void read_output_and_instrument_lines(records::refinement_job& job);

// Background points, excluded regions and additional scattering-factor entries.
void read_background_and_excluded_regions(records::refinement_job& job);
void read_scattering_factor_entries(records::refinement_job& job);

}  // namespace refine::job
