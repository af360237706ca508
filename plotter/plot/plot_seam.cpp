// STUB: the plot dialogs and the PostScript and HP-GL writers are not built yet. Each routine says
// so in the window and reports a cancel where its caller tests one; the change that builds one
// removes it here.
#include "plotter/plot/analysis_dialogs.h"
#include "plotter/plot/format_dialogs.h"
#include "plotter/plot/pattern_option_dialogs.h"
#include "plotter/plot/plot_dialogs.h"
#include "plotter/plot/plot_writers.h"
#include "plotter/plot/selection_dialogs.h"
#include "plotter/plot/x_space_dialogs.h"
#include "plotter/shell/not_built.h"

namespace plotter::plot {

using shell::grv_def;
using shell::report_not_built;

namespace {

void cancelled(grv_def& grv) { grv.plot_options.dialog_confirmed = 0; }

}  // namespace

void set_plot_extrema(grv_def& grv) {
  report_not_built(grv, "set_plot_extrema", "The Zoom dialog");
}
void set_x_extrema(grv_def& grv) { report_not_built(grv, "set_x_extrema", "The Focus dialog"); }
void set_frame_width(grv_def& grv) {
  report_not_built(grv, "set_frame_width", "The frame width dialog");
}
void set_graduation_counts(grv_def& grv) {
  report_not_built(grv, "set_graduation_counts", "The graduations dialog");
}
void set_plot_grid(grv_def& grv) { report_not_built(grv, "set_plot_grid", "The grid dialog"); }
void set_plot_legends(grv_def& grv) {
  report_not_built(grv, "set_plot_legends", "The legends dialog");
}
void set_xy_shift(grv_def& grv) { report_not_built(grv, "set_xy_shift", "The shift dialog"); }
void set_xy_offset(grv_def& grv) { report_not_built(grv, "set_xy_offset", "The offset dialog"); }
void set_write_graduations(grv_def& grv) {
  report_not_built(grv, "set_write_graduations", "The graduation numbers dialog");
}
void ask_excluded_region_count(grv_def& grv) {
  report_not_built(grv, "ask_excluded_region_count", "The excluded regions dialog");
}
void ask_excluded_region_limits(grv_def& grv) {
  report_not_built(grv, "ask_excluded_region_limits", "The excluded region limits dialog");
}
void choose_page_orientation(grv_def& grv) {
  report_not_built(grv, "choose_page_orientation", "The page orientation dialog");
}

void choose_option_scope(grv_def& grv, const std::string&) {
  report_not_built(grv, "choose_option_scope", "The choice of the patterns for an option");
  grv.plot_options.option_scope_ok = 0;
}
void choose_curve_color(grv_def& grv) {
  report_not_built(grv, "choose_curve_color", "The patterns' colours dialog");
}
void choose_marker(grv_def& grv, int&) {
  report_not_built(grv, "choose_marker", "The patterns' markers dialog");
}
void choose_pattern_style(grv_def& grv, int&) {
  report_not_built(grv, "choose_pattern_style", "The patterns' styles dialog");
}
void choose_pen_width(grv_def& grv, int&) {
  report_not_built(grv, "choose_pen_width", "The patterns' pen widths dialog");
}
void ask_3dlines_step(grv_def& grv) {
  report_not_built(grv, "ask_3dlines_step", "The 3d lines dialog");
  cancelled(grv);
}

void ask_wavelength(grv_def& grv, int) {
  report_not_built(grv, "ask_wavelength", "The wavelength dialog");
}
void choose_x_data_space(grv_def& grv) {
  report_not_built(grv, "choose_x_data_space", "The data space dialog");
}

void select_files_to_plot(grv_def& grv) {
  report_not_built(grv, "select_files_to_plot", "The selection of the files to plot");
  grv.plot_options.file_selection_confirmed = 0;
}
void select_sections_to_plot(grv_def& grv) {
  report_not_built(grv, "select_sections_to_plot", "The selection of the sections to plot");
}
void select_detectors_to_plot(grv_def& grv) {
  report_not_built(grv, "select_detectors_to_plot", "The selection of the counters to plot");
}

void set_peak_search_options(grv_def& grv) {
  report_not_built(grv, "set_peak_search_options", "The peak search dialog");
  cancelled(grv);
}
void ask_background_threshold(grv_def& grv) {
  report_not_built(grv, "ask_background_threshold", "The background search dialog");
  cancelled(grv);
}
void run_dos_command(grv_def& grv) {
  report_not_built(grv, "run_dos_command", "Running an operating-system command");
}

void choose_data_format(grv_def& grv, platform::FileFilter&) {
  report_not_built(grv, "choose_data_format", "The data format dialog");
  grv.format_codes.current_format = 0;
}

void write_postscript(grv_def& grv) {
  report_not_built(grv, "write_postscript", "Saving the plot as PostScript");
}
void write_hpgl(grv_def& grv) { report_not_built(grv, "write_hpgl", "Saving the plot as HP-GL"); }

}  // namespace plotter::plot
