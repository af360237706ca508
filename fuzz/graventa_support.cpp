/*
 * Sets up the plotting program's shared state for a fuzz target and supplies the file helpers and
 * the comparison that the write-read-back stages use. start_graventa runs first: it enters the
 * scratch folder and picks the headless backend, installs the routines and starts the shared
 * state, then puts three dialog routines in place that answer at once. draw opens a window for
 * that state and redraws it. scratch_path and file_text resolve names against the current folder,
 * which start_graventa set to the scratch folder. expect_same aborts the process on any
 * difference, so the fuzzer records a crash.
 */
#include "fuzz/graventa_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_target.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/app/plotting_program.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/start_up.h"

namespace fuzzing {

void start_graventa(plotter::shell::grv_def& grv, bool with_settings, int instrm11_kind,
                    bool time_of_flight) {
  enter_scratch_folder();
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  // Without a program folder the settings file is looked for in the current folder.
  platform::unset_environment("GRAVENTA");
  // Small arrays unless the input is the settings file: a run allocates them anew.
  if (!with_settings)
    write_input_file("graventa.set",
                     "! DIMENSIONS OF ARRAYS:\n Max_Patterns = 15\n Max_Points = 3000\n"
                     " Max_Refl = 1000\n");
  // The routines are installed and the shared state started before the three dialog routines are
  // assigned, so these assignments replace whatever the installed routines put in their place.
  plotter::app::install_plotter_routines(grv);
  plotter::shell::start_up_shared_state(grv);
  // The kind dialog counts as confirmed and hands back the kind captured when start_graventa ran.
  grv.routines.choose_instrm11_kind = [instrm11_kind](plotter::shell::grv_def& g, int& kind) {
    g.plot_options.dialog_confirmed = 1;
    kind = instrm11_kind;
  };
  // Time of flight gives tof_data 1; otherwise it is 0.
  grv.routines.choose_gsas_data_kind = [time_of_flight](plotter::shell::grv_def& g) {
    g.reflection_state.tof_data = time_of_flight ? 1 : 0;
  };
  grv.routines.select_files_to_plot = [](plotter::shell::grv_def&) {};
}

void draw(plotter::shell::grv_def& grv) {
  platform::WindowOptions o;
  o.title = "Graventa";
  o.width = 0.5;
  o.height = 0.5;
  grv.main_window.window = platform::create_window(o);
  plotter::plot::redraw_plot(grv);
}

std::string scratch_path(const std::string& name) {
  return (std::filesystem::current_path() / name).string();
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads every byte in binary mode; a file that cannot be opened yields an empty string.
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void answer_save_dialog(const std::string& path) {
  platform::queue_script_line("save \"*\" " + path);
}

void expect_same(const std::string& what, const std::string& written, const std::string& again) {
  if (written == again) return;
  // stderr is unbuffered, so the whole report is written before abort ends the process.
  const std::string report = what + " read back differently.\n--- written:\n" + written +
                             "\n--- written again:\n" + again + "\n";
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::abort();
}

}  // namespace fuzzing
