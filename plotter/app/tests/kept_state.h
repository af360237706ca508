// What a command that does not finish must leave as it was, as one comparable value: the slots in
// use with their points and every per-slot value, the counters, the lists of the searches and of
// the fit, the pending points and the mouse mode, the X space and its coefficients, the plot
// window, the excluded regions, the display switches, the options chosen and the legends (a plot
// file's main title too), the reflections of a profile file shown with their propagation vectors,
// the reload target, the current format and the status of the last file read, the working folder
// and the current folder (where the next files go), the menus, toolbar and status bar, the drawn
// picture of the main window, the text and report windows open with what they show, and the
// files of a folder with their texts. Two values compare with ==; `difference` names every entry
// that differs.
//
// Left out on purpose, as no part of the session: the answers of the last dialog or message box
// (message_answer, dialog_confirmed and the like), the readers' work values (the header values of
// the file being read), the names that the next file chooser offers, the values that dialogs
// remember for their next use, the page set-up of the PostScript and HP-GL writers, the fit's
// work storage, and the command log.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/system.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/raw_abscissae.h"
#include "plotter/shell/start_up.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::app::testing {

struct kept_state {
  std::map<std::string, std::string> entries;  // name -> value as text
  bool operator==(const kept_state&) const = default;
};

namespace kept_detail {

// A real to its last bit (a NaN as "nan").
inline std::string real(double v) {
  if (std::isnan(v)) return "nan";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

class recorder {
 public:
  explicit recorder(kept_state& state) : state_(state) {}
  template <class... Values>
  void put(const std::string& name, const Values&... values) {
    std::ostringstream text;
    ((text << show(values) << ' '), ...);
    state_.entries[name] = text.str();
  }
  // Entries 1..count of an array indexed from 1 (fewer when it is shorter).
  template <class T>
  void first(const std::string& name, const std::vector<T>& values, int count) {
    std::ostringstream text;
    for (int i = 1; i <= count && i < static_cast<int>(values.size()); ++i)
      text << show(values[static_cast<std::size_t>(i)]) << ' ';
    state_.entries[name] = text.str();
  }
  template <class T>
  void all(const std::string& name, const std::vector<T>& values) {
    first(name, values, static_cast<int>(values.size()) - 1);
  }

 private:
  static std::string show(float v) { return real(v); }
  static std::string show(double v) { return real(v); }
  static std::string show(int v) { return std::to_string(v); }
  static std::string show(bool v) { return v ? "1" : "0"; }
  static std::string show(const std::string& v) { return "[" + v + "]"; }
  static std::string show(const char* v) { return v; }
  kept_state& state_;
};

inline std::string slot_name(int j) {
  return std::string("slot ") + (j < 10 ? "0" : "") + std::to_string(j) + " ";
}

}  // namespace kept_detail

// The session held in grv, with the main window's drawing.
inline kept_state kept_state_of(const shell::grv_def& grv) {
  kept_state state;
  kept_detail::recorder r(state);
  const shell::pattern_counters_record& c = grv.pattern_counters;
  r.put("counters", c.pattern_count, c.extra_curves, c.current_pattern, c.files_read, c.free_slot,
        c.x_space);

  // Every slot in use, with its points and its per-slot values.
  const int slots = std::min(c.pattern_count + c.extra_curves,
                             static_cast<int>(grv.nombre_de_points.size()) - 1);
  for (int j = 1; j <= slots; ++j) {
    const std::size_t s = static_cast<std::size_t>(j);
    const std::string at = kept_detail::slot_name(j);
    r.put(at + "file", grv.Nom_fichier[s], grv.Titre_fichier[s], grv.Format_fichier[s],
          grv.Instrm_fichier[s]);
    r.put(at + "extrema", grv.Xmin[s], grv.Xmax[s], grv.Ymin[s], grv.Ymax[s]);
    r.put(at + "values", grv.trace_pattern[s], grv.sigma_pat[s], grv.Diffractometer[s],
          grv.Moniteur[s], grv.search_pattern[s], grv.slot_origin[s]);
    r.put(at + "wavelength and p1", grv.longueur_onde[s], grv.p1[s]);
    r.put(at + "options", grv.pattern_color[s], grv.marker_type[s], grv.marker_size[s],
          grv.pattern_style[s], grv.pattern_pen_width[s]);
    if (j <= shell::kPrfCurves)
      r.put(at + "profile-file options", grv.PRF_pattern_color[s], grv.PRF_marker_type[s],
            grv.PRF_marker_size[s], grv.PRF_pattern_style[s], grv.PRF_pattern_pen_width[s]);
    if (j <= shell::kTvxCurves)
      r.put(at + "fit-result options", grv.TVX_pattern_color[s], grv.TVX_marker_type[s],
            grv.TVX_marker_size[s], grv.TVX_pattern_style[s], grv.TVX_pattern_pen_width[s]);
    const int n = grv.nombre_de_points[s];
    std::ostringstream points;
    points << n << " points:";
    // The raw abscissae as the conversions read them: in the data's own space, the shown ones
    // (the raw column is brought in step with them before it is read).
    const bool raw_shown = shell::shows_raw_values(
        shell::frame_of_slot(grv, j, grv.pattern_counters.x_space));
    for (int i = 1; i <= n && i <= grv.X.points() && j <= grv.X.slots(); ++i) {
      points << ' ' << kept_detail::real(grv.X(i, j)) << ',' << kept_detail::real(grv.Y(i, j));
      if (j <= grv.sig.slots()) points << ',' << kept_detail::real(grv.sig(i, j));
      if (!raw_shown && i <= grv.X_raw.points() && j <= grv.X_raw.slots())
        points << ",raw " << kept_detail::real(grv.X_raw(i, j));
    }
    r.put(at + "points", points.str());
  }
  r.first("sections shown", grv.trace_section, shell::kSectionCount);

  // The reflections of a profile file shown.
  const shell::reflection_state_record& k = grv.reflection_state;
  r.put("data kind and loaded files", k.tvx_loaded, k.energy_data, k.tof_data, k.cw_data,
        k.prf_single_crystal, k.prf_multi_pattern, k.prf_loaded, k.prf_index, k.prf_count);
  if (k.prf_loaded != 0 && grv.nombre_de_points.size() > shell::kPrfCurves) {
    const int ticks = grv.nombre_de_points[shell::kPrfCurves];
    r.first("reflections: codes", grv.codage_reflexion, ticks);
    r.first("reflections: hkl", grv.hkl, ticks);
    r.first("reflections: phases", grv.num_phase, ticks);
    r.first("reflections: vectors", grv.indice_Vk, ticks);
    r.first("reflections: wavelengths", grv.num_lamda, ticks);
    // The texts of the propagation vectors, by phase.
    for (std::size_t phase = 1; phase < grv.vecteur_k.size(); ++phase)
      r.all("propagation vectors of phase " + std::to_string(phase), grv.vecteur_k[phase]);
  }

  // The lists of the searches and of the fit result, the pending points and the mouse mode.
  const shell::analysis_state_record& a = grv.analysis_state;
  r.put("search counts", a.nb_peaks, a.nb_background_found);
  r.all("peak list: positions", grv.peak_position);
  r.all("peak list: intensities", grv.peak_intensity);
  r.all("peak list: backgrounds", grv.peak_background);
  r.all("background list: X", grv.background_point_x);
  r.all("background list: Y", grv.background_point_y);
  r.all("fitted peaks: intensities", grv.fit_peak_intensity);
  r.all("fitted peaks: FWHM", grv.fit_peak_fwhm);
  r.all("fitted peaks: eta", grv.fit_peak_eta);
  r.put("mouse mode", a.remove_mode, a.add_mode, a.points_mode, a.background_mode,
        a.integration_mode, a.fit_mode, a.fit_add_mode);
  r.put("pending points", a.nb_selected_points, a.nb_background_points, a.integration_i1,
        grv.program_paths.nb_edited_points);
  r.put("fit set-up", a.fit_started, a.fit_click_count, a.nb_fit_peaks, a.fit_job_flag);
  r.put("loading flags", a.list_loading, a.extrema_flag, a.axes_flag);
  r.put("data flags", a.data_loaded, a.current_section, a.selected_section_count, a.counter_file,
        a.multi_column_file);
  r.put("search thresholds", a.peak_search_option, a.detection_threshold_1,
        a.detection_threshold_2, a.background_threshold);
  r.put("profile-file values", a.zero_line_level, a.prf_layout_xmin, a.prf_layout_xmax,
        a.prf_phase_count, a.prf_coef1, a.prf_coef2, a.prf_zero);
  r.put("resolution", a.res_u, a.res_v, a.res_w);

  // The fit's set-up and parameters.
  const shell::fit_control_record& f = grv.fit_control;
  r.put("fit control", f.title, f.Ang_init, f.Ang_fin, f.lambda1, f.lambda2, f.wavelength_ratio,
        f.ka1_share, f.Nbac, f.Npeak, f.Ncyc, f.Inte, f.Inst, f.Jobt, f.Cont, f.Weight, f.Corr,
        f.constraint_switch, f.parameter_count, f.refined_count);
  r.all("fit background positions",
        std::vector<float>(f.background_positions.begin(), f.background_positions.end()));
  const shell::fit_parameters_record& p = grv.fit_parameters;
  r.all("fit parameters", std::vector<float>(p.value.begin(), p.value.end()));
  r.all("fit refine flags", std::vector<int>(p.refine_flag.begin(), p.refine_flag.end()));
  r.all("fit start values", std::vector<float>(p.start_value.begin(), p.start_value.end()));
  r.all("fit picked FWHM", std::vector<float>(p.picked_fwhm.begin(), p.picked_fwhm.end()));
  r.all("fit picked half heights",
        std::vector<float>(p.picked_half_height.begin(), p.picked_half_height.end()));

  // The X space's coefficients known, the excluded regions.
  const shell::plot_options_record& o = grv.plot_options;
  r.put("coefficients given", o.wavelength_given, o.p1_given);
  r.put("excluded regions", a.nb_excluded, o.plot_in_excluded_regions);
  r.first("excluded regions: lower limits", grv.angle_min_zone_exclue, shell::kMaxExcludedRegions);
  r.first("excluded regions: upper limits", grv.angle_max_zone_exclue, shell::kMaxExcludedRegions);

  // The plot window, the frame and the display switches.
  const shell::plot_frame_record& w = grv.plot_frame;
  r.put("plot window", w.window_xmin, w.window_xmax, w.window_ymin, w.window_ymax, o.zoomed,
        o.x_zoomed);
  r.put("plot mapping", w.x_range, w.y_range, w.x_step, w.y_step, w.x_first, w.x_last, w.y_first,
        w.y_last, w.x_scale, w.y_scale);
  r.put("frame", w.frame_width, w.frame_left, w.frame_right, w.frame_top, w.frame_bottom,
        w.frame_height);
  r.put("graduations and grid", w.grid_x, w.grid_y, w.write_x_graduations, w.write_y_graduations,
        w.x_graduations_auto, w.y_graduations_auto, w.nb_x_graduations, w.nb_y_graduations);
  r.put("toolbar groups", w.navigation_buttons_shown, w.hkl_buttons_shown, w.prf_buttons_shown);
  const shell::file_status_record& all = grv.file_status;
  r.put("overall extrema", all.all_xmin, all.all_xmax, all.all_ymin, all.all_ymax);
  r.put("display switches", o.plot_order, o.order_first, o.order_last, o.order_step,
        o.lines3d_on, o.lines3d_step, o.lines3d_color, o.centroid_on, o.zero_line_on,
        o.user_legends, o.write_negative_graduations, o.write_section_legends,
        o.hidden_parts_shown, o.prf_reload, grv.format_codes.error_bars_on);
  // The options the user chose, which the drawing no longer forces.
  r.put("options chosen", o.color_changed, o.marker_changed, o.style_changed,
        o.pen_width_changed);
  r.put("shifts and offsets", o.x_shift, o.y_shift, o.x_offset, o.y_offset, o.last_x_shift,
        o.last_y_shift, o.last_x_offset, o.last_y_offset);
  r.all("text colours", std::vector<int>(o.text_colors.begin(), o.text_colors.end()));
  const shell::main_window_record& m = grv.main_window;
  r.put("window colours", m.frame_color, m.plot_background_color, m.text_background_color,
        m.screen_background_color);
  r.put("legends", grv.plot_legends.main_title, grv.plot_legends.x_legend,
        grv.plot_legends.y_legend);
  r.put("plot file's main title", grv.plot_legends.held_main_title);
  r.put("curve description", grv.format_codes.curve_description);
  const shell::file_names_record& names = grv.file_names;
  r.put("files loaded", names.current_file, names.data_file_name, names.prf_file_name,
        names.buffer_file, names.integration_file);
  const shell::program_paths_record& paths = grv.program_paths;
  r.put("reload target", paths.previous_file, paths.previous_format);
  const shell::format_codes_record& formats = grv.format_codes;
  r.put("current format", formats.current_format, formats.format_flag);
  r.all("special formats",
        std::vector<int>(formats.special_formats.begin(), formats.special_formats.end()));
  r.put("file status", all.read_ok, all.io_status);
  r.put("folders", paths.working_folder, platform::current_folder());

  // What the window shows of it: menus, toolbar, status bar and the drawing.
  std::ostringstream menus, tools, status;
  for (const platform::MenuItem& item : grv.menu_items)
    if (item.id != 0) menus << item.id << ':' << item.state << ' ';
  for (const platform::ToolbarItem& item : grv.toolbar_items)
    if (item.id != 0) tools << item.id << ':' << item.state << ' ';
  for (int i = 1; i <= grv.status_items.status_item_count && i <= shell::kStatusItems; ++i)
    status << '[' << grv.status_items.item[static_cast<std::size_t>(i)].text << "] ";
  r.put("menu states", menus.str());
  r.put("toolbar states", tools.str());
  r.put("status bar", status.str());
  if (platform::window_is_open(grv.main_window.window)) {
    r.put("drawn picture", platform::dump_display_list(grv.main_window.window));
    // The mouse events the plot takes: those of the mode whose handler is installed.
    r.put("mouse capture", platform::mouse_mask(grv.main_window.window));
  }
  // The text and report windows that a reset closes, those open with their title and what they
  // show.
  const auto windows = shell::reset_windows(grv);
  for (std::size_t n = 0; n < windows.size(); ++n) {
    const platform::Window window = *windows[n];
    if (!platform::window_is_open(window)) continue;
    std::ostringstream shown;
    shown << platform::window_title(window) << '|';
    for (const std::string& line : platform::scroll_lines(window)) shown << line << '|';
    shown << platform::dump_display_list(window);
    r.put("window " + std::string(n < 9 ? "0" : "") + std::to_string(n + 1), shown.str());
  }
  return state;
}

// Takes out of `after` the windows that were not open in `before`: a window that a command opened
// to say how it ended (a fit's failure, the integration's problem) goes with that ending.
inline void pass_over_windows_opened(const kept_state& before, kept_state& after) {
  std::erase_if(after.entries, [&](const auto& entry) {
    return entry.first.starts_with("window ") && !before.entries.contains(entry.first);
  });
}

// The files under `folder` (its sub-folders included) with their texts, but `passed_over` (the
// command log); a folder is listed as such.
inline kept_state kept_files(const std::string& folder,
                             const std::vector<std::string>& passed_over = {"graventa.log"}) {
  kept_state state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(passed_over.begin(), passed_over.end(), name) != passed_over.end()) continue;
    const std::string path = "file " + entry.path().string();
    // A link is kept as what it leads to; a FIFO or a device as what it is, never read (a FIFO
    // would wait for a writer, /dev/full never ends).
    std::error_code ec;
    std::string text;
    if (entry.is_symlink())
      text = "(a link to " + std::filesystem::read_symlink(entry.path(), ec).string() + ") ";
    const std::filesystem::file_status status = std::filesystem::status(entry.path(), ec);
    if (std::filesystem::is_directory(status))
      text += "(a folder)";
    else if (std::filesystem::is_regular_file(status))
      text += shell::testing::read_text(entry.path().string());
    else
      text += "(no regular file)";
    state.entries[path] = text;
  }
  return state;
}

