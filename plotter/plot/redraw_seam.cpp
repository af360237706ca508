// STUB: the redraw pipeline is not built yet. The main window shows its title page with a notice
// instead of the plot; the change that builds the pipeline removes this file with its header.
#include "plotter/plot/redraw_seam.h"

#include "plotter/shell/main_window_records.h"
#include "plotter/shell/not_built.h"

namespace plotter::plot {

namespace {

constexpr const char* kNotice = "The plot drawing is not built yet (redraw_plot).";

}  // namespace

void redraw_plot(shell::grv_def& grv) {
  const kit::Window window = grv.main_window.window;
  if (!kit::window_is_open(window)) return;
  const kit::Paint paint = kit::START_AUTOPAINT(window);
  grv.main_window.plot_record = paint;
  shell::paint_title_page(grv, paint);
  kit::TextOptions options;
  options.centred = true;
  options.font = kit::create_font("Times Roman", 12);
  kit::WRITE_TEXT(paint, kNotice, std::nullopt, 0.85, grv.main_window.text_background_color,
                  options);
  kit::END_AUTOPAINT(paint);
}

void draw_plot(shell::grv_def& grv, kit::Paint paint) {
  shell::paint_title_page(grv, paint);
  kit::WRITE_TEXT(paint, kNotice, 0.1, 0.85);
}

void calc_y_extrema(shell::grv_def& grv) {
  shell::report_not_built(grv, "calc_y_extrema", "Showing all the Y data");
}

}  // namespace plotter::plot
