// The main routine and its job loop.
#include "refine/job/main_routine.h"

#include <memory>

#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "platform/program_main.h"
#include "refine/job/blank_string.h"
#include "refine/job/cyclic_mode.h"
#include "refine/job/job_driver.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

const char* const folder_file_name = "veltrane.dir";

bool ends_with_separator(const std::string& folder) {
  return !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
}

void read_folder_line(refinement_job& job) {
  std::string line;
  // A file without a line, as a start that stopped before its rewrite leaves a file it created,
  // is read as a blank line.
  if (!job.units.read_line(folder_file_unit, line)) line.clear();
  std::string folder(common::trim(line));
  // A blank line (written when no folder was known) leaves the working folder empty.
  if (!folder.empty() && !ends_with_separator(folder)) folder += '\\';
  job.main_routine.working_folder = folder;
  job.main_routine.folder_file_open = 1;
}

// The folder file: in the current folder, else in the VELTRANE folder (created there if missing).
void find_folder_file(refinement_job& job) {
  if (platform::file_exists(folder_file_name)) {
    job.units.open_or_stop(folder_file_unit, folder_file_name, platform::FileStatus::unknown, true);
    read_folder_line(job);
    return;
  }
  const std::string program_folder(common::trim(platform::get_environment("VELTRANE").value_or("")));
  if (program_folder.empty()) return;
  const std::string path =
      program_folder + (ends_with_separator(program_folder) ? "" : "\\") + folder_file_name;
  if (!platform::file_exists(path)) {
    job.units.open_or_stop(folder_file_unit, path, platform::FileStatus::unknown, true);
    job.main_routine.folder_file_open = 1;
    return;
  }
  job.units.open_or_stop(folder_file_unit, path, platform::FileStatus::old_file, true);
  read_folder_line(job);
}

// Rewrites the two lines of the folder file; the file is replaced whole when the unit closes, so
// the unit is closed and opened again to keep it on file number 33.
void rewrite_folder_file(refinement_job& job, bool keep_open) {
  const std::string path = job.units.file_name(folder_file_unit);
  job.units.rewind(folder_file_unit);
  job.units.write_line(folder_file_unit, common::trim_right(job.main_routine.working_folder));
  job.units.write_line(folder_file_unit, common::trim_right(job.job_code));
  job.units.close(folder_file_unit);
  if (keep_open)
    job.units.open_or_stop(folder_file_unit, path, platform::FileStatus::unknown, true);
}

void split_chosen_path(const std::string& path, std::string& working_folder, std::string& code) {
  std::string name, folder;
  common::split_path(path, name, folder);
  working_folder = folder;
  const std::size_t dot = name.find('.');
  code = dot == std::string::npos ? std::string() : name.substr(0, dot);
}

void obtain_job_from_dialogs(refinement_job& job) {
  main_routine_state& state = job.main_routine;
  const auto chosen = platform::open_file_dialog("Select input PCR file:", state.working_folder,
                                            {{"PCR files", "*.PCR"}});
  // Nothing chosen and no earlier job (a headless run without a job code cancels the dialog).
  if (!chosen && common::trim(job.job_code).empty())
    stop_program(job, " => No job to run: start it as  kaltrix <job code> [<data code>]  in the "
                      "folder of <job code>.pcr");
  if (!chosen) return;
  split_chosen_path(*chosen, state.working_folder, job.job_code);
  std::string& data_code = job.data_file_names[1];
  bool found = false;
  for (const char* extension : {".dat", ".uxd", ".int"}) {
    if (platform::file_exists(job.job_code + extension)) {
      data_code = job.job_code;
      found = true;
      break;
    }
  }
  if (!found) {
    const auto data = platform::open_file_dialog("Select data file:", state.working_folder,
                                            {{"Data files", "*.dat; *.uxd; *.int; *.acq"}});
    if (data) split_chosen_path(*data, state.working_folder, data_code);
  }
  state.job_code_length = static_cast<int>(common::trimmed_length(job.job_code));
}

void obtain_job(refinement_job& job) {
  main_routine_state& state = job.main_routine;
  if (state.command_line_length == 0) {
    obtain_job_from_dialogs(job);
    return;
  }
  // Each argument is one code, whole, whatever blanks it holds: the first the job code, the
  // second the data code (blank without one). Split at a blank, "my job" would run the job "my".
  const std::vector<std::string>& arguments = platform::command_arguments();
  job.job_code = arguments.empty() ? std::string() : arguments[0];
  job.data_file_names[1] = arguments.size() > 1 ? arguments[1] : std::string();
  state.job_code_length = static_cast<int>(job.job_code.size());
}

