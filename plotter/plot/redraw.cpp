#include "plotter/plot/redraw.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plotter/plot/drawing.h"
#include "plotter/plot/legends.h"
#include "plotter/plot/mouse_modes.h"
#include "plotter/plot/plot_points.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/kept_session.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/text_windows.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot {

namespace {

constexpr float kNoMinimum = 1e9f, kNoMaximum = -1e9f;
constexpr float kTiny = 1e-6f;
constexpr int kMaxScalings = 45;  // beyond the smallest single-precision range
constexpr int kPointerMask =
    platform::kMouseLeftClick + platform::kMouseRightClick + platform::kMouseMove;
constexpr int kDefaultMask = kPointerMask + platform::kMouseLeftBox;
constexpr int kFilesReadForLegend = 17;  // from more data files on, no pattern legend

// INT of the graduation search: truncation toward zero.
int truncated(float v) { return static_cast<int>(std::trunc(v)); }

// FLOOR of the graduation search: toward minus infinity, v itself beyond 2^24.
float floored(float v) {
  if (std::fabs(v) >= 16777216.0f) return v;
  float t = std::trunc(v);
  if (v < 0 && t != v) t -= 1.0f;
  return t;
}

// A window axis that holds no positive finite range becomes 0 to 1.
void keep_positive(float& low, float& high) {
  if (!(std::isfinite(low) && std::isfinite(high) && low < high)) {
    low = 0;
    high = 1;
  }
}

// One axis of calc_graduations.
void graduate_axis(int automatic, int& count, float window_min, float window_max, float& step,
                   float& first, float& last) {
  const bool usable =
      std::isfinite(window_min) && std::isfinite(window_max) && window_max > window_min;
  if (automatic == 0 && usable) {
    // The drawing loops run over the graduations: never more than a frame can show.
    count = std::clamp(count, 1, shell::kMaxGraduations);
    first = window_min;
    last = window_max;
    step = (window_max - window_min) * (1.0f / static_cast<float>(count));
    return;
  }
  float low = window_min, high = window_max;
  calc_graduation_step(low, high, step, count, first, last);
}

void set_cursor(platform::Window window, int cursor) {
  platform::WindowRedefinition change;
  change.cursor = platform::load_cursor(cursor);
  platform::REDEFINE_WINDOW(window, change);
}

// A handler that cannot end without its work.
template <void (*on_mouse)(grv_def&, platform::Window, const platform::MouseEvent&)>
shell::command_outcome always_done(grv_def& grv, platform::Window window,
                                   const platform::MouseEvent& event) {
  on_mouse(grv, window, event);
  return shell::command_outcome::done;
}

// The clicks that may end without their work: the fit set-up's right click, which runs the fit
// (its dialog may be cancelled, the fit may fail), and the integration's second limit, which
// writes the integration's line.
bool fit_click_may_fail(const grv_def&, const platform::MouseEvent& e) {
  return e.kind == platform::kMouseRightClick;
}
bool integration_click_may_fail(const grv_def& grv, const platform::MouseEvent& e) {
  return e.kind == platform::kMouseLeftClick && grv.analysis_state.nb_selected_points == 1;
}

// The fit set-up's right click that ends without a fit: the set-up ends with it, as its user ends
// it, when its dialog was cancelled or its fit failed. A refusal of the dialog (no peak left in
// the range) leaves the set-up to go on with its clicks.
void end_fit_setup_unless_refused(grv_def& grv, shell::command_outcome outcome) {
  if (outcome != shell::command_outcome::refused) end_fit_setup(grv);
}

// The handler of the current mouse mode: the first mode flag that is set, else the default. Each
// click is kept as it comes; a click that may end without its work is run on a kept copy of the
// session, which is put back when it does, and then ends its mode where the mode says so.
void install_mouse_mode(grv_def& grv) {
  const platform::Window window = grv.main_window.window;
  const shell::analysis_state_record& a = grv.analysis_state;
  using handler = shell::command_outcome (*)(grv_def&, platform::Window, const platform::MouseEvent&);
  using may_fail = bool (*)(const grv_def&, const platform::MouseEvent&);
  using unfinished = void (*)(grv_def&, shell::command_outcome);
  struct mode {
    int flag;
    handler on_mouse;
    may_fail click_may_fail;
    unfinished then = nullptr;  // after the put-back of a click that did not finish
  };
  const mode modes[] = {
      {a.background_mode, always_done<on_mouse_background_points>, nullptr},
      {a.points_mode, always_done<on_mouse_select_points>, nullptr},
      {a.integration_mode, on_mouse_integration_limits, integration_click_may_fail},
      {a.fit_mode, on_mouse_fit_setup, fit_click_may_fail, end_fit_setup_unless_refused},
      {a.add_mode, always_done<on_mouse_add_peaks>, nullptr},
      {a.remove_mode, always_done<on_mouse_remove_peaks>, nullptr},
  };
  const auto capture = [&grv, window](const mode& m, int mask) {
    platform::CAPTURE_MOUSE_EVENTS(
        window,
        [&grv, m](platform::Window w, const platform::MouseEvent& e) {
          // A click reports how it ended; the pointer's moves are no clicks.
          const auto report = [&grv, &e](shell::command_outcome outcome) {
            if (e.kind != platform::kMouseMove) grv.last_outcome = outcome;
          };
          if (m.click_may_fail == nullptr || !m.click_may_fail(grv, e)) {
            report(m.on_mouse(grv, w, e));
            return;
          }
          shell::kept_command click(grv);
          const shell::command_outcome outcome = m.on_mouse(grv, w, e);
          report(outcome);
          end_kept_command(grv, click, shell::finished(outcome));
          if (!shell::finished(outcome) && m.then != nullptr) m.then(grv, outcome);
        },
        mask);
  };
  for (const mode& m : modes) {
    if (m.flag == 0) continue;
    set_cursor(window, platform::kCursorCross);
    capture(m, kPointerMask);
    return;
  }
  set_cursor(window, platform::kCursorArrow);
  capture({0, always_done<on_mouse_select_reflection>, nullptr}, kDefaultMask);
}

}  // namespace

