// The writers' files (see output_files.h).
#include "plotter/files/output_files.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/text_helpers.h"
#include "platform/system.h"
#include "platform/write_stream.h"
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

// What stops the text from being written in the place of the file, or added to its end, as a
// unit says it: "cannot open (...)" or "cannot write (...)"; nothing once it is written. `left`
// says why an addition that failed could not be taken back.
std::optional<std::string> text_file_failure(const std::string& path, const std::string& text,
                                             bool append, std::string& left) {
  if (platform::folder_exists(path))
    return "cannot open (" + std::string(std::strerror(EISDIR)) + ")";
  std::string problem;
  platform::WriteStage stage = platform::WriteStage::writing;
  if (append) {
    // The new lines start on a line of their own.
    const std::optional<platform::AdditionFailure> failure = platform::add_to_file(path, text);
    if (!failure) return std::nullopt;
    problem = failure->problem;
    stage = failure->stage;
    left = failure->left;
  } else if (platform::write_file_atomically(path, text, &problem, &stage)) {
    return std::nullopt;
  }
  return (stage == platform::WriteStage::opening ? "cannot open (" : "cannot write (") + problem +
         ")";
}

}  // namespace

bool write_text_file(shell::grv_def& grv, const std::string& path, const std::string& text,
                     bool append, const std::string& consequence) {
  std::string left;
  const std::optional<std::string> failure = text_file_failure(path, text, append, left);
  grv.file_status.io_status = failure ? 1 : 0;
  if (failure)
    report_write_failure(grv, path, *failure,
                         left.empty() ? consequence : left + ", so it is left as it stands");
  return !failure;
}

}  // namespace plotter::files
