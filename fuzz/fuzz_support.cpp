#include "fuzz/fuzz_target.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fuzzing {

void enter_scratch_folder() {
  static const bool entered = [] {
    char folder[] = "/tmp/suite-fuzz-XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
    return true;
  }();
  (void)entered;
}

std::string input_text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

void write_input_file(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) std::abort();
}

}  // namespace fuzzing
