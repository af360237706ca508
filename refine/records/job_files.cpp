// The job-file table and its open routine.
#include "refine/records/job_files.h"

#include <algorithm>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/file_set.h"
#include "refine/records/messages.h"

namespace refine::records {
namespace {

using platform::FileStatus;

std::string trimmed(const std::string& text) { return std::string(common::trim_right(text)); }

bool uses_phase_digit(int option) {
  return option == 6 || option == 10 || option == 15 || option == 18 || option == 19 ||
         option == 22;
}

}  // namespace

std::vector<job_file_entry> job_file_plan(const refinement_job& job, int option, int pattern,
                                          int phase) {
  const std::string c = trimmed(job.job_code);
  const bool known_pattern = pattern >= 1 && pattern <= NPATT;
  const std::string d = known_pattern ? trimmed(job.data_file_names[pattern]) : std::string();
  std::string s;  // the pattern suffix
  if (job.job_files.file_suffix_mode == 1) s.append("_").append(std::to_string(pattern));
  const std::string n = phase >= 1 && phase <= NPHT ? std::string(1, char('0' + phase)) : "";
  const FileStatus old = FileStatus::old_file;
  const FileStatus unknown = FileStatus::unknown;
  const FileStatus append = FileStatus::append;
  switch (option) {
    case 1: return {{control_file_unit, {c + ".pcr"}, c == "starting" ? unknown : old}};
    case 2: return {{listing_unit, {c + ".out"}, unknown}, {summary_unit, {c + ".sum"}, unknown}};
    case 3: return {{3, {c + ".sym"}, unknown}};
    case 4: return {{2, {c + ".rpa"}, append}};
    case 5: return {{4, {d + ".dat", d + ".uxd", d + ".acq"}, old}};
    case 6: return {{15, {c + n + s + ".hkl", d + s + ".int", "hkl" + n + s + ".hkl"}, old}};
    case 7: return {{9, {c + s + ".fou"}, unknown}};
    case 8: return {{10, {c + s + ".hkl"}, unknown}};
    case 9: return {{11, {c + ".sav"}, append}};
    case 10:
      return {{16,
               {job.run_control.alternative_hkl_input == 1 ? "hkl" + n + s + ".hkl"
                                                           : c + n + s + ".hkl"},
               unknown}};
    case 11: return {{17, {c + s + ".prf"}, unknown}};
    case 12: return {{12, {d + s + ".bac"}, unknown}};
    case 13:
      // The name on the control file's line, without the blanks around it.
      return {{13, {known_pattern ? std::string(common::trim(job.resolution_file_names[pattern])) : ""}, old}};
    case 14: return {{14, {c + ".sim"}, unknown}};
    case 15: return {{18, {c + n + ".sch"}, unknown}};
    case 16: return {{19, {c + ".new"}, unknown}};
    case 17: return {{21, {c + (pattern == 0 ? ".ins" : ".inp")}, unknown}};
    case 18: return {{22, {c + n + ".atm"}, unknown}};
    case 19: return {{23, {c + n + s + ".sub"}, unknown}};
    case 20: return {{24, {c + ".shp", "global.shp"}, old}};
    case 21: return {{25, {c + s + ".cor", "cor" + s + ".cor"}, old}};
    case 22: return {{26, {c + n + (pattern <= 1 ? "" : s) + ".int"}, unknown}};
    default: return {};
  }
}

void report_open_error(refinement_job& job, int file_number) {
  const std::string& reason = job.units.last_error();
  stop_program(job, " => Error opening file: " + trimmed(job.job_files.job_file_name) + " Unit:" +
                        common::fmt("(I2)", file_number) + (reason.empty() ? "" : ": " + reason));
}

void recover_job_file(refinement_job& job, const std::string& name) {
  using platform::FileSetRecovery;
  for (const FileSetRecovery& recovery : job.units.recover_file_set_once(name)) {
    if (recovery.outcome == FileSetRecovery::ignored) {
      std::vector<std::string>& named = job.job_files.records_named;
      if (std::find(named.begin(), named.end(), recovery.record) != named.end()) continue;
      named.push_back(recovery.record);
    }
    const platform::FileSetRecoveryWords words = platform::file_set_recovery_words(recovery);
    if (recovery.outcome == FileSetRecovery::failed) {
      // Its files are mixed: the job would read some of them earlier and some new.
      const std::vector<std::string>& new_files = recovery.new_files;
      stop_program(job, " => " + words.who + " " + words.what +
                            (new_files.empty()
                                 ? ""
                                 : ": " + platform::file_set_names(new_files, true) +
                                       (new_files.size() > 1 ? " hold their" : " holds its") +
                                       " new text"));
    }
    // Lines of the window's width, broken between words, the later ones indented (" =>   ");
    // a word longer than a line (a long folder) goes on at the start of the next line without a
    // blank (" =>  "), so that the window, which cuts its lines at their width, shows all of it.
    const std::string text = words.who + " " + words.what;
    const std::size_t line_length = static_cast<std::size_t>(window_line_length);
    std::vector<std::string> lines{" =>"};
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      std::size_t width = end - at;
      if (lines.back().size() + 1 + width > line_length && lines.back().size() > 6)
        lines.push_back(" =>  ");
      lines.back().append(" ");
      while (lines.back().size() + width > line_length) {
        const std::size_t room = line_length - lines.back().size();
        lines.back().append(text, at, room);
        at += room;
        width -= room;
        lines.push_back(" =>  ");
      }
      lines.back().append(text, at, width);
      at = end + 1;
    }
    for (const std::string& line : lines) {
      write_message(job, line);
      if (job.units.is_open(listing_unit))
        job.units.write_line(listing_unit, line);
      else
        job.job_files.recoveries_to_list.push_back(line);
    }
  }
}

