// The plot file ".grv" (see plot_file.h).
//
// The file is plain text, one record per line, each but the separators led by a label that ends
// in a colon; it holds the view and options of the plot and one row per pattern with its file,
// format code, options and title, and no data points.
//
// Names of data files are written so that they are found again from the plot file's folder (the
// data directory of the file): the bare name for a file in that folder, else the path relative
// to it, never cut to a field width. A name or title that is empty, holds a blank or begins with
// a double quote is written between double quotes (an inner quote doubled), so that every row
// keeps its eight words; a row of older files reads as before.
//
// What a slot holds (changed_points.h) tells what is kept of it. A curve made in the session (a
// calculated curve, the peaks or background points of a search, points picked, the curves of a
// fit set up with the mouse) keeps its row, and its points follow the colours in the section
// " CURVES:", with the row of the pattern it was made on, so that it takes that pattern's
// wavelength again; the section also holds the counts of the plot (patterns, the extra curve
// after them, files read). A pattern whose points are no longer those of its file (scaled,
// edited, moved apart from the plot's shifts) is there too, made on its own row: its file is
// loaded as any other and its points replaced, so that it stays the pattern of that file. So is a
// file's pattern that the opening would not give back as shown (moved by the shifts as another
// slot than its row's, a profile file's curves laid out for another window). Every other row is
// a file loaded again, whatever its name. Files without the section read as before.
#include "plotter/files/plot_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/line_cursor.h"
#include "common/text_helpers.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/files/file_problems.h"
#include "plotter/files/output_files.h"
#include "plotter/shell/changed_points.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/utilities.h"

