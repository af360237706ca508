// The job-file table: every file of a job is opened by an option number that fixes its file
// number, its name (built from the job code, the data code, the phase digit and the pattern
// suffix), its open status and the alternative names tried when the first cannot be opened.
#pragma once

#include <string>
#include <vector>

#include "platform/units.h"
#include "refine/records/job_records.h"

namespace refine::records {

// Sets the pattern suffix ("_1" ... "_5") for the rest of the job.
inline constexpr int multi_pattern_option = 1000;

// One file of an option: its file number, the names tried in order and the open status.
struct job_file_entry {
  int file_number = 0;
  std::vector<std::string> names;
  platform::FileStatus status = platform::FileStatus::unknown;
};

// The files of an option for a pattern and a phase (two for option 2, the listing and the
// summary; none for an option that is not in the table). Pure: opens nothing.
std::vector<job_file_entry> job_file_plan(const refinement_job& job, int option, int pattern,
                                          int phase);

// Opens the option's file(s). Option 1000 sets the pattern suffix instead. A file that cannot be
// opened ends the program through the stop box with a message naming it and its file number
// and, in report_open_error's message, why it could not be opened.
void open_job_file(refinement_job& job, int option, int pattern, int phase);

// Finishes first what a run ended on its way left of the replacement of the files that the named
// one was replaced with (platform::recover_file_set), and says what it did in the window and in
// the listing (once it is open: see list_recoveries). When the replacement can be neither
// completed nor undone, the files are left mixed, and the program stops saying so.
void recover_job_file(refinement_job& job, const std::string& name);
// Writes to the listing what the recoveries said before it was open.
void list_recoveries(refinement_job& job);

// " => Error opening file: <job_file_name> Unit:<I2>" and, after ": ", why the last open failed
// (platform::FileUnits::last_error), in the stop box; ends the program.
[[noreturn]] void report_open_error(refinement_job& job, int file_number);

}  // namespace refine::records
