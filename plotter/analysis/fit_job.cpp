// The profile-fit job (see profile_fit.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/free_format.h"
#include "common/text_helpers.h"
#include "platform/file_set.h"
#include "platform/system.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/fit_output.h"
#include "plotter/analysis/fit_reports.h"
#include "plotter/analysis/fit_setup_dialogs.h"
#include "plotter/analysis/marquardt.h"
#include "plotter/analysis/profile_fit.h"
#include "plotter/analysis/slots.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/file_problems.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/kept_session.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/menu_state.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/start_up.h"

namespace plotter::analysis {

using common::fmt;
using common::fmt_widened;
using shell::grv_def;

namespace {

constexpr int kSourceScreen = 1, kSourcePeakList = 2, kSourceInputFile = 3;
constexpr int kFewPeaksForCurves = 16;  // per-peak curves only below this many peaks

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The part of a name up to, not including, its first "." (the folder is kept as it is).
std::string up_to_first_dot(const std::string& path) {
  std::string name, folder;
  common::split_path(path, name, folder);
  const std::size_t dot = name.find('.');
  return folder + (dot == std::string::npos ? name : name.substr(0, dot));
}

std::string folder_of(const std::string& path) {
  std::string name, folder;
  common::split_path(path, name, folder);
  return folder;
}

std::string working_folder(const grv_def& grv) {
  const std::string& folder = grv.program_paths.working_folder;
  return folder.empty() ? platform::current_folder() : common::with_trailing_separator(folder);
}

int current_slot(const grv_def& grv) {
  const int c = grv.pattern_counters.current_pattern;
  return c >= 1 && c < static_cast<int>(grv.Nom_fichier.size()) ? c : 1;
}

// A fit that cannot be made: a message box and, with logging on, the message in the log; the
// fit's message window (while it is open) and the files of its job (while they are written) end
// with it.
void fit_warning(grv_def& grv, const std::string& text, const std::string& title) {
  platform::message_box(text, title, platform::kStyleExclamation);
  shell::log_message(grv, std::string(common::trim(text)));
  end_fit_job_with(grv, text);
}

// ---- The input file

// Reads the next line that is not a comment, left-adjusted and cut to 132 characters.
bool read_pik_line(grv_def& grv, int unit, std::string& buffer) {
  std::string line;
  while (grv.units.read_line(unit, line)) {
    std::string adjusted(common::trim_left(line));
    if (!adjusted.empty() && adjusted[0] == '!') continue;
    if (adjusted.size() > shell::kFitTitleLength) adjusted.resize(shell::kFitTitleLength);
    buffer = adjusted;
    return true;
  }
  return false;
}

// A fault in the input file: what is wrong, and where.
struct pik_fault {
  std::string text;
  int line = 0;
};

// Reads the values of the next line; a missing line or a bad value is a fault.
template <class... T>
std::optional<pik_fault> read_values(grv_def& grv, const char* what, T&... targets) {
  std::string line;
  if (!read_pik_line(grv, kFitInputUnit, line))
    return pik_fault{std::string("the file ends before ") + what, grv.units.lines_read(kFitInputUnit)};
  try {
    common::read_free(line, targets...);
  } catch (const common::field_error& e) {
    return pik_fault{std::string(what) + ": " + e.reason(), grv.units.lines_read(kFitInputUnit)};
  }
  return std::nullopt;
}

// The input file holds a line longer than any of its lines can be (a file without line ends):
// it is read no further.
pik_fault long_line_fault(const grv_def& grv) {
  return pik_fault{"the line is longer than " + std::to_string(platform::kMaxLineLength) +
                       " characters",
                   grv.units.long_line()};
}

// Shows a fault of the input file (the message names the file and the line) and logs it.
void report_pik_fault(grv_def& grv, const std::string& text, const std::string& path,
                      const pik_fault& fault) {
  const std::string where = file_name_of(path) + ", line " + std::to_string(fault.line) + ": " + fault.text;
  platform::message_box(text + "\n" + where, "Profile fitting input file", platform::kStyleExclamation);
  shell::append_to_log(grv, {" => " + text + " " + where, " "});
}

// Line 1 (title) and line 2 (header) of a job into fit_control; the peak count of the set-up
// and the constraint switch follow the header.
std::optional<pik_fault> read_job_header(grv_def& grv) {
  shell::fit_control_record& c = grv.fit_control;
  std::string title;
  if (!read_pik_line(grv, kFitInputUnit, title))
    return pik_fault{"the file ends before the title", grv.units.lines_read(kFitInputUnit)};
  c.title = std::string(common::trim_right(title));
  int constraint = 0;
  if (auto f = read_values(grv, "the header line", c.Ang_init, c.Ang_fin, c.Nbac, c.Npeak, c.Ncyc,
                           c.Inte, c.Inst, c.Jobt, c.Cont, c.Weight, c.Corr, constraint))
    return f;
  c.constraint_switch = constraint != 0 ? 1 : 0;
  grv.analysis_state.nb_fit_peaks = c.Npeak;
  return std::nullopt;
}

// The rest of a job: wavelengths, the nine global lines, the background and the peaks, checked
// against the capacities and the model's needs.
std::optional<pik_fault> read_job_body(grv_def& grv, std::string& message) {
  shell::fit_control_record& c = grv.fit_control;
  shell::fit_parameters_record& p = grv.fit_parameters;
  const int header_line = grv.units.lines_read(kFitInputUnit);
  message = "! Unknown format !";
  if (auto f = read_values(grv, "the wavelengths", c.lambda1, c.lambda2)) return f;
  c.wavelength_ratio = c.lambda1 != 0 ? c.lambda2 / c.lambda1 : 1.0f;
  if (c.Nbac > shell::kFitBackgroundPoints) {
    message = " ! WARNING: too many background parameters !";
    return pik_fault{"Nbac = " + std::to_string(c.Nbac) + ", at most 30", header_line};
  }
  if (c.Nbac < 2) return pik_fault{"Nbac = " + std::to_string(c.Nbac) + ", at least 2", header_line};
  if (c.Npeak < 0 || c.Npeak > shell::kFitPeaks)
    return pik_fault{"Npeak = " + std::to_string(c.Npeak) + ", at most 100", header_line};
  if (c.Jobt < 1 || c.Jobt > 3)
    return pik_fault{"Jobt = " + std::to_string(c.Jobt) + ", not 1, 2 or 3", header_line};
  if (c.Jobt != 2 && !(c.lambda1 > 0 && c.lambda2 > 0))
    return pik_fault{"a doublet needs two wavelengths above 0", header_line + 1};
  for (int k = 1; k <= kFitGlobals; ++k)
    if (auto f = read_values(grv, "a global parameter line", p.value[at(k)], p.refine_flag[at(k)]))
      return f;
  for (int b = 1; b <= c.Nbac; ++b) {
    const int k = kFitFirstBackground + b - 1;
    if (auto f = read_values(grv, "a background line", c.background_positions[at(b)],
                             p.value[at(k)], p.refine_flag[at(k)]))
      return f;
    if (b > 1 && !(c.background_positions[at(b)] > c.background_positions[at(b - 1)]))
      return pik_fault{"the background positions do not ascend", grv.units.lines_read(kFitInputUnit)};
  }
  for (int n = 1; n <= c.Npeak; ++n) {
    const int k = fit_peak_parameter(c.Nbac, n);
    if (auto f = read_values(grv, "a peak line", p.value[at(k)], p.value[at(k + 1)],
                             p.value[at(k + 2)], p.value[at(k + 3)], p.refine_flag[at(k)],
                             p.refine_flag[at(k + 1)], p.refine_flag[at(k + 2)],
                             p.refine_flag[at(k + 3)]))
      return f;
  }
  c.Ang_init = std::min(c.Ang_init, c.background_positions[1]);
  c.Ang_fin = std::max(c.Ang_fin, c.background_positions[at(c.Nbac)]);
  if (c.Jobt == 2) {
    p.value[kFitRatio] = 0;
    p.refine_flag[kFitRatio] = 0;
  }
  return std::nullopt;
}

// ---- The job

struct fit_points {
  std::vector<float> x, observed, calculated, weights;
  int count = 0;
};

void write_job_header(grv_def& grv, const std::string& title) {
  const shell::fit_control_record& c = grv.fit_control;
  const std::vector<std::string> lines{
      " ", " ",
      "            ------------------------------------ ",
      "                  --- PROGRAM: TAVEX ---",
      "                 (version 3.0 October 1998) ",
      "            ------------------------------------ ",
      "",
      " => TITLE: " + title,
      "",
      " => 2Theta range, peaks and cycles read ",
      " => 2Theta(init)    : " + fmt_widened("(F8.3)", c.Ang_init),
      " => 2Theta(fin )    : " + fmt_widened("(F8.3)", c.Ang_fin),
      " => Number of peaks : " + fmt_widened("(I5)", grv.analysis_state.nb_fit_peaks),
      " => Number of background points : " + fmt_widened("(I5)", c.Nbac),
      " => Number of cycles: " + fmt_widened("(I5)", c.Ncyc)};
  write_fit_listing(grv, lines);
  shell::append_to_log(grv, lines);
  for (int unit : {kFitSummaryUnit, kFitReflectionUnit})
    write_fit_file(grv, unit, {"", " => TITLE: " + title});
}

void write_parameter_description(grv_def& grv) {
  const shell::fit_control_record& c = grv.fit_control;
  const shell::fit_parameters_record& p = grv.fit_parameters;
  auto global = [&](int k) {
    return std::string(fit_global_label(k)) +
           fmt_widened("(F12.4,I3)", p.value[at(k)], p.refine_flag[at(k)]);
  };
  std::vector<std::string> lines{"", " => Global parameters                 Flag", global(1),
                                 global(2), global(3), "",
                                 "      Profile Parameters for Pseudo-Voigt",
                                 "        pV(x) = ETA* L(x) + (1-ETA)* G(x)",
                                 "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT",
                                 "    ETA  = Eta0 + X * 2T ", ""};
  for (int k = kFitU; k <= kFitX; ++k) lines.push_back(global(k));
  lines.insert(lines.end(), {"", " => Background parameters", "      Scatt. Variable     Background  Flag"});
  for (int b = 1; b <= c.Nbac; ++b) {
    const int k = kFitFirstBackground + b - 1;
    lines.push_back(fmt_widened("(2F18.4,I4)", c.background_positions[at(b)], p.value[at(k)],
                                p.refine_flag[at(k)]));
  }
  lines.insert(lines.end(),
               {"", "    Position    Intensity    D-Gamma       D-Eta          Flags", ""});
  for (int n = 1; n <= c.Npeak; ++n) {
    const int k = fit_peak_parameter(c.Nbac, n);
    lines.push_back(fmt_widened("(F12.4,F12.0,2F12.4,5X,4I3)", p.value[at(k)],
                                p.value[at(k + 1)], p.value[at(k + 2)], p.value[at(k + 3)],
                                p.refine_flag[at(k)], p.refine_flag[at(k + 1)],
                                p.refine_flag[at(k + 2)], p.refine_flag[at(k + 3)]));
  }
  lines.insert(lines.end(), {"",
                             " => Total number of refined parameters: " +
                                 fmt_widened("(I4)", c.refined_count),
                             ""});
  write_fit_listing(grv, lines);
  shell::append_to_log(grv, lines);
}

// What the fitted pattern owns besides its points: its wavelength, p1 and diffractometer, which
// go with its data in their kind.
struct pattern_values {
  float wavelength = 0, p1 = 0;
  int diffractometer = 0;
  shell::data_kind kind = shell::data_kind::constant_wavelength;
};

pattern_values values_of(const grv_def& grv, int j) {
  return {shell::coefficient_of(grv, shell::coefficient::wavelength, j),
          shell::coefficient_of(grv, shell::coefficient::p1, j),
          j >= 1 && at(j) < grv.Diffractometer.size() ? grv.Diffractometer[at(j)] : 0,
          shell::raw_data_kind(grv)};
}

// Slot j, filled anew by the loader with the fitted pattern's own data or its result, takes the
// pattern's values back, the wavelength and p1 through the one routine that gives them. Data that
// came in another kind keep none: a wavelength or p1 is of its kind's relation, and the next X
// space asks for theirs, as for any file opened.
void give_values(grv_def& grv, int j, const pattern_values& v) {
  if (shell::raw_data_kind(grv) != v.kind) return;
  shell::set_pattern_coefficient(grv, j, shell::coefficient::wavelength, v.wavelength);
  shell::set_pattern_coefficient(grv, j, shell::coefficient::p1, v.p1);
  if (j >= 1 && at(j) < grv.Diffractometer.size()) grv.Diffractometer[at(j)] = v.diffractometer;
}

// The drawing style of slot j.
struct curve_style {
  int colour = 0, marker = 0, style = 0, pen_width = 0;
  float size = 0;
};
curve_style style_of(const grv_def& grv, int j) {
  const std::size_t s = at(j);
  return {grv.pattern_color[s], grv.marker_type[s], grv.pattern_style[s],
          grv.pattern_pen_width[s], grv.marker_size[s]};
}
void give_style(grv_def& grv, int j, const curve_style& v) {
  const std::size_t s = at(j);
  grv.pattern_color[s] = v.colour;
  grv.marker_type[s] = v.marker;
  grv.pattern_style[s] = v.style;
  grv.pattern_pen_width[s] = v.pen_width;
  grv.marker_size[s] = v.size;
}

// The data file that the fit result at `result` names (beside it) and its format, in place of
// `data_path` and `format`; what the result's lines do not give, or a result that cannot be read,
// leaves them as they are.
void take_data_of_fit_result(grv_def& grv, const std::string& result, std::string& data_path,
                             int& format) {
  const std::optional<files::fit_result_source> source = files::read_fit_result_source(grv, result);
  if (!source) return;
  if (source->file) data_path = files::fit_result_data_file(result, *source->file);
  if (source->format) {
    try {
      common::read_free(*source->format, format);
    } catch (const common::field_error&) {
    }
  }
}

using shell::loaded_file;

// Whether the data file at `path`, read in `format`, is the file `shown` read in
// `shown_format`: the same file by what it is (its device and inode), however either path spells
// it (from the current folder, whole, through a link). A file that cannot be looked at is no
// file's.
bool same_data_file(const std::string& shown, int shown_format, const std::string& path,
                    int format) {
  return shown_format == format && platform::same_file(std::string(common::trim(shown)),
                                                       std::string(common::trim(path)));
}

// Whether the data file at `path`, read in the format, is the file of the pattern shown (the
// current pattern): for a fit result shown, the data file that the result names beside it; for
// a file of several intensity columns, only while its first column is the current pattern, the
// column that the file read again puts into slot 1.
bool file_of_pattern_shown(grv_def& grv, const std::string& path, int format) {
  const int c = current_slot(grv);
  std::string shown = loaded_file(grv, c);
  int shown_format = grv.Format_fichier[at(c)];
  if (grv.reflection_state.tvx_loaded != 0)
    take_data_of_fit_result(grv, loaded_file(grv, 1), shown, shown_format);
  else if (grv.analysis_state.multi_column_file != 0 && c != 1)
    return false;
  return same_data_file(shown, shown_format, path, format);
}

// Loads the job's data again into slot 1 (or, for a job on a column of the multicolumn file
// loaded, copies that column there); returns the slot to fit (1), or 0 when the data could not be
// read. An input file's job reads the data file chosen for it. The data of the pattern shown, read
// again in its kind, keep its wavelength, p1 and diffractometer; any other data file comes as the
// loader leaves every file opened, without the values of the pattern that stood in its place.
int reload_data(grv_def& grv, const std::string& data_path, int format) {
  shell::pattern_counters_record& counters = grv.pattern_counters;
  const pattern_values fitted = values_of(grv, current_slot(grv));
  const bool own_data =
      grv.fit_job.source != kSourceInputFile || file_of_pattern_shown(grv, data_path, format);
  if (grv.analysis_state.multi_column_file != 0 && grv.fit_job.source != kSourceInputFile) {
    const int c = current_slot(grv);
    if (c != 1) {
      // Slot 1 takes the column and what it owns.
      shell::start_slot_afresh(grv, 1);
      grv.Instrm_fichier[1] = grv.Instrm_fichier[at(c)];
      give_values(grv, 1, fitted);
    }
    const int n = std::clamp(grv.nombre_de_points[at(c)], 0, grv.X.points());
    const int column = grv.sig.slots() >= 1 ? 1 : 0;
    for (int i = 1; i <= n; ++i) {
      const float X = grv.X(i, c), Y = grv.Y(i, c);
      grv.X(i, 1) = X;
      grv.Y(i, 1) = Y;
      float sigma = Y > 0 ? std::sqrt(Y) : 0.0f;
      if (sigma < 0.00001f) sigma = 1;
      if (column != 0 && grv.sig.points() >= i) grv.sig(i, 1) = sigma;
    }
    grv.nombre_de_points[1] = n;
    if (!grv.sigma_pat.empty()) grv.sigma_pat[1] = 1;
    return n > 0 ? 1 : 0;
  }
  // The slots hold the data file again, no fit result. The data file shown, read again, keeps
  // its drawing style and the slots after it (the curve of the peaks searched on it), as a column
  // of a file of several columns does: a result that is not shown leaves them as they were.
  const shell::pattern_counters_record shown = counters;
  const bool same_file =
      shown.pattern_count >= 1 &&
      same_data_file(loaded_file(grv, 1), grv.Format_fichier[1], data_path, format);
  const curve_style style = style_of(grv, 1);
  counters.pattern_count = 0;
  counters.files_read = 0;
  counters.extra_curves = 0;
  grv.reflection_state.tvx_loaded = 0;
  grv.file_names.current_file = data_path;
  grv.format_codes.current_format = format;
  files::load_data_file(grv);
  if (grv.file_status.read_ok == 0 || counters.pattern_count < 1) return 0;
  if (same_file && counters.pattern_count == 1 && grv.analysis_state.multi_column_file == 0) {
    counters.pattern_count = shown.pattern_count;
    counters.files_read = shown.files_read;
    counters.extra_curves = shown.extra_curves;
    give_style(grv, 1, style);
  }
  if (own_data) give_values(grv, 1, fitted);
  return 1;
}

// Every point of the slot in the range, with its weight 1/sigma^2.
fit_points collect_points(const grv_def& grv, int slot, float low, float high) {
  fit_points pts;
  const int n = std::clamp(grv.nombre_de_points[at(slot)], 0, grv.X.points());
  const bool own_sigma = slot < static_cast<int>(grv.sigma_pat.size()) && grv.sigma_pat[at(slot)] != 0;
  const int column = grv.sig.slots() >= slot ? slot : 1;
  for (int i = 1; i <= n; ++i) {
    const float X = grv.X(i, slot);
    if (!(low <= X && X <= high)) continue;
    const float Y = grv.Y(i, slot);
    float sigma = own_sigma && grv.sig.allocated() && i <= grv.sig.points() ? grv.sig(i, column)
                                                                            : std::sqrt(std::max(Y, 0.0f));
    pts.x.push_back(X);
    pts.observed.push_back(Y);
    // A point without a positive standard deviation weighs as one of unit deviation.
    pts.weights.push_back(sigma > 0 && std::isfinite(sigma) ? 1.0f / (sigma * sigma) : 1.0f);
  }
  pts.count = static_cast<int>(pts.x.size());
  pts.calculated.assign(pts.x.size(), 0.0f);
  return pts;
}

// Puts a result curve, read from the file at path, into a slot.
void put_result_curve(grv_def& grv, int slot, const std::string& title, const std::string& path,
                      const std::vector<float>& x, const std::vector<float>& y,
                      const curve_display& display) {
  shell::start_slot_afresh(grv, slot);
  put_curve(grv, slot, title, x, y, display);
  grv.Nom_fichier[at(slot)] = path;
  grv.Format_fichier[at(slot)] = shell::kFormatXY;
}

std::string point_line(float x, float y) { return common::fmt_kept_apart("(2(2X,F12.5))", x, y); }

// The result curves of a fit set up on the screen: the fitted range, one curve per peak, the
// calculated profile, the difference and the peak positions, in the slots after slot 1, and their
// files; the files that cannot be written are returned (the curves are shown all the same).
std::vector<unwritten_file> show_result_curves(grv_def& grv, const fit_points& pts,
                                               const std::vector<float>& curves,
                                               bool curves_computed, const std::string& title) {
  std::vector<unwritten_file> unwritten;
  auto write = [&](const std::string& path, const std::vector<std::string>& lines) {
    std::optional<unwritten_file> failed = write_lines_file(path, lines);
    if (failed) unwritten.push_back(std::move(*failed));
    return !failed;
  };
  const shell::fit_control_record& c = grv.fit_control;
  const auto& P = grv.fit_parameters.value;
  const int max_patterns = grv.program_paths.Max_Patterns;
  const int slots = std::min(max_patterns, grv.X.slots());
  float y_min = 0, y_max = 0;
  if (pts.count > 0) {
    y_min = *std::min_element(pts.observed.begin(), pts.observed.end());
    y_max = *std::max_element(pts.observed.begin(), pts.observed.end());
  }
  put_curve(grv, 1, "Yobs", pts.x, pts.observed, {grv.marker_type[1], grv.marker_size[1], 0, 255});
  std::vector<std::string> dom{"! TITLE: " + shell::padded(title, shell::kNameLength)};
  for (int i = 0; i < pts.count; ++i) dom.push_back(point_line(pts.x[at(i)], pts.observed[at(i)]));
  write(platform::current_folder() + "grv_fit.dom", dom);

  const std::string folder = working_folder(grv);
  int slot = 1;
  auto next_slot = [&]() { return slot + 1 < max_patterns && slot + 1 <= slots; };
  const int npeak = std::min(c.Npeak, shell::kFitPeaks);
  auto inside = [&](int n) {
    const float position = P[at(fit_peak_parameter(c.Nbac, n))];
    return c.Ang_init < position && position < c.Ang_fin;
  };

  // 1. One curve per peak (only where they were computed).
  if (npeak >= 2 && npeak + 4 < max_patterns && curves_computed) {
    for (const std::string& old : grv.fit_job.peak_files) platform::delete_file(old);
    grv.fit_job.peak_files.clear();
    for (int n = 1; n <= npeak; ++n) {
      if (!inside(n) || !next_slot()) continue;
      const std::string name = "peak" + std::to_string(n) + ".xy";
      std::vector<std::string> lines{"! TITLE: " + title, "! Peak: " + fmt_widened("(I2)", n)};
      std::vector<float> y(at(pts.count));
      for (int i = 0; i < pts.count; ++i) {
        y[at(i)] = curves[at(n - 1) * at(pts.count) + at(i)];
        lines.push_back(point_line(pts.x[at(i)], y[at(i)]));
      }
      // Only a file written is this fit's, which the next fit removes.
      if (write(folder + name, lines)) grv.fit_job.peak_files.push_back(folder + name);
      put_result_curve(grv, ++slot, name, folder + name, pts.x, y, {1, 0.0f, 1, std::nullopt});
    }
  }
  // 2. The calculated profile.
  if (next_slot()) {
    std::vector<std::string> lines{
        "! TITLE: " + title,
        "! Calculated profile with " + fmt_widened("(I2)", c.Npeak) +
            (c.Npeak == 1 ? " peak" : " peaks")};
    for (int i = 0; i < pts.count; ++i) lines.push_back(point_line(pts.x[at(i)], pts.calculated[at(i)]));
    write(folder + "grv_fit.cal", lines);
    put_result_curve(grv, ++slot, "grv_fit.cal", folder + "grv_fit.cal", pts.x, pts.calculated, {1, 0.0f, 1, 0});
  }
  // 3. The difference, below the pattern.
  if (next_slot()) {
    std::vector<std::string> lines{"! TITLE: " + title, "! Yobs - Ycalc "};
    std::vector<float> y(at(pts.count));
    for (int i = 0; i < pts.count; ++i) {
      y[at(i)] = (pts.observed[at(i)] - pts.calculated[at(i)]) + y_min - 0.2f * (y_max - y_min);
      lines.push_back(point_line(pts.x[at(i)], y[at(i)]));
    }
    write(folder + "obs_calc.xy", lines);
    put_result_curve(grv, ++slot, "Yobs-Ycalc", folder + "obs_calc.xy", pts.x, y, {1, 0.0f, 1, 16711680});
  }
  // 4. The positions of the peaks inside the range.
  if (next_slot()) {
    std::vector<std::string> lines{"! TITLE: " + title, "! peaks position"};
    std::vector<float> x, y;
    for (int n = 1; n <= npeak; ++n) {
      if (!inside(n)) continue;
      x.push_back(P[at(fit_peak_parameter(c.Nbac, n))]);
      y.push_back(y_min - 0.1f * (y_max - y_min));
      lines.push_back(point_line(x.back(), y.back()));
    }
    write(folder + "peaks.xy", lines);
    put_result_curve(grv, ++slot, shell::kFitPeakPositionsTitle, folder + "peaks.xy", x, y,
                     {8, 2.5f, 0, 32768});
  }
  // The curves are the fitted pattern's: its wavelength and p1 are theirs.
  for (int j = 2; j <= slot; ++j) shell::link_curve(grv, j, 1);
  grv.pattern_counters.pattern_count = slot;
  grv.pattern_counters.files_read = slot;
  grv.pattern_counters.extra_curves = 0;
  return unwritten;
}

}  // namespace

int fit_instrument_format(int inst) {
  switch (inst) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: return 8;
    case 9: return 9;
    case 10: return 1;
    case 11: return 10;
    default: return 0;
  }
}

