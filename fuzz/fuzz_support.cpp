/*
 * Gives a fuzz process one scratch folder of its own, made and entered on the first call and
 * removed after a replay, and turns each input into text byte for byte, written as files there.
 */
#include "fuzz/fuzz_target.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fuzzing {

namespace {
std::string& scratch_folder() {
  // Empty until the folder is entered, and again once it is removed, so a second enter or remove
  // does nothing.
  static std::string folder;
  return folder;
}
}  // namespace

void enter_scratch_folder() {
  if (!scratch_folder().empty()) return;
  char folder[] = "/tmp/suite-fuzz-XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
  scratch_folder() = folder;
}

void remove_scratch_folder() {
  if (scratch_folder().empty()) return;
  std::error_code ec;
  // Leaves the folder before removing it; any failure is ignored through ec.
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(scratch_folder(), ec);
  scratch_folder().clear();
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
