// The job driver: clock, files, banner and time stamps around reading, cycles or search, and the
// final output.
#include "refine/job/job_driver.h"

#include <map>
#include <string>

#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "refine/engine/cycle_driver.h"
#include "refine/job/control_file_reader.h"
#include "refine/job/final_output.h"
#include "refine/job/template_pcr.h"
#include "refine/models/configuration_search.h"
#include "refine/models/integrated_intensities.h"
#include "refine/output/job_progress_plot.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"
#include "refine/records/run_clock.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::engine;
using namespace refine::output;
using namespace refine::models;

namespace {

void write_banner(refinement_job& job, int unit) {
  const std::string indent(8, ' ');
  const std::string stars(56, '*');
  for (const char* line : {"", ""}) job.units.write_line(unit, line);
  for (const std::string& text :
       {stars, std::string("** PROGRAM VELTRANE.99 (Version 0.3") + ") **", stars,
        std::string("              M U L T I -- P A T T E R N"),
        std::string("   Rietveld, Profile Matching & Integrated Intensity"),
        std::string("        Refinement of X-ray and/or Neutron Data")})
    job.units.write_line(unit, indent + text);
  for (const char* line : {"", ""}) job.units.write_line(unit, line);
}

// " => START Date:" or " => END   Date:" with the date and time of the last stamp.
std::string time_stamp_line(const std::string& head, const std::string& date,
                            const std::string& time) {
  return head + date_with_slashes(date) + "  Time => " + time_with_colons(time);
}

// The routines of the models and the output that the cycles call (the engine puts in its own);
// a routine that a test has put in place stays.
void complete_job_routines(cycle_routine_table& r) {
  if (!r.calc_integrated_intensities) r.calc_integrated_intensities = calc_integrated_intensities;
  if (!r.write_integrated_intensity_results)
    r.write_integrated_intensity_results = write_integrated_intensity_results;
  if (!r.plot_refinement_progress) r.plot_refinement_progress = plot_refinement_progress;
}

// The listing and the summary once closed whole, by unit, with their names: a stop that comes
// after their close (at the summary's close, or as the control file replaces the old one) still
// ends them with its line.
using closed_files = std::map<int, std::string>;

void close_listed_file(refinement_job& job, int unit, closed_files& closed) {
  const std::string name = job.units.file_name(unit);
  job.units.close(unit);
  closed[unit] = name;
}

// A stop that ends a job says so in its listing and summary: an empty line and the stop's line,
// as the stop box and the screen show it. Each file gets its line on its own: one that cannot be
// written (the stop may be that very failure) is left as it is, and the other still gets it, at
// its end when it was closed already.
void write_stop_line(refinement_job& job, const closed_files& closed, const std::string& text) {
  for (int unit : {listing_unit, summary_unit}) {
    const auto was_closed = closed.find(unit);
    try {
      if (was_closed != closed.end()) {
        if (!job.units.open(unit, was_closed->second, platform::FileStatus::append)) continue;
      } else if (!job.units.is_open(unit)) {
        continue;
      }
      job.units.write_line(unit, "");
      job.units.write_line(unit, text);
      if (was_closed != closed.end()) job.units.close(unit);
    } catch (const platform::FatalStop&) {
    }
  }
}

// The job once its listing and summary are open: banner, time stamps, reading, cycles or search,
// final output, and the replacement of the control file.
void run_listed_job(refinement_job& job, const std::string& code, bool records_used,
                    closed_files& closed) {
  write_banner(job, listing_unit);
  write_banner(job, summary_unit);

  std::string date, time;
  format_date_time(job, date, time);
  for (int unit : {listing_unit, summary_unit}) {
    job.units.write_line(unit, job.run_clock.date_time_text);
    job.units.write_line(unit, "");
  }
  write_message(job, " ");
  write_message(job, time_stamp_line(" => START Date:", date, time));
  for (int unit : {listing_unit, summary_unit})
    job.units.write_line(unit, " => PCR file code: " + code);
  list_recoveries(job);

  int job_stopped = 0;
  if (records_used) init_control_variables(job);
  complete_job_routines(job.cycle_routines);
  read_control_file(job);

  if (job.run_control.Cry == 2 || job.run_control.Cry == -2)
    search_starting_configuration(job, 1);
  else
    run_refinement_cycles(job, job_stopped, job.run_control.refined_count);
  if (job_stopped == 0) write_final_output(job, NPHT);

  report_cpu_time(job, 0, 2);
  format_date_time(job, date, time);
  for (int unit : {listing_unit, summary_unit}) {
    job.units.write_line(unit, "");
    job.units.write_line(unit, " => Run finished at: " + job.run_clock.date_time_text);
  }
  write_message(job, " ");
  write_message(job, time_stamp_line(" => END   Date:", date, time));
  close_listed_file(job, listing_unit, closed);
  close_listed_file(job, summary_unit, closed);
  // Last: the rewritten control file and the files that were also inputs of the run replace
  // the old ones only now that the run has ended well, once each of them is written whole.
  job.units.defer_replacement(control_file_unit);
  job.units.close(control_file_unit);
  job.units.make_deferred_replacements();
}

}  // namespace

void run_job(refinement_job& job) {
  job.job_files.file_suffix_mode = 0;
  job.units.forget_read_files();
  report_cpu_time(job, 0, 1);
  open_job_file(job, 1, 1, 1);

  const std::string code(common::trim_right(job.job_code));
  // Records built for this run are at their defaults already: a fresh copy is made only for the
  // jobs that follow another.
  const bool records_used = job.jobs_begun++ > 0;
  if (code == "starting") {
    if (records_used) init_control_variables(job);
    create_template_pcr(job);
    job.units.close(control_file_unit);
    show_stop_box(job, " Template File: 'starting.pcr' has been created", 0);
    throw program_end{};
  }

  closed_files closed;
  try {
    // A summary that cannot be opened stops the run with the listing open: the listing ends
    // with the stop line.
    open_job_file(job, 2, 1, 1);
    run_listed_job(job, code, records_used, closed);
  } catch (const platform::FatalStop& stop) {
    write_stop_line(job, closed, stop.what());
    throw;
  }
}

}  // namespace refine::job
