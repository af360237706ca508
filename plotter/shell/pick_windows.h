// The text windows that list what the user picks on the plot: the reflection lines (titled with
// the reflection header of the X space) and the fitted-peak lines. Each is opened when it is not
// open, receives one line per pick and comes to the front.
#pragma once

#include <string>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// The reflection header of the X space (1 to 5; others as 1): the title of the reflection-line
// and Bragg-list windows.
std::string reflection_header(int x_space);
// The title of the fitted-peak window.
inline constexpr const char* kFittedPeakHeader =
    " number  Bragg position     Integr_int.     FWHM(\xB0)       Eta";

// Appends a line of up to 128 characters to the reflection-line window (hkl_window), opening it
// first when needed, and brings it to the front.
void open_reflection_window(grv_def& grv, const std::string& line);
// The same for the fitted-peak window (fitted_peaks_window).
void open_fitted_peak_window(grv_def& grv, const std::string& line);

}  // namespace plotter::shell
