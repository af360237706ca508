/*
 * Implements the small services that the dispatcher's commands share. Messages are shown in a box,
 * and the answer is kept in message_answer. Refusals and file problems also go to the log. A
 * chosen path sets the working folder. The title page is repainted with the main window's
 * background. The wavelength wrappers compare the wavelength before and after a command and redraw
 * only when the abscissae shown are re-expressed.
 */
#include "plotter/app/command_support.h"

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/main_window_records.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/text_windows.h"

namespace plotter::app {

std::string trimmed(std::string_view text) { return std::string(common::trim_right(text)); }

std::string i_text(int width, int value) {
  // The format text is built from the width: width 3 gives "(I3)", so 7 becomes "  7".
  return common::fmt("(I" + std::to_string(width) + ")", value);
}

void redraw(grv_def& grv) { plot::redraw_plot(grv); }

shell::command_outcome run_giving_wavelength(grv_def& grv,
                                             shell::command_outcome (*command)(grv_def&)) {
  const float before = shell::current_wavelength(grv);
  const shell::command_outcome outcome = command(grv);
  // Floats are compared exactly, so any change counts; a command that is not done is not redrawn,
  // because the caller puts it back.
  if (outcome == shell::command_outcome::done && shell::current_wavelength(grv) != before &&
      shell::re_expressed_by(grv, shell::coefficient::wavelength))
    redraw(grv);
  return outcome;
}

void run_giving_wavelength(grv_def& grv, void (*command)(grv_def&)) {
  const float before = shell::current_wavelength(grv);
  command(grv);
  // This form reports no outcome, so any change of wavelength leads to a redraw.
  if (shell::current_wavelength(grv) != before &&
      shell::re_expressed_by(grv, shell::coefficient::wavelength))
    redraw(grv);
}

bool window_open(platform::Window window) { return platform::window_is_open(window); }

void refresh_file_infos(grv_def& grv) {
  if (window_open(grv.text_windows.file_info_window)) shell::show_file_infos(grv);
}

void message(grv_def& grv, const std::string& text, const std::string& title, int style) {
  grv.analysis_state.message_answer = platform::message_box(text, title, style);
}

shell::command_outcome cannot_act(grv_def& grv, const std::string& text,
                                  const std::string& title) {
  message(grv, text, title, platform::kStyleExclamation);
  shell::log_message(grv, text);
  return shell::command_outcome::refused;
}

void report_file_problem(grv_def& grv, const std::string& path) {
  message(grv, "! Problem !", path);
  shell::log_message(grv, "! Problem !");
}

bool readable_file(const std::string& path) {
  // A path that names a folder is refused even though it exists.
  return !path.empty() && platform::file_exists(path) && !platform::folder_exists(path);
}

std::string split_into_working_folder(grv_def& grv, const std::string& path) {
  std::string name, folder;
  common::split_path(path, name, folder);
  // Each call overwrites working_folder, so later dialogs open in this file's folder.
  grv.program_paths.working_folder = folder;
  return name;
}

void repaint_title_page(grv_def& grv) {
  const platform::Window window = grv.main_window.window;
  if (!window_open(window)) return;
  platform::WindowRedefinition change;
  change.brush = grv.main_window.screen_background_color;
  // grv is captured by reference, so each later paint uses the colours of that moment.
  change.paint = [&grv](platform::Window w) {
    const platform::Paint paint = platform::START_AUTOPAINT(w);
    shell::paint_title_page(grv, paint);
    platform::END_AUTOPAINT(paint);
  };
  platform::REDEFINE_WINDOW(window, change);
  // Repaints at once, so the new brush and painter show without waiting for the next paint.
  platform::redraw_window(window);
}

}  // namespace plotter::app
