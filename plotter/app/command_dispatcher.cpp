#include "plotter/app/command_dispatcher.h"

#include <algorithm>
#include <optional>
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
#include "plotter/analysis/program_start.h"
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
#include "plotter/shell/kept_session.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/menu_state.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/text_windows.h"
#include "plotter/shell/utilities.h"

namespace plotter::app {

using shell::command_outcome;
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

// A command that needs data shown, given with none: the warning, and nothing else.
command_outcome no_data(grv_def& grv) {
  shell::warn_no_data(grv);
  return command_outcome::refused;
}

// Whether a slot of the patterns and the curve after them is plotted: the options and the
// multiplication act on those.
bool any_slot_plotted(const grv_def& grv) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  const int last =
      std::min(c.pattern_count + c.extra_curves, static_cast<int>(grv.trace_pattern.size()) - 1);
  for (int slot = 1; slot <= last; ++slot)
    if (grv.trace_pattern[static_cast<std::size_t>(slot)] != 0) return true;
  return false;
}

constexpr const char* kNoCurvePlotted = "! No curve plotted !";

// ---- Plot and Text menus

// Flips a switch, logs the line of its new value and redraws.
void flip_and_redraw(grv_def& grv, int& flag, const char* line_when_on, const char* line_when_off) {
  flag = flag == 0 ? 1 : 0;
  log_command(grv, flag == 1 ? line_when_on : line_when_off);
  redraw(grv);
}

command_outcome excluded_regions(grv_def& grv) {
  command_outcome outcome = plot::ask_excluded_region_count(grv);
  const int count = grv.analysis_state.nb_excluded;
  if (outcome == command_outcome::done) {
    grv.plot_options.plot_in_excluded_regions = count == 0 ? 1 : 0;
    if (count != 0) outcome = plot::ask_excluded_region_limits(grv);
  }
  std::vector<std::string> lines = {" ", " > Excluded regions:     " + i_text(3, count)};
  for (int k = 1; k <= std::min(count, shell::kMaxExcludedRegions); ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    lines.push_back(common::fmt_widened("(2F10.4)", grv.angle_min_zone_exclue[i],
                                        grv.angle_max_zone_exclue[i]));
  }
  shell::append_to_log(grv, lines);
  if (outcome != command_outcome::done) return outcome;
  redraw(grv);
  return command_outcome::done;
}

// Patterns' colours, markers, styles and pen widths.
command_outcome pattern_options(grv_def& grv, int id) {
  static constexpr const char* kLines[] = {" > Change patterns colors",
                                           " > Change patterns markers",
                                           " > Change patterns styles:", " > Change pen width:"};
  static constexpr const char* kOptions[] = {"color", "marker", "style", "pen_width"};
  const int k = id - 33;
  log_command(grv, kLines[k]);
  if (!any_slot_plotted(grv)) return cannot_act(grv, kNoCurvePlotted);
  shell::plot_options_record& o = grv.plot_options;
  o.option_scope_ok = 1;
  o.same_option_for_all = 0;
  if (grv.pattern_counters.files_read > 1) plot::choose_option_scope(grv, kOptions[k]);
  if (o.option_scope_ok == 0) return command_outcome::cancelled;
  // A Cancel at any of the dialogs, the one for all curves or any curve's own, ends the command
  // without its work: the choices made at the earlier curves' dialogs go with it.
  if (id == 33) {
    o.color_changed = 0;
    if (plot::choose_curve_color(grv) != command_outcome::done || o.color_changed == 0)
      return command_outcome::cancelled;
    redraw(grv);
    return command_outcome::done;
  }
  int* const changed[] = {nullptr, &o.marker_changed, &o.style_changed, &o.pen_width_changed};
  auto dialog = [&](int& slot) {
    if (id == 34) return plot::choose_marker(grv, slot);
    if (id == 35) return plot::choose_pattern_style(grv, slot);
    return plot::choose_pen_width(grv, slot);
  };
  const int last = grv.pattern_counters.pattern_count + grv.pattern_counters.extra_curves;
  *changed[k] = 0;
  for (int slot = 1; slot <= last; ++slot) {
    if (grv.trace_pattern[static_cast<std::size_t>(slot)] == 0) continue;
    // For all curves the dialog visits the slots itself (and moves `slot` past them).
    int visited = slot;
    if (dialog(o.same_option_for_all == 0 ? visited : slot) != command_outcome::done)
      return command_outcome::cancelled;
    if (o.same_option_for_all != 0) break;
  }
  if (*changed[k] == 0) return command_outcome::cancelled;
  redraw(grv);
  return command_outcome::done;
}

command_outcome background_colour(grv_def& grv, int id) {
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
  if (colour < 0) return command_outcome::cancelled;
  target = colour;
  if (k <= 1) repaint_title_page(grv);
  if (grv.pattern_counters.pattern_count > 0) redraw(grv);
  return command_outcome::done;
}

command_outcome text_colour(grv_def& grv, int id) {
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
  if (!chosen) return command_outcome::cancelled;
  redraw(grv);
  return command_outcome::done;
}

