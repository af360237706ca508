// Test support of the mouse modes and dialogs: mouse events delivered to the main window as the
// kit delivers them, the window point of a data point, the log switched on into a scratch file,
// and stand-ins of the analysis routines that the plot calls, written from their descriptions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/plot/tests/plot_testing.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot::testing {

inline platform::MouseEvent mouse_event(int kind, double x, double y, double x2 = -1,
                                        double y2 = -1) {
  platform::MouseEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.x2 = x2 < 0 ? x : x2;
  e.y2 = y2 < 0 ? y : y2;
  return e;
}

// Delivers the event to the main window's handler as the kit does (pixels from the fractions).
inline void mouse(grv_def& grv, int kind, double x, double y, double x2 = -1, double y2 = -1) {
  const platform::Window w = grv.main_window.window;
  platform::deliver_mouse(w, platform::complete_mouse_event(w, mouse_event(kind, x, y, x2, y2)));
}

// The window point of a data point, by the mapping of the last redraw.
inline std::pair<double, double> window_point(const grv_def& grv, float X, float Y) {
  const shell::plot_frame_record& f = grv.plot_frame;
  return {f.frame_left + (X - f.x_first) * f.x_scale, f.frame_bottom - (Y - f.y_first) * f.y_scale};
}

inline void click_at(grv_def& grv, int kind, float X, float Y) {
  const auto [x, y] = window_point(grv, X, Y);
  mouse(grv, kind, x, y);
}

// The data values that a click at the window point gives (through its pixel, as the handlers
// see it).
inline std::pair<float, float> data_of_click(const grv_def& grv, double x, double y) {
  const platform::Window w = grv.main_window.window;
  const platform::MouseEvent e =
      platform::complete_mouse_event(w, mouse_event(platform::kMouseLeftClick, x, y));
  const auto [fx, fy] = platform::POINT_TO_PORTION(w, e.x_pixel, e.y_pixel);
  const shell::plot_frame_record& f = grv.plot_frame;
  return {static_cast<float>((fx - f.frame_left) / f.x_scale + f.x_first),
          static_cast<float>((f.frame_bottom - fy) / f.y_scale + f.y_first)};
}

inline std::pair<float, float> data_of_data_click(const grv_def& grv, float X, float Y) {
  const auto [x, y] = window_point(grv, X, Y);
  return data_of_click(grv, x, y);
}

// Logging on into "graventa.log" of a folder (ending with a separator); log_lines_of reads it.
inline std::string log_into(grv_def& grv, const std::string& folder) {
  grv.program_paths.log_switch = 1;
  grv.pattern_counters.log_file_name = folder + "graventa.log";
  return grv.pattern_counters.log_file_name;
}

inline std::vector<std::string> log_lines_of(const grv_def& grv) {
  std::string text;
  platform::read_whole_file(grv.pattern_counters.log_file_name, text);
  return platform::split_lines(text);
}

// The analysis routines that the plot hands its results to, as their descriptions give them.
inline void install_analysis_stand_ins(grv_def& grv) {
  // Exchange sort of a with b alongside: for each i, every later j with a(j) < a(i).
  grv.routines.sort_with_companions = [](std::span<float> a, std::span<float> b, int n) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        if (a[std::size_t(j)] < a[std::size_t(i)]) {
          std::swap(a[std::size_t(i)], a[std::size_t(j)]);
          std::swap(b[std::size_t(i)], b[std::size_t(j)]);
        }
  };
  // Shifts: slot j from 2 moves by (j - 1) dX; offsets: every slot moves by dX (plotted slots of
  // the loaded patterns and the extra curves).
  const auto move = [](bool shift, bool on_x) {
    return [shift, on_x](grv_def& g, float& d) {
      const int n = g.pattern_counters.pattern_count + g.pattern_counters.extra_curves;
      for (int j = shift ? 2 : 1; j <= n; ++j) {
        if (g.trace_pattern[std::size_t(j)] == 0) continue;
        const float by = shift ? float(j - 1) * d : d;
        for (int i = 1; i <= g.nombre_de_points[std::size_t(j)]; ++i)
          (on_x ? g.X(i, j) : g.Y(i, j)) += by;
      }
    };
  };
  grv.routines.apply_x_shift = move(true, true);
  grv.routines.apply_y_shift = move(true, false);
  grv.routines.apply_x_offset = move(false, true);
  grv.routines.apply_y_offset = move(false, false);
}

}  // namespace plotter::plot::testing