namespace {

// What a job's fitting leaves for its end: the points with their calculated values, and the
// per-peak curves.
struct fit_run {
  bool fitted = false;
  bool converged = false;
  fit_points pts;
  std::vector<float> curves;
  bool with_curves = false;
};

// Steps 2 (the header) to 10 of a job whose files are open. Not fitted when a job file could not
// be written (it was named then), or when the fit could not be made (said so): the failure is then
// the last word of the fit's window and files.
fit_run fit_in_job_files(grv_def& grv, const std::string& title, std::string data_path,
                         int format, bool fit_result_loaded) {
  shell::fit_control_record& c = grv.fit_control;
  shell::fit_parameters_record& p = grv.fit_parameters;
  shell::fit_job_record& job = grv.fit_job;
  fit_run run;
  write_job_header(grv, title);

  // 3.-5. Parameters.
  c.Npeak = grv.analysis_state.nb_fit_peaks;
  c.parameter_count = fit_parameter_count(c);
  write_fit_window(grv, {"TITLE: " + std::string(common::trim(title))});
  if (c.Jobt == 2) {
    p.value[kFitRatio] = 0;
    p.refine_flag[kFitRatio] = 0;
  }
  p.refine_flag[kFitAsymmetry2] = 0;
  c.refined_count = 0;
  for (int k = 1; k <= c.parameter_count; ++k) {
    p.start_value[at(k)] = p.value[at(k)];
    if (p.refine_flag[at(k)] != 0) ++c.refined_count;
  }
  // 6. Their description.
  write_parameter_description(grv);
  if (!fit_files_written(grv)) return run;

  // 7. The data.
  if (fit_result_loaded && job.source != kSourceInputFile) {
    take_data_of_fit_result(grv, job.base + ".tvx", data_path, format);
    job.data_name = file_name_of(data_path);
    job.data_format = format;
  }
  const int slot = reload_data(grv, data_path, format);
  if (slot == 0) {
    const std::string line =
        " => The data file " + file_name_of(data_path) + " could not be read: no fit";
    shell::append_to_log(grv, {line, " "});
    end_fit_job_with(grv, line);
    return run;
  }

  // 8. The points of the range.
  fit_points& pts = run.pts;
  try {
    pts = collect_points(grv, slot, std::min(c.Ang_init, c.Ang_fin), std::max(c.Ang_init, c.Ang_fin));
  } catch (const std::bad_alloc&) {
    // 9. No memory for the working arrays.
    platform::message_box(" => Decrease the X range", " ! Error allocating arrays ! ");
    shell::append_to_log(grv, {" => Error allocating arrays:  Decrease the X range !", " "});
    end_fit_job_with(grv, " => Error allocating arrays:  Decrease the X range !");
    return run;
  }
  if (pts.count == 0) {
    fit_warning(grv, " ! No data point in the range of the fit !", "Profile fitting");
    return run;
  }
  c.Ang_init = std::min(pts.x.front(), pts.x.back());
  c.Ang_fin = std::max(pts.x.front(), pts.x.back());
  c.background_positions[1] = c.Ang_init;
  c.background_positions[at(c.Nbac)] = c.Ang_fin;
  for (int b = 2; b <= c.Nbac; ++b)
    if (!(c.background_positions[at(b)] > c.background_positions[at(b - 1)])) {
      fit_warning(grv, " ! The background points do not ascend within the fitted range !",
                  "Profile fitting");
      return run;
    }
  if (pts.count <= c.refined_count) {
    fit_warning(grv,
                " ! " + std::to_string(pts.count) + " points for " +
                    std::to_string(c.refined_count) + " refined parameters: widen the range !",
                "Profile fitting");
    return run;
  }

  // 10. The cycles, again while the user asks; a job file that fails ends them.
  run.with_curves = c.Npeak < kFewPeaksForCurves;
  for (;;) {
    int converged = 0;
    iterate_profile_fit(grv, pts.count, pts.x, pts.observed, pts.calculated, pts.weights, converged);
    if (run.with_curves) {
      run.curves.assign(at(pts.count) * at(std::max(c.Npeak, 1)), 0.0f);
      calc_fit_curves(grv, pts.count, pts.x, c.Npeak, run.curves);
    }
    if (!fit_files_written(grv)) return run;
    if (converged != 0) {
      run.converged = true;
      break;
    }
    if (platform::message_box("Continue ?", "Profile fitting", platform::kStyleYesNo) !=
        platform::kAnswerYes)
      break;
  }
  run.fitted = fit_files_written(grv);
  return run;
}

// The job's ".new" is replaced by its input file unasked only where nothing stands, or a device
// or FIFO (written where it stands, nothing replaced), or a fit's input file, known by its first
// two lines, which only a fit writes so (fit_input_lines). The look opens no FIFO that took the
// file's place meanwhile, and waits for nothing.
bool replaceable_unasked(const std::string& path) {
  const std::string target = platform::replacement_target(platform::normalise_path(path));
  struct stat standing {};
  if (::stat(target.c_str(), &standing) != 0 || !S_ISREG(standing.st_mode)) return true;
  const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // The two lines of a fit, its title within a line of the file's layout, come first.
  std::string head(2 * platform::kMaxLineLength, '\0');
  const bool regular = ::fstat(fd, &standing) == 0 && S_ISREG(standing.st_mode);
  const ssize_t got = regular ? ::read(fd, head.data(), head.size()) : 0;
  ::close(fd);
  if (!regular) return true;
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::istringstream lines(head);
  std::string title, header;
  return platform::read_bounded_line(lines, title) == platform::LineRead::line &&
         platform::read_bounded_line(lines, header) == platform::LineRead::line &&
         title.starts_with(kFitInputTitle) && common::trim_right(header) == kFitInputHeader;
}

// Any other file at the job's ".new" (kaltrix's refined control file of a job named as the data)
// is the user's to give up, as a ".pik" is to the copy of "Fit with .PIK": false when the user
// keeps it.
bool may_replace_new_file(grv_def& grv, const std::string& path) {
  grv.fit_job.new_file_given_up = false;
  if (replaceable_unasked(path)) return true;
  const int answer = platform::message_box(
      "The file " + file_name_of(path) +
          " exists and was not written by a profile fit. Replace it with the input file of "
          "this fit ?",
      "Profile fitting input file", platform::kStyleYesNo | platform::kStyleDefaultNo);
  grv.analysis_state.message_answer = answer;
  grv.fit_job.new_file_given_up = answer == platform::kAnswerYes;
  return grv.fit_job.new_file_given_up;
}

// Just before the job's pair goes in place: a file that another program wrote at its ".new" while
// the fit ran (where nothing stood, or a fit's, when the job began) is kept, and the job fails,
// saying so.
bool new_file_still_replaceable(grv_def& grv, const std::string& path) {
  if (grv.fit_job.new_file_given_up || replaceable_unasked(path)) return true;
  fit_warning(grv,
              " ! " + file_name_of(path) +
                  " was written by another program while the fit ran, and no fit wrote it: it "
                  "is kept, and the profile fit has failed !",
              "Profile fitting");
  return false;
}

}  // namespace