namespace plotter::files {

namespace {

namespace fs = std::filesystem;
using common::kept_apart;
using shell::grv_def;

constexpr std::string_view kRowHeader =
    "    File_name     format   color  marker_type   marker_size    style   pen_width   title";
constexpr std::string_view kColorLabels[] = {
    "   main title             :  ", "   X legend               :  ",
    "   Y legend               :  ", "   X graduations          :  ",
    "   Y graduations          :  ", "   background screen color:  ",
    "   background text color  :  ", "   background plot color  :  ",
    "   plot frame color       :  "};
constexpr std::size_t kNameField = 16;
constexpr int kRowWords = 8;
constexpr float kFrameWidthMin = 0.2f, kFrameWidthMax = 0.8f, kFrameWidthDefault = 0.7f;

const std::string kSeparator(80, '-');

constexpr std::string_view kCurvesTitle = " CURVES:";
constexpr std::string_view kCountsLabel = " Patterns, extra curve, files read: ";
constexpr std::string_view kCurveLabel = " Curve (row, made on row, points): ";

// The nine colours of the plot in the order of their records.
std::vector<int*> plot_colors(grv_def& grv) {
  shell::plot_options_record& o = grv.plot_options;
  shell::main_window_record& w = grv.main_window;
  return {&o.text_colors[shell::kMainTitle],    &o.text_colors[shell::kXLegend],
          &o.text_colors[shell::kYLegend],      &o.text_colors[shell::kXGraduations],
          &o.text_colors[shell::kYGraduations], &w.screen_background_color,
          &w.text_background_color,             &w.plot_background_color,
          &w.frame_color};
}

// The five display options of slot k as the plot file stores them: the profile-file curves for
// code 11 (slots 1 to 4), the fit-result curves for code 12 (slots 1 to 5), else the slot's own.
struct option_refs {
  int& color;
  int& marker;
  float& size;
  int& style;
  int& pen_width;
};

option_refs options_of_row(grv_def& grv, int k, int code) {
  const std::size_t s = static_cast<std::size_t>(k);
  if (code == shell::kFormatProfileFile && k <= shell::kPrfCurves)
    return {grv.PRF_pattern_color[s], grv.PRF_marker_type[s], grv.PRF_marker_size[s],
            grv.PRF_pattern_style[s], grv.PRF_pattern_pen_width[s]};
  if (code == shell::kFormatFitResult && k <= shell::kTvxCurves)
    return {grv.TVX_pattern_color[s], grv.TVX_marker_type[s], grv.TVX_marker_size[s],
            grv.TVX_pattern_style[s], grv.TVX_pattern_pen_width[s]};
  return {grv.pattern_color[s], grv.marker_type[s], grv.marker_size[s], grv.pattern_style[s],
          grv.pattern_pen_width[s]};
}

// ---- Writing

// A word of a pattern row: as it is, or between double quotes when it would not stay one word.
std::string row_word(std::string_view text) {
  if (!text.empty() && text.find(' ') == std::string_view::npos && text.front() != '"')
    return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// An absolute, normalised path without a final separator.
fs::path absolute_path(const std::string& path) {
  fs::path p(platform::normalise_path(path));
  if (p.is_relative()) p = fs::path(platform::current_folder()) / p;
  std::string text = p.lexically_normal().generic_string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

// The name under which a row finds its file again from the data directory.
std::string name_from_folder(const std::string& file, const std::string& folder) {
  const std::string path(common::trim(file));
  if (path.empty()) return path;
  const fs::path target = absolute_path(path);
  const fs::path relative = target.lexically_relative(absolute_path(folder.empty() ? "." : folder));
  return (relative.empty() ? target : relative).generic_string();
}

// The file that the row of slot s names: the loaded profile file or fit-result file for their
// codes (the loader keeps its path in slot 1), else the slot's own file.
std::string file_of_slot(const grv_def& grv, int s, int code) {
  const auto loaded = [&](const std::string& bare) {
    if (grv.Format_fichier[1] == code && !common::trim(grv.Nom_fichier[1]).empty())
      return grv.Nom_fichier[1];
    return bare;
  };
  if (code == shell::kFormatProfileFile) return loaded(grv.file_names.prf_file_name);
  if (code == shell::kFormatFitResult) return loaded(grv.file_names.data_file_name);
  return grv.Nom_fichier[static_cast<std::size_t>(s)];
}

std::string pattern_row(grv_def& grv, int s, const std::string& folder) {
  const int code = grv.Format_fichier[static_cast<std::size_t>(s)];
  const option_refs o = options_of_row(grv, s, code);
  std::string name = row_word(name_from_folder(file_of_slot(grv, s, code), folder));
  if (name.size() < kNameField) name.resize(kNameField, ' ');
  const std::string title(common::trim_right(grv.Titre_fichier[static_cast<std::size_t>(s)]));
  return "  " + name +
         common::fmt("(I3,2X,I10,2X,I6)", kept_apart(code), kept_apart(o.color),
                     kept_apart(o.marker)) +
         std::string(8, ' ') + shell::readable_real(o.size, 5, 2) +
         common::fmt("(8X,I3,8X,I3)", kept_apart(o.style), kept_apart(o.pen_width)) +
         std::string(8, ' ') + row_word(title);
}

// The slots of the loaded patterns and the extra curve, in the direction of the plot order
// (ascending when no plot was drawn yet): the slots loaded now, also when a command added one
// since the last drawing.
std::vector<int> slots_in_plot_order(const grv_def& grv) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  const int slots = std::min({grv.X.slots(), static_cast<int>(grv.Format_fichier.size()) - 1,
                              static_cast<int>(grv.Titre_fichier.size()) - 1,
                              c.pattern_count + c.extra_curves});
  std::vector<int> order;
  for (int j = 1; j <= slots; ++j) order.push_back(j);
  if (grv.plot_options.order_step < 0) std::reverse(order.begin(), order.end());
  return order;
}

// Whether slot s is one of the curves of the loaded profile file or fit result, which the file of
// its row gives back.
bool curve_of_loaded_file(const grv_def& grv, int s) {
  const int code = grv.Format_fichier[static_cast<std::size_t>(s)];
  const shell::reflection_state_record& r = grv.reflection_state;
  return (code == shell::kFormatProfileFile && r.prf_loaded != 0 && s <= shell::kPrfCurves) ||
         (code == shell::kFormatFitResult && r.tvx_loaded != 0 && s <= shell::kTvxCurves);
}

// Whether slot s is a curve kept with its points and not loaded: one made in the session, which
// no file gives back.
bool kept_with_points(const grv_def& grv, int s) {
  return shell::slot_origin(grv, s) == shell::kMadeInSession;
}

// The X window as the plot file gives it back.
float window_as_read(float value) {
  float read = value;
  common::read_free(shell::readable_real(value, 15, 5), read);
  return read;
}

// Whether slot s, loaded from its file, is not what the file gives back with the plot's shifts
// and offsets once the plot file is opened in slot `row`: changed in place, moved by the shifts
// as the slot it stands in and not as that row, or (the difference curve and the ticks of a
// profile file) laid out for a window that holds other points than the plot's. The abscissae of
// the observed curve that the layout went by are known while that curve is the file's.
bool points_of_file_changed(const grv_def& grv, int s, int row) {
  if (shell::points_changed(grv, s)) return true;
  const shell::plot_options_record& o = grv.plot_options;
  if (row != s && (o.x_shift != 0 || o.y_shift != 0)) return true;
  const shell::reflection_state_record& r = grv.reflection_state;
  const int laid_out = r.prf_slots();
  if (r.prf_loaded == 0 || s < 3 || s > laid_out || !curve_of_loaded_file(grv, s)) return false;
  if (shell::points_changed(grv, 1)) return true;
  const shell::plot_frame_record& f = grv.plot_frame;
  const shell::analysis_state_record& a = grv.analysis_state;
  return !shell::same_points_inside(grv, a.prf_layout_xmin, a.prf_layout_xmax,
                                    window_as_read(f.window_xmin), window_as_read(f.window_xmax),
                                    o.x_offset);
}

// The shortest text that reads back as the value.
std::string real_text(float value) {
  char text[32];
  const std::to_chars_result r = std::to_chars(std::begin(text), std::end(text), value);
  return std::string(text, r.ptr);
}

// The section of the curves kept with their points, for the slots in the order of their rows;
// nothing when every row gives its slot back and the counts are those of the rows. A pattern
// whose points are no longer its file's is made on its own row: its file is loaded, then its
// points replaced. A value that is no finite number cannot be written: `refused` then names the
// curve.
std::vector<std::string> curve_section(const grv_def& grv, const std::vector<int>& rows,
                                       std::string& refused) {
  const shell::pattern_counters_record& c = grv.pattern_counters;
  const int count = static_cast<int>(rows.size());
  std::vector<std::string> lines;
  for (int row = 1; row <= count; ++row) {
    const int s = rows[static_cast<std::size_t>(row - 1)];
    int made_on_row = 0;
    if (kept_with_points(grv, s)) {
      const int pattern = grv.search_pattern[static_cast<std::size_t>(s)];
      const auto made_on = std::find(rows.begin(), rows.end(), pattern);
      if (pattern != 0 && made_on != rows.end())
        made_on_row = static_cast<int>(made_on - rows.begin()) + 1;
    } else if (points_of_file_changed(grv, s, row)) {
      made_on_row = row;
    } else {
      continue;
    }
    const int n = std::clamp(grv.nombre_de_points[static_cast<std::size_t>(s)], 0, grv.X.points());
    lines.push_back(std::string(kCurveLabel) +
                    common::fmt("(3I6)", kept_apart(row), kept_apart(made_on_row), kept_apart(n)));
    for (int i = 1; i <= n; ++i) {
      const float x = grv.X(i, s), y = grv.Y(i, s);
      if (!std::isfinite(x) || !std::isfinite(y)) {
        refused = "the point " + std::to_string(i) + " of " +
                  std::string(common::trim(grv.Titre_fichier[static_cast<std::size_t>(s)])) +
                  " is out of range";
        return {};
      }
      lines.push_back("  " + real_text(x) + "  " + real_text(y));
    }
  }
  // The extra curve is the last slot: it is counted as such only while it is the last row.
  const int extra = c.extra_curves == 1 && !rows.empty() && rows.back() == c.pattern_count + 1 ? 1 : 0;
  if (lines.empty() && extra == 0) return {};
  lines.insert(lines.begin(), std::string(kCountsLabel) +
                                  common::fmt("(3I6)", kept_apart(count - extra), kept_apart(extra),
                                              kept_apart(std::clamp(c.files_read, 0, count))));
  lines.insert(lines.begin(), std::string(kCurvesTitle));
  return lines;
}

int data_kind_code(const grv_def& grv) {
  const shell::reflection_state_record& r = grv.reflection_state;
  if (r.cw_data != 0) return 0;
  if (r.tof_data != 0) return 1;
  if (r.energy_data != 0) return 2;
  return 0;
}

// ---- Reading

// The words of a line separated by blanks; a word that begins with a double quote runs to the
// closing quote (two quotes inside stand for one) and loses its quotes.
std::vector<std::string> row_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += line[i++];
      }
      while (i < line.size() && line[i] != ' ') word += line[i++];
    } else {
      while (i < line.size() && line[i] != ' ') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// What follows the first colon of a line (the whole line without one), without trailing blanks.
std::string_view value_part(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) line.remove_prefix(colon + 1);
  return common::trim_right(line);
}

// A legend: the value part without the one blank that the writer puts after the colon.
std::string legend_value(std::string_view line) {
  std::string_view value = value_part(line);
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return std::string(value);
}

int word_count(std::string_view text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size();) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) break;
    ++n;
    while (i < text.size() && text[i] != ' ') ++i;
  }
  return n;
}

