// The writers' files (see output_files.h).
#include "plotter/files/output_files.h"

#include "common/text_helpers.h"
#include "platform/system.h"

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
                               platform::kStyleYesNo) == platform::kAnswerYes;
}

bool write_text_file(shell::grv_def& grv, const std::string& path, const std::string& text,
                     bool append) {
  std::string whole;
  bool ok = true;
  if (append && platform::file_exists(path)) {
    ok = platform::read_text_file(path, whole);
    // A last line without its end gets one, so that the new lines start on lines of their own.
    if (ok && !whole.empty() && whole.back() != '\n') whole += '\n';
  }
  whole += text;
  ok = ok && !platform::folder_exists(path) && platform::write_file_atomically(path, whole);
  grv.file_status.io_status = ok ? 0 : 1;
  return ok;
}

}  // namespace plotter::files
