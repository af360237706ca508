// The editor, DICVOL, TREOR, the search program and the user's programs.
#include "plotter/analysis/program_commands.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/free_format.h"
#include "common/line_cursor.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/program_files.h"
#include "plotter/analysis/program_start.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/output_files.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/help_windows.h"
#include "plotter/shell/menu_state.h"
#include "plotter/shell/start_up.h"

namespace plotter::analysis {

using shell::command_outcome;
using shell::grv_def;

namespace {

constexpr int kExchangeFormat = 7;  // the data KORVALW produces

// The three remembered arguments of a program kind, returned by reference, so callers work on the
// table held in dialog_memory.
shell::table<std::string, 3>& kept_arguments(grv_def& grv, shell::program_kind kind) {
  return grv.dialog_memory.program_arguments[static_cast<std::size_t>(kind)];
}

// The edit kinds: the dialog's filter, title and remembered name, and the guide shown first.
struct edit_kind {
  // pattern is the key matched by edit_kind_of; filter_name and filter make up the dialog's file
  // filter.
  const char* pattern;
  const char* filter_name;
  const char* filter;
  const char* title;
  std::string shell::last_edited_files_record::*remembered;  // nullptr: the current file name
  // The guide is shown before the editor starts when the help switch is on; nullptr shows none.
  void (*guide)(grv_def&);
};

void show_profile_fit_guide(grv_def& grv) {
  shell::show_guide_section(grv, "2. From a .PIK file", "3. Handling mode");
}

using shell::last_edited_files_record;
// The all-files entry must stay last. edit_kind_of falls back on the last element, and its null
// remembered member sends edit_file to choose_any_file.
const edit_kind kEditKinds[] = {
    {"*.pcr", "PCR files", "*.PCR", "Select Veltrane input file to edit",
     &last_edited_files_record::pcr_file, shell::show_refinement_guide},
    {"*.dic", "DICVOL input files", "*.DIC", "Select DICVOL input file to edit",
     &last_edited_files_record::dic_file, shell::show_dicvol_guide},
    {"*.inp", "TREOR input files", "*.INP", "Select TREOR input file to edit",
     &last_edited_files_record::inp_file, shell::show_treor_guide},
    {"*.pik", "Profile fitting input files", "*.PIK; *NEW",
     "Select Profile Fitting input file to edit", &last_edited_files_record::pik_file,
     show_profile_fit_guide},
    {"*.sat", "Cobrante input files", "*.SAT; *.PIC", "Select Cobrante input file to edit",
     &last_edited_files_record::sat_file, shell::show_cobrante_guide},
    {"*.*", "All files", "*.*", "Select a file to edit", nullptr, nullptr},
};

const edit_kind& edit_kind_of(const std::string& pattern) {
  // The pattern must match exactly, case included; an unknown pattern gets the all-files entry.
  for (const edit_kind& kind : kEditKinds)
    if (pattern == kind.pattern) return kind;
  return kEditKinds[std::size(kEditKinds) - 1];
}

// A file to edit, which may be new: a name that does not exist is offered for creation.
std::optional<std::string> choose_any_file(grv_def& grv, const edit_kind& kind) {
  // A save dialog lets a name that does not exist yet be typed. An existing file, or a cancel, is
  // returned as it is.
  const std::optional<std::string> chosen =
      platform::save_file_dialog(kind.title, grv.program_paths.working_folder,
                                 grv.file_names.current_file, {{kind.filter_name, kind.filter}},
                                 false);
  if (!chosen || platform::file_exists(*chosen)) return chosen;
  const int answer = platform::message_box(*chosen + "\nThis file does not exist.\nCreate it?",
                                           kind.title, platform::kStyleYesNo);
  grv.analysis_state.message_answer = answer;
  // Answering No counts as a cancel for edit_file; the answer is kept in message_answer either
  // way.
  if (answer != platform::kAnswerYes) return std::nullopt;
  return chosen;
}

// DICVOL and TREOR: the input file asked for, then the program started with its full path.
shell::command_outcome run_indexing_program(grv_def& grv, const char* filter_name,
                                            const char* filter, const char* title,
                                            std::string& remembered, const std::string& command,
                                            int slot, shell::program_kind kind) {
  const std::optional<std::string> chosen = platform::open_file_dialog(
      title, grv.program_paths.working_folder, {{filter_name, filter}}, remembered);
  if (!chosen) return shell::command_outcome::cancelled;
  // The choice is remembered before the program starts, so it is offered again next time whatever
  // the start gives.
  remembered = *chosen;
  take_folder_of(grv, *chosen);
  return start_program(grv, slot, {command, {*chosen}}, kept_arguments(grv, kind));
}

// Loads the data file that an exchange program left in "sum_dat.tmp": its name on line 1 and,
// from T_FENIX, its format code after it (KORVALW's data are of format 7), in the kind of the
// patterns it replaces unless its abscissae show another. Failed when the result was there and
// could not be loaded (it was named), cancelled when its reader's question was.
command_outcome load_exchange_result(grv_def& grv, const std::string& path, bool with_format) {
  if (!platform::file_exists(path)) return command_outcome::done;  // nothing produced
  std::string text;
  if (!read_text(grv, path, path, text)) return command_outcome::failed;
  common::line_cursor lines(text);
  std::string_view first;
  // A result file with no line loads nothing and counts as done.
  if (!lines.next(first)) return command_outcome::done;
  const std::string name(common::trim_right(first));
  // KORVALW's result carries no format code, so it is loaded with kExchangeFormat.
  int format = kExchangeFormat;
  if (with_format) {
    // The source hands read_free_from the lines after the name one at a time, so the code may
    // stand on any later line.
    const common::line_source source = [&](std::string& line) {
      std::string_view next;
      if (!lines.next(next)) return false;
      line = next;
      return true;
    };
    try {
      // If no code comes before the end, io_status is set to -1 and nothing is loaded. A field
      // that is not a number sets io_status 1 and reports the file with the line reached.
      if (!common::read_free_from(source, format)) {
        grv.file_status.io_status = -1;  // no format code: the end of the file
        return command_outcome::done;
      }
    } catch (const common::field_error& error) {
      grv.file_status.io_status = 1;
      files::report_file_problem(grv, path,
                                 "Line " + std::to_string(lines.line()) + ": \"" +
                                     error.field_text() + "\" is not a format code.");
      return command_outcome::failed;
    }
  }
  grv.program_paths.previous_file = name;
  // The session is reset before the name and format are set, so load_data_file reads the new file
  // with them.
  shell::reset_session(grv, shell::loaded_kind::kept);
  grv.format_codes.current_format = format;
  grv.file_names.current_file = name;
  files::load_data_file(grv);
  shell::update_menu_state(grv);
  // When the reader did not load the file, load_outcome gives the result. The plot is redrawn
  // unzoomed only after a good load.
  if (grv.file_status.read_ok == 0) return files::load_outcome(grv);
  grv.plot_frame.navigation_buttons_shown = 1;
  grv.plot_options.zoomed = 0;
  grv.plot_options.x_zoomed = 0;
  plot::redraw_plot(grv);
  return command_outcome::done;
}

}  // namespace

shell::command_outcome edit_file(grv_def& grv, const std::string& pattern) {
  const edit_kind& kind = edit_kind_of(pattern);
  std::optional<std::string> chosen;
  // Only the all-files kind may create a file. The others open an existing one, starting from the
  // name remembered for the kind.
  if (kind.remembered == nullptr)
    chosen = choose_any_file(grv, kind);
  else
    chosen = platform::open_file_dialog(kind.title, grv.program_paths.working_folder,
                                        {{kind.filter_name, kind.filter}},
                                        grv.last_edited_files.*kind.remembered);
  if (!chosen) return shell::command_outcome::cancelled;
  const std::string name = take_folder_of(grv, *chosen);
  if (grv.pattern_counters.help_switch != 0 && kind.guide != nullptr) kind.guide(grv);
  const shell::command_outcome edited =
      start_program(grv, grv.run_programs.editor_slot, {grv.run_programs.editor_command, {name}},
                    kept_arguments(grv, shell::kEditorProgram));
  // The name is remembered for the kind only when start_program returned done.
  if (edited == shell::command_outcome::done && kind.remembered != nullptr)
    grv.last_edited_files.*kind.remembered = name;
  return edited;
}

shell::command_outcome run_dicvol(grv_def& grv) {
  return run_indexing_program(grv, "DICVOL input files", "*.DIC", "Select DICVOL input file",
                       grv.last_edited_files.dic_file, grv.run_programs.dicvol_command,
                       grv.run_programs.dicvol_slot, shell::kDicvolProgram);
}

shell::command_outcome run_treor(grv_def& grv) {
  return run_indexing_program(grv, "TREOR input files", "*.INP", "Select TREOR input file",
                       grv.last_edited_files.inp_file, grv.run_programs.treor_command,
                       grv.run_programs.treor_slot, shell::kTreorProgram);
}

shell::command_outcome run_cobrante(grv_def& grv) {
  // The search program asks for its input file itself.
  return start_program(grv, grv.run_programs.cobrante_slot, {grv.run_programs.cobrante_command, {}},
                kept_arguments(grv, shell::kCobranteProgram));
}

shell::command_outcome run_user_program(grv_def& grv, int n) {
  // Items outside 1..kUserPrograms are refused without a message.
  if (n < 1 || n > shell::kUserPrograms) return command_outcome::refused;
  const std::size_t i = static_cast<std::size_t>(n);
  const int slot = n + shell::kUserProgramSlotOffset;
  const std::string command(common::trim(grv.user_progr[i]));
  // The two exchange programs, known by their whole command as the settings give it.
  const bool korvalw = command == "KORVALW";
  const bool exchange = korvalw || command == "T_FENIX";
  const std::string folder(common::trim(grv.program_paths.program_folder));
  // Exchange handling needs the program folder, where its input and result files lie. Without a
  // folder, the two programs run as plain ones.
  const bool exchanges = exchange && !folder.empty();
  // An item whose slot has no version text counts as undefined and starts nothing.
  if (common::trim(grv.version[static_cast<std::size_t>(slot)]).empty()) {
    const std::string text = "!No program defined for this item (Graventa.set) !";
    grv.analysis_state.message_answer =
        platform::message_box(text, "", platform::kStyleExclamation);
    shell::log_message(grv, text);
    return command_outcome::refused;
  }
  // The file arguments first: a Cancel at any of them writes and starts nothing.
  program_command_line line{command, {}};
  if (const command_outcome chosen =
          choose_program_arguments(grv, slot, line, kept_arguments(grv, shell::kUserProgram));
      chosen != command_outcome::done)
    return chosen;

  // KORVALW's input file holds the current file name on one line when counter_file is set, and is
  // empty otherwise. If it cannot be written, nothing is started.
  if (exchanges && korvalw) {
    const std::string input = file_in_folder(folder, kExchangeInputFile);
    const std::string text =
        grv.analysis_state.counter_file != 0
            ? std::string(common::trim_right(grv.file_names.current_file)) + "\n"
            : std::string();
    if (!files::write_text_file(grv, input, text, false,
                                "it is left as it was, and the program is not started"))
      return command_outcome::failed;
  }
  const std::string result = exchanges ? file_in_folder(folder, kExchangeResultFile) : "";
  // A result left by an earlier run must never be taken for this run's.
  if (!result.empty() && platform::file_exists(result) && !platform::delete_file(result)) {
    grv.file_status.io_status = 1;
    files::report_file_problem(grv, result, "The result of an earlier run cannot be removed.");
    return command_outcome::failed;
  }

  // A program that did not run ends the command with its outcome, and nothing is loaded.
  if (const command_outcome ran = run_program_line(grv, line); ran != command_outcome::done)
    return ran;
  bool loaded = true;

  // For marked items, the profile file is reloaded. A windows-kind program's file is found by
  // find_refinement_prf. Otherwise the name is built from the first kept argument plus .PRF and
  // matched regardless of case. This happens only when the slot takes an argument and the dialog
  // was confirmed.
  if (grv.veltrane_progr[i] != 0) {
    if (windows_kind(grv, slot)) {
      find_refinement_prf(grv);
      loaded = load_prf_file_afresh(grv);
    } else if (grv.nb_dos_arg[static_cast<std::size_t>(slot)] >= 1 &&
               grv.plot_options.dialog_confirmed == 1) {
      const std::string& first = kept_arguments(grv, shell::kUserProgram)[1];
      std::string profile_file = code_of(first) + ".PRF";
      if (const std::optional<std::string> found = platform::find_file_ignoring_case(profile_file))
        profile_file = *found;
      grv.file_names.current_file = profile_file;
      loaded = load_prf_file_afresh(grv);
    }
  }
  // A failed reload ends the command before any exchange result is read.
  if (!loaded) return command_outcome::failed;
  // T_FENIX's result carries a format code after the name; KORVALW's does not, so with_format is
  // false for it.
  return exchanges ? load_exchange_result(grv, result, !korvalw) : command_outcome::done;
}

}  // namespace plotter::analysis
