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
#include "plotter/shell/plotter_routines.h"

namespace plotter::plot {

using shell::grv_def;
using shell::report_routine_not_built;

namespace {

void cancelled(grv_def& grv) { grv.plot_options.dialog_confirmed = 0; }

}  // namespace

void set_plot_extrema(grv_def&) { report_routine_not_built("the Zoom dialog (set_plot_extrema)"); }
void set_x_extrema(grv_def&) { report_routine_not_built("the Focus dialog (set_x_extrema)"); }
void set_frame_width(grv_def&) {
  report_routine_not_built("the frame width dialog (set_frame_width)");
}
void set_graduation_counts(grv_def&) {
  report_routine_not_built("the graduations dialog (set_graduation_counts)");
}
void set_plot_grid(grv_def&) { report_routine_not_built("the grid dialog (set_plot_grid)"); }
void set_plot_legends(grv_def&) {
  report_routine_not_built("the legends dialog (set_plot_legends)");
}
void set_xy_shift(grv_def&) { report_routine_not_built("the shift dialog (set_xy_shift)"); }
void set_xy_offset(grv_def&) { report_routine_not_built("the offset dialog (set_xy_offset)"); }
void set_write_graduations(grv_def&) {
  report_routine_not_built("the graduation numbers dialog (set_write_graduations)");
}
void ask_excluded_region_count(grv_def&) {
  report_routine_not_built("the excluded regions dialog (ask_excluded_region_count)");
}
void ask_excluded_region_limits(grv_def&) {
  report_routine_not_built("the excluded region limits dialog (ask_excluded_region_limits)");
}
void choose_page_orientation(grv_def&) {
  report_routine_not_built("the page orientation dialog (choose_page_orientation)");
}

void choose_option_scope(grv_def& grv, const std::string&) {
  report_routine_not_built("the choice of the patterns for an option (choose_option_scope)");
  grv.plot_options.option_scope_ok = 0;
}
void choose_curve_color(grv_def&) {
  report_routine_not_built("the patterns' colours dialog (choose_curve_color)");
}
void choose_marker(grv_def&, int&) {
  report_routine_not_built("the patterns' markers dialog (choose_marker)");
}
void choose_pattern_style(grv_def&, int&) {
  report_routine_not_built("the patterns' styles dialog (choose_pattern_style)");
}
void choose_pen_width(grv_def&, int&) {
  report_routine_not_built("the patterns' pen widths dialog (choose_pen_width)");
}
void ask_3dlines_step(grv_def& grv) {
  report_routine_not_built("the 3d lines dialog (ask_3dlines_step)");
  cancelled(grv);
}

void ask_wavelength(grv_def&, int&) {
  report_routine_not_built("the wavelength dialog (ask_wavelength)");
}
void choose_x_data_space(grv_def&) {
  report_routine_not_built("the data space dialog (choose_x_data_space)");
}

void select_files_to_plot(grv_def& grv) {
  report_routine_not_built("the selection of the files to plot (select_files_to_plot)");
  grv.plot_options.file_selection_confirmed = 0;
}
void select_sections_to_plot(grv_def&) {
  report_routine_not_built("the selection of the sections to plot (select_sections_to_plot)");
}
void select_detectors_to_plot(grv_def&) {
  report_routine_not_built("the selection of the counters to plot (select_detectors_to_plot)");
}

void set_peak_search_options(grv_def& grv) {
  report_routine_not_built("the peak search dialog (set_peak_search_options)");
  cancelled(grv);
}
void ask_background_threshold(grv_def& grv) {
  report_routine_not_built("the background search dialog (ask_background_threshold)");
  cancelled(grv);
}
void run_dos_command(grv_def&) {
  report_routine_not_built("running an operating-system command (run_dos_command)");
}

void choose_data_format(grv_def& grv, platform::FileFilter&) {
  report_routine_not_built("the data format dialog (choose_data_format)");
  grv.format_codes.current_format = 0;
}

void write_postscript(grv_def&) {
  report_routine_not_built("saving the plot as PostScript (write_postscript)");
}
void write_hpgl(grv_def&) { report_routine_not_built("saving the plot as HP-GL (write_hpgl)"); }

}  // namespace plotter::plot