// ---- Points Selection menu

// The end of an automatic search that ran: the new curve drawn (or the earlier one gone) and the
// peak-list items enabled.
void show_search_result(grv_def& grv) {
  redraw(grv);
  shell::set_menu_state(grv, 411, platform::kMenuEnabled);
  shell::set_menu_state(grv, 412, platform::kMenuEnabled);
}

// A search needs abscissae that rise from point to point; the peak search runs on the one
// pattern loaded, with room for its curve after it. The earlier search's curve goes before its
// dialog (a Cancel, or a search that finds nothing, ends without its work and the session is put
// back with the earlier curve and list).
command_outcome refuse_falling_abscissae(grv_def& grv, const char* title) {
  if (!shell::current_abscissae_fall(grv)) return command_outcome::done;
  // Where the abscissae fall (d for 2theta and energy data, Q and beyond for times of flight),
  // the message names a space of the data's own where they rise.
  const shell::data_kind kind = shell::raw_data_kind(grv);
  const char* space = kind == shell::data_kind::time_of_flight ? "t.o.f. or d"
                      : kind == shell::data_kind::energy        ? "Energy"
                                                                 : "2Theta";
  message(grv,
          std::string("! The search needs abscissae rising from point to point: plot in ") +
              space + " !",
          title, platform::kStyleExclamation);
  return command_outcome::refused;
}

command_outcome refuse_search(grv_def& grv, const char* title) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  if (c.files_read != 1) {
    message(grv, "! The search runs on one pattern loaded alone !", title,
            platform::kStyleExclamation);
    return command_outcome::refused;
  }
  if (c.free_slot == 0) {
    message(grv, "! No free slot left for the search's curve (Max_Patterns) !", title,
            platform::kStyleExclamation);
    return command_outcome::refused;
  }
  return refuse_falling_abscissae(grv, title);
}

command_outcome automatic_peak_search(grv_def& grv) {
  log_command(grv, " > Automatic peak search procedure:");
  if (const command_outcome refused = refuse_search(grv, "Peak search procedure:");
      refused != command_outcome::done)
    return refused;
  shell::analysis_state_record& a = grv.analysis_state;
  shell::pattern_counters_record& c = grv.pattern_counters;
  if (shell::found_peaks_curve(grv) != 0) c.pattern_count -= 1;
  grv.plot_options.dialog_confirmed = 0;
  a.nb_background_found = 0;
  a.nb_peaks = 1;
  // The search takes the range drawn, with the abscissae of a doublet's wavelength.
  run_giving_wavelength(grv, plot::set_peak_search_options);
  if (grv.plot_options.dialog_confirmed == 0) return command_outcome::cancelled;
  a.nb_peaks = 1;
  const command_outcome found = analysis::run_peak_search(grv);
  if (found != command_outcome::done) return found;
  show_search_result(grv);
  return command_outcome::done;
}

command_outcome automatic_background(grv_def& grv) {
  log_command(grv, " > Automatic search for background points: ");
  if (const command_outcome refused =
          refuse_falling_abscissae(grv, "Background points search procedure");
      refused != command_outcome::done)
    return refused;
  shell::analysis_state_record& a = grv.analysis_state;
  shell::pattern_counters_record& c = grv.pattern_counters;
  if (shell::found_background_curve(grv) != 0) c.pattern_count -= 1;
  grv.plot_options.dialog_confirmed = 0;
  plot::ask_background_threshold(grv);
  if (grv.plot_options.dialog_confirmed == 0) return command_outcome::cancelled;
  a.nb_peaks = 0;
  a.nb_background_found = 1;
  const command_outcome found = analysis::run_peak_search(grv);
  if (found != command_outcome::done) return found;
  show_search_result(grv);
  return command_outcome::done;
}

command_outcome select_background_points(grv_def& grv) {
  log_command(grv, " > Select background points");
  shell::analysis_state_record& a = grv.analysis_state;
  a.end_mouse_modes();
  if (const command_outcome saved = files::offer_points_file(grv); saved != command_outcome::done)
    return saved;
  a.background_mode = 1;
  a.fit_click_count = 0;
  a.nb_selected_points = 0;
  shell::show_mouse_prompt(grv);
  redraw(grv);
  a.nb_background_found = 1;
  a.nb_peaks = 0;
  return command_outcome::done;
}

command_outcome select_points(grv_def& grv) {
  log_command(grv, " > Select points");
  shell::analysis_state_record& a = grv.analysis_state;
  a.end_mouse_modes();
  if (const command_outcome saved = files::offer_background_file(grv);
      saved != command_outcome::done)
    return saved;
  a.points_mode = 1;
  a.fit_click_count = 0;
  a.nb_background_points = 0;
  shell::show_mouse_prompt(grv);
  redraw(grv);
  a.nb_background_found = 1;
  a.nb_peaks = 0;
  return command_outcome::done;
}

