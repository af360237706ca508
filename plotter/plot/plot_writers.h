// The current plot written as PostScript or HP-GL; each asks for its file.
#pragma once

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::plot {

// Each reports how it ended (done, cancelled at its chooser, failed when not written).
shell::command_outcome write_postscript(shell::grv_def& grv);
shell::command_outcome write_hpgl(shell::grv_def& grv);

}  // namespace plotter::plot