class plot_file_reader {
 public:
  // The lines of the text are found as they are read.
  plot_file_reader(grv_def& grv, std::string_view text) : grv_(grv), lines_(text) {}

  // Reads the records into the state; false when the file cannot be used.
  bool read() {
    try {
      return read_records();
    } catch (const common::field_error&) {
      return false;
    }
  }

  // The values refused on the way (each with its line), their defaults kept.
  const std::vector<std::string>& problems() const { return problems_; }
  // The curves kept with their points.
  const plot_file_curves& curves() const { return kept_; }

 private:
  bool next(std::string& line) {
    std::string_view text;
    if (!lines_.next(text)) return false;
    line = text;
    return true;
  }
  // The value part of the next line; nothing at the end of the file.
  std::optional<std::string> next_value() {
    std::string line;
    if (!next(line)) return std::nullopt;
    return std::string(value_part(line));
  }

  bool read_records() {
    grv_def& grv = grv_;
    shell::plot_frame_record& f = grv.plot_frame;
    shell::plot_options_record& o = grv.plot_options;
    std::string line;

    // X space and data kind.
    std::optional<std::string> v = next_value();
    if (!v) return false;
    int space = 0, kind = 0;
    const int words = word_count(*v);
    if (words == 0) return false;
    if (words == 1)
      common::read_free(*v, space);
    else
      common::read_free(*v, space, kind);
    if (space != 1 || kind < 0 || kind > 2) return false;
    constexpr shell::data_kind kKinds[] = {shell::data_kind::constant_wavelength,
                                           shell::data_kind::time_of_flight,
                                           shell::data_kind::energy};
    shell::set_data_kind(grv, kKinds[kind]);
    grv.pattern_counters.x_space = 1;

    // Legends.
    if (!next(line)) return false;
    grv.plot_legends.held_main_title = legend_value(line);
    if (!next(line)) return false;
    grv.plot_legends.x_legend = legend_value(line);
    if (!next(line)) return false;
    grv.plot_legends.y_legend = legend_value(line);

    // The plot window: an unreadable X pair is passed over (a good pattern row makes the file
    // good again).
    if (!(v = next_value())) return false;
    try {
      common::read_free(*v, f.window_xmin, f.window_xmax);
    } catch (const common::field_error&) {
      grv.file_status.read_ok = 0;
    }
    if (!(v = next_value())) return false;
    common::read_free(*v, f.window_ymin, f.window_ymax);
    o.zoomed = 1;
    shell::file_status_record& all = grv.file_status;
    all.all_xmin = f.window_xmin;
    all.all_xmax = f.window_xmax;
    all.all_ymin = f.window_ymin;
    all.all_ymax = f.window_ymax;

    // Shifts, offsets, graduations, text and grid switches.
    if (!(v = next_value())) return false;
    common::read_free(*v, o.x_shift, o.y_shift);
    if (!(v = next_value())) return false;
    common::read_free(*v, o.x_offset, o.y_offset);
    if (!(v = next_value())) return false;
    int graduations[2] = {};
    common::read_free(*v, graduations[0], graduations[1]);
    for (int k = 0; k < 2; ++k) {
      // A count outside 0 (automatic) to kMaxGraduations leaves its axis automatic.
      if (graduations[k] < 0 || graduations[k] > shell::kMaxGraduations) {
        problem(std::string("the number of ") + (k == 0 ? "X" : "Y") + " graduations " +
                std::to_string(graduations[k]) + " is not from 0 to " +
                std::to_string(shell::kMaxGraduations));
        graduations[k] = 0;
      }
    }
    f.nb_x_graduations = graduations[0];
    f.nb_y_graduations = graduations[1];
    f.x_graduations_auto = f.nb_x_graduations == 0 ? 1 : 0;
    f.y_graduations_auto = f.nb_y_graduations == 0 ? 1 : 0;
    int switches[4] = {};
    if (!(v = next_value())) return false;
    common::read_free(*v, switches[0], switches[1], switches[2], switches[3]);
    f.write_x_graduations = switches[0] == 1 ? 1 : 0;
    f.write_y_graduations = switches[1] == 1 ? 1 : 0;
    o.write_negative_graduations = switches[2] == 1 ? 1 : 0;
    o.write_section_legends = switches[3] == 1 ? 1 : 0;
    if (!(v = next_value())) return false;
    common::read_free(*v, switches[0], switches[1]);
    f.grid_x = switches[0] == 1 ? 1 : 0;
    f.grid_y = switches[1] == 1 ? 1 : 0;

    // Frame width.
    if (!(v = next_value())) return false;
    float width = 0;
    common::read_free(*v, width);
    if (!(width >= kFrameWidthMin && width <= kFrameWidthMax)) width = kFrameWidthDefault;
    f.frame_width = width;
    f.frame_left = 0.5f - width / 2;
    f.frame_right = 0.5f + width / 2;
    f.frame_width_unit = 0.01f * width;

    // Hidden parts and 3D lines.
    if (!(v = next_value())) return false;
    int hidden = 0, step = 0;
    if (word_count(*v) >= 2)
      common::read_free(*v, hidden, step);
    else
      common::read_free(*v, hidden);
    o.hidden_parts_shown = hidden == 1 ? 0 : 1;
    o.lines3d_step = step;
    o.lines3d_on = step != 0 ? 1 : 0;

    // Data directory.
    if (!(v = next_value())) return false;
    const std::string folder = common::with_trailing_separator(common::trim(*v));
    grv.program_paths.working_folder = folder;

    // The separator and the column header.
    if (!next(line) || !next(line)) return false;
    bool rows_ended_by_file = true;
    const int count = read_rows(folder, rows_ended_by_file);
    if (count < 0) return false;

    if (!rows_ended_by_file) {
      // The line that ended the rows was the separator; then the title of the colours.
      if (!next(line)) return false;
      for (int* color : plot_colors(grv)) {
        if (!(v = next_value())) return false;
        common::read_free(*v, *color);
      }
      if (!read_curves(count) || !read_fonts()) return false;
    }
    grv.pattern_counters.free_slot = count != grv.program_paths.Max_Patterns ? 1 : 0;
    grv.pattern_counters.files_read = count;
    return count > 0;
  }