// The mouse prompt with a first item of its own, all six items shown.
void show_mode_prompt(grv_def& grv, const char* prompt) {
  shell::show_mouse_prompt(grv);
  grv.status_items.item[1] = {12, 0.5f, prompt};
  shell::show_status_bar(grv, shell::kStatusItems);
}

// The mode edits the list of a search (or the fitted peaks of a fit result) and nothing else:
// without one, the slots hold loaded patterns, a calculated curve or picked points, and the
// command says so and starts no mode. It edits the list only while it is shown, as Select files
// that hides it ends the mode: a hidden list starts none.
command_outcome edit_peak_list(grv_def& grv, bool add) {
  shell::analysis_state_record& a = grv.analysis_state;
  log_command(grv, add ? " > Add reflexions to the automatic peaks list:"
                       : " > Remove reflexions from the automatic peaks list:");
  const int list = plot::edited_list_slot(grv);
  if (list == 0) {
    message(grv, "!No automatic peaks/background points list !", "", platform::kStyleExclamation);
    return command_outcome::refused;
  }
  if (!shell::plotted(grv, list))
    return cannot_act(grv, "! The list to edit is hidden: tick it in Select files !");
  a.end_mouse_modes();
  a.remove_mode = add ? 0 : 1;
  a.add_mode = add ? 1 : 0;
  show_mode_prompt(grv, add ? "Mouse: Left: select position & intensity  / Right: exit"
                            : "Mouse: Left: select peak to remove / Right: exit");
  grv.program_paths.nb_edited_points = 0;
  // The mode lasts until its right click, or until a command that leaves it no list, or another
  // list, ends it (follow_mouse_mode); a redraw meanwhile keeps it.
  redraw(grv);
  return command_outcome::done;
}

// ---- Calculations menu

void new_curve_ending(grv_def& grv) {
  if (grv.pattern_counters.extra_curves != 1) return;
  redraw(grv);
  shell::set_menu_state(grv, 19, platform::kMenuEnabled);
  grv.analysis_state.nb_background_found = 1;
  grv.analysis_state.nb_peaks = 0;
}

command_outcome multiply(grv_def& grv) {
  log_command(grv, " > Multiply X and Y data by a given coefficient");
  if (!any_slot_plotted(grv)) return cannot_act(grv, kNoCurvePlotted);
  const shell::pattern_counters_record& c = grv.pattern_counters;
  bool confirmed = false;
  for (int slot = 1; slot <= c.pattern_count + c.extra_curves; ++slot) {
    if (grv.trace_pattern[static_cast<std::size_t>(slot)] == 0) continue;
    int visited = slot;
    // A Cancel or a refused coefficient at any pattern's dialog multiplies none.
    const command_outcome outcome = analysis::multiply_xy_values(grv, visited);
    if (outcome != command_outcome::done) return outcome;
    confirmed = grv.plot_options.dialog_confirmed != 0;
  }
  if (!confirmed) return command_outcome::cancelled;
  redraw(grv);
  return command_outcome::done;
}

command_outcome integration(grv_def& grv) {
  log_command(grv, " > Integration calculation");
  const std::size_t current = static_cast<std::size_t>(std::clamp(
      grv.pattern_counters.current_pattern, 0, static_cast<int>(grv.Titre_fichier.size()) - 1));
  const std::string name = shell::file_named_after(
      grv.Titre_fichier.empty() ? std::string() : grv.Titre_fichier[current], ".INT");
  shell::analysis_state_record& a = grv.analysis_state;
  // The file of the integration mode in force, or of one that another command ended.
  files::close_integration_file(grv);
  // The file stays open for the integration mouse mode, which appends to it and closes it. One
  // that cannot be opened or written is named: the mode does not start, or a mode in force goes
  // on with its earlier file (opened again for its next integration).
  const std::string not_started = a.integration_mode != 0
                                      ? "the integration mode goes on with its earlier file"
                                      : "the integration mode is not started";
  if (!files::open_integration_file(grv, name, files::integration_header::always, not_started))
    return command_outcome::failed;
  grv.file_names.integration_file = name;
  a.nb_background_points = a.fit_click_count = a.nb_selected_points = 0;
  a.end_mouse_modes();
  shell::show_mouse_prompt(grv);
  a.integration_mode = 1;
  shell::append_to_log(grv, {files::kIntegrationHeader});
  redraw(grv);
  return command_outcome::done;
}

// The pattern that the fit takes: the current one (shown, as the dispatcher sees to) when it is a
// loaded data file's (not a curve made of others, a profile file's or a fit result's), else 0.
int fitted_data_pattern(const grv_def& grv) {
  const int current = grv.pattern_counters.current_pattern;
  if (current < 1 || current > grv.pattern_counters.pattern_count ||
      current >= static_cast<int>(grv.Format_fichier.size()))
    return 0;
  const std::size_t s = static_cast<std::size_t>(current);
  const int format = grv.Format_fichier[s];
  if (format < 1 || format > shell::kFormatCount || format == shell::kFormatProfileFile ||
      format == shell::kFormatFitResult ||
      (grv.search_pattern[s] != 0 && grv.search_pattern[s] != current))
    return 0;
  return current;
}

