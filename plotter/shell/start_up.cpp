#include "plotter/shell/start_up.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/kit.h"
#include "plotter/shell/data_formats.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/menu_state.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/settings.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::shell {

namespace {

constexpr float kEmptyMinimum = 1e9f;
constexpr float kEmptyMaximum = -1e9f;

// The last index of a module array (its allocated size, at most the capacity).
template <class T>
int last_index(const std::vector<T>& array, int capacity) {
  return std::min(capacity, static_cast<int>(array.size()) - 1);
}

void close_window(platform::Window window) {
  if (platform::window_is_open(window)) platform::destroy_window(window);
}

// The five drawing options of a set of curves (the patterns' own, a profile file's, a fit
// result's), as they stand or as the settings give them.
struct drawing_options {
  std::vector<int> grv_def::*color;
  std::vector<int> grv_def::*marker;
  std::vector<float> grv_def::*size;
  std::vector<int> grv_def::*style;
  std::vector<int> grv_def::*pen_width;
};
constexpr drawing_options kPatternOptions{&grv_def::pattern_color, &grv_def::marker_type,
                                          &grv_def::marker_size, &grv_def::pattern_style,
                                          &grv_def::pattern_pen_width};
constexpr drawing_options kPatternSettings{&grv_def::grv_pattern_color, &grv_def::grv_marker_type,
                                           &grv_def::grv_marker_size, &grv_def::grv_pattern_style,
                                           &grv_def::grv_pattern_pen_width};
constexpr drawing_options kProfileOptions{&grv_def::PRF_pattern_color, &grv_def::PRF_marker_type,
                                          &grv_def::PRF_marker_size, &grv_def::PRF_pattern_style,
                                          &grv_def::PRF_pattern_pen_width};
constexpr drawing_options kProfileSettings{
    &grv_def::grv_PRF_pattern_color, &grv_def::grv_PRF_marker_type,
    &grv_def::grv_PRF_marker_size, &grv_def::grv_PRF_pattern_style,
    &grv_def::grv_PRF_pattern_pen_width};
constexpr drawing_options kFitResultOptions{&grv_def::TVX_pattern_color, &grv_def::TVX_marker_type,
                                            &grv_def::TVX_marker_size, &grv_def::TVX_pattern_style,
                                            &grv_def::TVX_pattern_pen_width};
constexpr drawing_options kFitResultSettings{
    &grv_def::grv_TVX_pattern_color, &grv_def::grv_TVX_marker_type,
    &grv_def::grv_TVX_marker_size, &grv_def::grv_TVX_pattern_style,
    &grv_def::grv_TVX_pattern_pen_width};

// Slot s of the set takes the settings' options.
void take_slot_settings(grv_def& grv, const drawing_options& to, const drawing_options& from,
                        std::size_t s) {
  (grv.*to.color)[s] = (grv.*from.color)[s];
  (grv.*to.marker)[s] = (grv.*from.marker)[s];
  (grv.*to.size)[s] = (grv.*from.size)[s];
  (grv.*to.style)[s] = (grv.*from.style)[s];
  (grv.*to.pen_width)[s] = (grv.*from.pen_width)[s];
}

// Every slot of the set takes the settings' options (both sets are allocated with the same sizes).
void take_settings(grv_def& grv, const drawing_options& to, const drawing_options& from) {
  grv.*to.color = grv.*from.color;
  grv.*to.marker = grv.*from.marker;
  grv.*to.size = grv.*from.size;
  grv.*to.style = grv.*from.style;
  grv.*to.pen_width = grv.*from.pen_width;
}

}  // namespace

void start_up_shared_state(grv_def& grv) {
  read_array_dimensions(grv);
  allocate_arrays(grv);
  read_settings(grv);
  reset_pattern_options(grv);
  reset_plot_state(grv);
}

void redimension_arrays(grv_def& grv, int max_patterns, int max_points) {
  release_arrays(grv);
  grv.program_paths.Max_Patterns = max_patterns;
  grv.program_paths.Max_Points = max_points;
  allocate_arrays(grv);
  read_settings(grv);
  reset_pattern_options(grv);
  reset_plot_state(grv);
}

