/*
 * Helpers shared by the program-starting commands for building paths, cutting names into codes and
 * reading files. Both readers set grv.file_status.io_status to 0 on success and to a nonzero value
 * on failure, and report failures through the shared file-problem reporter.
 */
#include "plotter/analysis/program_files.h"

#include "common/free_format.h"
#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/files/file_problems.h"

namespace plotter::analysis {

std::string file_in_folder(std::string_view folder, std::string_view name) {
  std::string text(common::trim(folder));
  if (text.empty()) return {};
  // Only one separator is dropped: "dir/" with "a.pcr" gives "dir/a.pcr".
  if (text.back() == '/' || text.back() == '\\') text.pop_back();
  return text + "/" + std::string(name);
}

std::string take_folder_of(shell::grv_def& grv, const std::string& path) {
  std::string name, folder;
  common::split_path(path, name, folder);
  grv.program_paths.working_folder = folder;
  return name;
}

// When there is no dot, find returns npos and substr keeps the whole name; "ab.c.pcr" gives "ab".
std::string code_of(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

std::string without_extension(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  // A dot that comes before the last separator belongs to a folder, so "v1.2/job" is returned
  // whole.
  if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
    return std::string(path);
  return std::string(path.substr(0, dot));
}

bool read_text(shell::grv_def& grv, const std::string& path, const std::string& title,
               std::string& text) {
  // A folder counts as unreadable even when the platform read itself succeeds.
  if (!platform::read_text_file(path, text) || platform::folder_exists(path)) {
    grv.file_status.io_status = 1;
    files::report_file_problem(grv, title, "It cannot be read.");
    return false;
  }
  grv.file_status.io_status = 0;
  return true;
}

bool read_integer(shell::grv_def& grv, std::string_view text, const std::string& title,
                  int& value, std::size_t line) {
  try {
    common::read_free(text, value);
    grv.file_status.io_status = 0;
    return true;
  } catch (const common::field_error& error) {
    const bool missing = error.what_kind() == common::field_error::kind::missing_value;
    // -1 marks a missing value, so the problem is reported with empty text; 1 marks a value that
    // is not an integer.
    grv.file_status.io_status = missing ? -1 : 1;
    const std::string where = line == 0 ? "" : "Line " + std::to_string(line) + ": ";
    files::report_file_problem(
        grv, title, missing ? "" : where + "\"" + error.field_text() + "\" is not an integer.");
    return false;
  }
}

}  // namespace plotter::analysis