// Every entry that differs, with where its text first differs (long texts are cut around it).
inline std::string difference(const kept_state& before, const kept_state& after) {
  auto excerpt = [](const std::string& text, std::size_t at) {
    const std::size_t from = at > 60 ? at - 60 : 0;
    std::string cut = text.substr(from, 160);
    for (char& ch : cut)
      if (ch == '\n') ch = '|';
    return (from > 0 ? "..." : "") + cut + (from + 160 < text.size() ? "..." : "");
  };
  std::ostringstream out;
  auto entry = [&](const std::string& name) {
    const auto b = before.entries.find(name), a = after.entries.find(name);
    if (b == before.entries.end()) {
      out << "  + " << name << ": " << excerpt(a->second, 0) << '\n';
    } else if (a == after.entries.end()) {
      out << "  - " << name << ": " << excerpt(b->second, 0) << '\n';
    } else if (a->second != b->second) {
      std::size_t at = 0;
      while (at < a->second.size() && at < b->second.size() && a->second[at] == b->second[at])
        ++at;
      out << "  " << name << ":\n      was " << excerpt(b->second, at) << "\n      is  "
          << excerpt(a->second, at) << '\n';
    }
  };
  for (const auto& [name, text] : before.entries) entry(name);
  for (const auto& [name, text] : after.entries)
    if (!before.entries.contains(name)) entry(name);
  return out.str();
}

inline void PrintTo(const kept_state& state, std::ostream* out) {
  *out << state.entries.size() << " kept entries";
}

}  // namespace plotter::app::testing
