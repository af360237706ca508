// Test support for the search program: data files, a fresh job on a text input, whole runs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "rurivaded/cobrante_job.h"
#include "rurivaded/input_reader.h"
#include "rurivaded/rurivaded_shell.h"

namespace rurivaded::testing {

inline std::string data_path(const std::string& name) {
  return std::string(SUITE_SOURCE_DIR) + "/rurivaded/tests/data/" + name;
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A headless kit with a quiet window, and a job whose input unit reads `text` (as "t.sat") and
// whose result file is "t.cbr", opened as the program opens it.
inline void start_job(cobrante_job& job, const std::string& text) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  platform::WindowOptions options;
  options.title = "Cobrante";
  options.scroll_text = true;
  job.window = platform::create_window(options);
  write_text("t.sat", text);
  job.input_name = "t.sat";
  job.result_name = "t.cbr";
  ASSERT_TRUE(job.units.open(kInputUnit, "t.sat", platform::FileStatus::old_file));
  ASSERT_TRUE(job.units.open(kResultUnit, "t.cbr", platform::FileStatus::replace, true));
}

// Result file lines written so far.
inline std::vector<std::string> result_lines(cobrante_job& job) {
  job.units.close(kResultUnit);
  std::vector<std::string> lines;
  std::istringstream in(read_text("t.cbr"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// start_job, then the input read and echoed.
inline void read_job_input(cobrante_job& job, const std::string& text) {
  start_job(job, text);
  read_search_input(job);
}

inline bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// One whole run of the program with these arguments and typed lines; the stop message, when
// the run stopped, and the window's lines.
struct run_outcome {
  bool stopped = false;
  std::string stop_message;
  std::vector<std::string> window;
};

inline run_outcome run_cobrante(const std::vector<std::string>& arguments,
                                const std::vector<std::string>& script = {"line "}) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  for (const std::string& line : script) platform::queue_script_line(line);
  platform::set_command_line(arguments);
  run_outcome outcome;
  cobrante_job job;
  try {
    run_rurivaded_search(job);
  } catch (const platform::FatalStop& stop) {
    outcome.stopped = true;
    outcome.stop_message = stop.what();
    // As the program's stop leaves its files: a result file not yet whole is not put in place.
    job.units.discard_all();
  }
  if (job.window != 0) outcome.window = platform::scroll_lines(job.window);
  return outcome;
}

}  // namespace rurivaded::testing
