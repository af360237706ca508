// Text windows and the navigation over the reflections (see text_windows.h).
#include "plotter/shell/text_windows.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/shell/changed_points.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/plotter_routines.h"
#include "plotter/shell/shown_slots.h"
#include "plotter/shell/utilities.h"

namespace plotter::shell {

namespace {

constexpr const char* kProgramIcon = "graventa_icon";
constexpr int kBraggListUnit = 46;        // "bragg.hkl" while it is written
constexpr std::size_t kWindowLineLength = 128;
constexpr int kRed = 255;
constexpr int kProfileTicks = 4;          // the tick curve of a profile file
constexpr int kFitResultPeaks = 5;        // the fitted peaks of a fit-result file

struct window_place {
  double x, y, width, height;
};

constexpr window_place kFileInfosPlace{0.1, 0.0, 0.8, 0.15};
constexpr window_place kBraggListPlace{0.4, 0.05, 0.6, 0.35};
constexpr window_place kLinesPlace{0.4, 0.0, 0.6, 0.15};  // reflection and fitted-peak lines

platform::Font courier_8() {
  platform::Font font;
  font.face = "Courier";
  font.size = 8;
  return font;
}

// A secondary scrolling text window with the program's icon; one that shows a file is given the
// file's lines.
platform::Window open_text_window(const std::string& title, const window_place& place,
                                  const platform::Font& font, const std::string& file = "",
                                  std::vector<std::string> file_lines = {}) {
  platform::WindowOptions options;
  options.title = title;
  options.x = place.x;
  options.y = place.y;
  options.width = place.width;
  options.height = place.height;
  options.scroll_text = true;
  options.file = file;
  if (!file.empty()) options.file_lines = std::move(file_lines);
  options.font = font;
  options.icon = platform::load_icon(kProgramIcon);
  return platform::create_window(options);
}

void close_if_open(platform::Window& window) {
  if (window != 0 && platform::window_is_open(window)) platform::destroy_window(window);
  window = 0;
}

bool is_open(platform::Window window) { return window != 0 && platform::window_is_open(window); }

// Appends a line to a window of reflection or peak lines, opening it with its header as title.
void append_line(platform::Window& window, const std::string& title, std::string_view line) {
  if (!is_open(window)) window = open_text_window(title, kLinesPlace, courier_8());
  platform::WRITE_SCROLL_LINE(window, std::string(line.substr(0, kWindowLineLength)));
  platform::activate_window(window);
}

int slot_points(const grv_def& grv, int slot) {
  if (slot < 1 || slot >= static_cast<int>(grv.nombre_de_points.size())) return 0;
  return std::min(grv.nombre_de_points[slot], grv.X.points());
}

// The propagation-vector text of reflection r, or nothing for a fundamental reflection.
std::string vector_text(const grv_def& grv, int r) {
  const int k = grv.indice_Vk[r];
  const int phase = grv.num_phase[r];
  if (k <= 0 || phase < 1 || phase >= static_cast<int>(grv.vecteur_k.size())) return "";
  const std::vector<std::string>& vectors = grv.vecteur_k[phase];
  if (k >= static_cast<int>(vectors.size())) return "";
  return vectors[k];
}

float list_value(const std::vector<float>& list, int r) {
  return r >= 1 && r < static_cast<int>(list.size()) ? list[r] : 0.0f;
}

bool in_excluded_region(grv_def& grv, int r, int slot) {
  int point = r, curve = slot, inside = 0;
  grv.routines.is_in_excluded_region(grv, point, curve, inside);
  return inside != 0;
}

void remember_list_file(grv_def& grv) {
  const std::string path = platform::current_folder() + kBraggListFile;
  std::vector<std::string>& files = grv.text_windows.reflection_list_files;
  if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
}

enum class direction { previous, next };

void step_to_reflection(grv_def& grv, direction way) {
  const reflection_state_record& kind = grv.reflection_state;
  auto plotted = [&](int slot) {
    return slot < static_cast<int>(grv.trace_pattern.size()) && grv.trace_pattern[slot] != 0;
  };
  int c = 0;
  if (kind.prf_loaded != 0 && plotted(kProfileTicks) && kind.prf_single_crystal == 0)
    c = kProfileTicks;
  else if (kind.tvx_loaded != 0 && plotted(kFitResultPeaks))
    c = kFitResultPeaks;
  if (c == 0 || grv.pattern_counters.free_slot == 0) return;
  const bool profile = c == kProfileTicks;

  // The marker slot after the loaded patterns; its last point is where the search starts, while
  // it holds the marked reflection (no other curve took it since).
  const int m = grv.pattern_counters.pattern_count + 1;
  const int N = slot_points(grv, c);
  if (m < 1 || m > grv.X.slots() || N < 1) return;
  const int marked = grv.Titre_fichier[static_cast<std::size_t>(m)] == kSelectedHklTitle
                         ? slot_points(grv, m)
                         : 0;
  if (marked < 1) return;
  const float P = grv.X(marked, m);
  if (profile && static_cast<int>(grv.hkl.size()) <= N) return;

  const bool skip_excluded = grv.analysis_state.nb_excluded != 0 &&
                             grv.plot_options.plot_in_excluded_regions == 0;
  const float left = grv.plot_frame.x_first, right = grv.plot_frame.x_last;
  const bool forward = way == direction::next;
  // The reflections are walked in the direction of the data, so that the first one past P is the
  // adjacent one: "next" takes them in their order where X rises with the reflection number, and
  // from the last where it falls (d, where the ticks come in decreasing d).
  const bool upward = forward != abscissae_fall(grv, c, N);
  int found = 0;
  for (int k = 1; k <= N && found == 0; ++k) {
    const int r = upward ? k : N + 1 - k;
    const float x = grv.X(r, c);
    if (skip_excluded && in_excluded_region(grv, r, c)) continue;
    if (!(left < x && x < right)) continue;
    if (forward ? !(x > P) : !(x < P)) continue;
    found = r;
  }

  // With none past the marker, the marker goes to the last reflection in the direction of the
  // walk, of those that have an abscissa in the X space shown.
  int r = upward ? N : 1;
  while (std::isnan(grv.X(r, c)) && r != (upward ? 1 : N)) r += upward ? -1 : 1;
  if (found != 0) {
    r = found;
    if (!profile) {
      open_fitted_peak_window(grv, fitted_peak_line(grv, r));
    } else {
      open_reflection_window(grv, reflection_line(grv, r, false));
      // The reflections at the same position (other phases, the second wavelength) go with it.
      const int step = upward ? 1 : -1;
      while (r + step >= 1 && r + step <= N && grv.X(r + step, c) == grv.X(r, c)) {
        r += step;
        open_reflection_window(grv, reflection_line(grv, r, false));
      }
    }
  }

  grv.nombre_de_points[m] = 1;
  grv.X(1, m) = grv.X(r, c);
  grv.Y(1, m) = grv.Y(r, c);
  const int tick_colour = profile ? grv.PRF_pattern_color[c] : grv.TVX_pattern_color[c];
  grv.marker_type[m] = profile ? grv.PRF_marker_type[c] : grv.TVX_marker_type[c];
  grv.marker_size[m] = profile ? grv.PRF_marker_size[c] : grv.TVX_marker_size[c];
  if (tick_colour != kRed) grv.pattern_color[m] = kRed;
  grv.pattern_style[m] = 0;
  grv.trace_pattern[m] = 1;
  grv.Titre_fichier[m] = kSelectedHklTitle;
  start_slot_afresh(grv, m);
  link_curve(grv, m, c);  // a point of the tick curve, with its wavelength
  set_slot_origin(grv, m, kMadeInSession);
  grv.pattern_counters.extra_curves = 1;

  // Drawn again at once, with the scale and the plot order as they are.
  const platform::Window main = grv.main_window.window;
  if (main != 0 && platform::window_is_open(main)) {
    const platform::Paint record = platform::START_AUTOPAINT(main);
    grv.routines.draw_plot(grv, record);
    platform::END_AUTOPAINT(record);
  }
}

}  // namespace

// The line of reflection r of the tick curve: in "bragg.hkl" with its 16 index characters, in
// the reflection-line window with the indices cut after their closing parenthesis.
std::string reflection_line(const grv_def& grv, int r, bool whole_indices) {
  const std::string& indices = grv.hkl[r];
  if (whole_indices)
    return common::fmt_widened("(1X,I4,1X,F12.4,3X,A16,1X,I2,4X,A32)", r, grv.X(r, kProfileTicks),
                               indices, grv.num_phase[r], vector_text(grv, r));
  return common::fmt_widened("(1X,I4,1X,F12.4,3X,A,1X,I2,4X,A32)", r, grv.X(r, kProfileTicks),
                             indices, grv.num_phase[r], vector_text(grv, r));
}

std::string fitted_peak_line(const grv_def& grv, int r) {
  return common::fmt_widened("(1X,I4,1X,F10.4,3X,F10.2,2F8.4)", r, grv.X(r, kFitResultPeaks),
                             list_value(grv.fit_peak_intensity, r),
                             list_value(grv.fit_peak_fwhm, r), list_value(grv.fit_peak_eta, r));
}

std::string file_infos_title(const grv_def& grv) {
  static const char* const kTitles[5][3] = {
      {"Constant wavelength data: plot in 2theta (deg.) space:",
       "Time of flight data: plot in t.o.f. (microsec.) space:",
       "Energy dispersive data: plot in energy (KeV) space:"},
      {"Constant wavelength data: plot in Q(A-1) space",
       "Time of flight data: plot in Q(A-1) space",
       "Energy dispersive data: plot in Q(A-1) space"},
      {"Constant wavelength data: plot in d(A) space", "Time of flight data: plot in d(A) space",
       "Energy dispersive data: plot in d(A) space"},
      {"Constant wavelength data: plot in sinTheta/lambda (A-1) space",
       "Time of flight data: plot in sinTheta/lambda (A-1) space",
       "Energy dispersive data: plot in sinTheta/lambda (A-1) space"},
      {"Constant wavelength data: plot in 1/d (A-1) space",
       "Time of flight data: plot in 1/d (A-1) space",
       "Energy dispersive data: plot in 1/d (A-1) space"}};
  const reflection_state_record& kind = grv.reflection_state;
  const int data_kind =
      kind.cw_data != 0 ? 0 : kind.tof_data != 0 ? 1 : kind.energy_data != 0 ? 2 : -1;
  const int space = grv.pattern_counters.x_space;
  if (data_kind < 0 || space < 1 || space > 5) return "Data file infos:";
  return kTitles[space - 1][data_kind];
}

std::string reflection_header(int x_space) {
  static const char* const kAbscissae[5] = {"Bragg position   ", "Q (\xC5-1)          ",
                                            "d (\xC5)            ", "sinTheta/lambda  ",
                                            "1/d (\xC5-1)        "};
  const int space = x_space >= 1 && x_space <= 5 ? x_space : 1;
  return std::string(" number  ") + kAbscissae[space - 1] +
         "  ( h k l)             phase    kx  ky  kz";
}

std::string fitted_peak_header() {
  return " number  Bragg position     Integr_int.     FWHM(\xB0)       Eta";
}

void show_file_infos(grv_def& grv) {
  platform::Window& window = grv.text_windows.file_info_window;
  close_if_open(window);
  window = open_text_window(file_infos_title(grv), kFileInfosPlace, courier_8());
  platform::WRITE_SCROLL_LINE(window,
                              "      File_name     data_format             points           Ymin"
                              "             Ymax             Xmin             Xmax");
  platform::WRITE_SCROLL_LINE(window, "");
  const int n = grv.pattern_counters.pattern_count;
  for (int i = 1; i <= n && i < static_cast<int>(grv.Titre_fichier.size()); ++i) {
    const int code = grv.Format_fichier[i];
    const std::string format_name =
        code >= 1 && code < static_cast<int>(grv.File_type.size()) ? grv.File_type[code] : "";
    // A slot without points (the fitted peaks of a fit result, all removed) has no extrema, nor
    // one whose points all lack an abscissa in the X space shown (the extrema leave them out).
    platform::WRITE_SCROLL_LINE(
        window, grv.nombre_de_points[i] <= 0 || !(grv.Xmin[i] <= grv.Xmax[i])
                    ? common::fmt_widened("(1X,I3,2X,A12,2X,A22,2X,I6)", i, grv.Titre_fichier[i],
                                          format_name, grv.nombre_de_points[i])
                    : common::fmt_widened("(1X,I3,2X,A12,2X,A22,2X,I6,4(2X,F15.5))", i,
                                          grv.Titre_fichier[i], format_name,
                                          grv.nombre_de_points[i], grv.Ymin[i], grv.Ymax[i],
                                          grv.Xmin[i], grv.Xmax[i]));
  }
  platform::activate_window(window);
}

bool write_hkl_list(grv_def& grv) {
  platform::FileUnits& units = grv.units;
  std::optional<std::string> failure =
      units.open_or_failure(kBraggListUnit, kBraggListFile, platform::FileStatus::replace, true);
  const int N = std::min(slot_points(grv, kProfileTicks), static_cast<int>(grv.hkl.size()) - 1);
  const float left = grv.plot_frame.x_first, right = grv.plot_frame.x_last;
  std::vector<std::string> lines;
  for (int r = 1; r <= N && !failure; ++r) {
    if (grv.analysis_state.nb_excluded != 0 && in_excluded_region(grv, r, kProfileTicks)) continue;
    const float x = grv.X(r, kProfileTicks);
    if (!(left <= x && x <= right)) continue;  // both edges listed
    lines.push_back(reflection_line(grv, r, true));
    failure = units.write_line_or_failure(kBraggListUnit, lines.back());
  }
  if (!failure) failure = units.close_or_failure(kBraggListUnit);

  platform::Window& window = grv.text_windows.reflection_list_window;
  close_if_open(window);
  if (failure) {
    // Not shown, and not written again at every redraw: the window that asks for it is closed.
    show_file_problem(grv, kBraggListFile, failure_text(*failure, "the list is not shown"));
    return false;
  }
  remember_list_file(grv);
  append_to_log(grv, lines);
  // The window shows the lines written, not the file read back: a FIFO that a program has read
  // would hold them no more, and its read would wait for ever.
  window = open_text_window(reflection_header(grv.pattern_counters.x_space), kBraggListPlace,
                            platform::Font{}, kBraggListFile, std::move(lines));
  return true;
}

void open_reflection_window(grv_def& grv, std::string_view line) {
  append_line(grv.text_windows.hkl_window, reflection_header(grv.pattern_counters.x_space), line);
}

void open_fitted_peak_window(grv_def& grv, std::string_view line) {
  append_line(grv.text_windows.fitted_peaks_window, fitted_peak_header(), line);
}

void show_next_reflection(grv_def& grv) { step_to_reflection(grv, direction::next); }

void show_previous_reflection(grv_def& grv) { step_to_reflection(grv, direction::previous); }

void warn_no_data(grv_def& grv) {
  platform::message_box("! No data on screen!", "WARNING !");
  log_warning(grv, "! No data on screen!");
}

}  // namespace plotter::shell