command_outcome profile_fitting(grv_def& grv) {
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
    return command_outcome::refused;
  }
  shell::analysis_state_record& a = grv.analysis_state;
  // Refused before the mouse set-up: the fit needs the points of a data file.
  if (a.fit_started == 0 && fitted_data_pattern(grv) == 0)
    return cannot_act(grv, "! The pattern to fit is no data file's: load one and fit it alone !",
                      "Profile fitting");
  if (a.fit_started == 0 && a.nb_peaks == 0) {
    a.end_mouse_modes();
    a.fit_mode = 1;
    a.nb_fit_peaks = a.nb_background_points = a.nb_selected_points = 0;
    show_mode_prompt(grv, "Mouse: Left: select left background / Right: exit");
    shell::update_menu_state(grv);
    a.fit_click_count = 0;
    redraw(grv);
    shell::set_menu_state(grv, 111, platform::kMenuGreyed);
    return command_outcome::done;
  }
  return analysis::start_profile_fitting(grv);
}

// The session is reset when the fit's result is loaded.
command_outcome fit_with_pik(grv_def& grv) {
  log_command(grv, " > Profile fitting from a PIK file");
  grv.analysis_state.fit_job_flag = 1;
  const command_outcome outcome = analysis::start_profile_fitting(grv);
  grv.analysis_state.fit_job_flag = 0;
  if (grv.pattern_counters.pattern_count > 0) shell::update_menu_state(grv);
  return outcome;
}

// ---- External applications and Help

command_outcome edit_command(grv_def& grv, int id) {
  static constexpr const char* kPatterns[] = {"*.*", "*.pcr", "*.pik", "*.dic", "*.inp", "*.sat"};
  static constexpr const char* kLines[] = {
      " > Select and edit a file",       " > Select and edit a PCR file",
      " > Select and edit a PIK file",   " > Select and edit a DIC file",
      " > Select and edit a TREOR file", " > Select and edit a SAT file"};
  const int k = id - 92;
  log_command(grv, kLines[k]);
  return analysis::edit_file(grv, kPatterns[k]);
}

command_outcome user_program(grv_def& grv, int id) {
  static constexpr const char* kOrdinals[] = {"1st ", "2nd ", "3rd",  "4th ", "5th ",
                                              "6th ", "7th ", "8th ", "9th ", "10th "};
  const int n = id - 911;
  log_command(grv,
              std::string(" > Run ") + kOrdinals[n - 1] + "program defined by the user: " +
                  padded(grv.user_prog_name[static_cast<std::size_t>(n)], shell::kUserNameLength));
  return analysis::run_user_program(grv, n);
}

