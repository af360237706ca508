// File problem messages (see file_problems.h).
#include "plotter/files/file_problems.h"

#include <filesystem>
#include <optional>

#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/command_log.h"

namespace plotter::files {

void report_file_problem(shell::grv_def& grv, const std::string& title, const std::string& detail) {
  if (grv.file_status.io_status <= 0) {
    grv.file_status.read_ok = 1;
    return;
  }
  grv.file_status.read_ok = 0;
  shell::show_file_problem(grv, title, detail);
}

void report_write_failure(shell::grv_def& grv, const std::string& path, const std::string& reason,
                          const std::string& consequence) {
  grv.file_status.io_status = 1;
  report_file_problem(grv, path, shell::failure_text(reason, consequence));
}

namespace {

// A unit's failure reported under its file's name, with what is left of the file.
void report_unit_failure(shell::grv_def& grv, const std::string& path, const std::string& failure,
                         const std::string& consequence) {
  report_write_failure(grv, path, failure, shell::unit_failure_consequence(grv, consequence));
}

}  // namespace

bool open_or_report(shell::grv_def& grv, int unit, const std::string& path,
                    platform::FileStatus status, const std::string& consequence, bool atomic) {
  const std::optional<std::string> failure = grv.units.open_or_failure(unit, path, status, atomic);
  if (failure) report_unit_failure(grv, path, *failure, consequence);
  return !failure;
}

bool write_or_report(shell::grv_def& grv, int unit, std::string_view line,
                     const std::string& consequence) {
  const std::string path = grv.units.file_name(unit);
  const std::optional<std::string> failure = grv.units.write_line_or_failure(unit, line);
  if (failure) report_unit_failure(grv, path, *failure, consequence);
  return !failure;
}

namespace {

// The flush or close of a unit that is open, its failure reported; true for a unit not open.
template <class Call>
bool reported_if_failed(shell::grv_def& grv, int unit, const std::string& consequence,
                        Call&& call) {
  if (!grv.units.is_open(unit)) return true;
  const std::string path = grv.units.file_name(unit);
  const std::optional<std::string> failure = call();
  if (failure) report_unit_failure(grv, path, *failure, consequence);
  return !failure;
}

}  // namespace

bool flush_or_report(shell::grv_def& grv, int unit, const std::string& consequence) {
  return reported_if_failed(grv, unit, consequence,
                            [&] { return grv.units.flush_or_failure(unit); });
}

bool close_or_report(shell::grv_def& grv, int unit, const std::string& consequence) {
  return reported_if_failed(grv, unit, consequence,
                            [&] { return grv.units.close_or_failure(unit); });
}

namespace {

// A file that holds nothing yet: none stands at its name, or it is an empty regular file.
bool holds_nothing(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file = platform::normalise_path(path);
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (!fs::exists(status)) return true;
  return fs::is_regular_file(status) && fs::file_size(file, error) == 0 && !error;
}

}  // namespace

bool open_integration_file(shell::grv_def& grv, const std::string& name, integration_header header,
                           const std::string& consequence) {
  const bool with_header = header == integration_header::always || holds_nothing(name);
  // The header goes out at once, so that the file holds all that is written to it between
  // integrations (write_integration_line). A failure takes back what the opening added.
  return open_or_report(grv, shell::kIntegrationUnit, name, platform::FileStatus::append,
                        consequence) &&
         (!with_header ||
          (write_or_report(grv, shell::kIntegrationUnit, kIntegrationHeader, consequence) &&
           flush_or_report(grv, shell::kIntegrationUnit, consequence)));
}

bool write_integration_line(shell::grv_def& grv, const std::string& line,
                            const std::string& consequence) {
  if (!grv.units.is_open(shell::kIntegrationUnit)) return true;
  // A failure takes back the line, and nothing of before it.
  grv.units.begin_addition(shell::kIntegrationUnit);
  return write_or_report(grv, shell::kIntegrationUnit, line, consequence) &&
         flush_or_report(grv, shell::kIntegrationUnit, consequence);
}

void close_integration_file(shell::grv_def& grv) {
  close_or_report(grv, shell::kIntegrationUnit, "not every integration is in it");
}

void warn_max_points(shell::grv_def& grv) {
  const std::string text = "! Increase MaxPoints in \"Graventa.set\" to plot all data points !";
  grv.analysis_state.message_answer = platform::message_box(text, "");
  shell::log_message(grv, text);
}

}  // namespace plotter::files
