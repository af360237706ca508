// Where a profile fit writes (see fit_output.h).
#include "plotter/analysis/fit_output.h"

#include <optional>
#include <utility>

#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/files/file_problems.h"
#include "plotter/shell/command_log.h"

namespace plotter::analysis {

platform::Window open_fit_window(shell::grv_def& grv) {
  platform::Window& window = grv.plot_options.fit_job_window;
  if (window != 0 && platform::window_is_open(window)) return window;
  platform::WindowOptions options;
  options.title = kFitWindowTitle;
  options.x = 0.55;
  options.y = 0.05;
  options.width = 0.45;
  options.height = 0.35;
  options.scroll_text = true;
  options.icon = platform::load_icon("graventa_icon");
  window = platform::create_window(options);
  return window;
}

void write_fit_window(shell::grv_def& grv, const std::vector<std::string>& lines) {
  const platform::Window window = open_fit_window(grv);
  for (const std::string& line : lines)
    platform::WRITE_SCROLL_LINE(window, std::string(common::trim_right(line)));
}

namespace {

// What a job file that cannot be written means for the job, and one that cannot be opened.
constexpr const char* kFitFails = "the profile fit has failed";
constexpr const char* kFitNotRun = "the profile fit did not run";
constexpr int kFitFileUnits[] = {kFitSummaryUnit, kFitReflectionUnit, kFitListingUnit};

// The text of a file of these lines.
std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A file of the job that could not take its text, named with the reason and the consequence in a
// "! Problem !" box once for the job: one that fails after the job has failed (another file of the
// same full disk, as it takes the failure) is named in the log, and in the window by the caller.
void tell_job_file_failure(shell::grv_def& grv, const std::string& path, const std::string& reason,
                           const std::string& consequence) {
  if (fit_files_written(grv))
    files::report_write_failure(grv, path, reason, consequence);
  else
    shell::log_message(grv, path + ": " + shell::failure_text(reason, consequence));
}

// The failure as the last word of each file of the job that is open (the listing, ".SUM" and
// ".REF"), between blank lines. A file that cannot take it is named, and its unit has closed it
// and taken back what the job added to it.
void end_job_files_with(shell::grv_def& grv, const std::string& line) {
  for (const int unit : kFitFileUnits) {
    if (!grv.units.is_open(unit)) continue;
    const std::string path = grv.units.file_name(unit);
    for (const std::string& text : {std::string(), line, std::string()})
      if (const std::optional<std::string> failure = grv.units.write_line_or_failure(unit, text)) {
        tell_job_file_failure(grv, path, *failure, shell::unit_failure_consequence(grv, kFitFails));
        break;
      }
  }
}

// A file of the job that could not take its text (the reason, as "cannot write (...)"; what
// follows for the job, with what is left of a job file that its unit could not take back): named
// (tell_job_file_failure), and the job has failed. The failure is the fit's last word in its
// message window and in each file of the job that still takes text.
void fit_file_failed(shell::grv_def& grv, const std::string& path, const std::string& reason,
                     const std::string& consequence = kFitFails) {
  tell_job_file_failure(grv, path, reason, consequence);
  grv.fit_job.files_failed = true;
  const std::string line =
      " => " + file_name_of(path) + ": " + shell::failure_text(reason, consequence);
  write_fit_window(grv, {line});
  end_job_files_with(grv, line);
}

// A job file whose unit failed, closed by then, and what the job added to it taken back.
void job_file_failed(shell::grv_def& grv, const std::string& path, const std::string& reason) {
  fit_file_failed(grv, path, reason, shell::unit_failure_consequence(grv, kFitFails));
}

// Result files that could not be put back as they were hold the failed fit's text: said, so that
// the pair is known for what it is.
void tell_new_fit_results(shell::grv_def& grv, const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    files::report_write_failure(grv, path, "cannot put back its earlier text",
                                "it holds the text of the fit that has failed");
}

// Runs the unit call (a flush or a close) on each job file that is open; a failure fails the job.
template <class Call>
void on_fit_files(shell::grv_def& grv, Call&& call) {
  for (const int unit : kFitFileUnits) {
    if (!grv.units.is_open(unit)) continue;
    const std::string path = grv.units.file_name(unit);
    if (const std::optional<std::string> failure = call(unit)) job_file_failed(grv, path, *failure);
  }
}

}  // namespace

std::string file_name_of(const std::string& path) {
  std::string name, folder;
  common::split_path(path, name, folder);
  return name;
}

void write_fit_file(shell::grv_def& grv, int unit, const std::vector<std::string>& lines) {
  // A job that has failed ends its files with the failure: nothing more of it goes there.
  if (!grv.units.is_open(unit) || !fit_files_written(grv)) return;
  const std::string path = grv.units.file_name(unit);
  for (const std::string& line : lines)
    if (const std::optional<std::string> failure = grv.units.write_line_or_failure(unit, line)) {
      job_file_failed(grv, path, *failure);
      return;
    }
}

void write_fit_listing(shell::grv_def& grv, const std::vector<std::string>& lines) {
  write_fit_file(grv, kFitListingUnit, lines);
}

bool open_fit_files(shell::grv_def& grv, const std::string& base) {
  grv.fit_job.files_failed = false;
  grv.fit_job.files_unopened = false;
  grv.fit_job.new_text.clear();
  grv.fit_job.result_text.clear();
  for (const auto& [unit, extension] : {std::pair{kFitSummaryUnit, ".SUM"},
                                        std::pair{kFitReflectionUnit, ".REF"},
                                        std::pair{kFitListingUnit, ".out"}}) {
    const std::string path = platform::normalise_path(base + extension);
    if (const std::optional<std::string> failure =
            grv.units.open_or_failure(unit, path, platform::FileStatus::append)) {
      // Nothing is written yet: the files opened are closed, those made go again; the file
      // refused is left as it is.
      for (const int opened : kFitFileUnits) grv.units.take_back(opened);
      files::report_write_failure(grv, path, *failure, kFitNotRun);
      grv.fit_job.files_unopened = true;
      return false;
    }
  }
  return true;
}

bool fit_files_written(const shell::grv_def& grv) { return !grv.fit_job.files_failed; }

void flush_fit_files(shell::grv_def& grv) {
  on_fit_files(grv, [&](int unit) { return grv.units.flush_or_failure(unit); });
}

bool close_fit_files(shell::grv_def& grv) {
  on_fit_files(grv, [&](int unit) { return grv.units.close_or_failure(unit); });
  return fit_files_written(grv);
}

void keep_fit_result_file(shell::grv_def& grv, fit_result_file which,
                          const std::vector<std::string>& lines) {
  std::string& kept = which == fit_result_file::input ? grv.fit_job.new_text : grv.fit_job.result_text;
  std::string().swap(kept);  // the text of an earlier final report goes before the new one comes
  kept = text_of(lines);
}

void end_fit_job_with(shell::grv_def& grv, const std::string& text) {
  const platform::Window window = grv.plot_options.fit_job_window;
  if (window != 0 && platform::window_is_open(window)) write_fit_window(grv, {text});
  end_job_files_with(grv, text);
  grv.fit_job.files_failed = true;
}

bool prepare_fit_results(shell::grv_def& grv, platform::FileSetReplacement& results) {
  shell::fit_job_record& job = grv.fit_job;
  if (job.base.empty() || job.new_text.empty() || job.result_text.empty())
    return fit_files_written(grv);
  std::vector<platform::FileText> files{{job.base + ".new", std::move(job.new_text)},
                                        {job.base + ".tvx", std::move(job.result_text)}};
  std::string().swap(job.new_text);
  std::string().swap(job.result_text);
  if (!fit_files_written(grv)) return false;
  platform::FileSetFailure failure;
  // The job looked at the pair's records, and said what it did, before it began
  // (recover_fit_results).
  if (results.prepare(std::move(files), &failure, true)) return true;
  fit_file_failed(grv, failure.path, "cannot write (" + failure.problem + ")");
  return false;
}

bool put_fit_results_in_place(shell::grv_def& grv, platform::FileSetReplacement& results) {
  if (!fit_files_written(grv)) {
    results.discard();
    return false;
  }
  platform::FileSetFailure failure;
  if (results.put_in_place(&failure)) return true;
  fit_file_failed(grv, failure.path, "cannot write (" + failure.problem + ")");
  tell_new_fit_results(grv, failure.new_files);
  return false;
}

bool settle_fit_results(shell::grv_def& grv, platform::FileSetReplacement& results) {
  if (fit_files_written(grv)) {
    results.discard();  // the earlier pair goes
    return true;
  }
  platform::FileSetFailure failure;
  if (!results.put_back(&failure)) tell_new_fit_results(grv, failure.new_files);
  return false;
}

void write_fit_listing_whole(shell::grv_def& grv, const std::vector<std::string>& lines) {
  if (!grv.units.is_open(kFitListingUnit) || !fit_files_written(grv)) return;
  flush_fit_files(grv);
  if (!fit_files_written(grv)) return;
  // A listing that fails on the way is taken back with the rest of the job's text by its unit.
  write_fit_listing(grv, lines);
  flush_fit_files(grv);
}

std::optional<unwritten_file> write_lines_file(const std::string& path,
                                               const std::vector<std::string>& lines) {
  std::string problem;
  if (platform::write_file_atomically(path, text_of(lines), &problem)) return std::nullopt;
  return unwritten_file{path, problem};
}

std::string unwritten_files_note(const std::vector<unwritten_file>& files) {
  if (files.empty()) return "";
  std::string note = "but ";
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (k > 0) note += k + 1 == files.size() ? " and " : ", ";
    note += files[k].path + " (" + files[k].problem + ")";
  }
  return note + (files.size() == 1 ? " is not written" : " are not written");
}

void write_fit_message(shell::grv_def& grv, const std::vector<std::string>& lines) {
  if (!fit_files_written(grv)) return;  // the failure is the job's last word
  write_fit_window(grv, lines);
  std::vector<std::string> listing{""};
  listing.insert(listing.end(), lines.begin(), lines.end());
  listing.emplace_back("");
  write_fit_listing(grv, listing);
  std::vector<std::string> log = lines;
  log.emplace_back(" ");
  shell::append_to_log(grv, log);
}

}  // namespace plotter::analysis
