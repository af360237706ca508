// The intensity data file of one pattern: the frame shared by every layout (open, the layout of
// the instrument code read by common/formats, point reduction, extrapolated abscissa), and the
// refinement program's messages and stops for what the layouts report.
#pragma once

#include <string_view>

#include "refine/job/find_fmt.h"
#include "refine/records/job_records.h"

namespace refine::job {

inline constexpr int accumulation_unit = 2;

// Reads the data file of pattern n (option 5) into its point tables, point_count, constant_step,
// Thmin, Step, Thmax, Cnorm and, where the layout gives them, Tsample and Numor.
void read_data_file(records::refinement_job& job, int n);

// Reads the rest of the open data file (file number 4) in the layout of instrument code `ins`
// into pattern n: its points, range, Cnorm and, where the layout gives them, Tsample, Numor and
// the data-set number. The layout's report lines go to the listing, the summary, the main window
// and (when Rpa > 0) the ".rpa" file; a file that cannot be read ends the program with the
// layout's message.
void read_data_layout(records::refinement_job& job, int n, int ins);

// Refuses a point count above IDSZ before any point is stored: two report lines, then the stop.
void check_point_limit(records::refinement_job& job, int count);
// "  Error on Intensity file, check your instr parameter! " and the end of the program.
[[noreturn]] void stop_data_read_error(records::refinement_job& job);
// " End of file *.DAT " and the end of the program.
[[noreturn]] void stop_data_end_of_file(records::refinement_job& job);
// A read whose status the layout does not test failed: ends the program with the error, the file
// and its number.
[[noreturn]] void stop_input_failure(records::refinement_job& job, int unit,
                                     std::string_view error);

}  // namespace refine::job
