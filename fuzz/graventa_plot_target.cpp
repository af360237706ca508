// The plot file (".grv") read as the open-plot-file command reads it, and the plot drawn. Write-read-back: the plot
// file of the state read (its listed files taken as loaded), read into a fresh program and
// written again, is the same file.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "fuzz/graventa_support.h"
#include "plotter/files/plot_file.h"
#include "plotter/shell/grv_def.h"

using plotter::shell::grv_def;

namespace {

bool read(grv_def& grv, const std::string& path) {
  grv.file_names.current_file = path;
  plotter::files::read_plot_file(grv);
  if (grv.file_status.read_ok != 1) return false;
  // As after the loading of the listed files, one pattern per row.
  grv.pattern_counters.pattern_count = grv.pattern_counters.files_read;
  grv.pattern_counters.x_space = 1;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto grv = std::make_unique<grv_def>();
  fuzzing::start_graventa(*grv);
  const std::string path = fuzzing::scratch_path("fuzz.grv");
  fuzzing::write_input_file(path, fuzzing::input_text(data, size));
  if (!read(*grv, path)) return 0;
  fuzzing::draw(*grv);
  const std::string folder = grv->program_paths.working_folder;
  const std::string written = plotter::files::plot_file_text(*grv, folder);
  const std::string back = fuzzing::scratch_path("back.grv");
  fuzzing::write_input_file(back, written);
  auto again = std::make_unique<grv_def>();
  fuzzing::start_graventa(*again);
  if (!read(*again, back)) fuzzing::expect_same("A plot file", written, "(not read)");
  fuzzing::expect_same("A plot file", written, plotter::files::plot_file_text(*again, folder));
  return 0;
}