  // The pattern rows, up to a line that does not hold eight words. The number of rows taken, or
  // -1 for a row that cannot be read.
  int read_rows(const std::string& folder, bool& ended_by_file) {
    grv_def& grv = grv_;
    const int capacity = grv.program_paths.Max_Patterns;
    int count = 0, rows = 0, common_color = 0;
    bool same_color = true, dropped = false;
    std::string line;
    ended_by_file = true;
    while (next(line)) {
      const std::vector<std::string> words = row_words(line);
      if (static_cast<int>(words.size()) != kRowWords) {
        ended_by_file = false;
        break;
      }
      int code = 0, color = 0, marker = 0, style = 0, pen_width = 0;
      float size = 0;
      try {
        common::read_free(words[1], code);
        common::read_free(words[2], color);
        common::read_free(words[3], marker);
        common::read_free(words[4], size);
        common::read_free(words[5], style);
        common::read_free(words[6], pen_width);
      } catch (const common::field_error&) {
        return -1;
      }
      grv.file_status.read_ok = 1;
      if (rows++ == 0) common_color = color;
      same_color = same_color && color == common_color;
      if (count == capacity) {
        dropped = true;
        continue;
      }
      const int k = ++count;
      const std::size_t s = static_cast<std::size_t>(k);
      const std::string& name = words[0];
      grv.Nom_fichier[s] = name.empty() || name.front() == '/' ? name : folder + name;
      grv.Format_fichier[s] = code;
      grv.Titre_fichier[s] = words[7];
      const option_refs o = options_of_row(grv, k, code);
      o.color = color;
      o.marker = marker;
      o.size = size;
      o.style = style;
      o.pen_width = pen_width;
    }
    grv.plot_options.lines3d_color = same_color ? common_color : 0;
    if (dropped) {
      grv.analysis_state.message_answer = platform::message_box(
          " !! Increase MaxPoints in " + grv.program_paths.settings_file_path +
              " to plot all the data files !!",
          "");
    }
    return count;
  }