command_outcome user_guide(grv_def& grv, int id) {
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
  return shell::edit_user_guide(grv, kGuides[k]) ? command_outcome::done : command_outcome::failed;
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

// The frame buttons widen or narrow the frame of the plot shown; with none shown they change
// nothing and say so.
command_outcome change_frame_width(grv_def& grv, bool wider) {
  if (grv.pattern_counters.files_read == 0) return no_data(grv);
  shell::plot_frame_record& f = grv.plot_frame;
  f.frame_width = wider ? std::min(f.frame_width + kFrameStep, kWidestFrame)
                        : std::max(f.frame_width - kFrameStep, kNarrowestFrame);
  f.frame_right = 0.5f + 0.5f * f.frame_width;
  f.frame_left = 0.5f - 0.5f * f.frame_width;
  redraw(grv);
  return command_outcome::done;
}

// The commands that come in runs of ids: their outcome, nothing when the id was none of them.
std::optional<command_outcome> ranged_command(grv_def& grv, int id) {
  auto in = [id](int first, int last) { return id >= first && id <= last; };
  if (in(33, 36)) return pattern_options(grv, id);
  if (in(37, 39) || id == 310) return background_colour(grv, id);
  if (in(85, 89)) return text_colour(grv, id);
  if (in(92, 97)) return edit_command(grv, id);
  if (in(101, 105)) return user_guide(grv, id);
  if (in(201, 209) || in(2010, 2012))
    navigate(grv, id);
  else if (in(912, 921))
    return user_program(grv, id);
  else
    return std::nullopt;
  return command_outcome::done;
}

// The commands that cannot end without their work and change nothing they could leave half
// made: switch flips, the toolbar's navigation and frame steps, the windows of information and
// help, and the DOS command, whose line is the dialog's to keep however the program it starts
// ends. They run without keeping the session, and leave a mouse mode as it was.
bool needs_no_keeping(int id) {
  auto in = [id](int first, int last) { return id >= first && id <= last; };
  switch (id) {
    case 16: case 17: case 25: case 27: case 29: case 67: case 71: case 72: case 74: case 81:
    case 84: case 91: case 106: case 107: case 108: case 109: case 210: case 211: case 2013:
    case 2014:
      return true;
    default:
      return in(101, 105) || in(201, 209) || in(2010, 2012);
  }
}

// The commands that change no point of any slot (dialogs of the view, colours and options, the
// writers, the mouse modes' starts): the session is kept without the points, so that their cost
// does not grow with the data. Every other command keeps the whole session.
bool changes_no_point(int id) {
  auto in = [id](int first, int last) { return id >= first && id <= last; };
  switch (id) {
    case 14: case 15: case 19: case 110: case 111: case 112: case 113: case 114: case 115:
    case 21: case 22: case 26: case 28: case 31: case 32: case 212: case 310: case 42: case 44:
    case 45: case 46: case 47: case 410: case 411: case 412: case 68: case 82: case 83:
      return true;
    default:
      return in(33, 39) || in(85, 89) || in(92, 97);
  }
}

// The commands that act on the current pattern: Save Zuz file without a calculated curve (it
// then writes the current pattern), the peak and background searches, the background and
// selected points picked on it, the DICVOL and TREOR inputs (named after it, their wavelength its
// own), its derivative and smoothed curves, the centroid, the integration, the profile fit, and
// Reload data file without a fit result (it then loads the current pattern's file). While no
// pattern is shown the dispatcher refuses them all alike (shell::current_pattern_shown). The
// others act on every pattern shown (the options, Multiply, the sum and average, the plot and its
// files), on every pattern loaded (the X spaces), on a list or points of their own (Save peaks,
// background or selected points, the Cobrante input, Add and Remove peaks, a fit result
// reloaded, the profile files), or on no pattern. The current pattern is a shown pattern of counts
// (shell::shown_pattern_of_counts): a file's data or a curve calculated from them, never a peak
// list or other marks.
bool acts_on_current_pattern(const grv_def& grv, int id) {
  switch (id) {
    case 19: return grv.pattern_counters.extra_curves != 1;
    case 610: return grv.reflection_state.tvx_loaded == 0;
    case 41: case 43: case 44: case 46: case 48: case 49: case 65: case 66: case 67: case 68:
    case 69:
      return true;
    default:
      return false;
  }
}

// The commands of the current pattern that put a curve of their own after the loaded patterns: the
// searches' curves, the background and selected points picked on it, the integration's limits, its
// derivative and smoothed curves. A calculated curve that is the current pattern joins the loaded
// patterns before them (shell::put_current_curve_among_patterns), so that their curve does not
// take its place.
bool puts_curve_after_patterns(int id) {
  switch (id) {
    case 41: case 43: case 44: case 46: case 65: case 66: case 68:
      return true;
    default:
      return false;
  }
}

// The mouse mode in force before a command, and what it works on: the list that Add or Remove
// peaks edits, and the current pattern, which the other modes work on (the points picked belong to
// it, the integration's limits and results file are its, the fit set-up fits it).
struct mode_before {
  plot::mouse_mode mode = plot::mouse_mode::none;
  plot::list_kind list = plot::list_kind::none;
  int pattern = 0;
};

// The mode named as its menu item.
const char* mode_name(plot::mouse_mode mode) {
  using plot::mouse_mode;
  switch (mode) {
    case mouse_mode::background_points: return "Select background points";
    case mouse_mode::selected_points: return "Select points";
    case mouse_mode::integration: return "Integration";
    case mouse_mode::fit_setup: return "Profile fitting set-up";
    case mouse_mode::add_peaks: return "Add peaks/background points";
    case mouse_mode::remove_peaks: return "Remove peaks/background points";
    case mouse_mode::none: break;
  }
  return "";
}

// Why the mode in force before a command that finished cannot go on after it (`now` is the mode
// in force after it, the same or none), or nothing when what it works on stands. Add and Remove
// peaks edit one list, shown: none left, another that took its place (a search of the other
// kind, a fit result), or the list hidden. The other modes work on their pattern, the current
// one, shown: its data gone (the command cleared the mode, or the slot is no longer a loaded
// pattern), the pattern hidden, or another made the current one; their next click would take
// another pattern's points, or a pattern not shown.
std::optional<std::string> why_the_mode_ends(const grv_def& grv, const mode_before& before,
                                             plot::mouse_mode now) {
  using plot::list_kind;
  using plot::mouse_mode;
  if (before.mode == mouse_mode::add_peaks || before.mode == mouse_mode::remove_peaks) {
    const list_kind list = plot::edited_list_kind(grv);
    if (now == before.mode && list != list_kind::none && list == before.list)
      return shell::plotted(grv, plot::edited_list_slot(grv))
                 ? std::nullopt
                 : std::optional<std::string>("the list it edited is hidden");
    const char* const other = list == list_kind::search_peaks        ? "a peak search"
                              : list == list_kind::search_background ? "a background search"
                              : list == list_kind::fitted_peaks      ? "a fit result"
                                                                     : nullptr;
    return other == nullptr ? std::string("no list left to edit")
                            : std::string(other) + " took the place of the list it edited";
  }
  const int p = before.pattern;
  if (now != before.mode || p < 1 || p > grv.pattern_counters.pattern_count)
    return "the data it worked on are gone";
  if (!shell::plotted(grv, p)) return "the pattern it worked on is hidden";
  if (grv.pattern_counters.current_pattern != p)
    return "the pattern it worked on is no longer the current one";
  return std::nullopt;
}

// After a command that finished while a mouse mode was on. The mode goes on while what it works
// on stands (why_the_mode_ends): a file opened into the next slot, the profile file shown read
// again, another pattern shown beside its own leave it on, and a new search of its kind gives Add
// and Remove peaks their new list. A command that started another mouse mode ended it: that
// mode's prompt shows. Otherwise the mode ends and says why: the command took away its data
// (Reset, a file that took every slot or the place of the profile file shown), hid its pattern or
// made another the current one (Select files, Select sections), or took away or hid its list.
void follow_mouse_mode(grv_def& grv, const mode_before& before) {
  using plot::mouse_mode;
  if (before.mode == mouse_mode::none) return;
  const mouse_mode now = plot::mode_in_force(grv);
  if (now != mouse_mode::none && now != before.mode) return;
  const std::optional<std::string> why = why_the_mode_ends(grv, before, now);
  if (!why) return;
  plot::end_mode_without_its_data(grv, before.mode);
  const std::string text = "! " + std::string(mode_name(before.mode)) + " ended: " + *why + " !";
  message(grv, text, "", platform::kStyleExclamation);
  shell::log_message(grv, text);
}

void not_implemented(grv_def& grv) {
  message(grv, "Command not implemented", "default");
  shell::append_to_log(grv, {" => WARNING: Command not implemented !", " "});
}

}  // namespace

