#include "plotter/app/main_window.h"

#include <algorithm>

#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/app/command_dispatcher.h"
#include "plotter/app/command_support.h"
#include "plotter/files/pattern_writers.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/main_window_records.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/settings.h"

namespace plotter::app {

void create_main_window(shell::grv_def& grv) {
  shell::define_menu_items(grv);
  shell::set_default_status_bar(grv);
  shell::define_toolbar_items(grv);

  const shell::main_window_record& w = grv.main_window;
  platform::WindowOptions options;
  options.title = shell::kMainWindowTitle;
  options.menu = grv.menu_items;
  options.status_bar = shell::status_bar_items(grv);
  options.toolbar = grv.toolbar_items;
  // Position and size are fractions of the screen; a size reaching past the screen is cut to it.
  options.x = std::clamp<double>(w.window_x, 0, 1);
  options.y = std::clamp<double>(w.window_y, 0, 1);
  options.width = std::clamp<double>(w.window_width, 0.05, 1 - options.x);
  options.height = std::clamp<double>(w.window_height, 0.05, 1 - options.y);
  options.icon = platform::load_icon(shell::kProgramIcon);
  options.cursor = platform::load_cursor(platform::kCursorArrow);
  options.brush = w.screen_background_color;
  options.close = [&grv](platform::Window window) { return confirm_quit(grv, window); };
  options.commands = [&grv](int id, platform::Window window) {
    return handle_menu_command(grv, id, window);
  };
  grv.main_window.window = platform::create_window(options);
  repaint_title_page(grv);
  shell::write_start_banner(grv);
}

void run_main_window(shell::grv_def& grv) {
  create_main_window(grv);
  platform::run_event_loop(grv.main_window.window);
}

int confirm_quit(shell::grv_def& grv, platform::Window window) {
  if (window == grv.main_window.window) {
    const int answer = platform::message_box("Do you really want to quit Graventa?", "Graventa",
                                             platform::kStyleYesNo);
    grv.analysis_state.message_answer = answer;
    // No keeps the program as it is: nothing is saved, written or removed.
    if (answer == platform::kAnswerNo) {
      grv.last_outcome = shell::command_outcome::cancelled;
      return 0;
    }
  }
  // A Cancel at an offer's chooser, or a write that fails, keeps the program running with the
  // points pending, as at Reset.
  shell::kept_command offers(grv);
  grv.last_outcome = files::offer_pending_points(grv);
  if (!shell::finished(*grv.last_outcome)) {
    plot::end_kept_command(grv, offers, false);
    return 0;
  }
  offers.end(true);

  shell::program_paths_record& paths = grv.program_paths;
  if (!common::trim(paths.working_folder).empty() && !common::trim(paths.program_folder).empty())
    grv.file_status.io_status = shell::write_remembered_folder(grv) ? 0 : 1;

  // Only the reflection-list files that this run wrote, removed directly.
  for (const std::string& path : grv.text_windows.reflection_list_files)
    if (platform::file_exists(path)) platform::delete_file(path);
  grv.text_windows.reflection_list_files.clear();
  return 1;
}

}  // namespace plotter::app
