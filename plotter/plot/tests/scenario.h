// One session of the plot's mouse modes and dialogs, written as the headless kit's script lines,
// that both backends run: the headless one from the script, the windowed one by posting the same
// clicks to its widgets. A main window of 800 x 600 pixels shows two patterns (X from 0 to 20, Y
// from 0 to 100); commands 1 to 6 of the window start what the dispatcher starts for them. The
// state that the session leaves is written out as text, so that the two runs can be compared.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/plot/plot_dialogs.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/mouse_testing.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/start_up.h"

namespace plotter::plot::testing {

inline constexpr int kClientWidth = 800, kClientHeight = 600;

// Window fractions of the data points clicked: x = 0.15 + 0.035 X, y = 0.85 - 0.007 Y.
inline const char* const kScenario = R"(
# A zoom box from (4, 80) to (12, 20), dragged from its bottom-right corner, and back.
mouse "Graventa" box 0.57 0.71 0.29 0.29
mouse "Graventa" right 0.5 0.5
# A shift of 1 in X and 10 in Y: the second pattern moves by that much.
command 1
dialog "Enter X and Y shift values:" ok edit 2=1 edit 4=10
# One excluded region, typed upper limit first.
command 2
dialog "Number of excluded regions" ok edit 2=1
dialog "Enter excluded regions limits:" ok edit 4=14 edit 5=13
# Two background points, one click outside the frame, and the end of the mode.
command 3
mouse "Graventa" move 0.36 0.5
mouse "Graventa" left 0.22 0.78
mouse "Graventa" left 0.05 0.5
mouse "Graventa" left 0.78 0.71
mouse "Graventa" right 0.5 0.5
# The profile-fit set-up: background at X 2 and 18, peak 1 at X 6 (half height at X 5), peak 2
# at X 12 (half height at X 13.5).
command 4
mouse "Graventa" left 0.22 0.78
mouse "Graventa" left 0.78 0.71
mouse "Graventa" left 0.36 0.22
mouse "Graventa" left 0.325 0.465
mouse "Graventa" left 0.57 0.29
mouse "Graventa" left 0.6225 0.535
mouse "Graventa" right 0.5 0.5
# Two integration limits around the peak, the second left of the first, and the end of the mode.
command 5
mouse "Graventa" left 0.5375 0.78
mouse "Graventa" left 0.2375 0.78
mouse "Graventa" right 0.5 0.5
# The zoom dialog.
command 6
dialog "Select plot extrema:" ok edit 2=2 edit 4=18 edit 6=0 edit 8=50
)";

// What the integration reports were asked for, and the fits started (in the state's log).
struct scenario_record {
  std::vector<std::string> calls;
};

// The commands of the session's main window, as the dispatcher runs them.
inline void run_scenario_command(grv_def& grv, int id) {
  shell::analysis_state_record& a = grv.analysis_state;
  const auto show_bar = [&grv] {
    std::vector<platform::StatusItem> items;
    for (int k = 1; k <= grv.status_items.status_item_count; ++k) {
      const shell::status_item& item = grv.status_items.item[std::size_t(k)];
      platform::set_status_item(items, k, item.kind, item.width, item.text);
    }
    platform::update_status_bar(grv.main_window.window, items);
  };
  switch (id) {
    case 1:
      set_xy_shift(grv);
      break;
    case 2:
      ask_excluded_region_count(grv);
      grv.plot_options.plot_in_excluded_regions = a.nb_excluded == 0 ? 1 : 0;
      if (a.nb_excluded != 0) ask_excluded_region_limits(grv);
      redraw_plot(grv);
      break;
    case 3:
      a.integration_mode = a.fit_mode = a.points_mode = 0;
      a.background_mode = 1;
      a.fit_click_count = a.nb_selected_points = 0;
      shell::show_mouse_prompt(grv);
      show_bar();
      redraw_plot(grv);
      break;
    case 4:
      a.fit_mode = 1;
      a.nb_fit_peaks = a.nb_background_points = a.nb_selected_points = 0;
      a.points_mode = a.integration_mode = a.background_mode = 0;
      shell::show_mouse_prompt(grv);
      grv.status_items.item[1].text = "Mouse: Left: select left background / Right: exit";
      show_bar();
      a.fit_click_count = 0;
      redraw_plot(grv);
      break;
    case 5:
      a.nb_background_points = a.fit_click_count = a.nb_selected_points = 0;
      a.points_mode = a.fit_mode = a.background_mode = 0;
      shell::show_mouse_prompt(grv);
      show_bar();
      a.integration_mode = 1;
      redraw_plot(grv);
      break;
    case 6:
      set_plot_extrema(grv);
      break;
    default:
      break;
  }
}

