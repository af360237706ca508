// The naming of the PostScript and HP-GL files (see page_points.h).
#include "plotter/plot/page_points.h"

#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot::detail {

// Uses the general pattern `all` unless exactly one data file was read; otherwise it builds the
// dotted extension and lets file_named_after shape it from the current pattern's trimmed title.
std::string page_file_pattern(const grv_def& grv, std::string_view all, std::string_view extension) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  if (c.files_read != 1) return std::string(all);
  const int j = c.current_pattern;
  // A current pattern of 0, or one at or beyond the end of Titre_fichier, gives an empty title
  // instead of an out-of-range read.
  const std::string title =
      j >= 1 && j < static_cast<int>(grv.Titre_fichier.size())
          ? std::string(common::trim(grv.Titre_fichier[static_cast<std::size_t>(j)]))
          : std::string();
  // The dot is added here, so kind.extension is kept without it.
  std::string dotted(1, '.');
  dotted += extension;
  return shell::file_named_after(title, dotted);
}

shell::command_outcome save_page_file(grv_def& grv, const page_file_kind& kind,
                                      std::string& last_name,
                                      const std::function<std::string()>& text) {
  using shell::command_outcome;
  const std::string extension(kind.extension);
  const std::optional<files::chosen_file> chosen = files::choose_file_to_save(
      grv, kind.dialog_title, {kind.description, page_file_pattern(grv, kind.all_files, extension)},
      true, last_name);
  if (!chosen) return command_outcome::cancelled;
  files::chosen_file file = *chosen;
  // Only the chosen name is searched for a dot, so a name such as "scan" becomes path + ".ps"
  // while "scan.old" is kept as typed.
  if (file.name.find('.') == std::string::npos) {
    const std::string completed = file.path + "." + extension;
    // The replace question for the completed name is asked here, because the dialog only knew the
    // name without the extension; a refusal ends the command as a Cancel.
    if (!files::may_write_completed_name(completed)) return command_outcome::cancelled;
    // The file is taken again so that its path, name and working folder follow the completed name.
    file = files::take_chosen_path(grv, completed);
  }
  // last_name is set before the writing, so the next save dialog offers this name even when the
  // writing fails.
  last_name = file.name;
  // A file that cannot be opened or written is named with the reason, and left as it was.
  if (!files::write_text_file(grv, file.path, text(), false, "it is left as it was"))
    return command_outcome::failed;
  // The answer of the message box is kept in analysis_state.message_answer.
  grv.analysis_state.message_answer =
      platform::message_box(std::string(kind.kind) + " " + file.name + " file has been created");
  // The command is logged only after a successful write.
  shell::log_command(grv, std::string(kind.log_line) + file.name);
  return command_outcome::done;
}

}  // namespace plotter::plot::detail