void write_window_banner(refinement_job& job) {
  for (const std::string& line :
       {std::string("   ********************************************************"),
        std::string("   ** PROGRAM VELTRANE.99 (Version 0.3") + ") **",
        std::string("   ********************************************************"),
        std::string("                 M U L T I -- P A T T E R N                "),
        std::string("      Rietveld, Profile Matching & Integrated Intensity"),
        std::string("           Refinement of X-ray and/or Neutron Data"),
        std::string("              (Multi_Pattern: Windows-version)"), std::string(" ")})
    write_message(job, line);
}

bool is_cyclic_code(const std::string& code) {
  const std::string_view trimmed = common::trim_right(code);
  return trimmed == "cyc" || trimmed == "CYC" || trimmed == "Cyc";
}

void run_job_sets(refinement_job& job) {
  main_routine_state& state = job.main_routine;
  for (;;) {
    obtain_job(job);
    write_window_banner(job);
    if (is_cyclic_code(job.job_code)) {
      job.run_control.cyclic_mode = 1;
      run_cyclic_mode(job);
      return;
    }
    job.run_control.cyclic_mode = 0;
    if (common::trim(job.data_file_names[1]).empty()) job.data_file_names[1] = job.job_code;
    while (state.continue_answer == 's' || state.continue_answer == 'S') {
      run_job(job);
      write_message(job, " ");
      write_message(job, " => File : " + job.job_code.substr(0, state.job_code_length));
      ask_continue(state.continue_answer);
    }
    if (state.folder_file_open == 1) rewrite_folder_file(job, true);
    if (state.continue_answer != 'a' && state.continue_answer != 'A') return;
    state.continue_answer = 's';
    state.command_line_length = 0;
    std::string head = state.command_line.substr(0, 80);
    blank_string(head);
    state.command_line.replace(0, head.size(), head);
  }
}

}  // namespace

void ask_continue(char& answer) {
  platform::WindowOptions anchor_options;
  anchor_options.x = 0.78;
  anchor_options.y = 0.5;
  anchor_options.width = 0.01;
  anchor_options.height = 0.01;
  anchor_options.shown = false;  // it places the questions; an empty window would only be in the way
  const platform::Window anchor = platform::create_window(anchor_options);
  const auto ask = [anchor](const std::string& question) {
    platform::Dialog dialog;
    platform::SET_DIALOG_ITEM(dialog, 1, platform::kItemLabel, question);
    platform::SET_DIALOG_ITEM(dialog, 2, platform::kItemYes, "Yes");
    platform::SET_DIALOG_ITEM(dialog, 3, platform::kItemNo, "No");
    return platform::DIALOG_BOX(dialog, "Veltrane Refinement", anchor) != platform::kAnswerNo;
  };
  if (ask("Continue with the same data?"))
    answer = 's';
  else
    answer = ask("Continue with other data?") ? 'a' : 'k';
  platform::destroy_window(anchor);
}

void run_refinement_jobs(refinement_job& job) {
  main_routine_state& state = job.main_routine;
  job.run_control.message_file_number = main_window_unit;
  state.command_line = std::string(common::trim_left(platform::command_line()));
  state.command_line_length = static_cast<int>(common::trimmed_length(state.command_line));
  try {
    find_folder_file(job);
    open_main_window(job);
    run_job_sets(job);
    if (state.folder_file_open == 1) rewrite_folder_file(job, false);
    // Every file goes out whole before the end is announced: one that fails only at its close
    // (the cyclic mode's log on a full disk) stops the program as any other failed write does.
    job.units.close_all();
  } catch (const program_end&) {
    return;  // the template was written: the program ends normally
  } catch (const platform::FatalStop& stop) {
    job.units.discard_all();  // a run that fails leaves the files it was rewriting as they were
    // Every stop is said in its box: a file that cannot be written too, with its name and the
    // reason (headless: on standard output).
    show_box_of_stop(job, stop);
    throw;
  } catch (...) {
    job.units.discard_all();
    throw;
  }
  // The " END " box: once acknowledged the program ends normally (exit status 0).
  show_stop_box(job, " END ", 0);
}

void run_refinement_program() {
  auto job = std::make_unique<refinement_job>();
  run_refinement_jobs(*job);
}

}  // namespace refine::job
