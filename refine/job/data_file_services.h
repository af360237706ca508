// STUB: the services of the data-file frame that the layout readers use (point limit, "DATT "
// record, the read stops). Stands in until the frame with its own declarations of these lands;
// then this header and data_file_services_seam.cpp go and the readers include the frame's header.
#pragma once

#include <string_view>

#include "refine/job/job_records.h"

namespace refine {

inline constexpr int accumulation_unit = 2;
inline constexpr int data_file_unit = 4;

// Refuses a point count above IDSZ before any point is stored: two report lines, then the stop.
void check_point_limit(refinement_job& job, int count);
// "DATT " with Numor, the data-set number and Tsample on the ".rpa" file, when Rpa > 0.
void write_datt_record(refinement_job& job, int n);
// "  Error on Intensity file, check your instr parameter! " and the end of the program.
[[noreturn]] void stop_data_read_error(refinement_job& job);
// " End of file *.DAT " and the end of the program.
[[noreturn]] void stop_data_end_of_file(refinement_job& job);
// A read whose status the layout does not test failed: ends the program with the error, the file
// and its number.
[[noreturn]] void stop_input_failure(refinement_job& job, int unit, std::string_view error);

}  // namespace refine
