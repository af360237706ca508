// The plotting program's readers of the 16 data formats, through the loader: the first byte of
// the input picks the format (and, from 128 on, the other answer of the dialogs that formats 10
// and 13 ask), the rest is the file. Write-read-back: the curve of the loaded slot written as the
// save-data command writes it, read back as an X,Y file and written again, gives the same file.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "fuzz/graventa_support.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/pattern_writers.h"
#include "plotter/shell/grv_def.h"

using plotter::shell::grv_def;

namespace {

bool load(grv_def& grv, const std::string& path, int format) {
  grv.file_names.current_file = path;
  grv.format_codes.current_format = format;
  plotter::files::load_data_file(grv);
  return grv.file_status.read_ok == 1;
}

std::string saved_curve(grv_def& grv, int slot, const std::string& path) {
  fuzzing::answer_save_dialog(path);
  plotter::files::write_curve_file(grv, slot);
  return fuzzing::file_text(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int format = 1 + data[0] % plotter::shell::kFormatCount;
  const bool other_answer = data[0] >= 128;
  auto grv = std::make_unique<grv_def>();
  fuzzing::start_graventa(*grv, false, other_answer ? 0 : 1, other_answer);
  const std::string path = fuzzing::scratch_path("fuzz.dat");
  fuzzing::write_input_file(path, fuzzing::input_text(data + 1, size - 1));
  if (!load(*grv, path, format)) return 0;

  const int slot = grv->pattern_counters.pattern_count;
  // An X,Y file holds a pattern of at least two points.
  if (slot < 1 || grv->nombre_de_points[slot] < 2) return 0;
  const std::string first_path = fuzzing::scratch_path("curve.xy");
  const std::string written = saved_curve(*grv, slot, first_path);
  auto again = std::make_unique<grv_def>();
  fuzzing::start_graventa(*again);
  if (!load(*again, first_path, plotter::shell::kFormatXY))
    fuzzing::expect_same("A curve file", written, "(not read)");
  again->format_codes.curve_description = grv->format_codes.curve_description;
  fuzzing::expect_same("A curve file", written,
                       saved_curve(*again, 1, fuzzing::scratch_path("curve_again.xy")));
  return 0;
}