  // The section of the curves kept with their points, after the colours, for the `count` rows
  // read; none in older files. A curve of a row that was not read (beyond the slots) is passed
  // over. False for a section that cannot be read.
  bool read_curves(int count) {
    std::string line;
    do {
      if (!next(line)) return true;
    } while (common::trim(line).empty());
    if (common::trim_right(line) != kCurvesTitle) {
      lines_.back();  // the font section begins there
      return true;
    }
    if (!next(line) || !line.starts_with(kCountsLabel)) return false;
    plot_file_curves& kept = kept_;
    common::read_free(value_part(line), kept.patterns, kept.extra_curves, kept.files_read);
    // Compared without adding the counts read, which may be any int.
    kept.counted = kept.patterns >= 0 && kept.extra_curves >= 0 && kept.extra_curves <= 1 &&
                   kept.patterns == count - kept.extra_curves && kept.files_read >= 0 &&
                   kept.files_read <= count;
    if (!kept.counted) problem("the counts of the plot are not those of its rows");
    while (next(line)) {
      if (!line.starts_with(kCurveLabel)) {
        lines_.back();
        break;
      }
      kept_curve curve;
      int points = 0;
      common::read_free(value_part(line), curve.slot, curve.made_on, points);
      if (points < 0) return false;
      // A point a line: the lines read give the room, not the count announced.
      for (int i = 0; i < points; ++i) {
        float x = 0, y = 0;
        if (!next(line)) return false;
        common::read_free(line, x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        curve.x.push_back(x);
        curve.y.push_back(y);
      }
      if (curve.slot < 1 || curve.slot > count) continue;
      curve.of_its_file = curve.made_on == curve.slot;
      if (curve.made_on < 0 || curve.made_on > count || curve.of_its_file) curve.made_on = 0;
      kept.curves.push_back(std::move(curve));
    }
    return true;
  }

  // The font section after the colours: two lines of any content, then the five font numbers.
  // Blank lines after the colours do not begin it.
  bool read_fonts() {
    std::string line;
    do {
      if (!next(line)) return true;
    } while (common::trim(line).empty());
    if (!next(line)) return false;
    for (int k = 1; k <= shell::kTextItems; ++k) {
      const std::optional<std::string> v = next_value();
      if (!v) return false;
      int number = 0;
      common::read_free(*v, number);
      shell::apply_font_number(grv_.plot_options.fonts[k], number);
    }
    return true;
  }

  // Notes a value of the line just read that is refused.
  void problem(const std::string& what) {
    problems_.push_back(" line " + std::to_string(lines_.line()) + ": " + what +
                        "; the default is kept");
  }

  grv_def& grv_;
  common::line_cursor lines_;
  std::vector<std::string> problems_;
  plot_file_curves kept_;
};

}  // namespace

