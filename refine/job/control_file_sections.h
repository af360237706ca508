// The sections of the control file's global section that read_control_file reads in turn, and
// the listing and summary writes they share.
#pragma once

#include <string>
#include <string_view>

#include "refine/job/job_records.h"

namespace refine {

// One or more lines ('\n' between them) to a file, the listing, the summary, or both.
void write_lines(refinement_job& job, int file_number, std::string_view lines);
void write_listing(refinement_job& job, std::string_view lines);
void write_summary(refinement_job& job, std::string_view lines);
void write_listing_and_summary(refinement_job& job, std::string_view lines);

// Reads the next line of a file that the reader reads itself (no comment skipping); the end of
// the file ends the program with the file, its number and the line.
void read_own_line(refinement_job& job, int file_number, std::string& line);
// A value that a free-format read of that file cannot take ends the program the same way.
[[noreturn]] void stop_on_unreadable_line(refinement_job& job, int file_number, int line_number,
                                          std::string_view reason);

// Run conditions written while the main flags are checked.
void write_data_file_line(refinement_job& job, int pattern);
void write_pattern_run_conditions(refinement_job& job, int pattern);

// Auxiliary files of a pattern.
void read_numerical_peak_shapes(refinement_job& job);
void read_intensity_corrections(refinement_job& job, int pattern);

// Output flags with their forced settings, the ".sym" and ".rpa" files, the instrument lines and
// the cycle lines.
void read_output_and_instrument_lines(refinement_job& job);

// Background points, excluded regions and additional scattering-factor entries.
void read_background_and_excluded_regions(refinement_job& job);
void read_scattering_factor_entries(refinement_job& job);

}  // namespace refine
