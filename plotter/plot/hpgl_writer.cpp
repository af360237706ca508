// The HP-GL writer (see plot_writers.h and hpgl_writer.h): the walk of the PostScript writer in
// plotter units, with one pen, no colours, no fills of hidden parts and no Greek letters.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "plotter/plot/hpgl_writer.h"
#include "plotter/plot/plot_writers.h"

namespace plotter::plot {

namespace {

using common::kept_apart;
using shell::grv_def;

// Page frame in plotter units: centre x, bottom and top; the frame is therefore 5300 units high.
constexpr float kFrameMiddle = 6000, kFrameBottom = 1200, kFrameTop = 6500;
constexpr float kFrameHeight = kFrameTop - kFrameBottom;
constexpr std::size_t kTitleLength = 48;
// Text direction commands: along x for the numbers and titles, along y for the Y legend.
constexpr const char* kHorizontal = " DI1.0000, 0.0000; ";
constexpr const char* kUpwards = " DI0.0000, 1.0000; ";

void put(hpgl_plot& plot, std::string_view item) { plot.text.append(item).push_back('\n'); }

// The coordinates are rounded to whole plotter units (F6.0) and separated by a comma.
std::string pen_move(const char* command, float x, float y) {
  return command + common::fmt("(F6.0,A,F6.0)", kept_apart(x), ",", kept_apart(y));
}

// A separate segment: the pen is lifted to the start, so nothing joins it to the previous
// position.
void stroke(hpgl_plot& plot, float x1, float y1, float x2, float y2) {
  write_hpgl_pen_up(plot, x1, y1);
  write_hpgl_pen_down(plot, x2, y2);
}

std::string radius(float r) { return common::fmt("(F6.2)", kept_apart(r)); }

hpgl_plot set_up_plot(grv_def& grv) {
  const shell::plot_frame_record& f = grv.plot_frame;
  hpgl_plot plot;
  // At frame_width 0.7 the width is 9000; the frame stays centred on x = 6000, so 0.7 gives left
  // 1500 and right 10500.
  const float width = 9000.0f * f.frame_width * 10.0f / 7.0f;
  detail::page_frame& p = plot.frame;
  p.left = kFrameMiddle - 0.5f * width;
  p.right = p.left + width;
  p.bottom = kFrameBottom;
  p.top = kFrameTop;
  p.x_first = f.x_first;
  p.y_first = f.y_first;
  // Units per data unit: a frame 9000 wide over X 10 to 100 gives 100 units per X unit.
  p.x_scale = width / (f.x_last - f.x_first);
  p.y_scale = kFrameHeight / (f.y_last - f.y_first);
  plot.frame_width = width;
  shell::plot_options_record& o = grv.plot_options;
  o.hpgl_frame_height = kFrameHeight;
  o.hpgl_frame_width = width;
  o.hpgl_frame_top = p.top;
  o.hpgl_frame_bottom = p.bottom;
  o.hpgl_frame_right = p.right;
  o.hpgl_frame_left = p.left;
  return plot;
}

}  // namespace

void write_hpgl_pen_up(hpgl_plot& plot, float x, float y) { put(plot, pen_move(" PU", x, y)); }
void write_hpgl_pen_down(hpgl_plot& plot, float x, float y) { put(plot, pen_move(" PD", x, y)); }

void write_hpgl_label(hpgl_plot& plot, std::string_view text) {
  std::string label;
  // Bytes at 0x80 and above, such as the degree sign, are kept; only the ASCII controls and DEL
  // are dropped.
  for (const char c : common::trim(text))
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) label += c;
  put(plot, " LB " + label + "\x03;");
}