shell::command_outcome run_profile_fit_job(grv_def& grv) {
  using shell::command_outcome;
  shell::fit_control_record& c = grv.fit_control;
  shell::fit_job_record& job = grv.fit_job;
  const bool fit_result_loaded = grv.reflection_state.tvx_loaded != 0;

  // 1. Job name and title.
  std::string data_path;
  std::string title;
  int format = grv.format_codes.current_format;
  if (job.source == kSourceInputFile) {
    data_path = grv.file_names.current_file;
    title = file_name_of(data_path);
  } else if (fit_result_loaded) {
    data_path = folder_of(loaded_file(grv, 1)) + grv.file_names.data_file_name;
    title = grv.file_names.data_file_name;
  } else {
    // The file of the pattern shown as it was read, whatever folder is current now.
    const int s = current_slot(grv);
    data_path = loaded_file(grv, s);
    format = grv.Format_fichier[at(s)];
    grv.file_names.data_file_name = file_name_of(data_path);
    title = grv.Titre_fichier[at(s)];
  }
  job.base = up_to_first_dot(data_path);
  job.data_name = file_name_of(data_path);
  job.data_format = format;

  // Capacities, before anything is written.
  const int npeak = grv.analysis_state.nb_fit_peaks;
  if (npeak < 0 || npeak > shell::kFitPeaks || c.Nbac < 2 || c.Nbac > shell::kFitBackgroundPoints) {
    fit_warning(grv,
                " ! Profile fitting: " + std::to_string(npeak) + " peaks and " +
                    std::to_string(c.Nbac) +
                    " background points (at most 100 peaks and 2 to 30 background points) !",
                "Profile fitting");
    return command_outcome::failed;
  }

  // 2. The job's files (a folder where they cannot be written is named, and nothing is fitted),
  // and 3.-10. the fit. A replacement of the pair that an earlier fit left unfinished is finished
  // first.
  files::recover_fit_results(grv, job.base + ".new", true);
  // Nothing of the job is written before the user lets its ".new" replace another program's (for
  // the jobs of an input file, which fit one data file, read_pik_file asked before them).
  if (job.source != kSourceInputFile && !may_replace_new_file(grv, job.base + ".new"))
    return command_outcome::refused;
  if (!open_fit_files(grv, job.base)) return command_outcome::failed;
  const fit_run run = fit_in_job_files(grv, title, data_path, format, fit_result_loaded);
  // 11. The ".new" and ".tvx" of the last final report, each written whole beside its file; what
  // the job's other files hold sent to them; then the two result files in place together, unless
  // another program wrote a file at the ".new" meanwhile; then the convergence in the listing, and
  // the files closed. A file that fails at any of these steps fails the job, whose failure is then
  // its last word, and leaves the earlier ".new" and ".tvx".
  // The window and the log say convergence only once all this stands.
  platform::FileSetReplacement results(grv.fit_job.set_reads);
  bool fitted = run.fitted && prepare_fit_results(grv, results);
  if (fitted) flush_fit_files(grv);
  fitted = fitted && new_file_still_replaceable(grv, job.base + ".new") &&
           put_fit_results_in_place(grv, results);
  if (fitted && run.converged) write_fit_listing_whole(grv, {"", kFitConvergenceLine, ""});
  const bool written = close_fit_files(grv);
  if (fitted) fitted = settle_fit_results(grv, results);
  if (!fitted || !written) return command_outcome::failed;
  if (run.converged) {
    write_fit_window(grv, {kFitConvergenceLine});
    shell::append_to_log(grv, {kFitConvergenceLine, " "});
  }

  // 12. The result curves of a fit set up on the screen. The fit is done whether their files are
  // written or not: its last message says which are not.
  std::vector<unwritten_file> unwritten;
  if (c.Cont != 1 && job.source == kSourceScreen)
    unwritten = show_result_curves(grv, run.pts, run.curves, run.with_curves, title);
  const std::string note =
      unwritten.empty() ? "" : "The fit is done, " + unwritten_files_note(unwritten);
  if (run.converged) {
    if (note.empty())
      platform::message_box(" Convergence Reached! ", " Profile fitting ");
    else
      platform::message_box(" Convergence Reached! " + note + " ", " Profile fitting ",
                            platform::kStyleExclamation);
    shell::append_to_log(grv, {" => Profile fitting:  Convergence Reached !", " "});
  } else if (!note.empty()) {
    platform::message_box(" ! " + note + " !", "Profile fitting", platform::kStyleExclamation);
  }
  if (!note.empty()) shell::log_warning(grv, note);
  return command_outcome::done;
}

