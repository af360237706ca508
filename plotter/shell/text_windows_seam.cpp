// STUB: the text windows and the reflection navigation are not built yet; each routine says so
// in the window. The change that builds one removes it here.
#include "plotter/shell/not_built.h"
#include "plotter/shell/text_windows.h"

namespace plotter::shell {

void show_file_infos(grv_def& grv) {
  report_not_built(grv, "show_file_infos", "The data-file information window");
}

void write_hkl_list(grv_def& grv) {
  report_not_built(grv, "write_hkl_list", "The list of Bragg reflexions");
}

void show_previous_reflection(grv_def& grv) {
  report_not_built(grv, "show_previous_reflection", "Stepping to the previous reflexion");
}

void show_next_reflection(grv_def& grv) {
  report_not_built(grv, "show_next_reflection", "Stepping to the next reflexion");
}

}  // namespace plotter::shell