void reset_plot_state(grv_def& grv, loaded_kind kind) {
  program_paths_record& paths = grv.program_paths;
  pattern_counters_record& counters = grv.pattern_counters;
  analysis_state_record& analysis = grv.analysis_state;
  plot_options_record& options = grv.plot_options;

  paths.header_point_count = 0;
  paths.nb_edited_points = 0;
  paths.header_step = paths.header_end = paths.header_start = 0;
  analysis.tiny = 1e-6f;
  analysis.pi = 4.0f * std::atan(1.0f);
  counters.x_space = 1;
  analysis.page_flag = analysis.axes_flag = 0;
  counters.pattern_count = counters.files_read = counters.current_pattern = 0;
  counters.extra_curves = counters.free_slot = 0;
  grv.format_codes.curve_description.clear();

  plot_frame_record& frame = grv.plot_frame;
  frame.prf_buttons_shown = frame.hkl_buttons_shown = frame.navigation_buttons_shown = 0;
  options.lines3d_color = options.lines3d_step = 0;
  forget_loaded_files(grv, kind);
  analysis.data_loaded = analysis.multi_column_file = 0;
  analysis.extrema_flag = analysis.list_loading = 0;
  grv.file_status.read_ok = 0;
  format_codes_record& codes = grv.format_codes;
  codes.format_flag = codes.current_format = codes.error_bars_on = 0;
  codes.special_formats = {0, kFormatCounterFile, kFormatGsas, kFormatFitResult, kFormatProfileFile};

  options.plot_order = 1;
  options.x_shift = options.y_shift = options.x_offset = options.y_offset = 0;
  options.last_x_shift = options.last_y_shift = options.last_x_offset = options.last_y_offset = 0;

  file_status_record& status = grv.file_status;
  status.all_xmin = status.all_ymin = kEmptyMinimum;
  status.all_xmax = status.all_ymax = kEmptyMaximum;

  grv.file_names = file_names_record{};

  analysis.nb_peaks = analysis.nb_background_found = 0;
  analysis.remove_mode = analysis.add_mode = analysis.points_mode = 0;
  analysis.background_mode = analysis.integration_mode = analysis.fit_mode = 0;
  analysis.fit_started = analysis.fit_click_count = analysis.nb_fit_peaks = 0;
  analysis.fit_job_flag = analysis.fit_add_mode = 0;
  analysis.nb_selected_points = analysis.nb_background_points = 0;
  analysis.peak_search_option = 1;
  // The fit's set-up goes with them: the next one starts from nothing that a peak search or an
  // earlier fit left (the search's background values lie where the mouse set-up puts its peaks).
  grv.fit_control = fit_control_record{};
  grv.fit_parameters = fit_parameters_record{};

  for (int p = 1; p <= last_index(grv.trace_pattern, paths.Max_Patterns); ++p) {
    grv.Nom_fichier[p].clear();
    grv.Titre_fichier[p].clear();
    grv.Format_fichier[p] = 0;
    grv.nombre_de_points[p] = 0;
    start_slot_afresh(grv, p);
  }

  options.lines3d_on = 0;
  options.centroid_on = options.zero_line_on = 0;
  options.pen_width_changed = options.style_changed = options.marker_changed = 0;
  options.color_changed = 0;
  options.p1_given = options.wavelength_given = 0;
  options.user_legends = options.option_scope_ok = options.same_option_for_all = 0;
  options.x_zoomed = options.zoomed = options.plot_in_excluded_regions = options.prf_reload = 0;
  options.write_negative_graduations = options.write_section_legends = 1;
  options.hidden_parts_shown = 1;
  frame.write_x_graduations = frame.write_y_graduations = 1;
  grv.plot_legends = plot_legends_record{};

  for (int r = 1; r <= last_index(grv.hkl, paths.Max_Refl); ++r) {
    grv.codage_reflexion[r] = grv.indice_Vk[r] = grv.num_phase[r] = grv.num_lamda[r] = 0;
    grv.hkl[r].clear();
  }
}