void set_plot_order(grv_def& grv) {
  shell::plot_options_record& o = grv.plot_options;
  const int n = std::clamp(grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves,
                           0, std::max(0, detail::allocated_slots(grv)));
  if (o.plot_order == 1) {
    o.order_first = 1;
    o.order_last = n;
    o.order_step = 1;
  } else {
    o.order_first = n;
    o.order_last = 1;
    o.order_step = -1;
  }
}

void calc_graduation_step(float& min, float& max, float& step, int& count, float& first,
                          float& last) {
  // A range that is not positive and finite is made one first.
  if (!std::isfinite(min) || !std::isfinite(max)) {
    min = 0;
    max = 1;
  }
  if (max < min) std::swap(min, max);
  if (!(max - min > 0)) {
    min -= 1.0f;
    max += 1.0f;
  }
  int s = 0;
  step = (max - min) * 0.1f;
  int e = truncated(std::log10(step));
  while (e < 1 && s < kMaxScalings) {
    min = 10.0f * min;
    max = 10.0f * max;
    ++s;
    step = (max - min) * 0.1f;
    e = truncated(std::log10(step));
  }
  const float p = std::pow(10.0f, static_cast<float>(e));
  int k = truncated(step / p);
  if (std::fabs(static_cast<float>(k) - step / p) > kTiny) ++k;
  step = static_cast<float>(k) * p;
  first = floored(min / p) * p;
  count = 0;
  if (first < max)
    while (first + static_cast<float>(count) * step < max) ++count;
  last = first + static_cast<float>(count) * step;
  if (s > 0) {
    const float scale = 1.0f / std::pow(10.0f, static_cast<float>(s));
    min *= scale;
    max *= scale;
    step *= scale;
    first *= scale;
    last *= scale;
  }
}

