#include "plotter/plot/mouse_modes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "plotter/files/file_problems.h"
#include "plotter/plot/dialog_support.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/plot_points.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/changed_points.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/text_windows.h"
#include "plotter/shell/utilities.h"

namespace plotter::plot {

namespace {

using detail::allocated_slots;
using shell::analysis_state_record;

constexpr int kRed = 255;
constexpr int kBlue = 16711680;
using detail::kRemovedLimit;
using detail::kRemovedX;
constexpr int kFitBackgroundValue1 = 10, kFitBackgroundValue2 = 11;  // left and right background
constexpr int kFitW = 6;
constexpr int kFitFirstPeak = 12;  // position of peak 1 after the two background values
constexpr int kMaxFitPeaks = shell::kFitSetupPeaks;

// A click or pointer position: window fractions and data values, and whether it lies inside the
// graduated frame.
struct pick {
  float x = 0, y = 0, X = 0, Y = 0;
  bool inside = false;
};

// The inverse of the plot's mapping, evaluated in double precision: the data values of a window
// point.
float data_x(const shell::plot_frame_record& f, double x) {
  return static_cast<float>((x - f.frame_left) / f.x_scale + f.x_first);
}
float data_y(const shell::plot_frame_record& f, double y) {
  return static_cast<float>((f.frame_bottom - y) / f.y_scale + f.y_first);
}

pick pick_at(const grv_def& grv, platform::Window window, const platform::MouseEvent& event) {
  const auto [px, py] = platform::POINT_TO_PORTION(window, event.x_pixel, event.y_pixel);
  const shell::plot_frame_record& f = grv.plot_frame;
  pick p;
  p.x = static_cast<float>(px);
  p.y = static_cast<float>(py);
  p.X = data_x(f, px);
  p.Y = data_y(f, py);
  p.inside = f.x_first <= p.X && p.X <= f.x_last && f.y_first <= p.Y && p.Y <= f.y_last;
  return p;
}

void show_position(grv_def& grv, const pick& p) {
  float x = p.x, y = p.y;
  show_cursor_position(grv, x, y);
}

// The slot after the loaded patterns when it is free for the picked points, else 0.
int extra_slot(const grv_def& grv) {
  const int e = grv.pattern_counters.pattern_count + 1;
  return grv.pattern_counters.free_slot != 0 && e >= 1 && e <= allocated_slots(grv) ? e : 0;
}

bool slot_usable(const grv_def& grv, int j) { return j >= 1 && j <= allocated_slots(grv); }

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Point k of slot j, when the slot has room for it.
bool store_point(grv_def& grv, int j, int k, float X, float Y) {
  if (k < 1 || k > grv.X.points()) return false;
  grv.X(k, j) = X;
  grv.Y(k, j) = Y;
  return true;
}

// Shows the extra slot with its first n points under the title: points picked on the current
// pattern, which share its wavelength and p1 (on a curve of a profile file, those of the file's
// pattern).
void show_extra_slot(grv_def& grv, int e, int n, const std::string& title) {
  grv.nombre_de_points[at(e)] = std::clamp(n, 0, grv.X.points());
  grv.trace_pattern[at(e)] = 1;
  grv.Titre_fichier[at(e)] = title;
  shell::start_slot_afresh(grv, e);
  shell::link_curve(grv, e, grv.pattern_counters.current_pattern);
  shell::set_slot_origin(grv, e, shell::kMadeInSession);
  grv.pattern_counters.extra_curves = 1;
}

// The whole plot drawn again over the picture, every slot in ascending order, with the extrema
// of the slots as the picks left them (as a redraw finds them).
void redraw_after_pick(grv_def& grv) {
  shell::plot_options_record& o = grv.plot_options;
  o.order_first = 1;
  o.order_last = detail::slots_in_use(grv);
  o.order_step = 1;
  calc_data_extrema(grv);
  const platform::Window window = grv.main_window.window;
  if (!platform::window_is_open(window)) return;
  const platform::Paint record = platform::START_AUTOPAINT(window);
  grv.main_window.overlay_record = record;
  draw_plot(grv, record);
  platform::END_AUTOPAINT(record);
}

void return_to_whole_data(grv_def& grv) {
  shell::plot_frame_record& f = grv.plot_frame;
  const shell::file_status_record& all = grv.file_status;
  f.window_xmin = all.all_xmin;
  f.window_xmax = all.all_xmax;
  f.window_ymin = all.all_ymin;
  f.window_ymax = all.all_ymax;
  grv.plot_options.zoomed = 0;
}

void end_mode(grv_def& grv, int analysis_state_record::*flag) {
  grv.analysis_state.*flag = 0;
  shell::set_default_status_bar(grv);
  detail::show_status_bar(grv);
  redraw_plot(grv);
}

// Status item 1 of the fit set-up.
void set_prompt(grv_def& grv, const std::string& text) {
  grv.status_items.item[1] = {platform::kStatusText, 0.5f, text};
  detail::show_status_bar(grv);
}

// ---- The two collecting modes that list the points they take.

struct collecting_mode {
  int analysis_state_record::*count;
  int analysis_state_record::*flag;
  const char* title;
  int marker;
  float size;
  int style;
  platform::Window shell::text_windows_record::*window;
  const char* window_title;
  float window_y;
  bool numbered;   // the listed line starts with the point's number
  bool ascending;  // the picks set the ascending plot order for good
};

constexpr collecting_mode kBackgroundPoints{
    .count = &analysis_state_record::nb_background_points,
    .flag = &analysis_state_record::background_mode,
    .title = shell::kBackgroundPointsTitle,
    .marker = 5,
    .size = 2.5f,
    .style = 1,
    .window = &shell::text_windows_record::background_points_window,
    .window_title = "Selected background points",
    .window_y = 0.0f,
    .numbered = true,
    .ascending = true,
};
constexpr collecting_mode kSelectedPoints{
    .count = &analysis_state_record::nb_selected_points,
    .flag = &analysis_state_record::points_mode,
    .title = shell::kSelectedPointsTitle,
    .marker = 1,
    .size = 0.0f,
    .style = 4,
    .window = &shell::text_windows_record::selected_points_window,
    .window_title = "Selected points:",
    .window_y = 0.02f,
    .numbered = false,
    .ascending = false,
};

void list_point(grv_def& grv, const collecting_mode& mode, int n, const pick& p) {
  platform::Window& window = grv.text_windows.*mode.window;
  if (n == 1 && platform::window_is_open(window)) platform::destroy_window(window);
  if (!platform::window_is_open(window)) {
    platform::WindowOptions o;
    o.title = mode.window_title;
    o.x = 0.75;
    o.y = mode.window_y;
    o.width = 0.25;
    o.height = 0.3;
    o.scroll_text = true;
    o.icon = platform::load_icon("graventa_icon");
    window = platform::create_window(o);
  }
  const std::string line = mode.numbered ? common::fmt_widened("(I4,2(2X,F12.5))", n, p.X, p.Y)
                                         : common::fmt_widened("(2(2X,F12.5))", p.X, p.Y);
  platform::WRITE_SCROLL_LINE(window, line);
}

void collect_point(grv_def& grv, platform::Window window, const platform::MouseEvent& event,
                   const collecting_mode& mode) {
  const pick p = pick_at(grv, window, event);
  switch (event.kind) {
    case platform::kMouseMove:
      show_position(grv, p);
      return;
    case platform::kMouseRightClick:
      return_to_whole_data(grv);
      end_mode(grv, mode.flag);
      return;
    case platform::kMouseLeftClick:
      break;
    default:
      return;
  }
  if (!p.inside) return;
  int& n = grv.analysis_state.*mode.count;
  const int e = extra_slot(grv);
  // The earlier points of the series stand in the slot after the loaded patterns: once another
  // curve took it (a calculated curve, a search's curve, other picks), this point starts a new one.
  if (e != 0 && shell::picked_curve(grv, mode.title) == 0) n = 0;
  ++n;
  if (e != 0) {
    store_point(grv, e, n, p.X, p.Y);
    show_extra_slot(grv, e, n, mode.title);
    const curve_option_refs o = option_refs_of_slot(grv, e);
    if (grv.plot_options.marker_changed == 0) {
      o.marker = mode.marker;
      o.size = mode.size;
      o.style = mode.style;
    }
    if (grv.plot_options.color_changed == 0) o.color = kRed;
    if (mode.ascending) grv.plot_options.plot_order = 1;
    redraw_after_pick(grv);
  }
  list_point(grv, mode, n, p);
}

// ---- Picking reflection ticks or fitted peaks.

float list_value(const std::vector<float>& list, int i) {
  return i >= 1 && i < static_cast<int>(list.size()) ? list[at(i)] : 0.0f;
}

void pick_ticks(grv_def& grv, const pick& p) {
  const shell::reflection_state_record& r = grv.reflection_state;
  int c = 0;
  if (r.prf_loaded != 0 && r.prf_single_crystal == 0 && slot_usable(grv, shell::kPrfCurves) &&
      detail::plotted(grv, shell::kPrfCurves))
    c = shell::kPrfCurves;
  else if (r.tvx_loaded != 0 && slot_usable(grv, shell::kTvxCurves) &&
           detail::plotted(grv, shell::kTvxCurves))
    c = shell::kTvxCurves;
  if (c == 0) return;
  const detail::mapping map(grv);
  const float dx = grv.plot_frame.frame_width_unit, dy = grv.plot_frame.frame_height_unit;
  const curve_options tick = options_of_slot(grv, c);
  const int e = extra_slot(grv);
  int hits = 0;
  for (int i = 1; i <= detail::point_count(grv, c); ++i) {
    const float X = grv.X(i, c), Y = grv.Y(i, c);
    if (!std::isfinite(X) || !std::isfinite(Y)) continue;
    if (!(std::fabs(map.x(X) - p.x) < dx && std::fabs(map.y(Y) - p.y) < dy)) continue;
    if (c == shell::kPrfCurves)
      shell::open_reflection_window(grv, shell::reflection_line(grv, i, false));
    else
      shell::open_fitted_peak_window(grv, shell::fitted_peak_line(grv, i));
    if (e == 0) continue;
    if (store_point(grv, e, hits + 1, X, Y)) ++hits;
    const curve_option_refs o = option_refs_of_slot(grv, e);
    o.marker = tick.marker;
    o.size = tick.size;
    o.style = 0;
    o.color = tick.color == kRed ? kBlue : kRed;
  }
  if (e == 0) return;
  grv.nombre_de_points[at(e)] = hits;
  grv.trace_pattern[at(e)] = 1;
  grv.Titre_fichier[at(e)] = shell::kSelectedHklTitle;
  shell::start_slot_afresh(grv, e);
  shell::link_curve(grv, e, c);  // points of the tick curve, with its wavelength
  shell::set_slot_origin(grv, e, shell::kMadeInSession);
  if (hits == 0) return;
  grv.pattern_counters.extra_curves = 1;
  grv.plot_frame.hkl_buttons_shown = 0;  // marked hidden, so that the toggle shows them
  shell::toggle_hkl_buttons(grv);
  redraw_after_pick(grv);
}

// ---- The integration limits.

// What the integration mode holds goes as it ends: its results file, its report window, and the
// limits it shows after the patterns (another curve standing there stays).
void close_integration(grv_def& grv) {
  if (shell::picked_curve(grv, shell::kIntegrationLimitsTitle) != 0)
    grv.pattern_counters.extra_curves = 0;
  files::close_integration_file(grv);
  platform::Window& report = grv.plot_options.integration_window;
  if (platform::window_is_open(report)) platform::destroy_window(report);
}

// The results file open for the line of the next integration: one that a write that failed
// closed, or an Integration given again whose new file could not be opened, is opened again (the
// mode's file, appended to; one that holds nothing now, removed or emptied meanwhile, starts with
// the header line as the Integration command starts it). False when it cannot be (named): the
// integration is then neither shown nor written. A mode started without a file (no name) writes
// none.
bool integration_file_open(grv_def& grv) {
  const std::string& name = grv.file_names.integration_file;
  if (grv.units.is_open(shell::kIntegrationUnit) || name.empty()) return true;
  return files::open_integration_file(grv, name, files::integration_header::when_new,
                                      "the integration is not shown");
}

// ---- The profile-fit set-up.

float& fit_value(grv_def& grv, int k) { return grv.fit_parameters.value[at(k)]; }

// A peak picked with the mouse is a new peak, whose four parameters start at `first`: its
// position and intensity are the clicks', its FWHM and eta shifts 0 and its refine flags cleared
// but for the intensity's when `refine_intensity`. Nothing stays of what the parameters held
// before: the background points of a peak search or another peak of an earlier set-up.
void start_fit_peak(grv_def& grv, int first, float X, float intensity, bool refine_intensity) {
  shell::fit_parameters_record& p = grv.fit_parameters;
  for (int k = first; k < first + 4; ++k) {
    p.value[at(k)] = 0;
    p.refine_flag[at(k)] = 0;
  }
  p.value[at(first)] = X;
  p.value[at(first + 1)] = intensity;
  p.refine_flag[at(first + 1)] = refine_intensity ? 1 : 0;
}

// The background line through the two background clicks, at X.
float fit_background(grv_def& grv, float X) {
  const float x1 = grv.fit_control.background_positions[1];
  const float x2 = grv.fit_control.background_positions[2];
  const float y1 = fit_value(grv, kFitBackgroundValue1), y2 = fit_value(grv, kFitBackgroundValue2);
  const float slope = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0.0f;
  const float intercept = y1 - slope * x1;
  return slope * X + intercept;
}

void fit_marker(grv_def& grv, platform::Paint record, float x, float y) {
  grv.plot_frame.pen_x = x;
  grv.plot_frame.pen_y = y;
  platform::NEW_PEN(record, kRed, platform::kPenSolid, 0);
  draw_marker(grv, record, 5, 2.5f, kRed);
}

void fit_line(platform::Paint record, float x1, float y1, float x2, float y2) {
  platform::NEW_PEN(record, kRed, platform::kPenSolid, 0);
  platform::DRAW_LINE(record, x2, y2,
                      std::make_pair(static_cast<double>(x1), static_cast<double>(y1)));
}

// The marks of the set-up's clicks first to last, from what the clicks set: click 1 the left
// background (a marker), click 2 the right one (a marker and the background line), then for each
// peak its top (a marker and a line down to the background) and its half width (markers at both
// ends and the line between them, at the height clicked). The clicks draw their own marks through
// it, and every redraw during the set-up draws them all, in the same order.
void draw_fit_clicks(grv_def& grv, platform::Paint record, int first, int last) {
  const detail::mapping map(grv);
  const shell::fit_control_record& fit = grv.fit_control;
  const shell::fit_parameters_record& parameters = grv.fit_parameters;
  const float left_x = map.x(fit.background_positions[1]);
  const float left_y = map.y(parameters.value[kFitBackgroundValue1]);
  for (int c = first; c <= last; ++c) {
    if (c == 1) {
      fit_marker(grv, record, left_x, left_y);
      continue;
    }
    if (c == 2) {
      const float x = map.x(fit.background_positions[2]);
      const float y = map.y(parameters.value[kFitBackgroundValue2]);
      fit_marker(grv, record, x, y);
      fit_line(record, left_x, left_y, x, y);
      continue;
    }
    const int k = (c - 1) / 2;  // the peak: its top at click 2k + 1, its half width at 2k + 2
    const int position = kFitFirstPeak + 4 * (k - 1);
    if (k > shell::kFitPeaks || position + 3 > shell::kFitParameters) return;
    const float top = parameters.value[at(position)];
    const float background = fit_background(grv, top);
    const float x = map.x(top);
    if (c % 2 == 1) {
      const float y = map.y(parameters.value[at(position + 1)] + background);
      fit_marker(grv, record, x, y);
      fit_line(record, x, y, x, std::min(map.y(background), grv.plot_frame.frame_bottom));
      continue;
    }
    const float half = 0.5f * parameters.picked_fwhm[at(k)];
    const float y = map.y(parameters.picked_half_height[at(k)]);
    const float low = map.x(top - half), high = map.x(top + half);
    fit_marker(grv, record, low, y);
    fit_marker(grv, record, high, y);
    fit_line(record, low, y, high, y);
  }
}

void fit_setup_click(grv_def& grv, platform::Window window, const pick& p) {
  analysis_state_record& a = grv.analysis_state;
  if (a.nb_fit_peaks > kMaxFitPeaks - 1) {
    platform::message_box("!! Maximum peaks number = 15 !!", "Profile fitting procedure");
    return;
  }
  if (!p.inside) return;
  const int c = ++a.fit_click_count;
  const int np = a.nb_fit_peaks;
  shell::fit_control_record& fit = grv.fit_control;
  const int position = kFitFirstPeak + 4 * np;
  if (c == 1) {
    fit.Ang_init = p.X;
    fit.background_positions[1] = p.X;
    fit_value(grv, kFitBackgroundValue1) = p.Y;
    set_prompt(grv, "Mouse: Left : select right background / Right: cancel");
  } else if (c == 2) {
    fit.Ang_fin = p.X;
    fit.background_positions[2] = p.X;
    fit_value(grv, kFitBackgroundValue2) = p.Y;
    set_prompt(grv, "Mouse: Left : select intensity / Right: cancel");
  } else if (c == 2 * np + 3) {
    const float background = fit_background(grv, p.X);
    start_fit_peak(grv, position, p.X, p.Y - background, false);
    if (a.nb_peaks == 0) set_prompt(grv, "Mouse: Left : select Fwhm / Right: cancel");
  } else if (c == 2 * np + 4) {
    const float top = fit_value(grv, position);
    const float fwhm = 2.0f * std::fabs(top - p.X);
    fit_value(grv, position + 2) = fwhm;
    grv.fit_parameters.picked_fwhm[at(np + 1)] = fwhm;
    grv.fit_parameters.picked_half_height[at(np + 1)] = p.Y;
    ++a.nb_fit_peaks;
    set_prompt(grv, "Mouse: Left : select intensity / Right: cancel");
  }
  if (!platform::window_is_open(window)) return;
  // The click's marks over the plot as it stands, as a redraw draws them.
  const platform::Paint record = window;
  platform::RESTART_AUTOPAINT(window);
  grv.main_window.overlay_record = record;
  draw_fit_clicks(grv, record, c, c);
  platform::END_AUTOPAINT(record);
}

shell::command_outcome fit_setup_end(grv_def& grv) {
  analysis_state_record& a = grv.analysis_state;
  grv.status_items.item[1].text.assign(1, ' ');
  detail::show_status_bar(grv);
  const int n = std::clamp(a.nb_fit_peaks, 0, kMaxFitPeaks);
  if (n == 0) {
    end_fit_setup(grv);
    return shell::command_outcome::done;
  }
  double sum = 0;
  for (int k = 1; k <= n; ++k) sum += grv.fit_parameters.picked_fwhm[at(k)];
  const double mean = sum / n;
  fit_value(grv, kFitW) = static_cast<float>(mean * mean);
  for (int k = 1; k <= n; ++k) {
    const int position = kFitFirstPeak + 4 * (k - 1);
    fit_value(grv, position + 2) = 0;
    fit_value(grv, position + 1) *= grv.fit_parameters.picked_fwhm[at(k)];
  }
  if (a.fit_mode == 0) return shell::command_outcome::done;
  return grv.routines.start_profile_fitting(grv);
}

// ---- Adding to and removing from the automatic lists.

// The list that the add and remove modes edit, and the slot that shows it: the curve of the last
// peak search with the automatic peak list, or that of the last background search with its
// points, while the list is valid; else the fitted peaks of a fit-result file (its fifth curve).
// Whatever else the slots hold (loaded patterns, a calculated curve, picked points) is no list:
// slot 0.
struct edited_list {
  int slot = 0;
  bool peaks = false;       // the automatic peak list goes with the slot
  bool background = false;  // the background points of the search go with it
};

edited_list list_of_modes(const grv_def& grv) {
  if (const int s = shell::found_peaks_curve(grv); slot_usable(grv, s)) return {s, true, false};
  if (const int s = shell::found_background_curve(grv); slot_usable(grv, s))
    return {s, false, true};
  if (grv.reflection_state.tvx_loaded != 0 &&
      grv.pattern_counters.pattern_count >= shell::kTvxCurves &&
      slot_usable(grv, shell::kTvxCurves))
    return {shell::kTvxCurves, false, false};
  return {};
}

// Fit peak k (from 1) of a peak list starts at X with the intensity, which is refined, as the
// peak search sets its peaks.
void set_fit_peak(grv_def& grv, int k, float X, float intensity) {
  const int first = 10 + grv.fit_control.Nbac + 4 * (k - 1);
  if (first < 1 || first + 3 > shell::kFitParameters) return;
  start_fit_peak(grv, first, X, intensity, true);
}

// Sorts entries 1..n of the positions a, with their companions b, in the direction of the data:
// increasing, or decreasing where the abscissae fall with the point number (d space), as the list
// stands after a change of X space.
void sort_list(grv_def& grv, std::vector<float>& a, std::vector<float>& b, int n) {
  if (n < 2) return;
  grv.routines.sort_with_companions(std::span(a).subspan(1), std::span(b).subspan(1), n);
  if (!shell::current_abscissae_fall(grv)) return;
  std::reverse(a.begin() + 1, a.begin() + 1 + n);
  std::reverse(b.begin() + 1, b.begin() + 1 + n);
}

// Entries 1..n of the list, kept in a vector of size n + 1.
void resize_list(std::vector<float>& list, int n) { list.resize(at(n + 1), 0.0f); }

// Copies entries 1..n of the two lists into slot t, which no longer holds what a file gave it.
void copy_list_to_slot(grv_def& grv, int t, const std::vector<float>& x,
                       const std::vector<float>& y, int n) {
  const int m = std::min(n, grv.X.points());
  for (int i = 1; i <= m; ++i) {
    grv.X(i, t) = x[at(i)];
    grv.Y(i, t) = y[at(i)];
  }
  grv.nombre_de_points[at(t)] = m;
  shell::mark_points_changed(grv, t);
}

void merge_added_points(grv_def& grv, const edited_list& list, int e) {
  analysis_state_record& a = grv.analysis_state;
  const int t = list.slot;
  const int added = grv.program_paths.nb_edited_points;
  const int old = detail::point_count(grv, t);
  if (e == 0 || added < 1 || old + added > grv.X.points()) return;
  for (int k = 1; k <= added; ++k) {
    grv.X(old + k, t) = grv.X(k, e);
    grv.Y(old + k, t) = grv.Y(k, e);
  }
  grv.nombre_de_points[at(t)] = old + added;
  shell::mark_points_changed(grv, t);  // also the fitted peaks of a fit result
  if (list.peaks) {
    const int listed = std::clamp(a.nb_peaks, 0, static_cast<int>(grv.peak_position.size()) - 1);
    double background = 0;
    for (int i = 1; i <= listed; ++i) background += list_value(grv.peak_background, i);
    if (listed > 0) background /= listed;
    const int n = listed + added;
    resize_list(grv.peak_position, n);
    resize_list(grv.peak_intensity, n);
    resize_list(grv.peak_background, n);
    for (int k = 1; k <= added; ++k) {
      grv.peak_position[at(listed + k)] = grv.X(k, e);
      grv.peak_intensity[at(listed + k)] = grv.Y(k, e);
      grv.peak_background[at(listed + k)] = static_cast<float>(background);
    }
    sort_list(grv, grv.peak_position, grv.peak_intensity, n);
    copy_list_to_slot(grv, t, grv.peak_position, grv.peak_intensity, n);
    a.nb_peaks = n;
  } else if (list.background) {
    // The list is the curve shown, with the points added after it: its count is no longer the
    // number of points once a new curve has set it to 1, and its points are those of the X space
    // shown.
    const int n = old + added;
    std::vector<float> xs(at(n + 1), 0.0f), ys(at(n + 1), 0.0f);
    for (int i = 1; i <= n; ++i) {
      xs[at(i)] = grv.X(i, t);
      ys[at(i)] = grv.Y(i, t);
    }
    sort_list(grv, xs, ys, n);
    grv.background_point_x = xs;
    grv.background_point_y = ys;
    copy_list_to_slot(grv, t, xs, ys, n);
    a.nb_background_found = n;
  }
}

// Every point of the list removed: the list is empty, and no point of it stays off the frame. The
// curve of a search goes with its list, as when the search finds nothing; the fitted peaks of a
// fit result (the list of a fit of the search's peaks too) keep their place among its curves,
// without a point.
void empty_list(grv_def& grv, const edited_list& list) {
  analysis_state_record& a = grv.analysis_state;
  const int t = list.slot;
  const bool fitted = grv.reflection_state.tvx_loaded != 0 && t == shell::kTvxCurves;
  a.nb_fit_peaks = 0;
  grv.nombre_de_points[at(t)] = 0;
  shell::mark_points_changed(grv, t);
  if (list.peaks) {
    grv.peak_position = grv.peak_intensity = grv.peak_background = {0};
    a.nb_peaks = 0;
  } else if (list.background) {
    grv.background_point_x = grv.background_point_y = {0};
    a.nb_background_found = 0;
  }
  // A search's curve is the last loaded pattern.
  if (!fitted && (list.peaks || list.background)) grv.pattern_counters.pattern_count = t - 1;
}

void keep_remaining_points(grv_def& grv, const edited_list& list) {
  analysis_state_record& a = grv.analysis_state;
  const int t = list.slot;
  const bool fitted = grv.reflection_state.tvx_loaded != 0 && t == shell::kTvxCurves;
  const bool peaks = list.peaks;
  std::vector<float> xs{0}, ys{0}, backgrounds{0};
  for (int i = 1; i <= detail::point_count(grv, t); ++i) {
    const float X = grv.X(i, t);
    if (X <= kRemovedLimit) continue;  // marked removed (a point without abscissa stays)
    xs.push_back(X);
    ys.push_back(fitted ? list_value(grv.fit_peak_intensity, i) : grv.Y(i, t));
    backgrounds.push_back(peaks ? list_value(grv.peak_background, i) : 0.0f);
  }
  const int m = static_cast<int>(xs.size()) - 1;
  if (m < 1) {
    empty_list(grv, list);
    return;
  }
  if (peaks)
    for (int k = 1; k <= m; ++k) set_fit_peak(grv, k, xs[at(k)], ys[at(k)]);
  grv.trace_pattern[at(t)] = 1;
  a.nb_fit_peaks = m;
  const curve_option_refs o = option_refs_of_slot(grv, t);
  if (peaks) {
    o.marker = 1;
    o.size = 0;
    o.style = 4;
    o.color = kRed;
  } else {
    const int last = grv.pattern_counters.pattern_count;
    const curve_options shown =
        slot_usable(grv, last) ? options_of_slot(grv, last) : options_of_slot(grv, t);
    o.marker = 5;
    o.size = shown.size;
    o.style = shown.style;
    o.color = shown.color;
  }
  sort_list(grv, xs, ys, m);
  if (peaks) {
    grv.peak_position = xs;
    grv.peak_intensity = ys;
    grv.peak_background = backgrounds;
    a.nb_peaks = m;
  } else if (list.background) {
    grv.background_point_x = xs;
    grv.background_point_y = ys;
    a.nb_background_found = m;
  }
  if (fitted) std::fill(ys.begin(), ys.end(), 0.0f);
  copy_list_to_slot(grv, t, xs, ys, m);
}

// The points added, or marked removed, so far go into the list of the mode in force, as its right
// click puts them. The extra curve that showed them goes (the list is again the last curve shown,
// the one that Save peaks writes); without a point added or marked, whatever curve stands after
// the patterns stays.
void take_edits(grv_def& grv, bool adding) {
  const edited_list list = list_of_modes(grv);
  if (list.slot != 0) {
    if (adding)
      merge_added_points(grv, list, extra_slot(grv));
    else
      keep_remaining_points(grv, list);
  }
  if (grv.program_paths.nb_edited_points > 0) grv.pattern_counters.extra_curves = 0;
}

}  // namespace

int edited_list_slot(const grv_def& grv) { return list_of_modes(grv).slot; }

void draw_fit_setup_marks(grv_def& grv, platform::Paint record) {
  const analysis_state_record& a = grv.analysis_state;
  if (a.fit_mode == 0) return;
  // Every click of the set-up so far: the peaks complete and a top that waits for its width.
  draw_fit_clicks(grv, record, 1, std::min(a.fit_click_count, 2 * a.nb_fit_peaks + 3));
}

bool list_edit_on(const grv_def& grv) {
  return grv.analysis_state.add_mode != 0 || grv.analysis_state.remove_mode != 0;
}

void put_edits_in_list(grv_def& grv) {
  if (!list_edit_on(grv) || grv.program_paths.nb_edited_points == 0) return;
  take_edits(grv, grv.analysis_state.add_mode != 0);
  grv.program_paths.nb_edited_points = 0;
  redraw_plot(grv);
}

void end_fit_setup(grv_def& grv) {
  analysis_state_record& a = grv.analysis_state;
  a.fit_started = 0;
  a.fit_add_mode = 0;
  end_mode(grv, &analysis_state_record::fit_mode);
}

mouse_mode mode_in_force(const grv_def& grv) {
  const analysis_state_record& a = grv.analysis_state;
  if (a.background_mode != 0) return mouse_mode::background_points;
  if (a.points_mode != 0) return mouse_mode::selected_points;
  if (a.integration_mode != 0) return mouse_mode::integration;
  if (a.fit_mode != 0) return mouse_mode::fit_setup;
  if (a.add_mode != 0) return mouse_mode::add_peaks;
  if (a.remove_mode != 0) return mouse_mode::remove_peaks;
  return mouse_mode::none;
}

list_kind edited_list_kind(const grv_def& grv) {
  const edited_list list = list_of_modes(grv);
  if (list.slot == 0) return list_kind::none;
  // A fit result's peaks are its fitted peaks, though the search's list that the fit started from
  // is still counted with them: a search done since has its list after the result's curves.
  if (grv.reflection_state.tvx_loaded != 0 && list.slot == shell::kTvxCurves)
    return list_kind::fitted_peaks;
  if (list.peaks) return list_kind::search_peaks;
  return list.background ? list_kind::search_background : list_kind::fitted_peaks;
}

void end_mode_without_its_data(grv_def& grv, mouse_mode mode) {
  switch (mode) {
    case mouse_mode::none:
      return;
    case mouse_mode::background_points:
      end_mode(grv, &analysis_state_record::background_mode);
      return;
    case mouse_mode::selected_points:
      end_mode(grv, &analysis_state_record::points_mode);
      return;
    case mouse_mode::integration:
      close_integration(grv);
      end_mode(grv, &analysis_state_record::integration_mode);
      return;
    case mouse_mode::fit_setup:
      end_fit_setup(grv);
      return;
    case mouse_mode::add_peaks:
      end_mode(grv, &analysis_state_record::add_mode);
      return;
    case mouse_mode::remove_peaks:
      end_mode(grv, &analysis_state_record::remove_mode);
      return;
  }
}

void show_cursor_position(grv_def& grv, float& x, float& y) {
  const shell::plot_frame_record& f = grv.plot_frame;
  const float X = data_x(f, x);
  const float Y = data_y(f, y);
  std::string x_text = "X = ", y_text = "Y = ";
  if (!(X <= f.x_first || X >= f.x_last || Y <= f.y_first || Y >= f.y_last)) {
    x_text += common::fmt_widened("(F12.5)", X);
    y_text += common::fmt("(E12.5)", Y);
  }
  shell::status_items_record& bar = grv.status_items;
  const int first = bar.status_item_count == 3 ? 2 : 5;
  bar.item[at(first)].text = x_text;
  bar.item[at(first + 1)].text = y_text;
  detail::show_status_bar(grv);
}

void on_mouse_select_reflection(grv_def& grv, platform::Window window,
                                const platform::MouseEvent& event) {
  shell::plot_frame_record& f = grv.plot_frame;
  switch (event.kind) {
    case platform::kMouseMove:
      show_position(grv, pick_at(grv, window, event));
      return;
    case platform::kMouseRightClick:
      return_to_whole_data(grv);
      f.x_graduations_auto = f.y_graduations_auto = 1;
      redraw_plot(grv);
      return;
    case platform::kMouseLeftBox: {
      const platform::Rect& box = event.box;
      if (box.right == box.left || box.bottom == box.top) return;  // no area: nothing to zoom in
      const double x1 = platform::X_PIXEL_TO_PORTION(window, box.left);
      const double x2 = platform::X_PIXEL_TO_PORTION(window, box.right);
      const double y1 = platform::Y_PIXEL_TO_PORTION(window, box.top);
      const double y2 = platform::Y_PIXEL_TO_PORTION(window, box.bottom);
      f.window_xmin = data_x(f, x1);
      f.window_xmax = data_x(f, x2);
      f.window_ymin = data_y(f, y2);
      f.window_ymax = data_y(f, y1);
      shell::find_min_max(grv, f.window_xmin, f.window_xmax, f.window_ymin, f.window_ymax);
      f.x_graduations_auto = f.y_graduations_auto = 1;
      grv.plot_options.zoomed = 1;
      redraw_plot(grv);
      return;
    }
    case platform::kMouseLeftClick:
      pick_ticks(grv, pick_at(grv, window, event));
      return;
    default:
      return;
  }
}

void on_mouse_background_points(grv_def& grv, platform::Window window,
                                const platform::MouseEvent& event) {
  collect_point(grv, window, event, kBackgroundPoints);
}

void on_mouse_select_points(grv_def& grv, platform::Window window,
                            const platform::MouseEvent& event) {
  collect_point(grv, window, event, kSelectedPoints);
}

shell::command_outcome on_mouse_integration_limits(grv_def& grv, platform::Window window,
                                                   const platform::MouseEvent& event) {
  using shell::command_outcome;
  const pick p = pick_at(grv, window, event);
  analysis_state_record& a = grv.analysis_state;
  switch (event.kind) {
    case platform::kMouseMove:
      show_position(grv, p);
      return command_outcome::done;
    case platform::kMouseRightClick:
      return_to_whole_data(grv);
      close_integration(grv);
      end_mode(grv, &analysis_state_record::integration_mode);
      return command_outcome::done;
    case platform::kMouseLeftClick:
      break;
    default:
      return command_outcome::done;
  }
  if (!p.inside) return command_outcome::done;
  int& c = a.nb_selected_points;
  c = c >= 2 || c < 0 ? 1 : c + 1;
  // The second limit goes with the first while that stands in the slot after the loaded patterns;
  // once another curve took it, this click is a first limit again.
  if (c == 2 && shell::picked_curve(grv, shell::kIntegrationLimitsTitle) == 0) c = 1;
  const int e = extra_slot(grv);
  const int current = grv.pattern_counters.current_pattern;
  const int n = slot_usable(grv, current) ? detail::point_count(grv, current) : 0;
  if (e == 0 || n == 0) {
    // Nothing to mark or integrate: the pair starts again after its second click.
    if (c == 2) c = 0;
    return command_outcome::done;
  }
  // The first point past the click in the direction of the data (rising or falling abscissae):
  // the first click's limit is the point before it in that order, the second's that point. A
  // click past the last point takes the last point, one before the first point the first point;
  // a point with no place in the order (no value in the X space shown, or a 0 out of order) is
  // never a limit.
  int beyond = 0;
  shell::find_point_index(grv, p.X, beyond);
  const int last = shell::point_before(grv, n + 1);
  int limit = 0;
  if (c == 1) {
    limit = beyond == 0 ? last : shell::point_before(grv, beyond);
    if (limit == 0) limit = beyond;
    a.integration_i1 = limit;
  } else {
    limit = beyond == 0 ? last : beyond;
  }
  if (limit == 0) {
    // No point of the pattern has a place in the order of the data.
    if (c == 2) c = 0;
    return command_outcome::done;
  }
  store_point(grv, e, c, grv.X(limit, current), p.Y);
  show_extra_slot(grv, e, c, shell::kIntegrationLimitsTitle);
  const curve_option_refs o = option_refs_of_slot(grv, e);
  if (grv.plot_options.marker_changed == 0) {
    o.marker = 5;
    o.size = 2.0f;
  }
  if (grv.plot_options.color_changed == 0) o.color = kRed;
  o.style = 1;
  redraw_after_pick(grv);
  if (c != 2) return command_outcome::done;
  if (!integration_file_open(grv)) return command_outcome::failed;
  int i1 = a.integration_i1, i2 = limit;
  const command_outcome reported = grv.routines.report_integration(grv, i1, i2);
  c = 0;
  return reported;
}

shell::command_outcome on_mouse_fit_setup(grv_def& grv, platform::Window window,
                                          const platform::MouseEvent& event) {
  grv.fit_control.Nbac = 2;
  switch (event.kind) {
    case platform::kMouseMove:
      show_position(grv, pick_at(grv, window, event));
      break;
    case platform::kMouseLeftClick:
      fit_setup_click(grv, window, pick_at(grv, window, event));
      break;
    case platform::kMouseRightClick:
      return fit_setup_end(grv);
    default:
      break;
  }
  return shell::command_outcome::done;
}

void on_mouse_add_peaks(grv_def& grv, platform::Window window, const platform::MouseEvent& event) {
  const edited_list list = list_of_modes(grv);
  const int t = list.slot;
  const pick p = pick_at(grv, window, event);
  analysis_state_record& a = grv.analysis_state;
  switch (event.kind) {
    case platform::kMouseMove:
      show_position(grv, p);
      return;
    case platform::kMouseRightClick:
      take_edits(grv, true);
      end_mode(grv, &analysis_state_record::add_mode);
      return;
    case platform::kMouseLeftClick:
      break;
    default:
      return;
  }
  if (!p.inside || t == 0) return;
  if (list.peaks) set_fit_peak(grv, a.nb_fit_peaks + 1, p.X, p.Y);
  if (const int e = extra_slot(grv); e != 0) {
    const int k = ++grv.program_paths.nb_edited_points;
    store_point(grv, e, k, p.X, p.Y);
    show_extra_slot(grv, e, k, shell::kEditedPointsTitle);
    const curve_options shown = options_of_slot(grv, t);
    const curve_option_refs o = option_refs_of_slot(grv, e);
    o.style = list.peaks ? 4 : shown.style;
    o.color = shown.color;
    o.marker = shown.marker;
    o.size = shown.size;
    o.pen_width = shown.pen_width;
    redraw_after_pick(grv);
  }
  ++a.nb_fit_peaks;
}

void on_mouse_remove_peaks(grv_def& grv, platform::Window window,
                           const platform::MouseEvent& event) {
  const edited_list list = list_of_modes(grv);
  const int t = list.slot;
  const pick p = pick_at(grv, window, event);
  switch (event.kind) {
    case platform::kMouseMove:
      show_position(grv, p);
      return;
    case platform::kMouseRightClick:
      take_edits(grv, false);
      end_mode(grv, &analysis_state_record::remove_mode);
      return;
    case platform::kMouseLeftClick:
      break;
    default:
      return;
  }
  const int e = extra_slot(grv);
  if (e == 0 || t == 0) return;
  const detail::mapping map(grv);
  const float reach = grv.plot_frame.frame_width_unit;
  int& edited = grv.program_paths.nb_edited_points;
  int marked = 0;
  for (int i = 1; i <= detail::point_count(grv, t); ++i) {
    const float X = grv.X(i, t);
    if (!std::isfinite(X) || !(std::fabs(map.x(X) - p.x) < reach)) continue;
    ++edited;
    store_point(grv, e, edited, X, grv.Y(i, t));
    grv.X(i, t) = kRemovedX;
    ++marked;
  }
  if (marked == 0) return;
  shell::mark_points_changed(grv, t);
  show_extra_slot(grv, e, edited, shell::kEditedPointsTitle);
  const curve_options shown = options_of_slot(grv, t);
  const curve_option_refs o = option_refs_of_slot(grv, e);
  o.color = grv.main_window.plot_background_color;
  o.marker = shown.marker;
  o.size = shown.size;
  o.style = shown.style;
  o.pen_width = shown.pen_width;
  redraw_after_pick(grv);
}

}  // namespace plotter::plot
