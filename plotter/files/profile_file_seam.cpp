// STUB: the profile-file reader is not built yet; reading a profile file says so in the window
// and fails. The change that builds the reader removes this file.
#include "plotter/files/profile_file_reader.h"
#include "plotter/shell/plotter_routines.h"

namespace plotter::files {

void read_prf_file(shell::grv_def& grv) {
  shell::report_routine_not_built("read_prf_file");
  grv.file_status.read_ok = 0;
}

void calc_2theta_shift(const shell::grv_def&, float, float& shift) { shift = 0; }

void calc_d_from_tof(const shell::grv_def&, float, float& x, float& d) { x = d = 0; }

}  // namespace plotter::files
