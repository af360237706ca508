#include "plotter/app/file_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/free_format.h"
#include "common/text_helpers.h"
#include "platform/system.h"
#include "plotter/analysis/pattern_shifts.h"
#include "plotter/app/command_support.h"
#include "plotter/app/x_space_commands.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/pattern_reading.h"
#include "plotter/files/plot_file.h"
#include "plotter/plot/format_dialogs.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/selection_dialogs.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/changed_points.h"
#include "plotter/shell/data_formats.h"
#include "plotter/shell/main_window_records.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/menu_state.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/text_windows.h"

namespace plotter::app {

using shell::command_outcome;

using shell::kLogDetail;
using shell::log_command;
using shell::padded;

namespace {

constexpr int kMaxSelectableFiles = 80;

void log_format_and_file(grv_def& grv) {
  const std::string format = std::string(kLogDetail) + "format:    " +
                             padded(grv.File_type[static_cast<std::size_t>(std::clamp(
                                        grv.format_codes.current_format, 0, shell::kFormatCount))],
                                    shell::kFormatTextLength);
  const std::string file =
      std::string(kLogDetail) + "file name: " +
      common::name_field(grv.file_names.current_file, shell::kNameLength);
  shell::append_to_log(grv, {format, file});
}

// The lines of the reloads and the profile-file stepping.
void log_reload(grv_def& grv) {
  const std::string format =
      std::string(kLogDetail) + "format   : " + i_text(3, grv.format_codes.current_format);
  const std::string name = std::string(kLogDetail) + "file name: ";
  const std::string file =
      std::string(kLogDetail) +
      common::name_field(grv.file_names.current_file, shell::kNameLength);
  shell::append_to_log(grv, {format, name, file});
}

// A message box and its line in the log.
void refuse(grv_def& grv, const std::string& text) {
  message(grv, text);
  shell::log_message(grv, text);
}

// Loads the files Nom_fichier(1) to Nom_fichier(files_read) into those slots, each slot in turn
// as pattern_count, but for the slots that a plot file holds with their points (`kept`); stops at
// the first that is not loaded, with how its load ended, or that is refused. A plot file gives
// each slot its own format; the files of a buffer file share the format chosen, and their names
// go to the log. The patterns end counted in pattern_count: every slot of the list, and those
// that a file filled beyond its own.
command_outcome load_listed_files(grv_def& grv, bool own_formats,
                                  const std::vector<int>& kept = {}) {
  shell::pattern_counters_record& c = grv.pattern_counters;
  const int listed = c.files_read;
  // A file that fills several slots at once (a multi-column file, a counter file) is loaded
  // once: the rows of those slots, which name it again, are passed over.
  int filled_through = 0, filled_format = 0;
  std::string filled_by;
  for (int slot = 1; slot <= listed; ++slot) {
    const std::size_t s = static_cast<std::size_t>(slot);
    if (std::find(kept.begin(), kept.end(), slot) != kept.end()) continue;
    if (own_formats && slot <= filled_through && grv.Nom_fichier[s] == filled_by &&
        grv.Format_fichier[s] == filled_format)
      continue;
    c.pattern_count = slot;
    grv.file_names.current_file = grv.Nom_fichier[s];
    if (own_formats)
      grv.format_codes.current_format = grv.Format_fichier[s];
    else
      shell::append_to_log(
          grv, {std::string(kLogDetail) + "file name: " +
                common::name_field(grv.file_names.current_file, shell::kNameLength)});
    files::load_data_file(grv);
    if (grv.file_status.read_ok == 0) return files::load_outcome(grv);
    if (!own_formats && listed > 1 && grv.analysis_state.multi_column_file != 0) {
      // Its columns took the first slots, those of the files before it.
      refuse(grv, "! " + trimmed(grv.file_names.current_file) +
                      " holds several intensity columns: a buffer file can list it alone !");
      return command_outcome::refused;
    }
    if (c.pattern_count > slot) {
      filled_through = c.pattern_count;
      filled_by = grv.Nom_fichier[s];
      filled_format = grv.Format_fichier[s];
    }
  }
  c.pattern_count = std::max(listed, filled_through);
  c.files_read = std::max(c.files_read, listed);
  // The first pattern is the current one, as when the files are opened one by one.
  if (c.current_pattern < 1 || c.current_pattern > c.pattern_count) c.current_pattern = 1;
  return command_outcome::done;
}

// The formats whose file fills fixed slots from the first (a profile file, a fit result, a
// counter file): a buffer file can list one such file only.
bool fills_first_slots(int format) {
  return format == shell::kFormatProfileFile || format == shell::kFormatFitResult ||
         format == shell::kFormatCounterFile;
}

// The curves that a plot file holds with their points go into their slots, plotted, each with
// the wavelength and p1 of the pattern it was made on; the counts of the plot as it was saved. A
// pattern kept with the points it showed, loaded from its file already, takes them in place of
// the file's and stays marked as changed.
void put_kept_curves(grv_def& grv, const files::plot_file_curves& kept) {
  shell::pattern_counters_record& c = grv.pattern_counters;
  const int rows = c.pattern_count;
  for (const files::kept_curve& curve : kept.curves) {
    const std::size_t s = static_cast<std::size_t>(curve.slot);
    if (curve.slot > rows || curve.slot > grv.X.slots()) continue;
    // A curve that no file gives fills its slot anew; a pattern loaded from its file was.
    if (!curve.of_its_file) shell::start_slot_afresh(grv, curve.slot);
    int n = static_cast<int>(curve.x.size());
    if (n > grv.X.points()) {
      n = grv.X.points();
      files::warn_max_points(grv);
    }
    for (int i = 1; i <= n; ++i) {
      grv.X(i, curve.slot) = curve.x[static_cast<std::size_t>(i - 1)];
      grv.Y(i, curve.slot) = curve.y[static_cast<std::size_t>(i - 1)];
    }
    grv.nombre_de_points[s] = n;
    if (curve.of_its_file) {
      shell::mark_points_changed(grv, curve.slot);
      continue;
    }
    shell::set_slot_origin(grv, curve.slot, shell::kMadeInSession);
    // A curve named after a data file (the observed range of a fit set up with the mouse)
    // keeps what the loader records of such a file.
    const int code = grv.Format_fichier[s];
    if (code >= 1 && code <= shell::kFormatCount) {
      grv.Instrm_fichier[s] = shell::default_data_format(code).instrument_code;
      if (code <= 10 || code >= 15) grv.analysis_state.data_loaded = 1;
    }
  }
  for (const files::kept_curve& curve : kept.curves)
    if (curve.slot <= rows && curve.made_on >= 1 && curve.made_on <= rows)
      shell::link_curve(grv, curve.slot, curve.made_on);
  if (kept.counted) {
    c.pattern_count = kept.patterns;
    c.extra_curves = kept.extra_curves;
    c.files_read = kept.files_read;
  }
}

void apply_plot_file_shifts(grv_def& grv) {
  const shell::plot_options_record& o = grv.plot_options;
  // Each applies the total it is given; copies, so that a routine that adds to a total does not
  // change the one read from the plot file.
  float x_shift = o.x_shift, y_shift = o.y_shift, x_offset = o.x_offset, y_offset = o.y_offset;
  if (x_shift != 0) analysis::apply_x_shift(grv, x_shift);
  if (y_shift != 0) analysis::apply_y_shift(grv, y_shift);
  if (x_offset != 0) analysis::apply_x_offset(grv, x_offset);
  if (y_offset != 0) analysis::apply_y_offset(grv, y_offset);
}

// The data file behind a loaded fit result: its name and format code after the first ":" of the
// fit-result file's second and third lines. Refused when the file is no longer a fit result
// (named with why, as opening it says); failed when it cannot be read or names no format.
command_outcome fit_result_source(grv_def& grv, const std::string& path, std::string& file,
                                  int& format) {
  files::recover_fit_results(grv, path);
  const std::optional<files::fit_result_source> source =
      readable_file(path) ? files::read_fit_result_source(grv, path) : std::nullopt;
  if (source && !source->refusal.empty()) {
    message(grv, source->refusal, path);
    shell::log_message(grv, source->refusal);
    return command_outcome::refused;
  }
  bool read = source.has_value();
  if (read) {
    try {
      common::read_free(source->format.value_or(""), format);
    } catch (const common::field_error&) {
      read = false;
    }
  }
  if (!read) {
    report_file_problem(grv, path);
    return command_outcome::failed;
  }
  file = files::fit_result_data_file(path, source->file.value_or(""));
  return command_outcome::done;
}

// A profile file read again while the X space is not 1 ends in that X space, as a file opened
// does: what stays goes to the raw space first (the window, which the reader keeps; the curves
// that the file replaces are no longer counted), and after the reading everything goes back to
// the X space shown (convert_all_from_raw). True when so. A profile file of the reflection layout
// comes back in its own sin(theta)/lambda, as every load of it does.
bool raw_space_for_reload(grv_def& grv) {
  const bool other_space =
      grv.pattern_counters.x_space != 1 && grv.reflection_state.prf_single_crystal == 0;
  if (other_space) convert_all_to_raw(grv);
  return other_space;
}

// Reads the profile file `file` into the slots of the profile file shown, for Reload PRF file and
// the previous and next profile files of a multi-pattern job (`stepping`). The slots after them
// stay as they are, with their points, titles, links and X space: the file's curves alone are
// counted while it is read and brought to the X space shown, and as the file takes the place of
// the one shown the counts stay those of the session. A file that could not take that place
// without moving the curves after it (another layout, another kind of data) or that cannot be
// read is refused with its message, and the command ends failed; one whose wavelength or p1 for
// the X space shown is asked for and not given ends cancelled: the file shown stays once the
// dispatcher puts the session back. The curves made on the file shown are not made on the next
// or previous file of the job: they become curves of their own, with their wavelength and p1, the
// lists of a search made on it are no longer the search's, as when another data file is opened,
// and the mouse modes end.
command_outcome read_profile_file_in_place(grv_def& grv, const std::string& file, bool stepping) {
  shell::pattern_counters_record& c = grv.pattern_counters;
  shell::reflection_state_record& r = grv.reflection_state;
  shell::analysis_state_record& a = grv.analysis_state;
  const shell::pattern_counters_record counts = c;
  const int data_loaded = a.data_loaded;
  const int own = r.prf_slots();
  const bool curves_after = shell::last_slot(grv) > own;
  if (stepping) c.files_read = 0;
  c.pattern_count = 0;
  c.extra_curves = 0;
  const bool other_space = raw_space_for_reload(grv);
  grv.format_codes.current_format = shell::kFormatProfileFile;
  grv.file_names.current_file = file;
  log_reload(grv);
  files::load_data_file(grv, files::prf_place{own, curves_after});
  if (grv.file_status.read_ok == 0) return command_outcome::failed;
  if (other_space && !convert_all_from_raw(grv)) return command_outcome::cancelled;
  // The previous or next file of the job holds other data: the mouse modes that work on the data
  // shown end, as when a file takes every slot.
  if (stepping) a.end_mouse_modes();
  // A file of another layout, with nothing after it, is counted as read.
  if (c.pattern_count != own) return command_outcome::done;
  const int x_space = c.x_space;
  c = counts;
  c.x_space = x_space;
  a.data_loaded = data_loaded;
  if (!curves_after) return command_outcome::done;
  if (!stepping) {
    // The curves made on the file shown are made on the file read again: they take its wavelength
    // or p1, which moves them in the X space shown as the file's own curves moved.
    const shell::coefficient which = shell::coefficient_of_kind(shell::raw_data_kind(grv));
    shell::set_pattern_coefficient(grv, 1, which, shell::coefficient_of(grv, which, 1));
    return command_outcome::done;
  }
  const auto made_on_file = [&](int j) {
    return j != 0 && grv.search_pattern[static_cast<std::size_t>(j)] >= 1 &&
           grv.search_pattern[static_cast<std::size_t>(j)] <= own;
  };
  if (made_on_file(shell::found_peaks_curve(grv))) a.nb_peaks = 0;
  if (made_on_file(shell::found_background_curve(grv))) a.nb_background_found = 0;
  for (int j = own + 1; j <= shell::last_slot(grv); ++j)
    if (made_on_file(j)) shell::unlink_curve(grv, j);
  return command_outcome::done;
}

}  // namespace

command_outcome open_data_file(grv_def& grv) {
  log_command(grv, " > Open a data file:");
  shell::pattern_counters_record& c = grv.pattern_counters;
  shell::format_codes_record& codes = grv.format_codes;
  const int max_patterns = grv.program_paths.Max_Patterns;
  platform::FileFilter filter;
  bool chosen = false;
  int reset_for = 0;  // 11 or 12: a profile file or a fit result replaces what is loaded
  while (c.pattern_count != max_patterns) {
    c.free_slot = c.pattern_count + 2 != max_patterns ? 1 : 0;
    codes.current_format = 0;
    plot::choose_data_format(grv, filter);
    if (codes.current_format == 0) return command_outcome::cancelled;
    const int format = codes.current_format;
    chosen = true;
    if (c.pattern_count == 0) break;
    if (format == shell::kFormatProfileFile || format == shell::kFormatFitResult) {
      reset_for = format;
      break;
    }
    // A format that may hold times of flight tells the kind by the file's abscissae. A counter
    // file takes every slot from the first, as a file of several columns does: it mixes with
    // nothing loaded.
    if (shell::may_hold_times_of_flight(format) || format == shell::kFormatCounterFile ||
        grv.reflection_state.tof_data == 0)
      break;
    const std::string text = files::mixed_kinds_text(
        "A file of format " + std::to_string(format) + " (" +
            trimmed(grv.File_type[static_cast<std::size_t>(format)]) + ")",
        shell::data_kind::constant_wavelength, shell::data_kind::time_of_flight);
    message(grv, text);
    shell::append_to_log(grv, {" => " + text, " "});
    chosen = false;
  }
  if (!chosen) {
    grv.plot_frame.message_text =
        "!! Max_Patterns = " + i_text(3, max_patterns) + " in Graventa.set !!";
    message(grv, grv.plot_frame.message_text, "Warning!");
    shell::log_warning(grv, padded(grv.plot_frame.message_text, shell::kNameLength));
    return command_outcome::refused;
  }
  shell::file_names_record& names = grv.file_names;
  if (common::trim(names.chosen_data_file).empty())
    names.chosen_data_file = grv.program_paths.previous_file;
  std::string offered_name, offered_folder;
  common::split_path(names.chosen_data_file, offered_name, offered_folder);
  if (offered_folder.empty()) offered_folder = grv.program_paths.working_folder;
  const std::optional<std::string> path =
      platform::open_file_dialog("Select a data file:", offered_folder, {filter}, offered_name);
  if (!path) return command_outcome::cancelled;
  if (reset_for != 0) {
    if (reset_for == shell::kFormatProfileFile)
      grv.program_paths.previous_file = names.chosen_data_file;
    shell::reset_session(grv);
    c.free_slot =
        c.pattern_count + (reset_for == shell::kFormatProfileFile ? 2 : 1) != max_patterns;
    codes.current_format = reset_for;
  }
  names.chosen_data_file = *path;
  names.data_file_name = split_into_working_folder(grv, *path);
  names.current_file = names.chosen_data_file;
  const bool other_space = c.x_space != 1;
  if (other_space) convert_all_to_raw(grv);
  log_format_and_file(grv);
  files::load_data_file(grv);
  if (grv.file_status.read_ok == 0) return files::load_outcome(grv);
  // A wavelength or p1 asked for the new pattern and not given: the file is not opened.
  if (other_space && !convert_all_from_raw(grv)) return command_outcome::cancelled;
  redraw(grv);
  refresh_file_infos(grv);
  grv.analysis_state.nb_background_found = 0;
  grv.analysis_state.nb_peaks = 0;
  c.extra_curves = 0;
  shell::update_menu_state(grv);
  return command_outcome::done;
}

command_outcome open_buffer_file(grv_def& grv) {
  log_command(grv, " > Open a buffer file:");
  shell::analysis_state_record& a = grv.analysis_state;
  a.list_loading = 0;
  const std::optional<std::string> path = platform::open_file_dialog(
      "Select a buffer file:", grv.program_paths.working_folder, {{"Buffer file", "*.buf"}});
  if (!path) return command_outcome::cancelled;
  split_into_working_folder(grv, *path);
  shell::append_to_log(
      grv, {std::string(kLogDetail) + "buffer file name: " +
            common::name_field(*path, shell::kNameLength)});
  const std::optional<std::vector<std::string>> names = files::read_buffer_list(grv, *path);
  if (!names) return command_outcome::failed;
  platform::FileFilter filter;
  plot::choose_data_format(grv, filter);
  const int format = grv.format_codes.current_format;
  if (format == 0) return command_outcome::cancelled;
  const std::string& type =
      grv.File_type[static_cast<std::size_t>(std::clamp(format, 1, shell::kFormatCount))];
  if (names->size() > 1 && fills_first_slots(format)) {
    refuse(grv, "! A buffer file can list one file only of the format " + trimmed(type) + " !");
    return command_outcome::refused;
  }
  shell::reset_session(grv, shell::loaded_kind::kept);
  grv.format_codes.current_format = format;
  grv.file_names.buffer_file = *path;
  grv.file_names.current_file = *path;
  shell::append_to_log(grv, {std::string(kLogDetail) + "format:    " +
                             padded(type, shell::kFormatTextLength)});
  shell::pattern_counters_record& c = grv.pattern_counters;
  command_outcome loaded = command_outcome::done;
  if (names->size() == 1) {
    // One file comes as Open data file brings it, with every slot it fills.
    grv.file_names.current_file = names->front();
    shell::append_to_log(
        grv, {std::string(kLogDetail) + "file name: " +
              common::name_field(grv.file_names.current_file, shell::kNameLength)});
    files::load_data_file(grv);
    loaded = files::load_outcome(grv);
    c.free_slot = c.pattern_count != grv.program_paths.Max_Patterns ? 1 : 0;
  } else {
    files::take_buffer_list(grv, *names);
    loaded = load_listed_files(grv, false);
  }
  // A file of the list that cannot be read was named: the session stays as it was.
  if (loaded != command_outcome::done) return loaded;
  a.list_loading = 0;
  redraw(grv);
  shell::update_menu_state(grv);
  return command_outcome::done;
}

command_outcome open_plot_file(grv_def& grv) {
  log_command(grv, " > Open a Graventa file:");
  const std::optional<std::string> path = platform::open_file_dialog(
      "Select a template file:", grv.program_paths.working_folder, {{"Graventa file", "*.grv"}});
  if (!path) return command_outcome::cancelled;
  shell::reset_session(grv);
  split_into_working_folder(grv, *path);
  grv.file_names.current_file = *path;
  shell::append_to_log(
      grv, {std::string(kLogDetail) + "file name: " +
            common::name_field(*path, shell::kNameLength)});
  const files::plot_file_curves kept = files::read_plot_file(grv);
  shell::analysis_state_record& a = grv.analysis_state;
  if (grv.file_status.read_ok == 0) {
    grv.plot_frame.message_text = "! Error reading the " + trimmed(*path) + " file !";
    message(grv, grv.plot_frame.message_text);
    return command_outcome::failed;
  }
  a.extrema_flag = 1;
  a.list_loading = 1;
  std::vector<int> kept_slots;  // the slots that no file fills
  for (const files::kept_curve& curve : kept.curves)
    if (!curve.of_its_file) kept_slots.push_back(curve.slot);
  // A listed file that cannot be read was named: the session stays as it was.
  if (const command_outcome loaded = load_listed_files(grv, true, kept_slots);
      loaded != command_outcome::done)
    return loaded;
  // The shifts of the file go to the patterns loaded; the curves kept come as they were shown,
  // and so do the patterns whose points were no longer their files'.
  apply_plot_file_shifts(grv);
  put_kept_curves(grv, kept);
  if (!common::trim(grv.plot_legends.held_main_title).empty())
    grv.plot_legends.main_title = grv.plot_legends.held_main_title;
  a.extrema_flag = a.list_loading = 0;
  repaint_title_page(grv);
  redraw(grv);
  shell::update_menu_state(grv);
  return command_outcome::done;
}

command_outcome select_files(grv_def& grv) {
  log_command(grv, " > Select files to plot:");
  shell::pattern_counters_record& c = grv.pattern_counters;
  if (grv.analysis_state.selected_section_count == 1 && grv.analysis_state.counter_file != 0) {
    if (const command_outcome chosen = plot::select_detectors_to_plot(grv);
        chosen != command_outcome::done)
      return chosen;
    redraw(grv);
    return command_outcome::done;
  }
  if (c.pattern_count > kMaxSelectableFiles) {
    refuse(grv, "! More than " + std::to_string(kMaxSelectableFiles) +
                    " patterns: they cannot be selected one by one !");
    return command_outcome::refused;
  }
  plot::select_files_to_plot(grv);
  if (grv.plot_options.file_selection_confirmed == 0) return command_outcome::cancelled;
  shell::update_menu_state(grv);
  // Drawn again with nothing ticked too: the window no longer shows the patterns unticked.
  redraw(grv);
  std::vector<std::string> lines;
  for (int slot = 1; slot <= c.pattern_count + c.extra_curves; ++slot) {
    const std::size_t s = static_cast<std::size_t>(slot);
    lines.push_back(std::string(kLogDetail) + padded(grv.Titre_fichier[s], 32) +
                    (grv.trace_pattern[s] != 0 ? ": Y" : ": N"));
  }
  shell::append_to_log(grv, lines);
  return command_outcome::done;
}

command_outcome select_sections(grv_def& grv) {
  log_command(grv, " > Select sections:");
  const command_outcome outcome = plot::select_sections_to_plot(grv);
  if (outcome == command_outcome::done) {
    if (grv.analysis_state.selected_section_count != 0) redraw(grv);
    shell::update_menu_state(grv);
  }
  // The sections shown are logged after a Cancel too: those that stay.
  std::vector<std::string> lines;
  for (int s = 1; s <= shell::kSectionCount; ++s)
    lines.push_back(std::string(kLogDetail) + "section no " + i_text(2, s) +
                    (grv.trace_section[static_cast<std::size_t>(s)] != 0 ? ": Y" : ": N"));
  shell::append_to_log(grv, lines);
  return outcome;
}

command_outcome view_file(grv_def& grv) {
  log_command(grv, " > Open a file to view:");
  const std::optional<std::string> path = platform::open_file_dialog(
      "Select a file:", grv.program_paths.working_folder, {{"All files", "*.*"}});
  if (!path) return command_outcome::cancelled;
  split_into_working_folder(grv, *path);
  platform::WindowOptions options;
  options.title = *path;
  options.scroll_text = true;
  options.file = *path;
  options.font = platform::create_font("courier new", 8);
  options.icon = platform::load_icon(shell::kProgramIcon);
  options.x = 0.5;
  options.y = 0.05;
  options.width = 0.5;
  options.height = 0.5;
  platform::create_window(options);
  shell::append_to_log(
      grv, {std::string(kLogDetail) + "file name: " +
            common::name_field(*path, shell::kNameLength)});
  return command_outcome::done;
}

command_outcome reload_data_file(grv_def& grv) {
  log_command(grv, " > Reload data file");
  shell::program_paths_record& paths = grv.program_paths;
  std::string file;
  int format = 0;
  if (grv.reflection_state.tvx_loaded == 0) {
    const std::size_t current = static_cast<std::size_t>(std::clamp(
        grv.pattern_counters.current_pattern, 0, static_cast<int>(grv.Nom_fichier.size()) - 1));
    file = shell::loaded_file(grv, static_cast<int>(current));
    format = grv.Format_fichier[current];
    // A calculated curve names no file: there is none to read again.
    if (common::trim(file).empty())
      return cannot_act(grv, "! The pattern to reload is a calculated curve: it has no file !");
  } else if (const command_outcome found =
                 fit_result_source(grv, shell::loaded_file(grv, 1), file, format);
             found != command_outcome::done) {
    return found;
  }
  // A file that is gone is named before anything is reset.
  if (!readable_file(file)) {
    report_file_problem(grv, file);
    return command_outcome::failed;
  }
  paths.previous_file = file;
  paths.previous_format = format;
  shell::reset_session(grv, shell::loaded_kind::kept);
  grv.format_codes.current_format = paths.previous_format;
  grv.file_names.current_file = paths.previous_file;
  log_reload(grv);
  files::load_data_file(grv);
  // A file that no longer reads was named: the session stays as it was.
  if (grv.file_status.read_ok == 0) return files::load_outcome(grv);
  grv.pattern_counters.free_slot = grv.pattern_counters.pattern_count + 1 < paths.Max_Patterns;
  redraw(grv);
  shell::update_menu_state(grv);
  return command_outcome::done;
}

command_outcome reload_shown_prf_file(grv_def& grv) {
  log_command(grv, " > Reload PRF file");
  const std::string file = grv.Nom_fichier.size() > 1 ? shell::loaded_file(grv, 1) : std::string();
  if (!readable_file(file)) {
    report_file_problem(grv, file);
    return command_outcome::failed;
  }
  shell::clear_plot_window(grv);
  grv.plot_options.prf_reload = 1;
  if (const command_outcome read = read_profile_file_in_place(grv, file, false);
      read != command_outcome::done)
    return read;
  redraw(grv);
  return command_outcome::done;
}

command_outcome step_prf_file(grv_def& grv, bool next) {
  shell::reflection_state_record& r = grv.reflection_state;
  if (next && r.prf_index >= r.prf_count) return cannot_act(grv, "!No next PRF file !");
  if (!next && r.prf_index < 2) return cannot_act(grv, "!No previous PRF file !");
  log_command(grv, next ? " > Load next PRF file" : " > Load previous PRF file");
  const int index = r.prf_index + (next ? 1 : -1);
  const std::string file =
      stepped_prf_file_name(grv.Nom_fichier.size() > 1 ? shell::loaded_file(grv, 1) : "", index);
  // A missing file is named before anything changes: the plot and the number stay.
  if (!readable_file(file)) {
    message(grv, " ! The " + trimmed(file) + "doesn't exist !");
    return command_outcome::failed;
  }
  r.prf_index = index;
  shell::clear_plot_window(grv);
  if (const command_outcome read = read_profile_file_in_place(grv, file, true);
      read != command_outcome::done)
    return read;
  redraw(grv);
  return command_outcome::done;
}

std::string stepped_prf_file_name(const std::string& name, int index) {
  const std::string path = trimmed(name);
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < start) dot = path.size();
  const std::size_t underscore = path.find_last_of('_', dot == 0 ? 0 : dot - 1);
  if (underscore == std::string::npos || underscore < start || underscore >= dot) return {};
  return path.substr(0, underscore + 1) + std::to_string(index) + path.substr(dot);
}

}  // namespace plotter::app
