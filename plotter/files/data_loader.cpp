// Loading pattern files into the slots of the shared state (see data_loader.h).
#include "plotter/files/data_loader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "common/line_cursor.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/pattern_readers.h"
#include "plotter/files/pattern_reading.h"
#include "plotter/files/profile_file_reader.h"
#include "plotter/shell/changed_points.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/data_formats.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/start_up.h"

namespace plotter::files {

namespace {

using shell::grv_def;

constexpr int kCounterSlots = 70;
constexpr int kLastColumnDialogCount = 80;  // the column dialog lists at most 80 columns

void log_message(grv_def& grv, const std::string& text) { shell::append_to_log(grv, {text, " "}); }

// The slots that a file of the format takes from the first one, p.
int last_slot_needed(const grv_def& grv, int format, int p) {
  switch (format) {
    case shell::kFormatProfileFile: return grv.analysis_state.list_loading != 0 ? p : p + 3;
    case shell::kFormatFitResult: return std::max(p + 4, shell::kTvxCurves);
    case shell::kFormatCounterFile: return p;  // the arrays are made large enough first
    default: return p;
  }
}

// The pattern that the curve a file of the format put into slot j was made on: the observed
// pattern (slot 1) for all the curves of a profile file or a fit result, else the slot itself, a
// curve of its own.
int pattern_of_curve(int format, int j) {
  return format == shell::kFormatProfileFile || format == shell::kFormatFitResult ? 1 : j;
}

// Runs the reader of the format; the wavelength or p1 that a profile file gives its observed
// pattern is the result.
std::optional<prf_coefficient> run_reader(grv_def& grv, int format,
                                          const std::optional<prf_place>& in_place) {
  if (format == shell::kFormatProfileFile) return read_prf_file(grv, in_place);
  switch (format) {
    case 1: read_xy_pattern(grv); break;
    case 2: read_free_format_pattern(grv); break;
    case 3: read_instrm1_pattern(grv); break;
    case 4: read_instrm3_pattern(grv); break;
    case 5: read_instrm4_pattern(grv); break;
    case 6: read_instrm5_pattern(grv); break;
    case 7: read_instrm6_pattern(grv); break;
    case 8: read_instrm8_pattern(grv); break;
    case 9: read_uxd_pattern(grv); break;
    case 10: read_instrm11_pattern(grv); break;
    case 12: read_fit_result_file(grv); break;
    case 13: read_gsas_pattern(grv); break;
    case 14: read_format14_file(grv); break;
    case 15: read_format15_file(grv); break;
    case 16: read_format16_file(grv); break;
    default: break;
  }
  return std::nullopt;
}

// The format-14 file needs 70 slots: smaller arrays are made anew with 75 slots of 2500 points
// (every loaded pattern is dropped). Arrays large enough keep their size. Either way the counters
// take the slots from the first in place of every file loaded, as they would after a reset (a
// plot file's list is loaded after one, each file in its slot): pattern_count is their first slot.
// True when the arrays were made anew.
bool make_room_for_counters(grv_def& grv) {
  shell::program_paths_record& paths = grv.program_paths;
  paths.previous_file = grv.file_names.current_file;
  paths.previous_format = grv.format_codes.current_format;
  const bool made_anew = paths.Max_Patterns < shell::kCounterFileMinimumSlots;
  if (made_anew) {
    shell::redimension_arrays(grv, shell::kCounterFileSlots, shell::kCounterFilePoints);
    grv.file_names.current_file = paths.previous_file;
    grv.format_codes.current_format = paths.previous_format;
  } else if (grv.analysis_state.list_loading == 0) {
    shell::forget_loaded_files(grv, shell::loaded_kind::forgotten);
    shell::forget_loaded_view(grv);
  } else {
    return false;
  }
  grv.pattern_counters.pattern_count = grv.pattern_counters.files_read = 1;
  grv.pattern_counters.current_pattern = 1;
  grv.Nom_fichier[1] = paths.previous_file;
  grv.Format_fichier[1] = paths.previous_format;
  return made_anew;
}

// Slots 1 to `last`, filled by the one file of slot p, take its name and format: so a plot file
// names it on each of their rows.
void name_every_slot(grv_def& grv, int p, int last) {
  const std::string file = grv.Nom_fichier[p];
  const int format = grv.Format_fichier[p];
  for (int j = 1; j <= last; ++j) {
    grv.Nom_fichier[j] = file;
    grv.Format_fichier[j] = format;
  }
}

// Step 6 after the reader, on success: the counts and flags of the format.
void record_format(grv_def& grv, int format, int p) {
  shell::pattern_counters_record& counters = grv.pattern_counters;
  shell::analysis_state_record& analysis = grv.analysis_state;
  shell::reflection_state_record& kind = grv.reflection_state;
  switch (format) {
    case 1:
      analysis.data_loaded = 1;
      if (analysis.multi_column_file != 0) name_every_slot(grv, p, counters.pattern_count);
      break;
    case 11: {
      kind.prf_loaded = 1;
      analysis.data_loaded = 0;
      if (analysis.list_loading == 0) {
        const int more = kind.prf_single_crystal != 0 ? 2 : 3;
        counters.pattern_count += more;
        counters.files_read += more;
      }
      break;
    }
    case 12:
      // A plot file lists the five curves on rows of their own, counted already.
      if (analysis.list_loading == 0) {
        counters.pattern_count += 4;
        counters.files_read += 4;
        name_every_slot(grv, p, counters.pattern_count);
      }
      kind.tvx_loaded = 1;
      analysis.data_loaded = 0;
      break;
    case 13:
      analysis.data_loaded = 0;
      break;
    case 14:
      analysis.data_loaded = 0;
      counters.pattern_count = kCounterSlots;
      counters.files_read = kCounterSlots;
      analysis.counter_file = 1;
      name_every_slot(grv, p, kCounterSlots);
      break;
    default:  // 2 to 10, 15, 16
      analysis.data_loaded = 1;
      break;
  }
}

// The first slot that a file of the format fills: slot 1 for the files that fill fixed slots from
// the first (a profile file, a fit result, a counter file, the columns of a multi-column file),
// else its own slot p.
int first_filled_slot(const grv_def& grv, int format, int p) {
  const bool from_first = format == shell::kFormatProfileFile ||
                          format == shell::kFormatFitResult ||
                          format == shell::kFormatCounterFile ||
                          grv.analysis_state.multi_column_file != 0;
  return from_first ? 1 : p;
}

// The values of the slots first to last, filled anew by the file of slot p, that the format
// gives them: the instrument code of the formats read as the refinement program's, and the
// standard deviations flag (the files of one curve each bring their own).
void record_slot_values(grv_def& grv, int format, int p, int first, int last) {
  const bool own_sigmas = (format != shell::kFormatProfileFile &&
                           format != shell::kFormatFitResult &&
                           format != shell::kFormatCounterFile &&
                           grv.analysis_state.multi_column_file == 0);
  if (own_sigmas) grv.sigma_pat[p] = 1;
  if (format < 1 || format > 10) return;
  const int code = shell::default_data_format(format).instrument_code;
  for (int j = first; j <= last; ++j) grv.Instrm_fichier[j] = code;
}

// The file name of the path without its folder; the folder becomes the working folder.
std::string name_and_folder(grv_def& grv, const std::string& path) {
  std::string name, folder;
  common::split_path(path, name, folder);
  grv.program_paths.working_folder = folder;
  return name;
}

// Step 10: the titles of the slots.
void set_titles(grv_def& grv, int format, int p) {
  const int count = grv.pattern_counters.pattern_count;
  const shell::reflection_state_record& kind = grv.reflection_state;
  const auto name_slot_p = [&] { grv.Titre_fichier[p] = name_and_folder(grv, grv.Nom_fichier[p]); };
  const auto name_slots = [&](std::initializer_list<const char*> titles) {
    int j = 0;
    for (const char* title : titles) grv.Titre_fichier[++j] = title;
  };
  if (kind.prf_loaded != 0) {
    grv.file_names.prf_file_name = name_and_folder(grv, grv.Nom_fichier[1]);
    if (kind.prf_single_crystal == 0 && count == 4) {
      name_slots({"Yobs", "Ycalc", "Yobs-Ycalc", shell::kBraggPositionTitle});
      for (int j = 1; j <= 4; ++j) grv.Format_fichier[j] = shell::kFormatProfileFile;
    } else if (kind.prf_single_crystal != 0 && count == 3) {
      name_slots({"F2obs", "F2calc", "F2obs-F2calc"});
      grv.pattern_counters.x_space = 4;
      for (int j = 1; j <= 3; ++j) grv.Format_fichier[j] = shell::kFormatProfileFile;
    } else {
      name_slot_p();
    }
  } else if (kind.tvx_loaded != 0) {
    grv.file_names.data_file_name = name_and_folder(grv, grv.Nom_fichier[1]);
    if (count == 5) {
      name_slots({"Yobs", "Ycalc", "Yobs-Ycalc", shell::kFitBackgroundPointsTitle,
                  shell::kBraggPositionTitle});
      for (int j = 1; j <= 5; ++j) grv.Format_fichier[j] = shell::kFormatFitResult;
    } else {
      name_slot_p();
    }
  } else if (format == shell::kFormatCounterFile) {
    for (int j = 1; j <= kCounterSlots; ++j) grv.Titre_fichier[j] = "counter_" + std::to_string(j);
  } else if (grv.analysis_state.multi_column_file != 0) {
    for (int j = 1; j <= count; ++j) grv.Titre_fichier[j] = "column " + common::fmt("(I2)", j + 1);
    if (count <= kLastColumnDialogCount)
      grv.routines.select_files_to_plot(grv);
  } else {
    name_slot_p();
  }
}

// Step 11: the axis legends of the data kind, unless the user typed them.
void set_legends(grv_def& grv) {
  if (grv.plot_options.user_legends != 0) return;
  const shell::reflection_state_record& kind = grv.reflection_state;
  shell::plot_legends_record& legends = grv.plot_legends;
  if (kind.tof_data != 0)
    legends.x_legend = "t.o.f. (microsec.)";
  else if (kind.prf_single_crystal != 0)
    legends.x_legend = "sin Theta / lambda (\xC5-1)";
  else if (kind.energy_data != 0)
    legends.x_legend = "Energy (Kev)";
  else
    legends.x_legend = "2 Theta (deg.)";
  legends.y_legend = "Intensity (a.u.)";
}

// The first item of a line read in free format: a quoted text, or the text up to a blank, a
// comma or a slash.
std::string first_free_item(std::string_view line) {
  line = common::trim_left(line);
  if (!line.empty() && (line[0] == '\'' || line[0] == '"')) {
    const std::size_t end = line.find(line[0], 1);
    return std::string(line.substr(1, end == std::string_view::npos ? end : end - 1));
  }
  return std::string(line.substr(0, line.find_first_of(" \t,/")));
}

void show_opening_error(grv_def& grv, const std::string& file) {
  grv.file_status.io_status = 1;
  grv.plot_frame.message_text = "! ERROR OPENING THE " + file + " FILE !";
  grv.analysis_state.message_answer = platform::message_box(grv.plot_frame.message_text);
  grv.file_status.read_ok = 0;
}

// Opens the file on the data unit and reads it in. A file that cannot be opened is named; one
// with a line too long for any layout ("line 1 is longer than 16384 characters": a file without
// line ends) is refused as a problem with that line, read no further, and left closed.
bool open_data_file(grv_def& grv, const std::string& file) {
  if (!grv.units.open(shell::kDataUnit, file, platform::FileStatus::old_file)) {
    show_opening_error(grv, file);
    return false;
  }
  if (grv.units.read_file(shell::kDataUnit)) return true;
  const std::string reason = grv.units.last_error();
  grv.units.close(shell::kDataUnit);
  grv.file_status.io_status = 1;
  report_file_problem(grv, file, reason);
  grv.file_status.read_ok = 0;
  return false;
}

}  // namespace

void skip_comment_lines(grv_def& grv) {
  std::string line;
  while (grv.units.read_line(shell::kDataUnit, line)) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || (line[first] != '!' && line[first] != '#')) {
      grv.units.backspace(shell::kDataUnit);
      break;
    }
  }
  grv.file_status.io_status = 0;
  grv.file_status.read_ok = 1;
}