void write_hpgl_axes(grv_def& grv, hpgl_plot& plot) {
  const shell::plot_frame_record& f = grv.plot_frame;
  const detail::page_frame& p = plot.frame;
  // The frame is one closed path: the pen stays down from corner to corner, back to the
  // bottom-left start.
  write_hpgl_pen_up(plot, p.left, p.bottom);
  write_hpgl_pen_down(plot, p.left, p.top);
  write_hpgl_pen_down(plot, p.right, p.top);
  write_hpgl_pen_down(plot, p.right, p.bottom);
  write_hpgl_pen_down(plot, p.left, p.bottom);
  put(plot, kHorizontal);
  // Character size in centimetres, width then height, for every label that follows.
  put(plot, " SI 0.285, 0.375");

  // X axis: ticks of 80 units inward at both edges, or grid lines, between the ends.
  const int nx = f.nb_x_graduations;
  detail::for_each_graduation(
      f.x_first, f.x_step, nx, 1, p.left, plot.frame_width,
      [&](int k, float x, float, const std::string& text) {
        // Graduations 0 and nx get no tick or grid line, only their number.
        if (k > 0 && k < nx) {
          if (f.grid_x == 0) {
            stroke(plot, x, p.bottom, x, p.bottom + 80.0f);
            stroke(plot, x, p.top, x, p.top - 80.0f);
          } else {
            stroke(plot, x, p.bottom, x, p.top);
          }
        }
        if (f.write_x_graduations == 0) return;
        // Moved back 100 units per character and 500 units below the frame: a 4-character number
        // starts 400 units left of its tick.
        write_hpgl_pen_up(plot, x - 100.0f * static_cast<float>(text.size()), p.bottom - 500.0f);
        write_hpgl_label(plot, text);
      });

  // Y axis: the same at the left and right edges; numbers below zero only when asked for.
  const int ny = f.nb_y_graduations;
  detail::for_each_graduation(
      f.y_first, f.y_step, ny, 1, p.bottom, kFrameHeight,
      [&](int k, float y, float value, const std::string& text) {
        if (k > 0 && k < ny) {
          if (f.grid_y == 0) {
            stroke(plot, p.left, y, p.left + 80.0f, y);
            stroke(plot, p.right, y, p.right - 80.0f, y);
          } else {
            stroke(plot, p.left, y, p.right, y);
          }
        }
        if (f.write_y_graduations == 0 ||
            (value < 0 && grv.plot_options.write_negative_graduations == 0))
          return;
        // The number ends about 250 units left of the frame at 100 units a character, 50 units
        // below the graduation's level.
        write_hpgl_pen_up(plot, p.left - 250.0f - 100.0f * static_cast<float>(text.size()),
                          y - 50.0f);
        write_hpgl_label(plot, text);
      });
}

void write_hpgl_marker(hpgl_plot& plot, int type, float size, float x, float y) {
  // 20 plotter units per size unit: size 2.5 gives r = 50, a marker 100 units across.
  const float r = 20.0f * size;
  // Types drawn from line segments are done there; the rest fall through to the HP-GL figure
  // commands.
  if (detail::draw_segment_marker(type, x, y, r, [&](float x1, float y1, float x2, float y2) {
        stroke(plot, x1, y1, x2, y2);
      }))
    return;
  switch (type) {
    case 4:
      write_hpgl_pen_up(plot, x, y);
      // CI draws an open circle; WG below draws a 0 to 360 degree wedge, a filled disc.
      put(plot, " CI " + radius(r) + ";");
      break;
    case 5:
      write_hpgl_pen_up(plot, x, y);
      put(plot, " WG " + radius(r) + ", 0, 360; ");
      break;
    case 6:
    case 7:
      // The pen goes to the lower-left corner so that the relative rectangle of side 2r is centred
      // on (x, y); ER draws its edge, RR fills it.
      write_hpgl_pen_up(plot, x - r, y - r);
      put(plot, (type == 6 ? " ER" : " RR") + radius(2 * r) + "," + radius(2 * r));
      break;
    default: break;
  }
}

void write_hpgl_curves(grv_def& grv, hpgl_plot& plot) {
  const detail::page_frame& p = plot.frame;
  const detail::exclusion ex = detail::every_excluded_region(grv);
  detail::for_each_slot(grv, [&](int j) {
    if (!detail::plotted(grv, j)) return;
    const curve_options o = options_of_slot(grv, j);
    if (o.size != 0)
      detail::for_each_page_point(grv, j, ex, p, [&](int, float x, float y) {
        write_hpgl_marker(plot, o.marker, o.size, x, y);
      });
    // Style 1 traces a joined line and style 4 a stick from each point down to the frame bottom;
    // other styles draw no line with the single pen.
    if (o.style == 1) {
      detail::trace_page_line(
          grv, j, ex, p, [&](float x, float y) { write_hpgl_pen_up(plot, x, y); },
          [&](float x, float y) { write_hpgl_pen_down(plot, x, y); });
    } else if (o.style == 4) {
      detail::for_each_page_point(grv, j, ex, p, [&](int, float x, float y) {
        stroke(plot, x, y, x, p.bottom);
      });
    }
  });

  if (grv.format_codes.error_bars_on == 0) return;
  // The per-slot callback is left empty: with one pen there is no colour to change.
  detail::for_each_error_bar(grv, p, [](int) {}, [&](float x, float y, float s) {
    detail::draw_error_bar(x, y, s, 25.0f, [&](float x1, float y1, float x2, float y2) {
      stroke(plot, x1, y1, x2, y2);
    });
  });
}

