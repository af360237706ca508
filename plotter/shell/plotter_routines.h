// The routines of higher layers that lower layers of the plotting program call: the drawing
// calls the analysis, the mouse modes and the view dialogs hand their results to the analysis,
// the readers redraw. The program fills the record at start-up; a test fills what it needs. A
// member left empty is a routine that is not built yet: call_routine says so in a message box
// instead.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>

#include "platform/kit.h"

namespace plotter::shell {

struct grv_def;

using grv_routine = std::function<void(grv_def&)>;
using grv_paint_routine = std::function<void(grv_def&, platform::Paint)>;
using grv_value_routine = std::function<void(grv_def&, float&)>;

struct plotter_routines {
  // The centroid report of the current pattern, drawn into the plot being drawn.
  grv_paint_routine report_centroid;
  // Rewrites the Bragg-list window for the X range about to be drawn.
  grv_routine write_hkl_list;
  // The integration of the current pattern between two point indexes (put in increasing order in
  // the caller's variables) above the line through the two limit clicks of the extra slot.
  std::function<void(grv_def&, int& i1, int& i2)> report_integration;
  // Runs the profile fit from the start values that the fit set-up left in the fit records.
  grv_routine start_profile_fitting;
  // Sorts a(1..n) by exchanges, exchanging b alongside (element 0 is entry 1).
  std::function<void(std::span<float> a, std::span<float> b, int n)> sort_with_companions;
  // Shifts (slot j moves by j - 1 times the value) and offsets (every slot moves) of the plotted
  // patterns' X or Y values.
  grv_value_routine apply_x_shift, apply_y_shift, apply_x_offset, apply_y_offset;
  // Re-places a loaded profile file's difference curve and reflection ticks for the X window.
  grv_routine calc_y_extrema_with_margins;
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