std::string plot_file_text(grv_def& grv, const std::string& folder, std::string* refused) {
  const shell::plot_frame_record& f = grv.plot_frame;
  const shell::plot_options_record& o = grv.plot_options;
  const shell::plot_legends_record& l = grv.plot_legends;
  const auto pair = [](float a, float b) {
    return "  " + shell::readable_real(a, 15, 5) + "  " + shell::readable_real(b, 15, 5);
  };
  const auto on = [](int v) { return v != 0 ? 1 : 0; };
  std::vector<std::string> lines = {
      " X_space: " + common::fmt("(2I3)", 1, data_kind_code(grv)),
      " Main legend: " + std::string(common::trim_right(l.main_title)),
      " X legend: " + std::string(common::trim_right(l.x_legend)),
      " Y legend: " + std::string(common::trim_right(l.y_legend)),
      " Xmin Xmax:         " + pair(f.window_xmin, f.window_xmax),
      " Ymin Ymax:         " + pair(f.window_ymin, f.window_ymax),
      " X_shift Y_shift:   " + pair(o.x_shift, o.y_shift),
      " X_offset Y_offset: " + pair(o.x_offset, o.y_offset),
      " X and Y graduations: " +
          common::fmt("(2I3)", kept_apart(f.x_graduations_auto != 0 ? 0 : f.nb_x_graduations),
                      kept_apart(f.y_graduations_auto != 0 ? 0 : f.nb_y_graduations)),
      " Write text (X grad., Y grad. , Yneg. grad. , file_name): " +
          common::fmt("(4I3)", on(f.write_x_graduations), on(f.write_y_graduations),
                      on(o.write_negative_graduations), on(o.write_section_legends)),
      " Grid (X and Y):                 " + common::fmt("(2I3)", on(f.grid_x), on(f.grid_y)),
      " Frame width [0.2-0.8]:          " + shell::readable_real(f.frame_width, 3, 2),
      " Hidden part / 3Dlines step:     " +
          common::fmt("(2(2X,I3))", o.hidden_parts_shown != 0 ? 0 : 1, kept_apart(o.lines3d_step)),
      " Data directory:                 " + common::name_field(folder, shell::kNameLength),
      kSeparator,
      std::string(kRowHeader)};
  const std::vector<int> rows = slots_in_plot_order(grv);
  for (const int s : rows) lines.push_back(pattern_row(grv, s, folder));
  lines.push_back(kSeparator);
  lines.push_back(" COLORS:");
  const std::vector<int*> colors = plot_colors(grv);
  for (std::size_t k = 0; k < colors.size(); ++k)
    lines.push_back(std::string(kColorLabels[k]) + common::fmt("(I10)", kept_apart(*colors[k])));
  std::string why;
  const std::vector<std::string> curves = curve_section(grv, rows, why);
  if (!why.empty()) {
    if (refused != nullptr) *refused = why;
    return {};
  }
  lines.insert(lines.end(), curves.begin(), curves.end());
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return text;
}