void write_hpgl_legends(grv_def& grv, hpgl_plot& plot) {
  const detail::page_frame& p = plot.frame;
  const shell::plot_legends_record& l = grv.plot_legends;

  // The X legend starts at three quarters of the frame width, 1000 units under the frame.
  write_hpgl_pen_up(plot, p.left + 0.75f * plot.frame_width, kFrameBottom - 1000.0f);
  write_hpgl_label(plot, l.x_legend);

  const std::string_view y_legend = common::trim(l.y_legend);
  const float y_left = grv.plot_frame.write_x_graduations != 0 ? p.left - 1500.0f : p.left - 500.0f;
  // Started 75 units per character below 90% of the frame height, so 20 characters start 1500
  // units lower; the direction goes back to horizontal after it, for the labels that follow.
  write_hpgl_pen_up(plot, y_left,
                    kFrameBottom + 0.9f * kFrameHeight - 75.0f * static_cast<float>(y_legend.size()));
  put(plot, kUpwards);
  write_hpgl_label(plot, y_legend);
  put(plot, kHorizontal);

  const std::string_view title =
      common::trim(std::string_view(l.main_title).substr(0, std::min(kTitleLength, l.main_title.size())));
  const int n = static_cast<int>(title.size());
  write_hpgl_pen_up(plot, p.left + 0.5f * plot.frame_width - static_cast<float>((125 * n) / 2),
                    kFrameTop + 0.075f * kFrameHeight);
  write_hpgl_label(plot, title);

  if (grv.plot_options.write_section_legends == 0) return;
  const shell::reflection_state_record& r = grv.reflection_state;
  if (r.prf_loaded != 0 || r.tvx_loaded != 0) {
    // A profile file's name comes before the data file name of a fit-result file.
    const std::string& name =
        r.prf_loaded != 0 ? grv.file_names.prf_file_name : grv.file_names.data_file_name;
    write_hpgl_pen_up(plot, p.right - 2200.0f, kFrameTop - 400.0f);
    write_hpgl_label(plot, std::string(common::trim(name)) + ":");
  }
  int rows = 0;
  detail::for_each_slot(grv, [&](int j) {
    if (!detail::plotted(grv, j)) return;
    // Rows go down 250 units each, the first 750 units under the top, in the order for_each_slot
    // gives.
    write_hpgl_pen_up(plot, p.right - 2000.0f,
                      kFrameTop - 500.0f - static_cast<float>(2 * rows + 2) * 125.0f);
    write_hpgl_label(plot, grv.Titre_fichier[static_cast<std::size_t>(j)]);
    ++rows;
  });
}

std::string hpgl_text(grv_def& grv) {
  hpgl_plot plot = set_up_plot(grv);
  // The initialising commands and pen 1 come before everything else; the axes, curves and legends
  // then follow in that order.
  put(plot, " IN; PS4;SP1;RO 0;");
  write_hpgl_axes(grv, plot);
  write_hpgl_curves(grv, plot);
  write_hpgl_legends(grv, plot);
  return plot.text;
}

shell::command_outcome write_hpgl(grv_def& grv) {
  static constexpr detail::page_file_kind kHpgl = {
      "Select a file name to save as .HGL file:", "HPGL file", "*.HGL", "HGL", "HPGL",
      " > Save current plot as a HPGL file: "};
  // The text is produced by the callback passed to save_page_file, along with the HPGL prompts,
  // filter and log line.
  return detail::save_page_file(grv, kHpgl, grv.file_names.hpgl_file_name,
                                [&] { return hpgl_text(grv); });
}

}  // namespace plotter::plot
