// Lines to the job's files (one or more, '\n' between them) and the lines of a file that a
// reader reads itself, with the stop that names the file, its number and the line.
#pragma once

#include <string>
#include <string_view>

#include "refine/records/job_records.h"

namespace refine::records {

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

}  // namespace refine::records
