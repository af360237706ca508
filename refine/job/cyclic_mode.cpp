// The cyclic mode: the control-file code, the data-file prefix and a range of numbers typed in
// the main window; one job per numbered ".dat" file that exists, with every message in the log
// file, one chi-square line per run in the window, and the run's listing and summary deleted.
#include "refine/job/cyclic_mode.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "platform/system.h"
#include "refine/job/job_driver.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

std::string typed_line(refinement_job& job) {
  std::string line;
  job.units.read_line(main_window_unit, line);
  return line;
}

// The first value of a typed line; a line without a number ends the program.
int typed_number(refinement_job& job, std::string_view prompt) {
  write_message(job, prompt);
  const std::string line = typed_line(job);
  int value = 0;
  try {
    common::read_free(line, value);
  } catch (const common::field_error& e) {
    platform::fatal_stop("Error reading a number typed in the main window: \"" + line + "\": " +
                         e.reason());
  }
  return value;
}

void write_log_banner(refinement_job& job) {
  const std::string stars = std::string(8, ' ') + std::string(56, '*');
  const std::string indent(5, ' ');
  for (const std::string& line :
       {std::string(" "), std::string(), stars,
        indent + "   ** PROGRAM VELTRANE.99 (Version 0.3" + ") **", stars,
        indent + "      Rietveld, Profile Matching & Integrated Intensity",
        indent + "           Refinement of X-ray and/or Neutron Data",
        indent + "        (Single_Pattern: Windows-version - CYCLIC mode)", std::string(),
        std::string("                     L O G   F I L E"), std::string(), std::string()})
    job.units.write_line(cyclic_log_unit, line);
}

// Deletes one file of the job by its full name; a failure is written to the log.
void delete_job_file(refinement_job& job, const std::string& name) {
  const std::string full_name = platform::current_folder() + name;
  std::error_code error;
  std::filesystem::remove(full_name, error);  // a file that is not there is no failure
  if (error) write_message(job, " => Could not delete the file: " + full_name + " (" + error.message() + ")");
}

}  // namespace

void run_cyclic_mode(refinement_job& job) { run_cyclic_mode(job, run_job); }

void run_cyclic_mode(refinement_job& job, const std::function<void(refinement_job&)>& run_one_job) {
  auto& rc = job.run_control;
  job.job_code.clear();
  write_message(job, "  ==> Code of the starting *.pcr file (xx for xx.pcr): ");
  job.job_code = std::string(common::trim_right(typed_line(job)));
  const std::string code = job.job_code;
  const std::size_t width = std::max<std::size_t>(code.size(), 17);
  std::string shown = code;
  shown.resize(width, ' ');

  write_message(job, "  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
  write_message(job, std::string(31, ' ') + "(<cr> =" + shown + "): ");
  // The code is taken whole, however long: cut short it would name another series of files.
  std::string data_code(common::trim_right(typed_line(job)));
  if (data_code.empty()) data_code = code;
  const std::string prefix = data_code;
  job.data_file_names[1] = data_code;

  const int first_number = typed_number(job, "  ==> Number of the starting *.dat file: ");
  const int last_number = typed_number(job, "  ==> Number of the     last *.dat file: ");
  const int number_step = last_number < first_number ? -1 : 1;

  rc.message_file_number = cyclic_log_unit;
  job.units.open_or_stop(cyclic_log_unit, code + ".log", platform::FileStatus::replace);
  write_log_banner(job);
  job.units.write_line(cyclic_log_unit, " => Analysis of data files of code: " + prefix);
  job.units.write_line(cyclic_log_unit, common::fmt_widened("(A,I4,A,I4)", "    between  numbers ",
                                                            first_number, " and ", last_number));
  job.units.write_line(cyclic_log_unit, " => The code of the starting *.pcr file is:" + code);
  for (int k = 0; k < 2; ++k) job.units.write_line(main_window_unit, " ");

  const int runs = (last_number - first_number + number_step) / number_step;
  int number = first_number;
  for (int run = 1; run <= runs; ++run, number += number_step) {
    job.data_file_names[1] = prefix + std::to_string(number);
    if (!platform::file_exists(job.data_file_names[1] + ".dat")) continue;
    run_one_job(job);
    rc.message_file_number = main_window_unit;
    write_message(job, std::string(9, ' ') + " ##### " + job.data_file_names[1] + ": Chi2 = " +
                           common::fmt_widened("(E12.3)", job.pattern_statistics.global_chi2) +
                           "  #####");
    rc.message_file_number = cyclic_log_unit;
    // The run's listing and summary go before the next number is run; the code is never handed
    // to a command interpreter.
    delete_job_file(job, code + ".out");
    delete_job_file(job, code + ".sum");
    job.units.write_line(cyclic_log_unit, std::string(80, '-'));
  }
  rc.message_file_number = main_window_unit;
  write_message(job, " => Normal end...");
}

}  // namespace refine::job