void calc_data_extrema(grv_def& grv) {
  shell::file_status_record& all = grv.file_status;
  all.all_xmin = all.all_ymin = kNoMinimum;
  all.all_xmax = all.all_ymax = kNoMaximum;
  const detail::exclusion ex(grv);
  detail::for_each_slot(grv, [&](int j) {
    const std::size_t s = static_cast<std::size_t>(j);
    // Every slot's own extrema, shown or hidden (File infos lists them); the plot's only of those
    // shown.
    float xmin = kNoMinimum, xmax = kNoMaximum, ymin = kNoMinimum, ymax = kNoMaximum;
    const int n = detail::point_count(grv, j);
    const std::span<const float> xs = grv.X.slot(j), ys = grv.Y.slot(j);
    for (int i = 0; i < n; ++i) {
      const float x = xs[static_cast<std::size_t>(i)], y = ys[static_cast<std::size_t>(i)];
      if (!detail::counts(ex, x, y)) continue;
      xmin = std::min(xmin, x);
      xmax = std::max(xmax, x);
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
    grv.Xmin[s] = xmin;
    grv.Xmax[s] = xmax;
    grv.Ymin[s] = ymin;
    grv.Ymax[s] = ymax;
  });
  detail::for_each_slot(grv, [&](int j) {
    if (!detail::plotted(grv, j)) return;
    const std::size_t s = static_cast<std::size_t>(j);
    all.all_xmin = std::min(all.all_xmin, grv.Xmin[s]);
    all.all_xmax = std::max(all.all_xmax, grv.Xmax[s]);
    all.all_ymin = std::min(all.all_ymin, grv.Ymin[s]);
    all.all_ymax = std::max(all.all_ymax, grv.Ymax[s]);
  });
}

void calc_plot_extrema(grv_def& grv) {
  calc_data_extrema(grv);
  const shell::file_status_record& all = grv.file_status;
  shell::plot_frame_record& f = grv.plot_frame;
  if (grv.analysis_state.extrema_flag == 0) {
    f.window_xmin = all.all_xmin;
    f.window_xmax = all.all_xmax;
    f.window_ymin = all.all_ymin;
    f.window_ymax = all.all_ymax;
  }
  shell::find_min_max(grv, f.window_xmin, f.window_xmax, f.window_ymin, f.window_ymax);
  // With no point to plot the extrema stay inverted: an empty frame from 0 to 1 then.
  keep_positive(f.window_xmin, f.window_xmax);
  keep_positive(f.window_ymin, f.window_ymax);
}

void calc_fit_plot_extrema(grv_def& grv) {
  shell::file_status_record& all = grv.file_status;
  all.all_ymin = kNoMinimum;
  all.all_ymax = kNoMaximum;
  const detail::exclusion ex(grv);
  detail::for_each_slot(grv, [&](int j) {
    if (!detail::plotted(grv, j)) return;
    const int n = detail::point_count(grv, j);
    for (int i = 1; i <= n; ++i) {
      const float x = grv.X(i, j), y = grv.Y(i, j);
      if (!detail::counts(ex, x, y)) continue;
      all.all_ymin = std::min(all.all_ymin, y);
      all.all_ymax = std::max(all.all_ymax, y);
    }
  });
  shell::find_min_max(grv, all.all_xmin, all.all_xmax, all.all_ymin, all.all_ymax);
  if (grv.analysis_state.extrema_flag == 0 && all.all_ymin <= all.all_ymax) {
    grv.plot_frame.window_ymin = all.all_ymin;
    grv.plot_frame.window_ymax = all.all_ymax;
  }
}

void calc_y_extrema(grv_def& grv) {
  shell::plot_frame_record& f = grv.plot_frame;
  float ymin = kNoMinimum, ymax = kNoMaximum;
  detail::for_each_slot(grv, [&](int j) {
    if (!detail::plotted(grv, j)) return;
    const int n = detail::point_count(grv, j);
    for (int i = 1; i <= n; ++i) {
      const float x = grv.X(i, j), y = grv.Y(i, j);
      if (!std::isfinite(y) || !(x > f.window_xmin && x < f.window_xmax)) continue;
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
  });
  if (ymin > ymax) return;  // no point inside the X window: the Y window stays
  f.window_ymin = ymin;
  f.window_ymax = ymax;
}

void calc_graduations(grv_def& grv) {
  shell::plot_frame_record& f = grv.plot_frame;
  graduate_axis(f.x_graduations_auto, f.nb_x_graduations, f.window_xmin, f.window_xmax, f.x_step,
                f.x_first, f.x_last);
  graduate_axis(f.y_graduations_auto, f.nb_y_graduations, f.window_ymin, f.window_ymax, f.y_step,
                f.y_first, f.y_last);
  f.x_scale = (1.0f / (f.x_last - f.x_first)) * f.frame_width;
  f.y_scale = (1.0f / (f.y_last - f.y_first)) * f.frame_height;
}

void draw_plot(grv_def& grv, platform::Paint record) {
  const shell::plot_frame_record& f = grv.plot_frame;
  platform::NEW_BRUSH(record, grv.main_window.plot_background_color);
  platform::DRAW_RECTANGLE(record, f.frame_left, f.frame_top, f.frame_right, f.frame_bottom);
  draw_curves(grv, record);
  draw_axes(grv, record);
  if (grv.plot_options.zero_line_on != 0) draw_zero_difference_line(grv, record);
  draw_axis_legends(grv, record);
  if (grv.pattern_counters.files_read > kFilesReadForLegend)
    grv.plot_options.write_section_legends = 0;
  if (grv.plot_options.write_section_legends != 0) draw_pattern_legend(grv, record);
  if (grv.plot_options.centroid_on != 0)
    grv.routines.report_centroid(grv, record);
}

void redraw_plot(grv_def& grv) {
  set_plot_order(grv);
  shell::plot_frame_record& f = grv.plot_frame;
  const shell::plot_options_record& o = grv.plot_options;
  if (o.zoomed == 0 && o.x_zoomed == 0) {
    calc_plot_extrema(grv);
    if (f.navigation_buttons_shown != 0) shell::toggle_navigation_buttons(grv);
  } else {
    // The window stays, but the extrema follow what is loaded now: the navigation buttons and
    // the return to the whole data go to the patterns shown, not to those loaded before.
    calc_data_extrema(grv);
    if (f.navigation_buttons_shown == 0) shell::toggle_navigation_buttons(grv);
  }
  if (grv.reflection_state.prf_multi_pattern != 0) {
    f.prf_buttons_shown = 0;
    shell::toggle_prf_buttons(grv);
  }
  calc_graduations(grv);
  f.x_range = f.window_xmax - f.window_xmin;
  f.y_range = f.window_ymax - f.window_ymin;
  if (platform::window_is_open(grv.text_windows.reflection_list_window))
    shell::write_hkl_list(grv);

  const platform::Window window = grv.main_window.window;
  if (!platform::window_is_open(window)) return;
  const platform::Paint record = platform::START_AUTOPAINT(window);
  grv.main_window.plot_record = record;
  draw_plot(grv, record);
  draw_fit_setup_marks(grv, record);
  install_mouse_mode(grv);
  platform::END_AUTOPAINT(record);
}

void put_back_session(grv_def& grv, const shell::kept_session& before) {
  before.restore(grv);
  if (shell::last_slot(grv) > 0) {
    redraw_plot(grv);
    return;
  }
  // Nothing was shown: the picture as it was, and the mouse events as they were taken.
  const platform::Window window = grv.main_window.window;
  if (!platform::window_is_open(window) || !before.picture()) return;
  platform::put_back_display_list(window, *before.picture());
  if (before.mouse_events() == 0)
    platform::RELEASE_MOUSE_EVENTS(window);
  else
    install_mouse_mode(grv);
}

void end_kept_command(grv_def& grv, shell::kept_command& command, bool finished) {
  // A command that ended before it changed anything leaves the plot as it stands.
  if (!finished && !command.before().matches(grv)) put_back_session(grv, command.before());
  command.end(finished);
}

namespace {

// Where the printed page went, or why nothing was printed: in a message box and in the log.
void tell_print_result(grv_def& grv, const std::string& text) {
  platform::message_box(text, "Graventa print");
  shell::append_to_log(grv, {" => " + text, " "});
}

}  // namespace

shell::command_outcome print_plot(grv_def& grv) {
  using shell::command_outcome;
  if (grv.pattern_counters.pattern_count < 1) return command_outcome::refused;
  const platform::Paint record = platform::start_print_job("Graventa");
  if (record == 0) {
    // A cancelled print dialog says nothing; a dialog that nobody could answer says so.
    const std::string why = platform::print_not_started_reason();
    if (why.empty()) return command_outcome::cancelled;
    tell_print_result(grv, why);
    return command_outcome::failed;
  }
  grv.main_window.printer_record = record;
  grv.analysis_state.axes_flag = 1;
  draw_plot(grv, record);
  grv.analysis_state.axes_flag = 0;
  const std::string where = platform::END_PRINT(record);
  if (!where.empty()) tell_print_result(grv, where);
  // The kit's words when the page went nowhere (no printer file, a file that cannot be written).
  return where.starts_with("Nothing was printed") ? command_outcome::failed : command_outcome::done;
}

}  // namespace plotter::plot
