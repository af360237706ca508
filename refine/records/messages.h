// Messages of the refinement program: one line to the main window (or the cyclic log) with the
// " =>" prefix rule, and the stop box that shows a message and ends the program when it is fatal.
#pragma once

#include <string>
#include <string_view>

#include "platform/fatal.h"
#include "refine/records/job_records.h"

namespace refine::records {

// Creates the main window "Veltrane.99_Multi_Pattern" with its scrolling text on file number 6.
void open_main_window(refinement_job& job);

// Writes the trimmed text as one line where run_control.message_file_number says (6: the main
// window, else that file). The line starts with " =>" unless the text's first or second character
// is "="; an empty text writes two blanks.
void write_message(refinement_job& job, std::string_view text);

// The line as write_message_value writes it: the prefix (" =>" or three blanks), the trimmed
// text and by mode 1 the integer (I8), 2 the real (E12.4), 3 both (I8, "and ", E12.4).
std::string message_value_line(std::string_view text, int integer_value, float real_value,
                               int mode);
void write_message_value(refinement_job& job, std::string_view text, int integer_value,
                         float real_value, int mode);

// A fatal stop whose box has been shown.
struct shown_stop : platform::FatalStop {
  using platform::FatalStop::FatalStop;
};

// Shows the trimmed text in the "Stop/Warning Box" (file number 27) and waits for the user. A
// stop flag other than 0 then ends the program with a non-zero exit status (shown_stop), and the
// lines held back (platform::FileUnits::HeldLines) are dropped first; a warning's box waits
// among them in its turn.
void show_stop_box(refinement_job& job, std::string_view text, int stop_flag);
// show_stop_box with the stop flag set: the fatal stop of a routine that cannot go on.
[[noreturn]] void stop_program(refinement_job& job, std::string_view text);
// The box of a stop that came without one (a file that cannot be written or read, named with
// the reason by platform::FileUnits, or a routine below the job's records), shown as
// stop_program shows its own; nothing for a stop whose box was shown. The caller goes on with
// the stop (a script that does not answer the box leaves the stop as it came).
void show_box_of_stop(refinement_job& job, const platform::FatalStop& stop);

// Thrown after a box that ends the program normally (the template request): the main routine
// returns, so the program exits with status 0.
struct program_end {};

}  // namespace refine::records