bool read_pik_job(grv_def& grv, std::string& message, std::string& fault_text, int& fault_line) {
  message = "! Unknown format !";
  std::optional<pik_fault> fault = read_job_header(grv);
  if (!fault) fault = read_job_body(grv, message);
  if (!fault) return true;
  fault_text = fault->text;
  fault_line = fault->line;
  return false;
}

bool pik_job_follows(grv_def& grv) {
  if (grv.fit_control.Cont == 0) return false;
  std::string line;
  if (!read_pik_line(grv, kFitInputUnit, line)) return false;
  grv.units.backspace(kFitInputUnit);
  return true;
}

namespace {

// Copies an input file to another name, which is replaced whole or left as it was: a copy that
// fails (a full disk) is named with the reason. False then.
bool copy_input_file(grv_def& grv, const std::string& from, const std::string& to) {
  std::string problem;
  if (platform::copy_file(from, to, &problem)) return true;
  files::report_write_failure(grv, to, "cannot write (" + problem + ")",
                              "it is left as it was, and nothing is fitted");
  return false;
}

}  // namespace

pik_outcome read_pik_file(grv_def& grv) {
  // 1. The input file.
  const std::optional<std::string> chosen = platform::open_file_dialog(
      "Select Profile fitting input file to edit", working_folder(grv),
      {{"Profile fitting input files", "*.PIK;*.new"}});
  if (!chosen) return pik_outcome::cancelled;
  std::string path = *chosen;
  // A ".new" is one of a fit's pair of result files (the pair that the fit of its data writes).
  files::recover_fit_results(grv, path, true);

  // 2. First pass: every job of the file, so that a file that is no fit's input (kaltrix's
  // control file, say) is refused, named with its line at fault, before anything is asked or
  // copied. The data format is the first job's. A line longer than any of the file's lines can be
  // (a file without line ends) stops the reading there.
  if (!grv.units.open(kFitInputUnit, path, platform::FileStatus::old_file)) {
    files::report_write_failure(grv, path, "cannot open (" + grv.units.last_error() + ")",
                                "nothing is fitted");
    return pik_outcome::abandoned;
  }
  std::string fault_message = "! Unknown format !";
  std::optional<pik_fault> fault;
  int inst = 0;
  if (!grv.units.read_file(kFitInputUnit)) fault = long_line_fault(grv);
  for (bool first = true; !fault; first = false) {
    pik_fault read;
    if (!read_pik_job(grv, fault_message, read.text, read.line)) fault = read;
    else if (first) inst = grv.fit_control.Inst;
    if (!fault && !pik_job_follows(grv)) break;
  }
  grv.units.close(kFitInputUnit);
  if (fault) {
    report_pik_fault(grv, fault_message, path, *fault);
    return pik_outcome::abandoned;
  }
  const int format = fit_instrument_format(inst);
  if (format == 0) {
    platform::message_box("!  Format non compatible with Graventa ! ", "",
                          platform::kStyleExclamation);
    shell::log_message(grv, "!  Format non compatible with Graventa ! ");
    return pik_outcome::abandoned;
  }

  // 3. A ".new" is fitted from a ".pik" copy, so that the job can write its own ".new". The copy
  // is made once the fit runs, after the data file is chosen: a Cancel before leaves none.
  std::string name = file_name_of(path);
  const std::size_t dot = name.find('.');
  std::optional<std::string> copy;
  if (dot != std::string::npos && common::lower_copy(name.substr(dot)) == ".new") {
    copy = folder_of(path) + name.substr(0, dot) + ".pik";
    if (platform::file_exists(*copy) &&
        platform::message_box("The file " + file_name_of(*copy) +
                                  " exists. Replace it with a copy of " + name + " ?",
                              "Profile fitting input file",
                              platform::kStyleYesNo | platform::kStyleDefaultNo) !=
            platform::kAnswerYes)
      return pik_outcome::cancelled;
  }

  // 4. The data file.
  const std::optional<std::string> data = platform::open_file_dialog(
      "Select a data file:", working_folder(grv),
      {{grv.File_type.size() > at(format) ? grv.File_type[at(format)] : "",
        grv.File_extension.size() > at(format) ? grv.File_extension[at(format)] : "*.*"}});
  if (!data) return pik_outcome::cancelled;
  std::string data_name, data_folder;
  common::split_path(*data, data_name, data_folder);
  grv.program_paths.working_folder = data_folder;
  grv.file_names.current_file = *data;
  grv.file_names.data_file_name = data_name;
  grv.format_codes.current_format = format;
  // The jobs' ".new", that of the data file, replaces another program's file only when the user
  // agrees: asked once for all the jobs, before anything is written (the copy too).
  const std::string new_file = up_to_first_dot(*data) + ".new";
  files::recover_fit_results(grv, new_file, true);
  if (!may_replace_new_file(grv, new_file)) return pik_outcome::refused;

  // 5. Every job of the file (read again: it may have changed meanwhile), from its copy.
  if (copy) {
    if (!copy_input_file(grv, path, *copy)) return pik_outcome::abandoned;
    path = *copy;
  }
  grv.last_edited_files.pik_file = path;
  if (!grv.units.open(kFitInputUnit, path, platform::FileStatus::old_file)) {
    files::report_write_failure(grv, path, "cannot open (" + grv.units.last_error() + ")",
                                "nothing is fitted");
    return pik_outcome::abandoned;
  }
  if (!grv.units.read_file(kFitInputUnit)) {
    grv.units.close(kFitInputUnit);
    report_pik_fault(grv, "! Unknown format !", path, long_line_fault(grv));
    return pik_outcome::abandoned;
  }
  pik_outcome outcome = pik_outcome::abandoned;
  for (;;) {
    std::string message, fault_text;
    int fault_line = 0;
    if (!read_pik_job(grv, message, fault_text, fault_line)) {
      report_pik_fault(grv, message, path, pik_fault{fault_text, fault_line});
      break;
    }
    grv.fit_job.source = kSourceInputFile;
    grv.file_names.current_file = *data;
    grv.format_codes.current_format = format;
    // The result files hold the last job's result: the last job decides whether it is loaded.
    // Files that could not be opened cannot be for the next job either, which writes to the same:
    // the jobs end, with the one word said.
    outcome = run_profile_fit_job(grv) == shell::command_outcome::done ? pik_outcome::fitted
                                                                        : pik_outcome::abandoned;
    if (grv.fit_job.files_unopened || !pik_job_follows(grv)) break;
  }
  grv.units.close(kFitInputUnit);
  return outcome;
}

