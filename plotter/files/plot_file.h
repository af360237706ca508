// The plot file (".grv"): the loaded files with the view and the options of the plot.
#pragma once

#include <string>
#include <vector>

#include "plotter/shell/command_outcome.h"
#include "plotter/shell/grv_def.h"

namespace plotter::files {

// The curves of a plot file that no listed file gives back (a calculated curve, the peaks or
// background points of a search, points picked, the curves of a fit set up with the mouse): each
// with the slot of its row, its points and the slot of the pattern it was made on (0 for a curve
// of its own); and the counts of the plot, when the file holds them. A curve of its file is a
// pattern whose file is loaded and its points then replaced by these (scaled, edited, moved).
struct kept_curve {
  int slot = 0;
  int made_on = 0;
  bool of_its_file = false;
  std::vector<float> x, y;
};
struct plot_file_curves {
  std::vector<kept_curve> curves;
  bool counted = false;
  int patterns = 0, extra_curves = 0, files_read = 0;
};

// Asks for a file and writes the current plot into it; its name becomes grv_file_name (the
// names of the files loaded stay: current_file names what the loader opens next). Refused
// outside the data's own X space, cancelled at the chooser, failed when nothing was written.
shell::command_outcome write_plot_file(shell::grv_def& grv);
// The text of the plot file of the current plot, its data files named from `folder` (the plot
// file's own folder). A curve that holds a value that is no finite number cannot be written:
// nothing then, and `refused` names it.
std::string plot_file_text(shell::grv_def& grv, const std::string& folder,
                           std::string* refused = nullptr);
// Reads the plot file named in current_file; read_ok tells whether it was read. The curves that
// it holds with their points are given back; the rows of their slots are read as any other.
plot_file_curves read_plot_file(shell::grv_def& grv);

}  // namespace plotter::files