void load_data_file(grv_def& grv, const std::optional<prf_place>& in_place) {
  shell::pattern_counters_record& counters = grv.pattern_counters;
  shell::analysis_state_record& analysis = grv.analysis_state;
  const std::string file(common::trim_right(grv.file_names.current_file));
  const int format = grv.format_codes.current_format;
  grv.file_status.read_cancelled = 0;
  if (format < 1 || format > shell::kFormatCount) {
    const std::string text = "! Unknown data format: " + std::to_string(format) + " !";
    analysis.message_answer = platform::message_box(text, file);
    log_message(grv, " => " + text);
    grv.file_status.io_status = 0;
    grv.file_status.read_ok = 0;
    return;
  }
  if (format == shell::kFormatFitResult) recover_fit_results(grv, file);
  if (!open_data_file(grv, file)) return;
  grv.file_status.io_status = 0;
  // Every slot the file takes must exist.
  const int first = analysis.list_loading != 0 ? counters.pattern_count : counters.pattern_count + 1;
  if (std::max(first, 1) > grv.program_paths.Max_Patterns ||
      last_slot_needed(grv, format, first) > grv.program_paths.Max_Patterns) {
    grv.units.close(shell::kDataUnit);
    const std::string text = "!! Max_Patterns = " + common::fmt("(I3)", grv.program_paths.Max_Patterns) +
                             " in Graventa.set !!";
    analysis.message_answer = platform::message_box(text, "Warning!");
    shell::log_warning(grv, text);
    grv.file_status.read_ok = 0;
    return;
  }

  if (analysis.list_loading == 0) {
    counters.pattern_count += 1;
    counters.files_read += 1;
    if (counters.files_read == 1) counters.current_pattern = 1;
  }
  int p = counters.pattern_count;
  grv.Nom_fichier[p] = file;
  grv.Format_fichier[p] = format;
  analysis.multi_column_file = 0;
  counters.extra_curves = 0;
  skip_comment_lines(grv);

  bool arrays_made_anew = false;
  if (format == shell::kFormatCounterFile) {
    arrays_made_anew = make_room_for_counters(grv);
    p = counters.pattern_count;
  }
  // A fit result takes the slots from the first in place of every file loaded (the profile file
  // or the counter file fitted): it comes as it would after a reset, in the fitted data's kind.
  if (format == shell::kFormatFitResult && analysis.list_loading == 0)
    shell::forget_loaded_files(grv, shell::loaded_kind::kept);
  // The readers put the standard deviations into the first sig column, also slot 1's: what slot 1
  // holds there goes back once they are in the slot's own column.
  const bool own_sigma_column =
      grv.format_codes.sigma_arrays != 0 && p != 1 && p <= grv.sig.slots() && !arrays_made_anew;
  std::vector<float> sigma_work;
  if (own_sigma_column) {
    const std::span<const float> work = grv.sig.slot(1);
    const int held = std::clamp(grv.nombre_de_points[1], 0, grv.sig.points());
    sigma_work.assign(work.begin(), work.begin() + held);
  }
  grv.file_status.read_ok = 1;
  const std::optional<prf_coefficient> coefficient = run_reader(grv, format, in_place);
  grv.units.close(shell::kDataUnit);
  bool loaded = grv.file_status.read_ok != 0;
  if (loaded) record_format(grv, format, p);

  // A pattern needs two points (a fit result excepted).
  const int checked_slot = analysis.multi_column_file != 0 || arrays_made_anew ? 1 : p;
  if (loaded && format != shell::kFormatFitResult && grv.nombre_de_points[checked_slot] < 2) {
    const int n = grv.nombre_de_points[checked_slot];
    analysis.message_answer = platform::message_box(point_count_text(n), file);
    log_message(grv, point_count_log(n));
    loaded = false;
  }
  // The slots that the file filled.
  const int last = std::min(std::max(p, counters.pattern_count + counters.extra_curves),
                            grv.program_paths.Max_Patterns);
  // A reader's arithmetic (a count normalised by a tiny time, say) can leave a value that is no
  // finite number: no file that the program writes would hold it, so the file is refused.
  if (loaded) {
    for (int j = checked_slot; j <= last && loaded; ++j) {
      const int n = std::min(grv.nombre_de_points[j], static_cast<int>(grv.X.slot(j).size()));
      for (int i = 1; i <= n && loaded; ++i) {
        if (std::isfinite(grv.X(i, j)) && std::isfinite(grv.Y(i, j))) continue;
        const std::string text = "! The value of point " + std::to_string(i) + " is out of range !";
        analysis.message_answer = platform::message_box(text, file);
        log_message(grv, " => " + text);
        loaded = false;
      }
    }
  }
  if (!loaded) {
    // What the file took is the caller's to put back (the command that loads it ends failed).
    grv.file_status.read_ok = 0;
    return;
  }

  // The slots filled start without the values of what stood there, and take the file's, and the
  // file itself by its whole path. The profile file shown, read again in its slots, stays shown as
  // it was.
  const int filled = first_filled_slot(grv, format, p);
  const std::string whole = platform::whole_path(file);
  for (int j = filled; j <= last; ++j) {
    const int shown = grv.trace_pattern[static_cast<std::size_t>(j)];
    shell::start_slot_afresh(grv, j);
    if (in_place) grv.trace_pattern[static_cast<std::size_t>(j)] = shown;
    grv.loaded_from[static_cast<std::size_t>(j)] = whole;
  }
  record_slot_values(grv, format, p, filled, last);
  // And they draw in their own style, the settings', not in that of a curve that stood there;
  // the rows of a plot file give theirs.
  if (analysis.list_loading == 0 && !in_place) shell::reset_slot_options(grv, filled, last, format);
  for (int j = filled; j <= last; ++j) {
    shell::link_curve(grv, j, pattern_of_curve(format, j));
    // The slot holds what its file gives; loaded into a plot moved by shifts or offsets, it stands
    // apart from what a plot file would make of it (the caller of a list applies them itself).
    shell::set_slot_origin(grv, j,
                           analysis.list_loading == 0 && shell::moved_by_plot_shifts(grv, j)
                               ? shell::kFileChanged
                               : shell::kFileAsRead);
  }
  // The wavelength or p1 of a profile file goes to its observed pattern and every curve of it.
  if (coefficient)
    shell::set_pattern_coefficient(grv, filled, coefficient->which, coefficient->value);
  set_titles(grv, format, p);
  set_legends(grv);
  // The standard deviations go to the slot's own column when there is one; the readers' work
  // column, which is also slot 1's, gets back what it held.
  if (own_sigma_column && grv.sigma_pat[p] == 1) {
    const int n = std::clamp(grv.nombre_de_points[p], 0, grv.sig.points());
    std::copy_n(grv.sig.slot(1).begin(), n, grv.sig.slot(p).begin());
    std::copy(sigma_work.begin(), sigma_work.end(), grv.sig.slot(1).begin());
  }
  grv.file_status.read_ok = 1;
}

