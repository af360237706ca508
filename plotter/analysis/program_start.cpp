/*
 * Starts the programs that the settings name and tells how each run ended. start_program first
 * calls choose_program_arguments, which asks a DOS-kind slot for its file arguments through
 * select_program_arguments. It then calls run_program_line, which builds an argument vector and
 * runs it in start_folder. run_dos_command instead hands the typed line to the command
 * interpreter. Both kinds of run end in program_run_outcome, which turns a failed start or a
 * nonzero exit status into report_start_problem. The names table and the working folder persist
 * between calls, so the next dialog starts from the last choice.
 */
#include "plotter/analysis/program_start.h"

#include <optional>

#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/command_log.h"

namespace plotter::analysis {

using shell::grv_def;

namespace {

// This caps the number of arguments asked at three, the size of the names table, whatever
// nb_dos_arg holds.
constexpr int kMaxFileArguments = 3;

// Slot 0 is excluded, and the slot must index both version and nb_dos_arg. windows_kind treats an
// invalid slot as Windows kind, so no arguments are asked for it.
bool valid_slot(const grv_def& grv, int slot) {
  return slot >= 1 && slot < static_cast<int>(grv.version.size()) &&
         slot < static_cast<int>(grv.nb_dos_arg.size());
}

// The folder the program runs in: the working folder, or the current folder when that is blank
// or no longer exists.
std::string start_folder(const grv_def& grv) {
  const std::string folder(common::trim(grv.program_paths.working_folder));
  if (folder.empty() || !platform::folder_exists(folder)) return {};
  return platform::normalise_path(folder);
}

}  // namespace

void report_start_problem(grv_def& grv, const std::string& text) {
  grv.analysis_state.message_answer =
      platform::message_box("! " + text + " !", "Graventa", platform::kStyleExclamation);
  shell::log_message(grv, text);
}

std::string command_line_text(const program_command_line& line) {
  std::string text = "\"" + line.command + "\"";
  for (const std::string& argument : line.arguments) text += " " + argument;
  return text;
}

bool windows_kind(const grv_def& grv, int slot) {
  if (!valid_slot(grv, slot)) return true;
  const std::string& version = grv.version[static_cast<std::size_t>(slot)];
  // In a valid slot, an empty version text counts as DOS kind.
  return !version.empty() && (version[0] == 'W' || version[0] == 'w');
}

bool select_program_arguments(grv_def& grv, int slot, program_command_line& line,
                              shell::table<std::string, 3>& names) {
  if (!valid_slot(grv, slot)) return true;
  const int count = std::min(grv.nb_dos_arg[static_cast<std::size_t>(slot)], kMaxFileArguments);
  if (count <= 0) return true;
  // The text is built once, before any argument is appended, so every dialog title shows the bare
  // command line.
  const std::string shown = command_line_text(line);
  for (int i = 1; i <= count; ++i) {
    const std::string title = "Select argument " + std::to_string(i) + " for " + shown + ": ";
    // name is a reference into the table. The last name chosen for argument i becomes the dialog's
    // default, and split_path overwrites it at once, so it stays changed even if a later argument
    // is cancelled.
    std::string& name = names[static_cast<std::size_t>(i)];
    const std::optional<std::string> chosen =
        platform::open_file_dialog(title, grv.program_paths.working_folder, {}, name);
    if (!chosen) {
      grv.plot_options.dialog_confirmed = 0;
      return false;
    }
    std::string folder;
    common::split_path(*chosen, name, folder);
    grv.program_paths.working_folder = folder;
    grv.plot_options.dialog_confirmed = 1;
  }
  // The names are appended in a second loop, after every dialog has succeeded, so a Cancel leaves
  // line.arguments as it was.
  for (int i = 1; i <= count; ++i) line.arguments.push_back(names[static_cast<std::size_t>(i)]);
  return true;
}

shell::command_outcome choose_program_arguments(grv_def& grv, int slot, program_command_line& line,
                                                shell::table<std::string, 3>& names) {
  if (windows_kind(grv, slot) || select_program_arguments(grv, slot, line, names))
    return shell::command_outcome::done;
  return shell::command_outcome::cancelled;
}

shell::command_outcome program_run_outcome(grv_def& grv, const platform::ProgramRun& run,
                                           const std::string& program) {
  // A program that never started and one that ended with a nonzero status both fall through. When
  // the run's message is empty, the generic text naming the program is used.
  if (run.started && run.exit_status == 0) return shell::command_outcome::done;
  report_start_problem(grv, run.message.empty() ? "The program \"" + program +
                                                      "\" did not end normally"
                                                : run.message);
  return shell::command_outcome::failed;
}

shell::command_outcome run_program_line(grv_def& grv, program_command_line line) {
  line.command = std::string(common::trim(line.command));
  // argv[0] is the normalised path, while the reports name the trimmed command as the settings
  // give it.
  std::vector<std::string> argv{platform::normalise_path(line.command)};
  argv.insert(argv.end(), line.arguments.begin(), line.arguments.end());
  return program_run_outcome(grv, platform::run_program(argv, start_folder(grv)), line.command);
}

shell::command_outcome run_dos_command(grv_def& grv, const std::string& line) {
  // A blank line is done without running anything.
  if (common::trim(line).empty()) return shell::command_outcome::done;
  // One longer than the interpreter can be handed runs nothing, and says so.
  if (line.size() > platform::longest_argument()) {
    const std::string refusal = "! The command is " + std::to_string(line.size()) +
                                " characters long, more than the " +
                                std::to_string(platform::longest_argument()) +
                                " characters a command line can hold: it is not run !";
    platform::message_box(refusal, "DOS command:", platform::kStyleExclamation);
    shell::log_message(grv, refusal);
    return shell::command_outcome::refused;
  }
  return program_run_outcome(grv, platform::run_command(line), line);
}

shell::command_outcome start_program(grv_def& grv, int slot, program_command_line line,
                                     shell::table<std::string, 3>& names) {
  // The command is trimmed before the arguments are chosen, so the dialog titles show it as it
  // will run.
  line.command = std::string(common::trim(line.command));
  if (const shell::command_outcome chosen = choose_program_arguments(grv, slot, line, names);
      chosen != shell::command_outcome::done)
    return chosen;
  return run_program_line(grv, line);
}

}  // namespace plotter::analysis
