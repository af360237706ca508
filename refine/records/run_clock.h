// The run clock of a job (elapsed time, reported as "CPU Time") and the date and time stamps of
// the listings.
#pragma once

#include <string>

#include "platform/system.h"
#include "refine/records/job_records.h"

namespace refine::records {

// Mode 1 starts the clock; mode 2 writes the time since the start to the window and the listing
// (a change of date between the two adds a day per date); other modes do nothing. The flag is
// not used. `now` is the current time (tests pass their own).
void report_cpu_time(refinement_job& job, int flag, int mode,
                     const platform::DateTime& now = platform::now());

// Returns the date as yyyymmdd and the time as hhmmss.sss and sets run_clock.date_time_text to
// "    Date: dd/mm/yyyy  Time: hh:mm:ss.sss" blank-padded to 70 characters.
void format_date_time(refinement_job& job, std::string& date, std::string& time,
                      const platform::DateTime& now = platform::now());

// "dd/mm/yyyy" and "hh:mm:ss.sss" from the yyyymmdd and hhmmss.sss texts.
std::string date_with_slashes(const std::string& date);
std::string time_with_colons(const std::string& time);

}  // namespace refine::records
