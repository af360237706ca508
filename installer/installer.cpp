/*
 * Drives one install run in a fixed order: find the current folder, open the report window, show
 * the banner, take or ask for the two folders, build the file table, move the groups, then wait
 * for Enter. A stop answer arrives as install_stopped and is caught here, so the run returns
 * without the final wait. stop_when_incomplete, called afterwards, turns a partial run into a
 * fatal stop.
 */
#include "installer/installer.h"

#include "installer/file_moves.h"
#include "installer/install_folders.h"
#include "installer/install_table.h"
#include "platform/fatal.h"
#include "platform/window_line.h"

namespace installer {

using platform::write_long_line;
using platform::write_window_line;
namespace {

void write_banner(install_state& state) {
  const std::string border = "          *************************************************************";
  const std::string blank = "          *                                                           *";
  const std::string title = "          *   V e l t r a n e   &   G r a v e n t a   I N S T A L L   *";
  // The empty strings give a blank line above and below the box.
  for (const std::string& line : {std::string(), border, blank, title, blank, blank, border, std::string()})
    write_window_line(state.window, line);
}

}  // namespace

void create_install_window(install_state& state) {
  state.window = platform::create_report_window(kInstallTitle);
}

void run_installer(install_state& state) {
  try {
    find_current_folder(state.current_folder);
    create_install_window(state);
    write_banner(state);
    read_install_folders(state);
    // Only the folders whose variable was unset at start are asked for; with both unset, both are
    // asked.
    if (state.found_refinement_variable == 0 && state.found_plotting_variable == 0)
      ask_install_folders(state);
    else if (state.found_refinement_variable == 0)
      ask_refinement_folder(state);
    else if (state.found_plotting_variable == 0)
      ask_plotting_folder(state);
    fill_file_tables(state);
    run_install_groups(state);
    write_window_line(state.window, "");
    write_window_line(state.window, "     press \"Enter\" key to exit install procedure");
    platform::READ_SCROLL_LINE(state.window);
  } catch (const install_stopped&) {
    // The user chose to stop: the program ends at once.
  }
}

void stop_when_incomplete(const install_state& state) {
  std::string failures;
  // Example: unsuccessful {"Veltrane", "Graventa"} and a start-up problem "X" give "install: not
  // installed: Veltrane, Graventa; X (see the lines above)".
  if (!state.unsuccessful.empty()) {
    failures = "not installed: ";
    for (std::size_t k = 0; k < state.unsuccessful.size(); ++k)
      failures += (k == 0 ? "" : ", ") + state.unsuccessful[k];
  }
  if (!state.startup_file_problem.empty())
    failures += (failures.empty() ? "" : "; ") + state.startup_file_problem;
  if (!failures.empty()) platform::fatal_stop("install: " + failures + " (see the lines above)");
}

}  // namespace installer