shell::command_outcome load_outcome(const grv_def& grv) {
  const shell::file_status_record& status = grv.file_status;
  if (status.read_ok != 0) return shell::command_outcome::done;
  if (status.read_cancelled != 0) return shell::command_outcome::cancelled;
  // A file that was read and not taken was refused (its reader or the loader said why); one that
  // could not be opened or read failed (a statement failed: io_status above 0).
  return status.io_status > 0 ? shell::command_outcome::failed : shell::command_outcome::refused;
}

std::optional<std::vector<std::string>> read_buffer_list(grv_def& grv, const std::string& path) {
  const std::string file(common::trim_right(path));
  if (!open_data_file(grv, file)) return std::nullopt;
  const std::string folder(common::trim_right(grv.program_paths.working_folder));
  const int max_patterns = grv.program_paths.Max_Patterns;
  std::vector<std::string> names;
  std::string line;
  while (static_cast<int>(names.size()) < max_patterns) {
    if (!grv.units.read_line(shell::kDataUnit, line) || common::trim(line).empty()) break;
    names.push_back(folder + first_free_item(line));
  }
  grv.units.close(shell::kDataUnit);
  grv.file_status.read_ok = 1;
  return names;
}

void take_buffer_list(grv_def& grv, const std::vector<std::string>& names) {
  shell::pattern_counters_record& counters = grv.pattern_counters;
  const std::size_t slots = std::min(names.size(), grv.Nom_fichier.size() - 1);
  for (std::size_t i = 0; i < slots; ++i) grv.Nom_fichier[i + 1] = names[i];
  counters.files_read = static_cast<int>(slots);
  counters.free_slot =
      counters.files_read == grv.program_paths.Max_Patterns ? counters.free_slot : 1;
  if (counters.files_read == 1) counters.current_pattern = 1;
  grv.file_status.read_ok = 1;
  grv.analysis_state.list_loading = 1;
}

