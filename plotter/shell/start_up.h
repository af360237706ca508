// Start-up of the shared state and the resets that bring it back to nothing loaded.
#pragma once

#include <array>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// The start-up before the main window: reads the capacities, creates the module arrays, reads
// the settings and the remembered folder, copies the settings' drawing options into the current
// ones and resets the plot state. A fresh state after this is the program's state at its start.
void start_up_shared_state(grv_def& grv);

// Re-dimensions the module arrays (the loader does so for a format-14 file): releases them, sets
// the capacities, and runs the allocation, the settings reader and both resets again.
void redimension_arrays(grv_def& grv, int max_patterns, int max_points);

// Whether the loaded data's kind (constant wavelength, time of flight, energy) goes with the files
// that forget_loaded_files and the resets forget.
enum class loaded_kind { kept, forgotten };

// Sets the plot state to its empty values (the data kind too, unless kept); the settings values
// are not touched.
void reset_plot_state(grv_def& grv, loaded_kind kind = loaded_kind::forgotten);

// One file takes the slots from the first in place of every file loaded (the columns of a
// multi-column file, a counter file, a fit result): what those files left beside their slots goes
// with them, so that the new file comes as it would after a reset. Which files the slots hold (a
// profile file and its job's files, a fit result, a counter file and its sections), the profile
// file's header values, excluded regions and name, the zero line of its difference, the main
// title and the pattern legend that a counter file turned off; the data kind too when the new
// file brings its own. The mouse modes, which work on those files' data, end. The slots themselves
// are the loader's to fill anew (each with its own drawing style), and the view stays
// (forget_loaded_view).
void forget_loaded_files(grv_def& grv, loaded_kind kind);

// The view of the files forgotten, for a file that the user opens in their place (a
// multi-column file, a counter file): the window set on their data (Focus, Zoom, a plot file's)
// and the shifts and offsets that stacked them, totals and last typed, as after a reset. The
// user's choices of how to draw (X space, legends typed, plot order, 3D lines, hidden parts,
// error bars) stay, and so does the window of a fit, whose result comes over the data fitted.
void forget_loaded_view(grv_def& grv);

// The slots first..last (within the arrays) take the drawing options of the settings file, and so
// do the curves of a profile file (format 11) or of a fit result (format 12) of that format: a
// slot filled anew draws as it would after a reset, not as the curve that stood there.
void reset_slot_options(grv_def& grv, int first, int last, int format);

// Copies the drawing options read from the settings file (grv_ arrays) into the current ones.
void reset_pattern_options(grv_def& grv);

// The records of the secondary windows that a reset closes, in the order it closes them (of a
// const grv_def, read-only).
inline constexpr std::size_t kResetWindows = 15;
template <class Grv>
auto reset_windows(Grv& grv)
    -> std::array<decltype(&grv.text_windows.guide_window), kResetWindows> {
  auto& windows = grv.text_windows;
  auto& options = grv.plot_options;
  return {&windows.guide_window,           &windows.settings_window,
          &windows.whats_new_window,       &options.centroid_window,
          &options.integration_window,     &windows.reflection_list_window,
          &windows.hkl_window,             &options.fit_job_window,
          &options.fit_cycle_window,       &windows.background_points_window,
          &windows.selected_points_window, &windows.peak_search_window,
          &windows.background_search_window, &windows.fitted_peaks_window,
          &windows.file_info_window};
}

// The reset of the whole working state (the Reset command and several reload paths): closes the
// secondary windows, stops mouse capture, writes the remembered folder, clears the plot window,
// resets the plot and the options, and sets the default status bar (shown: the pointer's X and Y
// cleared) and the menus. While a command runs on a kept session the windows are set aside
// rather than closed, and the remembered folder is written once the command has finished
// (kept_command): a command that does not finish leaves "graventa.dir" as it was. The data kind
// is kept for the files that are loaded again in it (Reload data file, a buffer file): they come
// in the kind the user gave, as the files of a plot file come in the kind it names.
void reset_session(grv_def& grv, loaded_kind kind = loaded_kind::forgotten);

}  // namespace plotter::shell
