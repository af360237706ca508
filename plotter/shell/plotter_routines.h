// The routines of other layers that a layer of the plotting program calls where it may not link
// them: the drawing calls the analysis, the mouse modes and the view dialogs hand their results
// to the analysis, the analysis and the pattern files ask the plot's dialogs, the text windows
// draw. The program fills every member at start-up (install_plotter_routines); a test fills what
// it needs.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "plotter/shell/command_outcome.h"

namespace plotter::shell {

struct grv_def;

using grv_routine = std::function<void(grv_def&)>;
using grv_paint_routine = std::function<void(grv_def&, platform::Paint)>;
using grv_value_routine = std::function<void(grv_def&, float& value)>;

struct plotter_routines {
  // The centroid report of the current pattern, drawn into the plot being drawn.
  grv_paint_routine report_centroid;
  // Draws the whole plot into a drawing record (the main window's or a printer page's).
  grv_paint_routine draw_plot;
  // Sets flag to 1 when X of point i of slot j lies in an excluded region; leaves it otherwise.
  std::function<void(grv_def&, int& i, int& j, int& flag)> is_in_excluded_region;

  // The analysis, for the parts below it: the integration report of the integration mouse mode
  // (the two limit indices, put in increasing order), the profile fit that the fit set-up starts,
  // the profile-file layout of the readers and the focus, the shifts and offsets of their
  // dialogs, and the sort of the peak-editing modes.
  // It reports how it ended (failed when its line could not be written).
  std::function<command_outcome(grv_def&, int& low, int& high)> report_integration;
  // The profile fit reports how it ended, so that the mouse set-up can put back its last step.
  std::function<command_outcome(grv_def&)> start_profile_fitting;
  grv_routine calc_y_extrema_with_margins;
  grv_value_routine apply_x_shift, apply_y_shift, apply_x_offset, apply_y_offset;
  std::function<void(std::span<float> a, std::span<float> b, int n)> sort_with_companions;

  // The plot's dialogs that the analysis asks: the wavelength and p1 of slot j (they give slot j a
  // known value typed, and set wavelength_given or p1_given to say whether they did) and the number
  // of smoothing passes (read and written; sets dialog_confirmed).
  std::function<void(grv_def&, int& slot)> ask_wavelength;
  std::function<void(grv_def&, int& slot)> ask_p1_coefficient;
  std::function<void(grv_def&, int& passes)> ask_smoothing_iterations;
  // The plot's selection dialogs that the pattern files use: the columns of a multicolumn data
  // file to plot (sets file_selection_confirmed), and the X and Y columns that the multicolumn
  // writer saves (one flag per slot in each list; sets dialog_confirmed).
  grv_routine select_files_to_plot;
  std::function<void(grv_def&, std::vector<int>& sel_x, std::vector<int>& sel_y)>
      select_columns_to_save;
  // The dialogs of the data formats that the readers run: normalised (kind 1) or raw (0) counts
  // of format 10, which sets dialog_confirmed; the data kind of GSAS data, which sets tof_data
  // or refuses the choice with read_ok 0.
  std::function<void(grv_def&, int& kind)> choose_instrm11_kind;
  grv_routine choose_gsas_data_kind;
};

}  // namespace plotter::shell