namespace {

// The fit result of the job, when it may be read back: a result that went to a device or a FIFO
// gave what it held to the program reading it, and nothing is left to read.
bool result_readable(const std::string& result) {
  return !platform::written_in_place(
      platform::replacement_target(platform::normalise_path(result)));
}

// A fit whose ".new" and ".tvx" stand but whose result cannot be shown has done its work: its
// values stay (the start of the next fit, as the ".new" holds them), the plot shows what the fit
// left, and a message says why the result is not shown.
shell::command_outcome result_not_shown(grv_def& grv, const std::string& result,
                                        const std::string& why) {
  fit_warning(grv,
              " ! The fit is done, but its result " + file_name_of(result) +
                  " cannot be shown: " + why + " !",
              "Profile fitting");
  plot::redraw_plot(grv);
  shell::update_menu_state(grv);
  return shell::command_outcome::done;
}

// The plot state reset as a new session's, for the result of "Fit with .PIK": the fit's message
// window, which shows the fit, stays open, and the fit's values, the start of the next fit, stay;
// so does the kind of the data fitted (energies, times of flight from t = 0), the result's.
void reset_for_the_result(grv_def& grv) {
  const platform::Window fit_window = std::exchange(grv.plot_options.fit_job_window, 0);
  const shell::fit_control_record control = grv.fit_control;
  const shell::fit_parameters_record parameters = grv.fit_parameters;
  const int peaks = grv.analysis_state.nb_fit_peaks;
  shell::reset_session(grv, shell::loaded_kind::kept);
  grv.plot_options.fit_job_window = fit_window;
  grv.fit_control = control;
  grv.fit_parameters = parameters;
  grv.analysis_state.nb_fit_peaks = peaks;
}

}  // namespace

