// The writers' files (see output_files.h).
#include "plotter/files/output_files.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/files/file_problems.h"

namespace plotter::files {

chosen_file take_chosen_path(shell::grv_def& grv, const std::string& path) {
  chosen_file chosen{path, ""};
  std::string folder;
  common::split_path(path, chosen.name, folder);
  grv.program_paths.working_folder = folder;
  return chosen;
}

std::optional<chosen_file> choose_file_to_save(shell::grv_def& grv, const std::string& title,
                                               const platform::FileFilter& filter,
                                               bool replaces, const std::string& offered) {
  const std::optional<std::string> path = platform::save_file_dialog(
      title, grv.program_paths.working_folder, offered, {filter}, replaces);
  if (!path || common::trim(*path).empty()) return std::nullopt;
  return take_chosen_path(grv, std::string(common::trim(*path)));
}

bool may_write_completed_name(const std::string& path) {
  if (!platform::file_exists(path)) return true;
  return platform::message_box(path + " already exists.\nDo you want to replace it?", "",
                               platform::kStyleYesNo | platform::kStyleDefaultNo) ==
         platform::kAnswerYes;
}

namespace {

// Why the text of a file could not be read: "line 3 is longer than ... characters", or the
// system's reason.
std::string read_problem(int long_line) {
  if (long_line > 0)
    return "line " + std::to_string(long_line) + " is longer than " +
           std::to_string(platform::kMaxLineLength) + " characters";
  return errno != 0 ? std::strerror(errno) : "it cannot be read";
}

// What stops the text from being written in the place of the file, as a unit says it: "cannot
// read (...)", "cannot open (...)" or "cannot write (...)"; nothing once it is written.
std::optional<std::string> text_file_failure(const std::string& path, const std::string& text,
                                             bool append) {
  if (platform::folder_exists(path))
    return "cannot open (" + std::string(std::strerror(EISDIR)) + ")";
  std::string whole;
  if (append && platform::file_exists(path)) {
    int long_line = 0;
    errno = 0;
    if (!platform::read_text_file(path, whole, &long_line))
      return "cannot read (" + read_problem(long_line) + ")";
    // A last line without its end gets one, so that the new lines start on lines of their own.
    if (!whole.empty() && whole.back() != '\n') whole += '\n';
  }
  whole += text;
  std::string problem;
  platform::WriteStage stage = platform::WriteStage::writing;
  if (platform::write_file_atomically(path, whole, &problem, &stage)) return std::nullopt;
  return (stage == platform::WriteStage::opening ? "cannot open (" : "cannot write (") + problem +
         ")";
}

}  // namespace

bool write_text_file(shell::grv_def& grv, const std::string& path, const std::string& text,
                     bool append, const std::string& consequence) {
  const std::optional<std::string> failure = text_file_failure(path, text, append);
  grv.file_status.io_status = failure ? 1 : 0;
  if (failure) report_write_failure(grv, path, *failure, consequence);
  return !failure;
}

}  // namespace plotter::files
