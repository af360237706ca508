// The routines that a lower layer of the plotting program calls in a higher one (a dialog of the
// plot called by an analysis routine, the redraw called by a file reader, a report of the
// analysis called by the drawing): one record of them in the shared state, `grv.routines`,
// filled by the program at start-up and by each test with what it needs.
#pragma once

#include <functional>
#include <string_view>
#include <utility>

namespace plotter::shell {

struct grv_def;

struct plotter_routines {
  // Redraws the plot window from the current patterns and options.
  std::function<void(grv_def&)> redraw_plot;
  // The wavelength and p1 dialogs of slot j: they store the value typed in longueur_onde(j) or
  // p1(j) and set wavelength_given or p1_given.
  std::function<void(grv_def&, int& slot)> ask_wavelength;
  std::function<void(grv_def&, int& slot)> ask_p1_coefficient;
  // The number of smoothing passes (read and written); sets dialog_confirmed.
  std::function<void(grv_def&, int& passes)> ask_smoothing_iterations;
  // Sets flag to 1 when X of point i of slot j lies in an excluded region; leaves it otherwise.
  std::function<void(grv_def&, int& i, int& j, int& flag)> is_in_excluded_region;
  // Shades the area of the pattern slot between points low and high and the two limit clicks.
  std::function<void(grv_def&, int& slot, int& n, int& low, int& high)> shade_integration_area;
};

// Says in a message box that the command behind the routine is not built yet.
void report_unbuilt_routine(std::string_view routine_name);

// Calls a routine of the record; an unset one says that its command is not built yet.
template <class Routine, class... Args>
void call_routine(const Routine& routine, std::string_view routine_name, Args&&... args) {
  if (routine)
    routine(std::forward<Args>(args)...);
  else
    report_unbuilt_routine(routine_name);
}

}  // namespace plotter::shell