void read_buffer_file(grv_def& grv) {
  const std::optional<std::vector<std::string>> names =
      read_buffer_list(grv, grv.file_names.current_file);
  if (names) take_buffer_list(grv, *names);
}

std::string fit_result_data_file(const std::string& result, std::string_view named) {
  const std::string name(common::trim(named));
  if (name.starts_with('/')) return name;
  std::string file, folder;
  common::split_path(result, file, folder);
  return folder + name;
}

std::optional<fit_result_source> read_fit_result_source(grv_def&, const std::string& path) {
  // A device or a FIFO is not read: a FIFO would wait for a program to write it.
  if (platform::written_in_place(platform::replacement_target(platform::normalise_path(path))))
    return std::nullopt;
  std::string text;
  if (!platform::read_text_file(path, text)) return std::nullopt;
  // The file's first lines, up to the header's counts after the leading comment lines that the
  // loader skips.
  constexpr std::size_t kCountLines = 6;
  common::line_cursor cursor(text);
  std::vector<std::string_view> lines;
  std::size_t comments = 0;
  for (std::string_view l; lines.size() < comments + kCountLines && cursor.next(l);) {
    const std::size_t first = l.find_first_not_of(' ');
    if (lines.size() == comments && first != std::string_view::npos &&
        (l[first] == '!' || l[first] == '#'))
      ++comments;
    lines.push_back(l);
  }
  const auto after_colon = [&](std::size_t number) -> std::optional<std::string> {
    if (number > lines.size()) return std::nullopt;
    const std::string_view l = lines[number - 1];
    const std::size_t colon = l.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return std::string(l.substr(colon + 1));
  };
  fit_result_source source{after_colon(2), after_colon(3), ""};
  // The header as the reader judges it: its line 1, and the counts of its lines 5 and 6.
  const auto counted = [&](std::size_t k) {
    return comments + k <= lines.size() &&
           fit_result_count(lines[comments + k - 1].substr(0, shell::kNameLength)).has_value();
  };
  std::string why;
  if (lines.size() == comments)
    why = "it is empty";
  else if (!counted(5))
    why = "its line " + std::to_string(comments + 5) + " gives no number of points";
  else if (!counted(6))
    why = "its line " + std::to_string(comments + 6) + " gives no number of peaks";
  if (!why.empty()) source.refusal = no_kind_text(path, "fit result", why);
  return source;
}

