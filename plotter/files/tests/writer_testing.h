// Test support of the writers: a fresh shared state in a scratch folder that is also the working
// folder, patterns put straight into their slots, and a command run with scripted answers while
// its message boxes are caught.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::files::testing {

using shell::grv_def;
using shell::testing::read_text;
using shell::testing::write_text;

inline std::string golden_path(const std::string& name) {
  return std::string(SUITE_SOURCE_DIR) + "/plotter/files/tests/golden/" + name;
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(true);  // message boxes to standard output
    shell::testing::start_up(grv);
    grv.program_paths.working_folder = scratch.path();
  }
  void TearDown() override { platform::use_headless_backend(); }

  // Slot j gets the points, the title and the drawing options, and is plotted.
  void fill(int j, const std::vector<float>& x, const std::vector<float>& y,
            const std::string& title = "") {
    const std::size_t s = static_cast<std::size_t>(j);
    grv.nombre_de_points[s] = static_cast<int>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      grv.X(static_cast<int>(i) + 1, j) = x[i];
      grv.Y(static_cast<int>(i) + 1, j) = y[i];
    }
    grv.Titre_fichier[s] = title;
    grv.trace_pattern[s] = 1;
  }

  // Runs the command with the script lines queued; returns what its message boxes showed.
  template <class F>
  std::string run(std::initializer_list<std::string> script, F&& command) {
    for (const std::string& line : script) platform::queue_script_line(line);
    ::testing::internal::CaptureStdout();
    command();
    const std::string shown = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "answers left over";
    return shown;
  }

  void log_on() {
    grv.program_paths.log_switch = 1;
    grv.pattern_counters.log_file_name = scratch.path() + "graventa.log";
  }
  std::string log() { return read_text(grv.pattern_counters.log_file_name); }

  // The files of the scratch folder whose names end so (left-over temporary files).
  std::vector<std::string> files_ending(const std::string& end) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(scratch.path())) {
      const std::string name = e.path().filename().string();
      if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
        found.push_back(name);
    }
    return found;
  }

  platform::testing::ScratchFolder scratch;
  grv_def grv;
};

}  // namespace plotter::files::testing
