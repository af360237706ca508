// Where a profile fit writes (see fit_output.h).
#include "plotter/analysis/fit_output.h"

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

// What a job file that cannot be written means for the job.
constexpr const char* kFitFails = "the profile fit has failed";
constexpr int kFitFileUnits[] = {kFitSummaryUnit, kFitReflectionUnit, kFitListingUnit};

// The text of a file of these lines.
std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

void write_fit_file(shell::grv_def& grv, int unit, const std::vector<std::string>& lines) {
  if (!grv.units.is_open(unit)) return;
  for (const std::string& line : lines)
    if (!files::write_or_report(grv, unit, line, kFitFails)) {
      grv.fit_job.files_failed = true;
      return;
    }
}

void write_fit_listing(shell::grv_def& grv, const std::vector<std::string>& lines) {
  write_fit_file(grv, kFitListingUnit, lines);
}

bool open_fit_files(shell::grv_def& grv, const std::string& base) {
  grv.fit_job.files_failed = false;
  for (const auto& [unit, extension] : {std::pair{kFitSummaryUnit, ".SUM"},
                                        std::pair{kFitReflectionUnit, ".REF"},
                                        std::pair{kFitListingUnit, ".out"}})
    if (!grv.units.open(unit, base + extension, platform::FileStatus::append)) {
      report_fit_file_problem(grv, base + extension);
      for (const int opened : kFitFileUnits) grv.units.close(opened);  // nothing written yet
      return false;
    }
  return true;
}

bool fit_files_written(const shell::grv_def& grv) { return !grv.fit_job.files_failed; }

void flush_fit_files(shell::grv_def& grv) {
  for (const int unit : kFitFileUnits)
    if (!files::flush_or_report(grv, unit, kFitFails)) grv.fit_job.files_failed = true;
}

bool close_fit_files(shell::grv_def& grv) {
  for (const int unit : kFitFileUnits)
    if (!files::close_or_report(grv, unit, kFitFails)) grv.fit_job.files_failed = true;
  return fit_files_written(grv);
}

void write_fit_result_file(shell::grv_def& grv, const std::string& path,
                           const std::vector<std::string>& lines) {
  std::string problem;
  if (platform::write_file_atomically(path, text_of(lines), &problem)) return;
  files::report_write_failure(grv, path, "cannot write (" + problem + ")", kFitFails);
  grv.fit_job.files_failed = true;
}

void report_fit_file_problem(shell::grv_def& grv, const std::string& path) {
  platform::message_box("! Problem !", path.substr(0, 128), platform::kStyleExclamation);
  shell::append_to_log(grv, {" => ! Problem !", " "});
}

void write_lines_file(shell::grv_def& grv, const std::string& path,
                      const std::vector<std::string>& lines) {
  if (!platform::write_file_atomically(path, text_of(lines))) report_fit_file_problem(grv, path);
}

void write_fit_message(shell::grv_def& grv, const std::vector<std::string>& lines) {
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