namespace {

// Runs the command; its outcome, or nothing when the id is none of the program's.
std::optional<command_outcome> run_command(grv_def& grv, int id) {
  shell::pattern_counters_record& c = grv.pattern_counters;
  shell::plot_options_record& o = grv.plot_options;
  shell::plot_frame_record& f = grv.plot_frame;
  switch (id) {
    case 11:
      return open_data_file(grv);
    case 12:
      return open_buffer_file(grv);
    case 13:
      return open_plot_file(grv);
    case 14:
      return select_files(grv);
    case 15:
      return select_sections(grv);
    case 16:
      return view_file(grv);
    case 17:
      log_command(grv, " > Display infos about the data files:");
      shell::show_file_infos(grv);
      break;
    case 18: {
      log_command(grv, " > Reset all the arrays and initialize parameters");
      // A Cancel at the save chooser of pending points resets nothing.
      if (const command_outcome saved = files::offer_pending_points(grv);
          saved != command_outcome::done)
        return saved;
      shell::reset_session(grv);
      break;
    }
    case 19:
      if (c.extra_curves == 1) return files::write_curve_file(grv, c.pattern_count + 1);
      if (c.files_read == 1) return files::write_curve_file(grv, c.current_pattern);
      return cannot_act(grv, "!No calculated curve !");
    case 110:
      return files::write_multicolumn_file(grv);
    case 111: {
      const command_outcome outcome = files::write_plot_file(grv);
      log_command(grv, " > Save current plot as a Graventa file: " +
                           common::name_field(grv.file_names.grv_file_name, shell::kNameLength));
      return outcome;
    }
    case 112:
      log_command(grv, " > Save current settings in the Graventa.set file");
      return shell::save_settings(grv) ? command_outcome::done : command_outcome::failed;
    case 113:
      log_command(grv, " > Print current plot");
      if (c.pattern_count == 0) return no_data(grv);
      return plot::print_plot(grv);
    case 114:
    case 115:
      if (const command_outcome oriented = plot::choose_page_orientation(grv);
          oriented != command_outcome::done)
        return oriented;
      return id == 114 ? plot::write_postscript(grv) : plot::write_hpgl(grv);
    case 21:
    case 22:
      log_command(grv, " > Focus on plot:");
      if (c.pattern_count == 0) return no_data(grv);
      return id == 21 ? plot::set_x_extrema(grv) : plot::set_plot_extrema(grv);
    case 23:
      log_command(grv, " > Shifts X and Y values with respect to the first pattern");
      return plot::set_xy_shift(grv);
    case 24:
      log_command(grv, " > Shifts X and Y values for all the patterns");
      return plot::set_xy_offset(grv);
    case 25:
      flip_and_redraw(grv, o.hidden_parts_shown, " > Plot hidden parts",
                      " > Don't plot hidden parts");
      break;
    case 26:
      plot::ask_3dlines_step(grv);
      if (o.dialog_confirmed == 0) return command_outcome::cancelled;
      log_command(grv, o.lines3d_on == 1 ? " > Plot 3d lines: step = " + i_text(3, o.lines3d_step)
                                         : std::string(" > Don't plot 3d lines"));
      redraw(grv);
      break;
    case 27:
      flip_and_redraw(grv, o.plot_order, " > Change plot order: => positive order ",
                      " > Change plot order: => negative order ");
      break;
    case 28: {
      const command_outcome outcome = plot::set_frame_width(grv);
      log_command(grv, " > Enter frame width:" + common::fmt("(F4.2)", f.frame_width));
      if (outcome != command_outcome::done) return outcome;
      if (c.files_read > 0) redraw(grv);
      break;
    }
    case 29:
      flip_and_redraw(grv, grv.format_codes.error_bars_on, " > Plot error barrs",
                      " > Don't plot error barrs");
      break;
    case 212:
      return excluded_regions(grv);
    case 31: {
      const command_outcome outcome = plot::set_graduation_counts(grv);
      log_command(grv, " > Number of graduations on X and Y: " + i_text(3, f.nb_x_graduations) +
                           i_text(3, f.nb_y_graduations));
      return outcome;
    }
    case 32: {
      const command_outcome outcome = plot::set_plot_grid(grv);
      shell::append_to_log(
          grv,
          {" ", " > Grid: ", f.grid_x != 0 ? "        grid on X axis" : "        no grid on X axis",
           f.grid_y != 0 ? "        grid on Y axis" : "        no grid on Y axis"});
      return outcome;
    }
    case 41:
      return automatic_peak_search(grv);
    case 42:
      if (shell::found_peaks_curve(grv) == 0) return cannot_act(grv, "!No automatic peaks list !");
      log_command(grv, " > Save results of automatic peak search :");
      return files::write_peak_file(grv);
    case 43:
      return automatic_background(grv);
    case 44:
      return select_background_points(grv);
    case 45:
      log_command(grv, " > Save background points");
      if (shell::pending_background_curve(grv) != 0) return files::write_background_file(grv);
      message(grv, "!No selected background points !", "", platform::kStyleExclamation);
      return command_outcome::refused;
    case 46:
      return select_points(grv);
    case 47:
      log_command(grv, " > Save selected points");
      if (shell::pending_points_curve(grv) != 0) return files::write_points_file(grv);
      message(grv, "!No selected points !", "", platform::kStyleExclamation);
      return command_outcome::refused;
    case 48:
    case 49:
      log_command(grv, id == 48 ? " > Save selected points as DICVOL points"
                                : " > Save selected points as TREORpoints");
      if (grv.analysis_state.nb_fit_peaks == 0 && grv.analysis_state.nb_selected_points == 0) {
        message(grv, "!No selected peaks !", "", platform::kStyleExclamation);
        return command_outcome::refused;
      }
      // A wavelength typed in the dialog goes back with the rest when the file is not written.
      return run_giving_wavelength(
          grv, id == 48 ? analysis::write_dicvol_input : analysis::write_treor_input);
    case 410:
      log_command(grv, " > Save selected points as COBRANTE points");
      if (shell::pending_points_curve(grv) != 0) return analysis::save_cobrante_points(grv);
      message(grv, "!No selected points !", "", platform::kStyleExclamation);
      return command_outcome::refused;
    case 411:
      return edit_peak_list(grv, true);
    case 412:
      return edit_peak_list(grv, false);
    case 51:
      log_command(grv, " > Plot in 2Theta/tof/energy space");
      return change_to_raw_space(grv);
    case 52:
    case 53:
    case 54:
    case 55: {
      static constexpr const char* kLines[] = {" > Plot in Q space", " > Plot in d space",
                                               " > Plot in sin(Theta)/l space",
                                               " > Plot in 1/d space"};
      log_command(grv, kLines[id - 52]);
      return change_to_x_space(grv, id - 50);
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
      // Refused before any dialog when no curve can be made from what is loaded.
      const char* refusal = nullptr;
      if (c.free_slot == 0)
        refusal = "! No free slot left for a new curve (Max_Patterns) !";
      else if ((id == 65 || id == 66) && c.files_read != 1)
        refusal = "! The curve is made of one pattern loaded alone !";
      else if (id == 62 && c.files_read != 2)
        refusal = "! The difference curve needs two patterns loaded !";
      if (refusal != nullptr) return cannot_act(grv, refusal);
      command_outcome outcome = command_outcome::done;
      if (id == 61) outcome = analysis::sum_y_data(grv);
      if (id == 62) outcome = analysis::make_difference_curve(grv);
      if (id == 63) outcome = analysis::make_averaged_curve(grv);
      if (id == 65) outcome = analysis::make_derivative_curve(grv);
      if (id == 66) outcome = analysis::make_smoothed_curve(grv);
      if (outcome != command_outcome::done) return outcome;
      new_curve_ending(grv);
      break;
    }
    case 64:
      return multiply(grv);
    case 67:
      log_command(grv, " > Centroid calculation");
      o.centroid_on = 1;
      redraw(grv);
      o.centroid_on = 0;
      break;
    case 68:
      return integration(grv);
    case 69:
      return profile_fitting(grv);
    case 610:
      return reload_data_file(grv);
    case 611:
      return fit_with_pik(grv);
    case 71:
      log_command(grv, " > Display the Bragg reflexions");
      if (window_open(grv.text_windows.reflection_list_window))
        platform::destroy_window(grv.text_windows.reflection_list_window);
      else if (!shell::write_hkl_list(grv))
        return command_outcome::failed;
      break;
    case 72:
      o.zero_line_on = o.zero_line_on == 0 ? 1 : 0;
      log_command(grv, " > Plot an horizontal line as Yobs-Ycalc = 0");
      redraw(grv);
      break;
    case 73:
      return reload_shown_prf_file(grv);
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
      if (plot::set_plot_legends(grv) != command_outcome::done) return command_outcome::cancelled;
      redraw(grv);
      break;
    case 83: {
      const command_outcome outcome = plot::set_write_graduations(grv);
      shell::append_to_log(
          grv,
          {" ", " > Write or not graduations: ",
           std::string(kLogDetail) + " . on X axis: " + (f.write_x_graduations != 0 ? "Y" : "N"),
           std::string(kLogDetail) + " . on Y axis: " + (f.write_y_graduations != 0 ? "Y" : "N")});
      return outcome;
    }
    case 84:
      flip_and_redraw(grv, o.write_negative_graduations, " > Write Y negative graduations",
                      " > Don't write Y negative graduations");
      break;
    case 91: {
      log_command(grv, " > Enter a DOS command to execute: ");
      const std::optional<std::string> line = plot::ask_dos_command(grv);
      return line ? analysis::run_dos_command(grv, *line) : command_outcome::cancelled;
    }
    case 98:
      log_command(grv, " > Run Rietveld Veltrane program");
      // The launch resets the session itself when it loads the run's profile file.
      return analysis::launch_refinement_program(grv);
    case 99:
      log_command(grv, " > Run DICVOL program");
      return analysis::run_dicvol(grv);
    case 910:
      log_command(grv, " > Run TREORL program");
      return analysis::run_treor(grv);
    case 911:
      log_command(grv, " > Run COBRANTE program");
      return analysis::run_cobrante(grv);
    case 106:
      log_command(grv, " > Display Graventa news (Graventa.new file)");
      return shell::show_whats_new(grv) ? command_outcome::done : command_outcome::failed;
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
    case 211:
      return change_frame_width(grv, id == 210);
    case 2013:
      shell::show_previous_reflection(grv);
      break;
    case 2014:
      shell::show_next_reflection(grv);
      break;
    case 2015:
      return step_prf_file(grv, false);
    case 2016:
      return step_prf_file(grv, true);
    default:
      if (const std::optional<command_outcome> outcome = ranged_command(grv, id)) return outcome;
      if ((id & kKitCommandBit) != 0) return std::nullopt;
      not_implemented(grv);
      return command_outcome::refused;
  }
  return command_outcome::done;
}

}  // namespace