void recover_fit_results(grv_def& grv, const std::string& path, bool for_a_fit) {
  std::vector<std::string> pair{path};
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
    const std::string extension = common::lower_copy(path.substr(dot));
    // The fit writes its pair with these extensions, whatever the case of the one asked about.
    if (extension == ".new") pair.push_back(path.substr(0, dot) + ".tvx");
    if (extension == ".tvx") pair.push_back(path.substr(0, dot) + ".new");
  }
  std::vector<platform::FileSetRecovery> found;
  for (const std::string& file : pair)
    for (platform::FileSetRecovery& recovery :
         platform::recover_file_set(file, grv.fit_job.set_reads))
      if (!for_a_fit || !recovery.to_another_program) found.push_back(std::move(recovery));
  tell_fit_results_recoveries(grv, found);
}

namespace {

// What a recovery of the pair did, for a message; nothing for a record named before.
std::optional<std::string> fit_results_recovery_text(grv_def& grv,
                                                     const platform::FileSetRecovery& recovery) {
  using platform::FileSetRecovery;
  if (recovery.outcome == FileSetRecovery::none) return std::nullopt;
  if (recovery.outcome == FileSetRecovery::ignored) {
    std::vector<std::string>& named = grv.fit_job.records_named;
    if (std::find(named.begin(), named.end(), recovery.record) != named.end()) return std::nullopt;
    named.push_back(recovery.record);
  }
  const platform::FileSetRecoveryWords words = platform::file_set_recovery_words(recovery);
  const bool one = recovery.paths.size() == 1;
  std::string text = words.who + " " + words.what;
  switch (recovery.outcome) {
    case FileSetRecovery::completed:
      text += one ? ", it holds the later fit." : ", they hold the later fit.";
      break;
    case FileSetRecovery::undone:
    case FileSetRecovery::cleared:
      text += one ? ", it is as before it." : ", they are as before it.";
      break;
    case FileSetRecovery::failed: {
      const std::vector<std::string>& later = recovery.new_files;
      if (!later.empty())
        text += ": " + platform::file_set_names(later, true) +
                (later.size() == 1 ? " holds" : " hold") + " the later fit";
      text += ".";
      break;
    }
    default:
      text += ".";
      break;
  }
  return text;
}

}  // namespace

void tell_fit_results_recoveries(grv_def& grv,
                                 const std::vector<platform::FileSetRecovery>& recoveries) {
  std::string shown;
  for (const platform::FileSetRecovery& recovery : recoveries) {
    const std::optional<std::string> text = fit_results_recovery_text(grv, recovery);
    if (!text) continue;
    shown += (shown.empty() ? "" : "\n") + *text;
    shell::append_to_log(grv, {" => " + *text, " "});
  }
  if (!shown.empty())
    grv.analysis_state.message_answer =
        platform::message_box(shown, "Profile fitting", platform::kStyleExclamation);
}

}  // namespace plotter::files
