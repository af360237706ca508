// What the fuzz targets of the plotting program's readers share: its shared state started in the
// scratch folder, headless and quiet, with the dialogs that the readers run answered at once, and
// the write-read-back stage's comparison.
#pragma once

#include <string>

#include "plotter/shell/grv_def.h"

namespace fuzzing {

// Starts the shared state as the program does (every window and scripted answer of an input
// before forgotten; its routines installed): from the settings file of the scratch folder when
// `with_settings`, else from one of small capacities (15 patterns of 3000 points). The format-10
// kind dialog answers `instrm11_kind`, the GSAS data kind dialog time of flight when
// `time_of_flight`.
void start_graventa(plotter::shell::grv_def& grv, bool with_settings = false,
                    int instrm11_kind = 1, bool time_of_flight = false);

// Draws the plot of the state into a main window of its own, as every command ends.
void draw(plotter::shell::grv_def& grv);

// The path of a file of the scratch folder.
std::string scratch_path(const std::string& name);

// The text of a file (empty when it cannot be read).
std::string file_text(const std::string& path);

// Answers the next save dialog with the path.
void answer_save_dialog(const std::string& path);

// A file that the program wrote and read back differently: both texts on the error stream, then
// a stop that the fuzzer reports.
void expect_same(const std::string& what, const std::string& written, const std::string& again);

}  // namespace fuzzing
