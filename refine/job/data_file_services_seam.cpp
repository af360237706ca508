// STUB: the data-file frame's services for the layout readers, as the frame defines them.
// Replace by the frame (see data_file_services.h).
#include "refine/job/data_file_services.h"

#include <string>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "refine/job/messages.h"

namespace refine {

// A count equal to IDSZ passes. Above it, the listing gets the two-line form and the main window
// the one-line form before the stop.
void check_point_limit(refinement_job& job, int count) {
  if (count <= IDSZ) return;
  job.units.write_line(listing_unit, common::fmt("(A,I5,A,/,22X,I5,A)", " => Program can handle",
                                                 IDSZ, " points, ", count, " points were input"));
  write_message(job, common::fmt("(A,I5,A,I5,A)", " => Program can handle", IDSZ, " points, ",
                                 count, " points were input"));
  stop_program(job, " Too many points ");
}

// Only when Rpa is above 0. Numor is converted to an integer for its I8 field, followed by the
// data-set number in I4 and Tsample in F12.2.
void write_datt_record(refinement_job& job, int n) {
  if (job.run_control.Rpa <= 0) return;
  const pattern_control_record& pc = job.pattern_control[n];
  job.units.write_line(accumulation_unit,
                       common::fmt("(A,I8,I4,F12.2)", "DATT ", static_cast<int>(pc.Numor),
                                   job.data_set_number, pc.Tsample));
}

void stop_data_read_error(refinement_job& job) {
  stop_program(job, "  Error on Intensity file, check your instr parameter! ");
}

void stop_data_end_of_file(refinement_job& job) { stop_program(job, " End of file *.DAT "); }

// The message names the error text, the file name the unit holds and the unit number.
void stop_input_failure(refinement_job& job, int unit, std::string_view error) {
  platform::fatal_stop("I/O error: " + std::string(error) + ", file " + job.units.file_name(unit) +
                       ", unit " + std::to_string(unit));
}

}  // namespace refine