shell::command_outcome start_profile_fitting(grv_def& grv) {
  using shell::command_outcome;
  shell::analysis_state_record& a = grv.analysis_state;
  if (a.nb_peaks == 0 && a.fit_job_flag == 0) {
    // 1. The set-up on the screen.
    set_fit_start_parameters(grv);
    command_outcome outcome = command_outcome::done;
    if (a.fit_add_mode != 0) {
      shell::show_mouse_prompt(grv);
      grv.status_items.item[1] = {platform::kStatusText, 0.5f,
                                  "Mouse: Left: select intensity / Right: cancel"};
      shell::show_status_bar(grv, shell::kStatusItems);
    } else if (a.nb_fit_peaks == 0 || a.fit_mode == 0) {
      outcome = a.fit_mode == 0 ? command_outcome::cancelled : command_outcome::refused;
      a.nb_fit_peaks = 0;
      a.fit_started = 0;
      shell::show_mouse_prompt(grv);
      if (a.fit_mode == 0) shell::set_default_status_bar(grv);
      shell::show_status_bar(grv, grv.status_items.status_item_count);
    } else {
      grv.fit_job.source = kSourceScreen;
      outcome = run_profile_fit_job(grv);
      if (outcome == command_outcome::done) {
        plot::calc_fit_plot_extrema(grv);
        a.fit_started = 1;
      }
      a.fit_mode = 0;
      shell::set_default_status_bar(grv);
      shell::show_status_bar(grv, shell::kStatusItems);
    }
    shell::update_menu_state(grv);
    plot::redraw_plot(grv);
    return outcome;
  }
  const bool input_file = a.fit_job_flag != 0;
  if (input_file) {
    // 2. From an input file.
    const pik_outcome read = read_pik_file(grv);
    if (read == pik_outcome::cancelled) return command_outcome::cancelled;
    if (read == pik_outcome::refused) return command_outcome::refused;
    if (read != pik_outcome::fitted) return command_outcome::failed;
  } else {
    // 3. From the automatic peak list.
    const int s = current_slot(grv);
    const int code = grv.Diffractometer[at(s)];
    if (code == 0) {
      choose_diffractometer(grv);
      if (grv.Diffractometer[at(s)] == 0) return command_outcome::cancelled;
    } else {
      // The pattern's resolution, which the peak search's set-up does not know.
      shell::fit_parameters_record& p = grv.fit_parameters;
      const shell::analysis_state_record& own = grv.analysis_state;
      const resolution_preset& preset = diffractometer_preset(code);
      p.value[kFitU] = code == 7 ? own.res_u : preset.U;
      p.value[kFitV] = code == 7 ? own.res_v : preset.V;
      p.value[kFitW] = code == 7 ? own.res_w : preset.W;
    }
    grv.fit_job.source = kSourcePeakList;
    if (const command_outcome ran = run_profile_fit_job(grv); ran != command_outcome::done)
      return ran;
  }

  // 4. Load the fit result (the plot reset first for an input file's), unless it cannot be read
  // back or cannot take its slots: that is known before anything is cleared. A result that still
  // cannot be read leaves the session as the fit left it.
  const std::string result = grv.fit_job.base + ".tvx";
  if (!result_readable(result))
    return result_not_shown(grv, result,
                            "it is not a regular file (a FIFO or a device), and is not read back");
  const int slots = std::min(grv.program_paths.Max_Patterns, grv.X.slots());
  if (slots < shell::kTvxCurves)
    return result_not_shown(grv, result,
                            "its " + std::to_string(shell::kTvxCurves) +
                                " curves need as many slots, and Max_Patterns is " +
                                std::to_string(grv.program_paths.Max_Patterns) +
                                " in graventa.set");
  // The result is the fitted pattern's: it takes that pattern's wavelength, p1 and diffractometer
  // (none when the data fitted came without them), while it comes in the kind of the data fitted.
  const pattern_values fitted = values_of(grv, 1);
  shell::kept_command loading(grv);
  if (input_file) reset_for_the_result(grv);
  shell::pattern_counters_record& counters = grv.pattern_counters;
  grv.file_names.current_file = result;
  grv.format_codes.current_format = shell::kFormatFitResult;
  grv.plot_frame.write_x_graduations = 1;
  grv.plot_frame.write_y_graduations = 1;
  counters.pattern_count = 0;
  counters.files_read = 0;
  files::load_data_file(grv);
  if (grv.file_status.read_ok == 0) {
    plot::end_kept_command(grv, loading, false);
    return result_not_shown(grv, result, "it cannot be read back");
  }
  loading.end(true);
  give_values(grv, 1, fitted);
  counters.free_slot = counters.pattern_count + 1 < grv.program_paths.Max_Patterns ? 1 : 0;
  if (grv.plot_frame.navigation_buttons_shown == 0) shell::toggle_navigation_buttons(grv);
  plot::redraw_plot(grv);
  shell::update_menu_state(grv);
  return command_outcome::done;
}

}  // namespace plotter::analysis
