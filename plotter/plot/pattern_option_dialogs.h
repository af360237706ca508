// The dialogs of the patterns' drawing options: which patterns an option applies to, colours,
// markers, line styles, pen widths and the 3d lines.
#pragma once

#include <string>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Asks whether the option ("color", "marker", "style" or "pen_width") is chosen per pattern or
// once for all; sets option_scope_ok and same_option_for_all.
void choose_option_scope(shell::grv_def& grv, const std::string& option);
// Each of the four below is cancelled when the user cancelled a dialog it showed (the colour
// chooser of one curve ends the series there); done otherwise.
shell::command_outcome choose_curve_color(shell::grv_def& grv);
// In the one-value-for-all mode the dialog visits the patterns itself and moves `slot` along.
shell::command_outcome choose_marker(shell::grv_def& grv, int& slot);
shell::command_outcome choose_pattern_style(shell::grv_def& grv, int& slot);
shell::command_outcome choose_pen_width(shell::grv_def& grv, int& slot);
void ask_3dlines_step(shell::grv_def& grv);

}  // namespace plotter::plot
