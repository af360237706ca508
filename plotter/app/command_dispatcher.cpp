#include "plotter/app/command_dispatcher.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/units.h"
#include "plotter/analysis/curve_arithmetic.h"
#include "plotter/analysis/indexing_input.h"
#include "plotter/analysis/peak_reports.h"
#include "plotter/analysis/peak_search.h"
#include "plotter/analysis/profile_fit.h"
#include "plotter/analysis/program_commands.h"
#include "plotter/app/command_support.h"
#include "plotter/app/file_commands.h"
#include "plotter/app/x_space_commands.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/pattern_writers.h"
#include "plotter/files/plot_file.h"
#include "plotter/plot/analysis_dialogs.h"
#include "plotter/plot/mouse_modes.h"
#include "plotter/plot/pattern_option_dialogs.h"
#include "plotter/plot/plot_dialogs.h"
#include "plotter/plot/plot_writers.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/help_windows.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/menu_state.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/text_windows.h"
#include "plotter/shell/utilities.h"

namespace plotter::app {

using shell::grv_def;
using shell::kLogDetail;
using shell::log_command;
using shell::padded;

namespace {

constexpr int kHandled = 1;
constexpr int kNotHandled = 0;
constexpr int kKitCommandBit = 256;
constexpr float kNavigationStep = 0.1f;
constexpr float kFrameStep = 0.01f;
constexpr float kWidestFrame = 0.8f;
constexpr float kNarrowestFrame = 0.2f;

// ---- Plot and Text menus

// Flips a switch, logs the line of its new value and redraws.
void flip_and_redraw(grv_def& grv, int& flag, const char* line_when_on, const char* line_when_off) {
  flag = flag == 0 ? 1 : 0;
  log_command(grv, flag == 1 ? line_when_on : line_when_off);
  redraw(grv);
}

void excluded_regions(grv_def& grv) {
  plot::ask_excluded_region_count(grv);
  const int count = grv.analysis_state.nb_excluded;
  if (count == 0) {
    grv.plot_options.plot_in_excluded_regions = 1;
  } else {
    grv.plot_options.plot_in_excluded_regions = 0;
    plot::ask_excluded_region_limits(grv);
  }
  std::vector<std::string> lines = {" ", " > Excluded regions:     " + i_text(3, count)};
  for (int k = 1; k <= std::min(count, shell::kMaxExcludedRegions); ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    lines.push_back(common::fmt_widened("(2F10.4)", grv.angle_min_zone_exclue[i],
                                        grv.angle_max_zone_exclue[i]));
  }
  shell::append_to_log(grv, lines);
  redraw(grv);
}

// Patterns' colours, markers, styles and pen widths.
void pattern_options(grv_def& grv, int id) {
  static constexpr const char* kLines[] = {" > Change patterns colors",
                                           " > Change patterns markers",
                                           " > Change patterns styles:", " > Change pen width:"};
  static constexpr const char* kOptions[] = {"color", "marker", "style", "pen_width"};
  const int k = id - 33;
  log_command(grv, kLines[k]);
  shell::plot_options_record& o = grv.plot_options;
  o.option_scope_ok = 1;
  o.same_option_for_all = 0;
  if (grv.pattern_counters.files_read > 1) plot::choose_option_scope(grv, kOptions[k]);
  if (o.option_scope_ok == 0) return;
  if (id == 33) {
    plot::choose_curve_color(grv);
    if (o.color_changed != 0) redraw(grv);
    return;
  }
  int* const changed[] = {nullptr, &o.marker_changed, &o.style_changed, &o.pen_width_changed};
  auto dialog = [&](int& slot) {
    if (id == 34) plot::choose_marker(grv, slot);
    if (id == 35) plot::choose_pattern_style(grv, slot);
    if (id == 36) plot::choose_pen_width(grv, slot);
  };
  const int last = grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves;
  if (o.same_option_for_all == 0) {
    *changed[k] = 0;
    for (int slot = 1; slot <= last; ++slot) {
      if (grv.trace_pattern[static_cast<std::size_t>(slot)] == 0) continue;
      int visited = slot;
      dialog(visited);
    }
  } else {
    for (int slot = 1; slot <= last; ++slot) {
      if (grv.trace_pattern[static_cast<std::size_t>(slot)] == 0) continue;
      dialog(slot);
      break;
    }
  }
  if (*changed[k] != 0) redraw(grv);
}

void background_colour(grv_def& grv, int id) {
  static constexpr const char* kLines[] = {
      " > Change background color:", " > Change color of the background text:",
      " > Change color of the background plot area:", " > Change color of plot frame:"};
  static constexpr const char* kTitles[] = {
      "Select color for background:", "Select color for background text:",
      "Select color for plot area:", "Select color for the plot frame:"};
  const int k = id == 310 ? 3 : id - 37;
  log_command(grv, kLines[k]);
  shell::main_window_record& w = grv.main_window;
  int& target = k == 0   ? w.screen_background_color
                : k == 1 ? w.text_background_color
                : k == 2 ? w.plot_background_color
                         : w.frame_color;
  const int colour = platform::choose_colour(target, kTitles[k]);
  grv.plot_options.last_chosen_color = colour;
  if (colour < 0) return;
  target = colour;
  if (k <= 1) repaint_title_page(grv);
  if (grv.pattern_counters.pattern_count > 0) redraw(grv);
}

void text_colour(grv_def& grv, int id) {
  const int k = id - 84;  // 1 main title, 2 X legend, 3 Y legend, 4 X and 5 Y graduations
  int& target = grv.plot_options.text_colors[static_cast<std::size_t>(k)];
  const int colour = platform::choose_colour(target);
  grv.plot_options.last_chosen_color = colour;
  const bool chosen = colour >= 0;
  if (chosen) target = colour;
  const std::string value = i_text(9, target);
  std::string line;
  switch (k) {
    case 1:
      line = " > Select main legend color: " + (chosen ? value : "");
      break;
    case 2:
      line = " > Select X legend color: " + (chosen ? "" : value);
      break;
    case 3:
      line = " > Select Y legend color: " + (chosen ? "" : value);
      break;
    case 4:
      line = chosen ? " > Select X graduations color: " + value : " > Select X graduations color";
      break;
    default:
      line = " > Select Y graduations color: " + (chosen ? value : "");
      break;
  }
  log_command(grv, line);
  if (chosen) redraw(grv);
}

// ---- Points Selection menu

// The end of an automatic search that ran: the new curve drawn (or the earlier one gone) and the
// peak-list items enabled.
void show_search_result(grv_def& grv) {
  redraw(grv);
  shell::set_menu_state(grv, 411, platform::kMenuEnabled);
  shell::set_menu_state(grv, 412, platform::kMenuEnabled);
}

// The earlier search's curve goes only once the new search's dialog is answered: a Cancel, or a
// search that cannot run, leaves it and its list as they were.
void automatic_peak_search(grv_def& grv) {
  log_command(grv, " > Automatic peak search procedure:");
  shell::analysis_state_record& a = grv.analysis_state;
  shell::pattern_counters_record& c = grv.pattern_counters;
  if (c.files_read != 1 || c.free_slot == 0) return;
  const int peaks_before = a.nb_peaks;
  grv.plot_options.dialog_confirmed = 0;
  a.nb_peaks = 1;
  // The search takes the range drawn, with the abscissae of a doublet's wavelength.
  run_giving_wavelength(grv, plot::set_peak_search_options);
  a.nb_peaks = peaks_before;
  if (grv.plot_options.dialog_confirmed == 0) return;
  if (shell::found_peaks_curve(grv) != 0) c.pattern_count -= 1;
  a.nb_background_found = 0;
  a.nb_peaks = 1;
  analysis::run_peak_search(grv);
  if (a.nb_peaks > 0)
    show_search_result(grv);
  else
    redraw(grv);
}

void automatic_background(grv_def& grv) {
  log_command(grv, " > Automatic search for background points: ");
  shell::analysis_state_record& a = grv.analysis_state;
  shell::pattern_counters_record& c = grv.pattern_counters;
  grv.plot_options.dialog_confirmed = 0;
  plot::ask_background_threshold(grv);
  if (grv.plot_options.dialog_confirmed == 0) return;
  if (shell::found_background_curve(grv) != 0) c.pattern_count -= 1;
  a.nb_peaks = 0;
  a.nb_background_found = 1;
  analysis::run_peak_search(grv);
  show_search_result(grv);
}

void select_background_points(grv_def& grv) {
  log_command(grv, " > Select background points");
  shell::analysis_state_record& a = grv.analysis_state;
  a.integration_mode = a.fit_mode = a.points_mode = 0;
  files::write_points_file(grv);
  a.background_mode = 1;
  a.fit_click_count = 0;
  a.nb_selected_points = 0;
  shell::show_mouse_prompt(grv);
  redraw(grv);
  a.nb_background_found = 1;
  a.nb_peaks = 0;
}

void select_points(grv_def& grv) {
  log_command(grv, " > Select points");
  shell::analysis_state_record& a = grv.analysis_state;
  a.integration_mode = a.fit_mode = a.background_mode = 0;
  files::write_background_file(grv);
  a.points_mode = 1;
  a.fit_click_count = 0;
  a.nb_background_points = 0;
  shell::show_mouse_prompt(grv);
  redraw(grv);
  a.nb_background_found = 1;
  a.nb_peaks = 0;
}

// The mouse prompt with a first item of its own, all six items shown.
void show_mode_prompt(grv_def& grv, const char* prompt) {
  shell::show_mouse_prompt(grv);
  grv.status_items.item[1] = {12, 0.5f, prompt};
  shell::show_status_bar(grv, shell::kStatusItems);
}

// The mode edits the list of a search (or the fitted peaks of a fit result) and nothing else:
// without one, the slots hold loaded patterns, a calculated curve or picked points, and the
// command says so and starts no mode.
void edit_peak_list(grv_def& grv, bool add) {
  shell::analysis_state_record& a = grv.analysis_state;
  log_command(grv, add ? " > Add reflexions to the automatic peaks list:"
                       : " > Remove reflexions from the automatic peaks list:");
  if (plot::edited_list_slot(grv) == 0) {
    message(grv, "!No automatic peaks/background points list !", "", platform::kStyleExclamation);
    return;
  }
  a.remove_mode = add ? 0 : 1;
  a.add_mode = add ? 1 : 0;
  show_mode_prompt(grv, add ? "Mouse: Left: select position & intensity  / Right: exit"
                            : "Mouse: Left: select peak to remove / Right: exit");
  grv.program_paths.nb_edited_points = 0;
  redraw(grv);
  if (add)
    a.add_mode = 0;
  else
    a.remove_mode = 0;
}

// ---- Calculations menu

void new_curve_ending(grv_def& grv) {
  if (grv.pattern_counters.extra_curves != 1) return;
  redraw(grv);
  shell::set_menu_state(grv, 19, platform::kMenuEnabled);
  grv.analysis_state.nb_background_found = 1;
  grv.analysis_state.nb_peaks = 0;
}

void multiply(grv_def& grv) {
  log_command(grv, " > Multiply X and Y data by a given coefficient");
  const shell::pattern_counters_record& c = grv.pattern_counters;
  bool confirmed = false;
  for (int slot = 1; slot <= c.pattern_count + c.extra_curves; ++slot) {
    if (grv.trace_pattern[static_cast<std::size_t>(slot)] == 0) continue;
    int visited = slot;
    analysis::multiply_xy_values(grv, visited);
    confirmed = grv.plot_options.dialog_confirmed != 0;
    if (!confirmed) break;
  }
  if (confirmed) redraw(grv);
}

void integration(grv_def& grv) {
  log_command(grv, " > Integration calculation");
  const std::size_t current = static_cast<std::size_t>(std::clamp(
      grv.pattern_counters.current_pattern, 0, static_cast<int>(grv.Titre_fichier.size()) - 1));
  const std::string name =
      integration_file_name(grv.Titre_fichier.empty() ? std::string() : grv.Titre_fichier[current]);
  // The file of an integration mode that another command ended.
  files::close_integration_file(grv);
  // The file stays open for the integration mouse mode, which appends to it and closes it. One
  // that cannot be opened or written is named, and the mode does not start.
  const std::string not_started = "the integration mode is not started";
  if (!files::open_or_report(grv, shell::kIntegrationUnit, name, platform::FileStatus::append,
                             not_started) ||
      !files::write_or_report(grv, shell::kIntegrationUnit, analysis::kIntegrationHeader,
                              not_started))
    return;
  shell::analysis_state_record& a = grv.analysis_state;
  a.nb_background_points = a.fit_click_count = a.nb_selected_points = 0;
  a.points_mode = a.fit_mode = a.background_mode = 0;
  shell::show_mouse_prompt(grv);
  a.integration_mode = 1;
  shell::append_to_log(grv, {analysis::kIntegrationHeader});
  redraw(grv);
}

void profile_fitting(grv_def& grv) {
  if (grv.pattern_counters.help_switch != 0) {
    shell::show_guide_section(grv, "6.9 Profile fitting", "6.10 Reload");
    if (window_open(grv.main_window.window)) platform::activate_window(grv.main_window.window);
  }
  log_command(grv, " > Fit calculation");
  grv.format_codes.error_bars_on = 0;
  const int current = grv.pattern_counters.current_pattern;
  if (current >= 0 && current < static_cast<int>(grv.Instrm_fichier.size()))
    grv.fit_control.Inst = grv.Instrm_fichier[static_cast<std::size_t>(current)];
  if (grv.pattern_counters.x_space != 1) {
    message(grv, "=> Plot in 2Theta space !", "TAVEX not available");
    shell::append_to_log(grv, {" => TAVEX not available: Plot in 2Theta space !", " "});
    return;
  }
  shell::analysis_state_record& a = grv.analysis_state;
  if (a.fit_started == 0 && a.nb_peaks == 0) {
    a.fit_mode = 1;
    a.nb_fit_peaks = a.nb_background_points = a.nb_selected_points = 0;
    a.points_mode = a.integration_mode = a.background_mode = 0;
    show_mode_prompt(grv, "Mouse: Left: select left background / Right: exit");
    shell::update_menu_state(grv);
    a.fit_click_count = 0;
    redraw(grv);
    shell::set_menu_state(grv, 111, platform::kMenuGreyed);
  } else {
    analysis::start_profile_fitting(grv);
  }
}

// The session is reset when the fit's result is loaded: a dialog cancelled, or a fit that fails,
// leaves it as it was.
void fit_with_pik(grv_def& grv) {
  log_command(grv, " > Profile fitting from a PIK file");
  grv.analysis_state.fit_job_flag = 1;
  analysis::start_profile_fitting(grv);
  grv.analysis_state.fit_job_flag = 0;
  if (grv.pattern_counters.pattern_count > 0) shell::update_menu_state(grv);
}

// ---- External applications and Help

void edit_command(grv_def& grv, int id) {
  static constexpr const char* kPatterns[] = {"*.*", "*.pcr", "*.pik", "*.dic", "*.inp", "*.sat"};
  static constexpr const char* kLines[] = {
      " > Select and edit a file",       " > Select and edit a PCR file",
      " > Select and edit a PIK file",   " > Select and edit a DIC file",
      " > Select and edit a TREOR file", " > Select and edit a SAT file"};
  const int k = id - 92;
  log_command(grv, kLines[k]);
  analysis::edit_file(grv, kPatterns[k]);
}

void user_program(grv_def& grv, int id) {
  static constexpr const char* kOrdinals[] = {"1st ", "2nd ", "3rd",  "4th ", "5th ",
                                              "6th ", "7th ", "8th ", "9th ", "10th "};
  const int n = id - 911;
  log_command(grv,
              std::string(" > Run ") + kOrdinals[n - 1] + "program defined by the user: " +
                  padded(grv.user_prog_name[static_cast<std::size_t>(n)], shell::kUserNameLength));
  analysis::run_user_program(grv, n);
}

void user_guide(grv_def& grv, int id) {
  static constexpr const char* kGuides[] = {shell::kGraventaGuide, shell::kRefinementGuide,
                                            shell::kDicvolGuide, shell::kTreorGuide,
                                            shell::kCobranteGuide};
  static constexpr const char* kLines[] = {" > Edit Graventa user's guide (Graventa.ins file)",
                                           " > Edit VELTRANE user's guide (Graventa.ins file)",
                                           " > Edit DICVOL user's guide (Graventa.ins file)",
                                           " > Edit TREOR user's guide (Graventa.ins file)",
                                           " > Edit Cobrante user's guide (COBRANTE.ins file)"};
  const int k = id - 101;
  log_command(grv, kLines[k]);
  shell::edit_user_guide(grv, kGuides[k]);
}

void help_switch(grv_def& grv) {
  int& on = grv.pattern_counters.help_switch;
  on = on == 0 ? 1 : 0;
  shell::set_menu_state(grv, 108, platform::kMenuEnabled);
  log_command(
      grv, on == 1 ? " > Display Help Files in windows" : " > Don't display Help Files in windows");
}

// ---- Toolbar

void navigate(grv_def& grv, int id) {
  shell::plot_frame_record& f = grv.plot_frame;
  const shell::file_status_record& all = grv.file_status;
  const float dx = kNavigationStep * f.x_range;
  const float dy = kNavigationStep * f.y_range;
  switch (id) {
    case 201:
      f.window_xmin = all.all_xmin;
      f.window_xmax = all.all_xmin + dx;
      break;
    case 202:
      f.window_xmin -= dx;
      f.window_xmax -= dx;
      break;
    case 203:
      f.window_xmin += dx;
      f.window_xmax += dx;
      break;
    case 204:
      f.window_xmax = all.all_xmax;
      f.window_xmin = all.all_xmax - dx;
      break;
    case 205: {
      const float xmin = f.window_xmin, xmax = f.window_xmax;
      f.window_xmin += dx;
      f.window_xmax -= dx;
      if (f.window_xmax < f.window_xmin) {
        f.window_xmin = xmin;
        f.window_xmax = xmax;
      }
      break;
    }
    case 206:
      f.window_xmax += dx;
      f.window_xmin -= dx;
      break;
    case 207:
      // All the data of the patterns shown: their whole X range and their Y range, which a
      // window kept from other patterns would not show.
      f.window_xmin = all.all_xmin;
      f.window_xmax = all.all_xmax;
      if (all.all_ymin > all.all_ymax) break;  // no point shown
      f.window_ymin = all.all_ymin;
      f.window_ymax = all.all_ymax;
      shell::find_min_max(grv, f.window_xmin, f.window_xmax, f.window_ymin, f.window_ymax);
      break;
    case 208: {
      const float ymax = f.window_ymax;
      f.window_ymax -= dy;
      if (f.window_ymax < f.window_ymin) {
        f.window_ymax = ymax;
        f.window_ymin -= dy;
      }
      break;
    }
    case 209:
      f.window_ymax += dy;
      break;
    case 2010:
      plot::calc_y_extrema(grv);
      break;
    case 2011:
      f.window_ymin += dy;
      f.window_ymax += dy;
      break;
    case 2012:
      f.window_ymin -= dy;
      f.window_ymax -= dy;
      break;
  }
  if (window_open(grv.main_window.window)) platform::RELEASE_MOUSE_EVENTS(grv.main_window.window);
  redraw(grv);
}

void change_frame_width(grv_def& grv, bool wider) {
  shell::plot_frame_record& f = grv.plot_frame;
  f.frame_width = wider ? std::min(f.frame_width + kFrameStep, kWidestFrame)
                        : std::max(f.frame_width - kFrameStep, kNarrowestFrame);
  f.frame_right = 0.5f + 0.5f * f.frame_width;
  f.frame_left = 0.5f - 0.5f * f.frame_width;
  if (grv.pattern_counters.files_read == 0)
    shell::warn_no_data(grv);
  else
    redraw(grv);
}

// The commands that come in runs of ids: true when the id was one of them.
bool ranged_command(grv_def& grv, int id) {
  auto in = [id](int first, int last) { return id >= first && id <= last; };
  if (in(33, 36))
    pattern_options(grv, id);
  else if (in(37, 39) || id == 310)
    background_colour(grv, id);
  else if (in(85, 89))
    text_colour(grv, id);
  else if (in(92, 97))
    edit_command(grv, id);
  else if (in(101, 105))
    user_guide(grv, id);
  else if (in(201, 209) || in(2010, 2012))
    navigate(grv, id);
  else if (in(912, 921))
    user_program(grv, id);
  else
    return false;
  return true;
}

void not_implemented(grv_def& grv) {
  message(grv, "Command not implemented", "default");
  shell::append_to_log(grv, {" => WARNING: Command not implemented !", " "});
}

}  // namespace

std::string integration_file_name(const std::string& title) {
  std::string name, folder;
  common::split_path(title, name, folder);
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? std::string("INT") : name.substr(0, dot + 1) + "INT";
}

int handle_menu_command(grv_def& grv, int id, platform::Window) {
  shell::pattern_counters_record& c = grv.pattern_counters;
  shell::plot_options_record& o = grv.plot_options;
  shell::plot_frame_record& f = grv.plot_frame;
  switch (id) {
    case 11:
      open_data_file(grv);
      break;
    case 12:
      open_buffer_file(grv);
      break;
    case 13:
      open_plot_file(grv);
      break;
    case 14:
      select_files(grv);
      break;
    case 15:
      select_sections(grv);
      break;
    case 16:
      view_file(grv);
      break;
    case 17:
      log_command(grv, " > Display infos about the data files:");
      shell::show_file_infos(grv);
      break;
    case 18:
      log_command(grv, " > Reset all the arrays and initialize parameters");
      files::write_background_file(grv);
      files::write_points_file(grv);
      shell::reset_session(grv);
      break;
    case 19:
      if (c.extra_curves == 1)
        files::write_curve_file(grv, c.pattern_count + 1);
      else if (c.files_read == 1)
        files::write_curve_file(grv, c.current_pattern);
      break;
    case 110:
      files::write_multicolumn_file(grv);
      break;
    case 111:
      files::write_plot_file(grv);
      log_command(grv, " > Save current plot as a Graventa file: " +
                           padded(grv.file_names.grv_file_name, shell::kNameLength));
      break;
    case 112:
      log_command(grv, " > Save current settings in the Graventa.set file");
      shell::save_settings(grv);
      break;
    case 113:
      log_command(grv, " > Print current plot");
      if (c.pattern_count == 0)
        shell::warn_no_data(grv);
      else
        plot::print_plot(grv);
      break;
    case 114:
      plot::choose_page_orientation(grv);
      plot::write_postscript(grv);
      break;
    case 115:
      plot::choose_page_orientation(grv);
      plot::write_hpgl(grv);
      break;
    case 21:
    case 22:
      log_command(grv, " > Focus on plot:");
      if (c.pattern_count == 0)
        shell::warn_no_data(grv);
      else if (id == 21)
        plot::set_x_extrema(grv);
      else
        plot::set_plot_extrema(grv);
      break;
    case 23:
      log_command(grv, " > Shifts X and Y values with respect to the first pattern");
      plot::set_xy_shift(grv);
      break;
    case 24:
      log_command(grv, " > Shifts X and Y values for all the patterns");
      plot::set_xy_offset(grv);
      break;
    case 25:
      flip_and_redraw(grv, o.hidden_parts_shown, " > Plot hidden parts",
                      " > Don't plot hidden parts");
      break;
    case 26:
      plot::ask_3dlines_step(grv);
      if (o.dialog_confirmed == 0) break;
      log_command(grv, o.lines3d_on == 1 ? " > Plot 3d lines: step = " + i_text(3, o.lines3d_step)
                                         : std::string(" > Don't plot 3d lines"));
      redraw(grv);
      break;
    case 27:
      flip_and_redraw(grv, o.plot_order, " > Change plot order: => positive order ",
                      " > Change plot order: => negative order ");
      break;
    case 28:
      plot::set_frame_width(grv);
      log_command(grv, " > Enter frame width:" + common::fmt("(F4.2)", f.frame_width));
      if (c.files_read > 0) redraw(grv);
      break;
    case 29:
      flip_and_redraw(grv, grv.format_codes.error_bars_on, " > Plot error barrs",
                      " > Don't plot error barrs");
      break;
    case 212:
      excluded_regions(grv);
      break;
    case 31:
      plot::set_graduation_counts(grv);
      log_command(grv, " > Number of graduations on X and Y: " + i_text(3, f.nb_x_graduations) +
                           i_text(3, f.nb_y_graduations));
      break;
    case 32:
      plot::set_plot_grid(grv);
      shell::append_to_log(
          grv,
          {" ", " > Grid: ", f.grid_x != 0 ? "        grid on X axis" : "        no grid on X axis",
           f.grid_y != 0 ? "        grid on Y axis" : "        no grid on Y axis"});
      break;
    case 41:
      automatic_peak_search(grv);
      break;
    case 42:
      if (shell::found_peaks_curve(grv) != 0) {
        log_command(grv, " > Save results of automatic peak search :");
        files::write_peak_file(grv);
      }
      break;
    case 43:
      automatic_background(grv);
      break;
    case 44:
      select_background_points(grv);
      break;
    case 45:
      log_command(grv, " > Save background points");
      if (shell::pending_background_curve(grv) != 0)
        files::write_background_file(grv);
      else
        message(grv, "!No selected background points !", "", platform::kStyleExclamation);
      break;
    case 46:
      select_points(grv);
      break;
    case 47:
      log_command(grv, " > Save selected points");
      if (shell::pending_points_curve(grv) != 0)
        files::write_points_file(grv);
      else
        message(grv, "!No selected points !", "", platform::kStyleExclamation);
      break;
    case 48:
    case 49:
      log_command(grv, id == 48 ? " > Save selected points as DICVOL points"
                                : " > Save selected points as TREORpoints");
      if (grv.analysis_state.nb_fit_peaks == 0 && grv.analysis_state.nb_selected_points == 0)
        message(grv, "!No selected peaks !", "", platform::kStyleExclamation);
      else
        run_giving_wavelength(
            grv, id == 48 ? analysis::write_dicvol_input : analysis::write_treor_input);
      break;
    case 410:
      log_command(grv, " > Save selected points as COBRANTE points");
      if (shell::pending_points_curve(grv) != 0)
        analysis::save_cobrante_points(grv);
      else
        message(grv, "!No selected points !", "", platform::kStyleExclamation);
      break;
    case 411:
      edit_peak_list(grv, true);
      break;
    case 412:
      edit_peak_list(grv, false);
      break;
    case 51:
      log_command(grv, " > Plot in 2Theta/tof/energy space");
      change_to_raw_space(grv);
      break;
    case 52:
    case 53:
    case 54:
    case 55: {
      static constexpr const char* kLines[] = {" > Plot in Q space", " > Plot in d space",
                                               " > Plot in sin(Theta)/l space",
                                               " > Plot in 1/d space"};
      log_command(grv, kLines[id - 52]);
      change_to_x_space(grv, id - 50);
      break;
    }
    case 61:
    case 62:
    case 63:
    case 65:
    case 66: {
      static constexpr const char* kLines[] = {" > Add Y data",
                                               " > Plot difference curve",
                                               " > Plot averaged curve",
                                               "",
                                               " > Plot derivatived curve",
                                               " > Plot smoothed curve"};
      log_command(grv, kLines[id - 61]);
      if (c.free_slot == 0) break;
      if ((id == 65 || id == 66) && c.files_read != 1) break;
      if (id == 61) analysis::sum_y_data(grv);
      if (id == 62 && c.files_read == 2) analysis::make_difference_curve(grv);
      if (id == 63) analysis::make_averaged_curve(grv);
      if (id == 65) analysis::make_derivative_curve(grv);
      if (id == 66) analysis::make_smoothed_curve(grv);
      new_curve_ending(grv);
      break;
    }
    case 64:
      multiply(grv);
      break;
    case 67:
      log_command(grv, " > Centroid calculation");
      o.centroid_on = 1;
      redraw(grv);
      o.centroid_on = 0;
      break;
    case 68:
      integration(grv);
      break;
    case 69:
      profile_fitting(grv);
      break;
    case 610:
      reload_data_file(grv);
      break;
    case 611:
      fit_with_pik(grv);
      break;
    case 71:
      log_command(grv, " > Display the Bragg reflexions");
      if (window_open(grv.text_windows.reflection_list_window))
        platform::destroy_window(grv.text_windows.reflection_list_window);
      else
        shell::write_hkl_list(grv);
      break;
    case 72:
      o.zero_line_on = o.zero_line_on == 0 ? 1 : 0;
      log_command(grv, " > Plot an horizontal line as Yobs-Ycalc = 0");
      redraw(grv);
      break;
    case 73:
      reload_shown_prf_file(grv);
      break;
    case 74:
      flip_and_redraw(grv, o.plot_in_excluded_regions, " > Plot in excluded regions",
                      " > Don't plot in excluded regions");
      break;
    case 81:
      flip_and_redraw(grv, o.write_section_legends, " > Write files names on screen",
                      " > Don't write files names on screen");
      break;
    case 82:
      log_command(grv, " > Enter X, Y, main legends");
      plot::set_plot_legends(grv);
      if (o.user_legends != 0) redraw(grv);
      break;
    case 83:
      plot::set_write_graduations(grv);
      shell::append_to_log(
          grv,
          {" ", " > Write or not graduations: ",
           std::string(kLogDetail) + " . on X axis: " + (f.write_x_graduations != 0 ? "Y" : "N"),
           std::string(kLogDetail) + " . on Y axis: " + (f.write_y_graduations != 0 ? "Y" : "N")});
      break;
    case 84:
      flip_and_redraw(grv, o.write_negative_graduations, " > Write Y negative graduations",
                      " > Don't write Y negative graduations");
      break;
    case 91:
      log_command(grv, " > Enter a DOS command to execute: ");
      plot::run_dos_command(grv);
      break;
    case 98:
      log_command(grv, " > Run Rietveld Veltrane program");
      // The launch resets the session itself when it loads the run's profile file, so a
      // cancelled or failed launch leaves the plot as it was.
      analysis::launch_refinement_program(grv);
      break;
    case 99:
      log_command(grv, " > Run DICVOL program");
      analysis::run_dicvol(grv);
      break;
    case 910:
      log_command(grv, " > Run TREORL program");
      analysis::run_treor(grv);
      break;
    case 911:
      log_command(grv, " > Run COBRANTE program");
      analysis::run_cobrante(grv);
      break;
    case 106:
      log_command(grv, " > Display Graventa news (Graventa.new file)");
      shell::show_whats_new(grv);
      break;
    case 107:
      log_command(grv, " > Display Graventa settings (Graventa.set file)");
      shell::show_settings(grv);
      break;
    case 108:
      help_switch(grv);
      break;
    case 109:
      shell::show_about_box(grv);
      break;
    case 210:
      change_frame_width(grv, true);
      break;
    case 211:
      change_frame_width(grv, false);
      break;
    case 2013:
      shell::show_previous_reflection(grv);
      break;
    case 2014:
      shell::show_next_reflection(grv);
      break;
    case 2015:
      step_prf_file(grv, false);
      break;
    case 2016:
      step_prf_file(grv, true);
      break;
    default:
      if (ranged_command(grv, id)) break;
      if ((id & kKitCommandBit) != 0) return kNotHandled;
      not_implemented(grv);
      break;
  }
  return kHandled;
}

}  // namespace plotter::app