// A command that can change the session runs on a kept copy of it: when it ends without its
// work, the session, the plot, the mouse mode and the windows a reset closed are put back as
// they were. A list edited with the mouse (Add or Remove peaks) takes the points added or marked
// so far after the session is kept, as its right click would, and the mode goes on: the command
// finds the list as edited, and one that does not finish gives the mode back with every click as
// it was. Taking the edits changes points, so the session is then kept whole. A command that
// finished leaves a shown pattern the current one (keep_current_pattern_shown); one that took away
// what the mode in force works on ends it and says so (follow_mouse_mode). A command that acts on
// the current pattern runs only while it is shown (acts_on_current_pattern).
int handle_menu_command(grv_def& grv, int id, platform::Window) {
  // A command of the current pattern while no pattern is shown says so, and does nothing else.
  if (acts_on_current_pattern(grv, id) && !shell::current_pattern_shown(grv)) {
    grv.last_outcome = cannot_act(grv, shell::kNoPatternShown);
    return kHandled;
  }
  if (needs_no_keeping(id)) {
    grv.last_outcome = run_command(grv, id);
    return grv.last_outcome ? kHandled : kNotHandled;
  }
  const shell::analysis_state_record& a = grv.analysis_state;
  const bool editing = plot::list_edit_on(grv);
  shell::kept_command kept(grv, changes_no_point(id) && !editing
                                    ? shell::kept_session::scope::without_points
                                    : shell::kept_session::scope::whole);
  if (editing) plot::put_edits_in_list(grv);
  const mode_before before{plot::mode_in_force(grv),
                           editing ? plot::edited_list_kind(grv) : plot::list_kind::none,
                           grv.pattern_counters.current_pattern};
  if (puts_curve_after_patterns(id)) shell::put_current_curve_among_patterns(grv);
  const std::optional<command_outcome> outcome = run_command(grv, id);
  grv.last_outcome = outcome;
  // An id handed back to the kit did nothing here: the mode goes on as it was.
  const bool done = outcome && *outcome == command_outcome::done;
  plot::end_kept_command(grv, kept, done);
  if (!done) return outcome ? kHandled : kNotHandled;
  shell::keep_current_pattern_shown(grv);
  follow_mouse_mode(grv, before);
  // An integration mode that the command ended (another mode started, the session reset) keeps
  // no results file open.
  if (a.integration_mode == 0) files::close_integration_file(grv);
  return kHandled;
}

}  // namespace plotter::app
