// Where a profile fit writes (see fit_output.h).
#include "plotter/analysis/fit_output.h"

#include <cerrno>
#include <cstring>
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

// What a job file that cannot be written means for the job.
constexpr const char* kFitFails = "the profile fit has failed";
constexpr int kFitFileUnits[] = {kFitSummaryUnit, kFitReflectionUnit, kFitListingUnit};

// The text of a file of these lines.
std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A file of the job that could not take its text (the unit's reason, as "cannot write (...)"):
// named in a "! Problem !" box and in the log, and the job has failed. The failure is the fit's
// last word in its message window and, while it takes text, in its listing (a listing that
// cannot take it has been named already).
void fit_file_failed(shell::grv_def& grv, const std::string& path, const std::string& reason) {
  files::report_write_failure(grv, path, reason, kFitFails);
  grv.fit_job.files_failed = true;
  const std::string line = " => " + file_name_of(path) + ": " + shell::failure_text(reason, kFitFails);
  write_fit_window(grv, {line});
  for (const std::string& text : {std::string(), line, std::string()})
    if (!grv.units.is_open(kFitListingUnit) ||
        grv.units.write_line_or_failure(kFitListingUnit, text))
      break;
}

// Why the file at path cannot be replaced, as a rewrite would find it: a folder, or a
// write-protected file (a link's target); nothing when it can be tried.
std::optional<std::string> replacement_refused(const std::string& path) {
  const std::string target = platform::replacement_target(platform::normalise_path(path));
  if (platform::folder_exists(target)) return std::strerror(EISDIR);
  if (!platform::file_writable(target)) return "write-protected";
  return std::nullopt;
}

// Runs the unit call (a flush or a close) on each job file that is open; a failure fails the job.
template <class Call>
void on_fit_files(shell::grv_def& grv, Call&& call) {
  for (const int unit : kFitFileUnits) {
    if (!grv.units.is_open(unit)) continue;
    const std::string path = grv.units.file_name(unit);
    if (const std::optional<std::string> failure = call(unit)) fit_file_failed(grv, path, *failure);
  }
}

}  // namespace

std::string file_name_of(const std::string& path) {
  std::string name, folder;
  common::split_path(path, name, folder);
  return name;
}

void write_fit_file(shell::grv_def& grv, int unit, const std::vector<std::string>& lines) {
  if (!grv.units.is_open(unit)) return;
  const std::string path = grv.units.file_name(unit);
  for (const std::string& line : lines)
    if (const std::optional<std::string> failure = grv.units.write_line_or_failure(unit, line)) {
      fit_file_failed(grv, path, *failure);
      return;
    }
}

void write_fit_listing(shell::grv_def& grv, const std::vector<std::string>& lines) {
  write_fit_file(grv, kFitListingUnit, lines);
}

bool open_fit_files(shell::grv_def& grv, const std::string& base) {
  grv.fit_job.files_failed = false;
  grv.fit_job.new_text.clear();
  grv.fit_job.result_text.clear();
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

bool write_fit_results(shell::grv_def& grv) {
  shell::fit_job_record& job = grv.fit_job;
  if (job.base.empty() || job.new_text.empty() || job.result_text.empty())
    return fit_files_written(grv);
  const std::string input = job.base + ".new", result = job.base + ".tvx";
  // Neither is written when one of them cannot be replaced.
  for (const std::string& path : {input, result})
    if (const std::optional<std::string> refused = replacement_refused(path)) {
      fit_file_failed(grv, path, "cannot write (" + *refused + ")");
      return false;
    }
  // The small ".new" first, its earlier text kept (a regular file's) to be put back should the
  // ".tvx" fail on the way (a full disk).
  const std::string input_target = platform::replacement_target(platform::normalise_path(input));
  const bool input_existed = platform::file_exists(input_target);
  std::optional<std::string> earlier_input;
  if (input_existed && !platform::written_in_place(input_target)) {
    std::string text;
    if (platform::read_whole_file(input_target, text)) earlier_input = std::move(text);
  }
  std::string problem;
  if (!platform::write_file_atomically(input, job.new_text, &problem)) {
    fit_file_failed(grv, input, "cannot write (" + problem + ")");
    return false;
  }
  if (!platform::write_file_atomically(result, job.result_text, &problem)) {
    fit_file_failed(grv, result, "cannot write (" + problem + ")");
    // A ".new" that a device or FIFO took in place has gone to its reader.
    bool put_back = true;
    if (earlier_input)
      put_back = platform::write_file_atomically(input, *earlier_input);
    else if (!input_existed)
      put_back = platform::delete_file(input_target);
    else if (!platform::written_in_place(input_target))
      put_back = false;
    if (!put_back)
      files::report_write_failure(grv, input, "cannot write its earlier text back",
                                  "it holds the input of the fit that has failed");
    return false;
  }
  std::string().swap(job.new_text);
  std::string().swap(job.result_text);
  return true;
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
