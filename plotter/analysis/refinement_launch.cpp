// The refinement command and the loading of the profile file that the refinement program wrote.
#include <optional>
#include <string>
#include <string_view>

#include "common/free_format.h"
#include "common/line_cursor.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/program_commands.h"
#include "plotter/analysis/program_files.h"
#include "plotter/analysis/program_start.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/output_files.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/menu_state.h"
#include "plotter/shell/start_up.h"

namespace plotter::analysis {

using shell::grv_def;

namespace {

constexpr int kReloadPrfCommand = 73;  // the menu item "&Reload PRF file"
constexpr std::size_t kFolderFieldLength = 256;

// "veltrane.dir" in the folder that VELTRANE names; blank when VELTRANE is unset or blank.
std::string refinement_folder_file() {
  return file_in_folder(platform::get_environment("VELTRANE").value_or(""), kRefinementFolderFile);
}

// What the scan of the control file found: the multi-pattern flag and the number of profile
// files go straight into the state; Job is returned. Nothing when the command must end (a
// problem already reported, or no data line).
std::optional<int> scan_control_file(grv_def& grv, const std::string& path,
                                     const std::string& name) {
  std::string text;
  if (!read_text(grv, path, name, text)) return std::nullopt;
  common::line_cursor lines(text);
  // The first line is the title.
  lines.go_to(1);
  for (std::string_view line; lines.next(line);) {
    if (line.starts_with("!") || line.starts_with("W_PAT")) continue;
    if (line.starts_with("NPATT")) {
      grv.reflection_state.prf_multi_pattern = 1;
      if (!read_integer(grv, line.substr(5), name, grv.reflection_state.prf_count, lines.line()))
        return std::nullopt;
      continue;
    }
    int job = 0;
    if (!read_integer(grv, line, name, job, lines.line())) return std::nullopt;
    return job;
  }
  // The file ends before its first data line.
  grv.file_status.io_status = 1;
  files::report_file_problem(grv, path, "It ends before its first data line.");
  return std::nullopt;
}

// The data code of a single-pattern job: the control code when a data file of the control code
// with ".dat", ".uxd" or ".int" lies in the current folder, else the code of the file chosen in
// the data dialog (nothing when it is cancelled).
std::optional<std::string> find_data_code(grv_def& grv, const std::string& control_code) {
  for (const char* extension : {".dat", ".uxd", ".int"}) {
    grv.file_names.current_file = control_code + extension;
    if (platform::find_file_ignoring_case(grv.file_names.current_file)) return control_code;
  }
  const std::optional<std::string> chosen =
      platform::open_file_dialog("Select Veltrane data file", grv.program_paths.working_folder,
                                 {{"data files", "*.dat; *.uxd; *.int"}});
  if (!chosen) return std::nullopt;
  return code_of(take_folder_of(grv, *chosen));
}

// Rewrites an existing "veltrane.dir" with the working folder (in a field of 256 characters at
// least) and the control code; never creates it. False when it cannot be written (reported).
bool record_job(grv_def& grv, const std::string& control_code) {
  const std::string path = refinement_folder_file();
  if (path.empty() || !platform::file_exists(path)) return true;
  std::string folder = grv.program_paths.working_folder;
  if (folder.size() < kFolderFieldLength) folder.resize(kFolderFieldLength, ' ');
  return files::write_text_file(grv, path, folder + "\n" + control_code + "\n", false,
                               "it is left as it was, and the refinement program is not started");
}

// A code that cannot reach the refinement program whole: it drops the blanks that end a code,
// and the job code comes back through "veltrane.dir", whose line is read left-adjusted. So "my "
// would run the job "my", and " my" show the profile file of "my". Such a code is refused, its
// blank named, before anything is written or started; a blank inside a code reaches it whole.
bool refuse_cut_code(grv_def& grv, const std::string& kind, const std::string& code,
                     bool job_code) {
  std::string where;
  if (!code.empty() && code.back() == ' ')
    where = "ends";
  else if (job_code && !code.empty() && code.front() == ' ')
    where = "begins";
  else
    return false;
  report_start_problem(grv, "The " + kind + " \"" + code + "\" " + where +
                                " with a blank, which the refinement program does not keep: "
                                "it is not started");
  return true;
}

}  // namespace

namespace {

// The launch up to the end of the program: cancelled at any of its choosers (nothing is started),
// failed when a file could not be read or written or the program did not end normally.
shell::command_outcome run_refinement_program(grv_def& grv) {
  using shell::command_outcome;
  shell::program_paths_record& paths = grv.program_paths;
  // The folder of the last job as the dialog's first folder.
  const std::string folder_file = refinement_folder_file();
  if (!folder_file.empty() && platform::file_exists(folder_file)) {
    std::string text;
    std::string_view first;
    if (read_text(grv, folder_file, folder_file, text) && common::line_cursor(text).next(first))
      paths.working_folder = std::string(common::trim_right(first));
  }

  std::string& control_file = grv.last_edited_files.pcr_file;
  const std::optional<std::string> chosen = platform::open_file_dialog(
      "Select Veltrane input file", paths.working_folder, {{"PCR files", "*.PCR"}}, control_file);
  if (!chosen) return command_outcome::cancelled;
  control_file = take_folder_of(grv, *chosen);
  const std::string control_code = code_of(control_file);
  if (refuse_cut_code(grv, "job code", control_code, true)) return command_outcome::refused;

  const std::optional<int> job = scan_control_file(grv, *chosen, control_file);
  if (!job) return command_outcome::failed;
  std::string data_code;
  if (grv.reflection_state.prf_multi_pattern == 0 && *job != 2 && *job != 3 && *job != -3) {
    const std::optional<std::string> found = find_data_code(grv, control_code);
    if (!found) return command_outcome::cancelled;
    data_code = *found;
    if (refuse_cut_code(grv, "data code", data_code, false)) return command_outcome::refused;
  }

  if (!record_job(grv, control_code)) return command_outcome::failed;

  program_command_line line{grv.run_programs.refinement_command, {control_code}};
  if (!data_code.empty()) line.arguments.push_back(data_code);
  return start_program(grv, grv.run_programs.refinement_slot, line,
                       grv.dialog_memory.program_arguments[shell::kRefinementProgram]);
}

}  // namespace

shell::command_outcome launch_refinement_program(grv_def& grv) {
  // The scan of the control file sets the multi-pattern fields afresh for this job; the plot
  // on show keeps its own when the launch ends before the program ran (the caller puts the
  // session back).
  shell::reflection_state_record& state = grv.reflection_state;
  state.prf_multi_pattern = 0;
  state.prf_count = 0;
  if (const shell::command_outcome ran = run_refinement_program(grv);
      ran != shell::command_outcome::done)
    return ran;
  find_refinement_prf(grv);
  return load_prf_file_afresh(grv) ? shell::command_outcome::done : shell::command_outcome::failed;
}

void find_refinement_prf(grv_def& grv) {
  std::string& control_file = grv.last_edited_files.pcr_file;
  const std::string folder_file = refinement_folder_file();
  std::string text;
  if (!folder_file.empty() && platform::read_text_file(folder_file, text)) {
    common::line_cursor lines(text);
    std::string_view line;
    std::string folder;
    if (lines.next(line)) {
      folder = std::string(common::trim(line));
      if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    }
    if (lines.next(line)) control_file = folder + std::string(common::trim(line)) + ".pcr";
  }
  const std::string base = without_extension(control_file);
  std::string profile_file =
      base + (grv.reflection_state.prf_multi_pattern != 0 ? "_1.PRF" : ".PRF");
  // The refinement program writes ".prf"; the name is matched without regard to case.
  if (const std::optional<std::string> found = platform::find_file_ignoring_case(profile_file))
    profile_file = *found;
  grv.file_names.current_file = profile_file;
}

bool load_prf_file_afresh(grv_def& grv) {
  shell::file_names_record& names = grv.file_names;
  shell::reflection_state_record& state = grv.reflection_state;
  if (platform::file_exists(names.current_file)) {
    const std::string file = names.current_file;
    const int profile_files = state.prf_count;
    grv.program_paths.previous_file = file;
    shell::reset_session(grv);
    names.current_file = file;
    state.prf_count = profile_files;
    grv.format_codes.current_format = shell::kFormatProfileFile;
    files::load_data_file(grv);
    shell::pattern_counters_record& counters = grv.pattern_counters;
    counters.free_slot = counters.pattern_count + 1 == grv.program_paths.Max_Patterns ? 0 : 1;
    if (grv.file_status.read_ok != 0) {
      grv.plot_options.zoomed = 0;
      grv.plot_options.x_zoomed = 0;
      grv.plot_frame.navigation_buttons_shown = 1;
      if (profile_files > 1) {
        grv.plot_frame.prf_buttons_shown = 0;
        shell::toggle_prf_buttons(grv);
        state.prf_index = 1;
      }
      plot::redraw_plot(grv);
    }
    shell::update_menu_state(grv);
    if (grv.file_status.read_ok == 0) return false;
  }
  shell::set_menu_state(grv, kReloadPrfCommand, platform::kMenuEnabled);
  return true;
}

}  // namespace plotter::analysis
