// A buffer file (a list of data files) read as the open-buffer-file command reads it, before the
// listed files are loaded. The program writes no buffer file: no write-read-back stage.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "fuzz/graventa_support.h"
#include "plotter/files/data_loader.h"
#include "plotter/shell/grv_def.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto grv = std::make_unique<plotter::shell::grv_def>();
  fuzzing::start_graventa(*grv);
  const std::string path = fuzzing::scratch_path("fuzz.buf");
  fuzzing::write_input_file(path, fuzzing::input_text(data, size));
  grv->file_names.current_file = path;
  plotter::files::read_buffer_file(*grv);
  return 0;
}
