// The routines of higher layers that lower layers of the plotting program call: the drawing
// calls the analysis, the redraw installs the mouse handler of the current mode, the readers
// redraw. The program fills the record at start-up; a test fills what it needs. A member left
// empty is a routine that is not built yet: call_routine says so in a message box instead.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/kit.h"

namespace plotter::shell {

struct grv_def;

using grv_routine = std::function<void(grv_def&)>;
using grv_paint_routine = std::function<void(grv_def&, platform::Paint)>;
using grv_mouse_handler = std::function<void(grv_def&, platform::Window, const platform::MouseEvent&)>;

struct plotter_routines {
  // The centroid report of the current pattern, drawn into the plot being drawn.
  grv_paint_routine report_centroid;
  // Rewrites the Bragg-list window for the X range about to be drawn.
  grv_routine write_hkl_list;
  // Mouse handlers of the seven mouse modes; the redraw installs one of them.
  grv_mouse_handler on_mouse_select_reflection;  // the default mode
  grv_mouse_handler on_mouse_background_points;
  grv_mouse_handler on_mouse_select_points;
  grv_mouse_handler on_mouse_integration_limits;
  grv_mouse_handler on_mouse_fit_setup;
  grv_mouse_handler on_mouse_add_peaks;
  grv_mouse_handler on_mouse_remove_peaks;
  // The dialogs of the data formats that the readers run: normalised (kind 1) or raw (0) counts
  // of format 10, which sets dialog_confirmed; the data kind of GSAS data, which sets tof_data
  // or refuses the choice with read_ok 0.
  std::function<void(grv_def&, int& kind)> choose_instrm11_kind;
  grv_routine choose_gsas_data_kind;
  // The choice of the columns of a multi-column file to plot (trace_pattern).
  grv_routine select_files_to_plot;
};

// Shows "! Not built yet: <what> !" in a message box.
void report_routine_not_built(const std::string& what);

// Calls the routine, or reports it as not built when it is empty.
template <class Routine, class... Args>
void call_routine(const Routine& routine, const std::string& what, Args&&... args) {
  if (routine)
    routine(std::forward<Args>(args)...);
  else
    report_routine_not_built(what);
}

}  // namespace plotter::shell
