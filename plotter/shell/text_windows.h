// Text windows of the plotting program that the commands open: the data-file information, the
// list of the reflections shown ("bragg.hkl"), the navigation from one reflection to the next,
// and the warning that no data is on screen.
#pragma once

#include <string>
#include <string_view>

#include "plotter/shell/grv_def.h"

namespace plotter::shell {

// The title of the pattern slot that holds the picked reflections (the "selected_(hkl) " of the
// legend, stored without its trailing blank as every title).
inline constexpr const char* kSelectedHklTitle = "selected_(hkl)";
// The reflection list that write_hkl_list writes in the current folder.
inline constexpr const char* kBraggListFile = "bragg.hkl";

// Lists the loaded patterns with their ranges in the file-information window (opened anew).
void show_file_infos(grv_def& grv);
// Writes the reflections inside the plotted X range to "bragg.hkl" and shows the file; false
// when the file could not be written (named in a message, and the window closed).
bool write_hkl_list(grv_def& grv);
// Steps from the picked reflection to the previous or next one (the adjacent one at a smaller or
// greater X, in every X space), lists it and marks it.
void show_previous_reflection(grv_def& grv);
void show_next_reflection(grv_def& grv);

// Append one line (at most 128 characters) to the reflection-line or the fitted-peak window,
// opening it first when it is not open, and bring the window to the front.
void open_reflection_window(grv_def& grv, std::string_view line);
void open_fitted_peak_window(grv_def& grv, std::string_view line);

// The line of reflection r of the tick curve (slot 4): in "bragg.hkl" with its 16 index
// characters, in the reflection-line window with the indices as stored.
std::string reflection_line(const grv_def& grv, int r, bool whole_indices);
// The line of fitted peak r (slot 5 of a fit-result file) in the fitted-peak window.
std::string fitted_peak_line(const grv_def& grv, int r);

// The message box "! No data on screen!" titled "WARNING !" and, with logging on, the log lines
// " => WARNING: ! No data on screen!" and " ".
void warn_no_data(grv_def& grv);

// The title of the data-file information window for the data kind and X space.
std::string file_infos_title(const grv_def& grv);
// The column header of the reflection windows in an X space (1 to 5), 68 characters: the title of
// the Bragg-list and reflection-line windows.
std::string reflection_header(int x_space);
// The column header of the fitted-peak window.
std::string fitted_peak_header();

}  // namespace plotter::shell
