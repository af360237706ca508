#include "plotter/app/plotting_program.h"

#include <string>

#include "platform/kit.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/start_up.h"

namespace plotter::app {

namespace {

// The title page, and a notice that the commands are still to come.
void draw_title_page(shell::grv_def& grv) {
  const int text = grv.main_window.text_background_color;
  const int background = grv.main_window.screen_background_color;
  const kit::Paint paint = kit::START_AUTOPAINT(grv.main_window.window);
  grv.main_window.plot_record = paint;
  auto line = [&](const std::string& words, double y, double size, bool italic_bold) {
    kit::TextOptions options;
    options.background = background;
    options.font = kit::create_font("Times Roman", size, italic_bold, italic_bold);
    kit::WRITE_TEXT(paint, words, 0.08, y, text, options);
  };
  line("Graventa,", 0.25, 40, true);
  line("a new tool for powder diffraction", 0.45, 20, true);
  line("(beta version / QMR - May 99)", 0.6, 16, false);
  line(kNotBuiltNotice, 0.8, 11, false);
  kit::END_AUTOPAINT(paint);
}

}  // namespace

void run_main_window(shell::grv_def& grv) {
  const shell::main_window_record& w = grv.main_window;
  kit::WindowOptions options;
  options.title = kMainWindowTitle;
  options.x = w.window_x;
  options.y = w.window_y;
  options.width = w.window_width;
  options.height = w.window_height;
  options.brush = w.screen_background_color;
  options.cursor = kit::load_cursor(kit::kCursorArrow);
  options.icon = kit::load_icon("graventa_icon");
  grv.main_window.window = kit::create_window(options);
  draw_title_page(grv);
  kit::run_event_loop(grv.main_window.window);
}

void run_plotting_program(shell::grv_def& grv) {
  shell::start_up_shared_state(grv);
  run_main_window(grv);
  shell::release_arrays(grv);
  grv.units.close_all();
}

}  // namespace plotter::app
