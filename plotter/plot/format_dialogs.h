// The dialogs that ask what kind of data file is opened: its data format, the counts of format
// 10 (normalised or raw) and the data kind of GSAS data.
#pragma once

#include "platform/kit.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Sets current_format to the chosen code 1 to 16 and the filter to its name and file pattern on
// OK; current_format 0 and the filter unchanged on Cancel.
// The dialog keeps its items from one call to the next, so that it opens on the last choice (at
// the first call on the settings' default format).
void choose_data_format(shell::grv_def& grv, platform::FileFilter& filter);

// Sets kind to 1 for "normalised data", 0 for "raw un-normalised data" and dialog_confirmed to 1
// on OK; dialog_confirmed 0 and kind unchanged on Cancel. Opens on "normalised data".
void choose_instrm11_kind(shell::grv_def& grv, int& kind);

// Constant-wavelength or time-of-flight GSAS data: sets or clears tof_data, or refuses a kind
// that cannot join the patterns loaded (message, log, read_ok 0).
void choose_gsas_data_kind(shell::grv_def& grv);

}  // namespace plotter::plot
