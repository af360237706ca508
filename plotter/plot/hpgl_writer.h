// The parts of the HP-GL writer (write_hpgl, plot_writers.h): each appends its items to the text
// of the plot being written, one item a line. Coordinates are plotter units; the frame is 9000
// units wide at the default frame width, centred at x = 6000, from y = 1200 to 6500, whatever
// the page orientation. The page geometry is kept in the hpgl_frame_ fields of plot_options.
#pragma once

#include <string>
#include <string_view>

#include "plotter/plot/page_points.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// The HP-GL text being written and the mapping of data into the frame.
struct hpgl_plot {
  std::string text;
  detail::page_frame frame;
  float frame_width = 0;
};

// The whole HP-GL file of the current plot.
std::string hpgl_text(shell::grv_def& grv);

// The frame, its ticks or grid lines, the graduation numbers, text direction and size.
void write_hpgl_axes(shell::grv_def& grv, hpgl_plot& plot);
// The markers, lines and error bars of the plotted patterns.
void write_hpgl_curves(shell::grv_def& grv, hpgl_plot& plot);
// One marker (type 1 to 8; others nothing) of size `size` (20 plotter units a unit) at (x, y).
void write_hpgl_marker(hpgl_plot& plot, int type, float size, float x, float y);
// The X legend, the Y legend (running upwards), the main title (its first 48 characters) and the
// file names.
void write_hpgl_legends(shell::grv_def& grv, hpgl_plot& plot);
void write_hpgl_pen_up(hpgl_plot& plot, float x, float y);
void write_hpgl_pen_down(hpgl_plot& plot, float x, float y);
// A label: the text without leading and trailing blanks, ended by the end-of-text byte. Control
// characters, which would end the label early or be taken as commands, are left out.
void write_hpgl_label(hpgl_plot& plot, std::string_view text);

}  // namespace plotter::plot