shell::command_outcome write_plot_file(grv_def& grv) {
  using shell::command_outcome;
  if (grv.pattern_counters.x_space != 1) {
    const std::string text = "Please plot in 2Theta/TOF/Energy space !";
    grv.analysis_state.message_answer = platform::message_box(text, "");
    shell::log_warning(grv, text);
    return command_outcome::refused;
  }
  std::optional<chosen_file> file = choose_file_to_save(
      grv, "Select a file name to save the plot:", {"Graventa file (*.grv)", "*.GRV"}, true);
  if (!file) return command_outcome::cancelled;
  if (file->name.find('.') == std::string::npos) {
    const std::string completed = file->path + ".GRV";
    if (!may_write_completed_name(completed)) return command_outcome::cancelled;
    file = take_chosen_path(grv, completed);
  }
  grv.file_names.grv_file_name = file->path;
  std::string refused;
  const std::string text = plot_file_text(grv, grv.program_paths.working_folder, &refused);
  if (!refused.empty()) {
    grv.file_status.io_status = 1;
    report_file_problem(grv, file->path, "The plot file is not written: " + refused + ".");
    return command_outcome::failed;
  }
  if (!write_text_file(grv, file->path, text, false, "it is left as it was"))
    return command_outcome::failed;
  grv.analysis_state.message_answer =
      platform::message_box(file->name + " file has been created", "");
  return command_outcome::done;
}

plot_file_curves read_plot_file(grv_def& grv) {
  const std::string path(common::trim(grv.file_names.current_file));
  std::string text;
  grv.file_status.read_ok = 1;
  if (path.empty() || platform::folder_exists(path) || !platform::read_text_file(path, text)) {
    grv.file_status.read_ok = 0;
    return {};
  }
  plot_file_reader reader(grv, text);
  if (!reader.read()) grv.file_status.read_ok = 0;
  if (!reader.problems().empty()) {
    std::string message = "! Problem in the plot file " + path + " !";
    for (const std::string& p : reader.problems()) message += "\n" + p;
    grv.analysis_state.message_answer =
        platform::message_box(message, "Graventa", platform::kStyleExclamation);
    shell::log_message(grv, message);
  }
  return grv.file_status.read_ok != 0 ? reader.curves() : plot_file_curves{};
}

}  // namespace plotter::files