// The state at the session's start: the main window (created by the caller's backend), the two
// patterns, the free slot after them, the log, and the analysis routines that the plot calls.
inline platform::Window start_scenario(grv_def& grv, scenario_record& record,
                                       const std::string& folder) {
  shell::testing::start_up(grv);
  platform::WindowOptions o;
  o.title = "Graventa";
  o.width = double(kClientWidth) / 1280;
  o.height = double(kClientHeight) / 1024;
  o.commands = [&grv](int id, platform::Window) {
    run_scenario_command(grv, id);
    return 1;
  };
  shell::set_default_status_bar(grv);
  for (int k = 1; k <= 6; ++k) {
    const shell::status_item& item = grv.status_items.item[std::size_t(k)];
    platform::set_status_item(o.status_bar, k, item.kind, item.width, item.text);
  }
  grv.main_window.window = platform::create_window(o);
  install_analysis_stand_ins(grv);
  log_into(grv, folder);
  grv.routines.report_integration = [&record](grv_def&, int& i1, int& i2) {
    record.calls.push_back("report_integration " + std::to_string(i1) + " " + std::to_string(i2));
    return shell::command_outcome::done;
  };
  grv.routines.start_profile_fitting = [&record](grv_def& g) {
    record.calls.push_back("start_profile_fitting");
    g.analysis_state.fit_mode = 0;
    g.analysis_state.fit_started = 1;
    shell::set_default_status_bar(g);
    redraw_plot(g);
    return shell::command_outcome::done;
  };
  add_pattern(grv, {{0, 5, 10, 15, 20}, {0, 40, 100, 30, 10}, "data", 0, 0, 0, 1, 1});
  add_pattern(grv, {{0, 19}, {5, 5}, "flat", 16711680, 0, 0, 1, 1});
  grv.pattern_counters.current_pattern = 1;
  grv.pattern_counters.free_slot = 1;
  return grv.main_window.window;
}

inline std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Everything the session sets, one fact a line.
inline std::string dump_scenario_state(const grv_def& grv, const scenario_record& record) {
  std::string out;
  const auto line = [&out](const std::string& name, std::initializer_list<double> values) {
    out += name;
    for (double v : values) {
      out += ' ';
      out += number(v);
    }
    out += "\n";
  };
  const shell::plot_frame_record& f = grv.plot_frame;
  line("window", {f.window_xmin, f.window_xmax, f.window_ymin, f.window_ymax});
  line("x axis", {f.x_first, f.x_last, f.x_step, f.x_scale});
  line("y axis", {f.y_first, f.y_last, f.y_step, f.y_scale});
  const shell::plot_options_record& o = grv.plot_options;
  line("zoom", {double(o.zoomed), double(o.x_zoomed)});
  line("shift", {o.x_shift, o.y_shift, o.last_x_shift, o.last_y_shift});
  const shell::pattern_counters_record& c = grv.pattern_counters;
  line("counters", {double(c.pattern_count), double(c.extra_curves), double(o.plot_order)});
  for (int j = 1; j <= c.pattern_count + 1; ++j) {
    const std::size_t s = std::size_t(j);
    out += "slot " + std::to_string(j) + " \"" + grv.Titre_fichier[s] + "\"";
    line("", {double(grv.trace_pattern[s]), double(grv.pattern_color[s]),
              double(grv.marker_type[s]), grv.marker_size[s], double(grv.pattern_style[s])});
    for (int i = 1; i <= grv.nombre_de_points[s]; ++i) line("  point", {grv.X(i, j), grv.Y(i, j)});
  }
  const shell::analysis_state_record& a = grv.analysis_state;
  line("regions", {double(a.nb_excluded), grv.angle_min_zone_exclue[1],
                   grv.angle_max_zone_exclue[1], double(o.plot_in_excluded_regions)});
  line("modes", {double(a.background_mode), double(a.points_mode), double(a.integration_mode),
                 double(a.fit_mode), double(a.add_mode), double(a.remove_mode)});
  line("picks", {double(a.nb_background_points), double(a.nb_selected_points),
                 double(a.fit_click_count), double(a.nb_fit_peaks), double(a.fit_started)});
  const shell::fit_control_record& fit = grv.fit_control;
  line("fit range", {double(fit.Nbac), fit.Ang_init, fit.Ang_fin, fit.background_positions[1],
                     fit.background_positions[2]});
  const auto& v = grv.fit_parameters.value;
  line("fit values", {v[6], v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18]});
  line("picked fwhm", {grv.fit_parameters.picked_fwhm[1], grv.fit_parameters.picked_fwhm[2]});
  out += "status";
  for (int k = 1; k <= grv.status_items.status_item_count; ++k)
    out += " [" + grv.status_items.item[std::size_t(k)].text + "]";
  out += "\n";
  if (platform::window_is_open(grv.text_windows.background_points_window))
    for (const std::string& l : platform::scroll_lines(grv.text_windows.background_points_window))
      out += "background window: " + l + "\n";
  for (const std::string& l : log_lines_of(grv)) out += "log: " + l + "\n";
  for (const std::string& l : record.calls) out += "called: " + l + "\n";
  return out;
}

}  // namespace plotter::plot::testing
