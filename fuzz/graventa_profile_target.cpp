// The plotting program's reader of the refinement program's profile files in their three layouts
// (compact, columns, reflections), through the loader as data format 11. The program writes no
// profile file: no write-read-back stage.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "fuzz/graventa_support.h"
#include "plotter/files/data_loader.h"
#include "plotter/shell/grv_def.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto grv = std::make_unique<plotter::shell::grv_def>();
  fuzzing::start_graventa(*grv);
  const std::string path = fuzzing::scratch_path("fuzz.prf");
  fuzzing::write_input_file(path, fuzzing::input_text(data, size));
  grv->file_names.current_file = path;
  grv->format_codes.current_format = plotter::shell::kFormatProfileFile;
  plotter::files::load_data_file(*grv);
  return 0;
}