void forget_loaded_files(grv_def& grv, loaded_kind kind) {
  reflection_state_record& r = grv.reflection_state;
  const reflection_state_record loaded = r;
  r = reflection_state_record{};
  if (kind == loaded_kind::kept) {
    r.cw_data = loaded.cw_data;
    r.tof_data = loaded.tof_data;
    r.energy_data = loaded.energy_data;
  }
  analysis_state_record& analysis = grv.analysis_state;
  // The mouse modes work on the data of those files (the points picked on them, the integrations'
  // file, the list edited, the fit set up on them): they end with them, and the command that
  // loads the new file says so.
  analysis.end_mouse_modes();
  // A counter file turned the pattern legend off for its 70 curves.
  if (analysis.counter_file != 0) grv.plot_options.write_section_legends = 1;
  analysis.counter_file = 0;
  analysis.current_section = analysis.selected_section_count = 0;
  for (int s = 1; s <= last_index(grv.trace_section, kSectionCount); ++s) grv.trace_section[s] = 1;
  analysis.zero_line_level = 0;
  analysis.prf_phase_count = 0;
  analysis.prf_coef1 = analysis.prf_coef2 = analysis.prf_zero = 0;
  // The excluded regions are a profile file's.
  analysis.nb_excluded = 0;
  for (int k = 1; k <= last_index(grv.angle_min_zone_exclue, kMaxExcludedRegions); ++k)
    grv.angle_min_zone_exclue[k] = grv.angle_max_zone_exclue[k] = 0;
  grv.file_names.prf_file_name.clear();
  grv.plot_legends.main_title.clear();
  // The buttons that step through the job's profile files and through the reflections act on
  // the files forgotten.
  const plot_frame_record& frame = grv.plot_frame;
  if (frame.prf_buttons_shown != 0) toggle_prf_buttons(grv);
  if (frame.hkl_buttons_shown != 0) toggle_hkl_buttons(grv);
}

void forget_loaded_view(grv_def& grv) {
  plot_options_record& options = grv.plot_options;
  options.zoomed = options.x_zoomed = 0;
  options.x_shift = options.y_shift = options.x_offset = options.y_offset = 0;
  options.last_x_shift = options.last_y_shift = options.last_x_offset = options.last_y_offset = 0;
}

void reset_pattern_options(grv_def& grv) {
  take_settings(grv, kPatternOptions, kPatternSettings);
  take_settings(grv, kProfileOptions, kProfileSettings);
  take_settings(grv, kFitResultOptions, kFitResultSettings);
}

void reset_slot_options(grv_def& grv, int first, int last, int format) {
  // The five arrays of each set have the size of the slots.
  const int slots =
      std::min(last_index(grv.pattern_color, last), last_index(grv.grv_pattern_color, last));
  for (int j = std::max(first, 1); j <= slots; ++j)
    take_slot_settings(grv, kPatternOptions, kPatternSettings, static_cast<std::size_t>(j));
  if (format == kFormatProfileFile) take_settings(grv, kProfileOptions, kProfileSettings);
  if (format == kFormatFitResult) take_settings(grv, kFitResultOptions, kFitResultSettings);
}

void reset_session(grv_def& grv, loaded_kind kind) {
  text_windows_record& text = grv.text_windows;
  const auto windows = reset_windows(grv);
  for (std::size_t k = 0; k < windows.size(); ++k) {
    platform::Window& window = *windows[k];
    if (text.kept_commands > 0 && platform::window_is_open(window))
      text.set_aside.push_back({k, std::exchange(window, 0)});
    else
      close_window(window);
  }
  if (platform::window_is_open(grv.main_window.window)) platform::RELEASE_MOUSE_EVENTS(grv.main_window.window);
  if (!grv.program_paths.program_folder.empty()) {
    if (text.kept_commands > 0)
      text.folder_to_remember = grv.program_paths.working_folder;
    else
      write_remembered_folder(grv);
  }
  clear_plot_window(grv);
  reset_plot_state(grv, kind);
  reset_pattern_options(grv);
  // The pointer's X and Y of the patterns forgotten go with them.
  set_default_status_bar(grv);
  show_status_bar(grv, grv.status_items.status_item_count);
  init_menu_state(grv);
}

}  // namespace plotter::shell