void list_recoveries(refinement_job& job) {
  for (const std::string& line : job.job_files.recoveries_to_list)
    job.units.write_line(listing_unit, line);
  job.job_files.recoveries_to_list.clear();
}

void open_job_file(refinement_job& job, int option, int pattern, int phase) {
  if (option == multi_pattern_option) {
    job.job_files.file_suffix_mode = 1;
    return;
  }
  const std::vector<job_file_entry> plan = job_file_plan(job, option, pattern, phase);
  if (plan.empty())
    stop_program(job, " => Illegal option nopf:" + common::fmt("(I5)", option));
  if (pattern < 0 || pattern > NPATT)
    stop_program(job, " => Illegal pattern number for a job file:" + common::fmt("(I5)", pattern));
  if (uses_phase_digit(option) && (phase < 1 || phase > NPHT))
    stop_program(job, " => Illegal phase number for a job file:" + common::fmt("(I5)", phase));

  // The control file and the new control file are rewritten whole or not at all.
  const bool rewrites_control_file = option == 1 || option == 16;
  for (const job_file_entry& entry : plan) {
    // So are the job's result files: a run that stops on the way (a full disk) leaves each as it
    // stood. Not the listing and the summary, which follow the run as it goes and end with a
    // stop's line, nor the files that every run adds to (Rpa, Sav).
    const bool atomic = rewrites_control_file ||
                        (option != 2 && entry.status == FileStatus::unknown);
    job.job_files.job_file_number = entry.file_number;
    bool opened = false;
    for (std::size_t k = 0; k < entry.names.size() && !opened; ++k) {
      if (option == 6) job.run_control.alternative_hkl_input = k == 0 ? 0 : 1;
      job.job_files.job_file_name = entry.names[k];
      // A file that a run ended on its way was replacing with others is put right first.
      recover_job_file(job, entry.names[k]);
      if (option == 2 && entry.file_number == listing_unit) {
        job.units.open_or_stop(entry.file_number, entry.names[k], entry.status);
        opened = true;
      } else {
        // A file that the run has read (a reflection list, a background file) and now writes
        // is replaced only after every other output, on a normal end: a run that stops on the
        // way leaves the run's inputs as they were, as it does the control file.
        const bool replaces_input = entry.status != FileStatus::old_file &&
                                    !rewrites_control_file && job.units.has_read(entry.names[k]);
        // A missing result file is made as the run opens it (an empty one when nothing is
        // written), an existing one replaced once written, as a file opened "unknown" is.
        const FileStatus status = atomic && entry.status == FileStatus::unknown &&
                                          !platform::file_exists(entry.names[k])
                                      ? FileStatus::replace
                                      : entry.status;
        opened = job.units.open(entry.file_number, entry.names[k], status,
                                atomic || replaces_input);
        if (opened && replaces_input) job.units.defer_replacement(entry.file_number);
      }
    }
    if (opened) continue;
    const std::string unit = " Unit:" + common::fmt("(I2)", entry.file_number);
    if (option == 5)
      stop_program(job, " ==> Error opening file CODEFIL.DAT(UXD,ACQ) with CODEFIL=" +
                            trimmed(job.data_file_names[pattern]) + unit);
    if (option == 6) {
      const std::vector<std::string>& names = entry.names;
      stop_program(job, " => Error opening a (hkl)-file: " + names[0] + ", " + names[2] + ", " +
                            names[1] + unit);
    }
    report_open_error(job, entry.file_number);
  }
}

}  // namespace refine::records
