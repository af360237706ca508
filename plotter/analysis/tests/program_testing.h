// Test support of the program-starting commands: stand-in programs (small shell scripts) that
// record the folder they run in and every argument they receive, and an environment (VELTRANE,
// GRAVENTA, PATH, the kit's script) put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/analysis/tests/analysis_testing.h"
#include "plotter/shell/main_window_records.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::analysis::testing {

using shell::testing::read_text;
using shell::testing::write_text;

class ProgramTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    platform::unset_environment("VELTRANE");
    platform::unset_environment("GRAVENTA");
    platform::unset_environment("KIT_SCRIPT");
    record_ = scratch.path() + "record.txt";
    platform::set_environment("GRV_TEST_RECORD", record_);
    grv.program_paths.working_folder = scratch.path();
    shell::define_menu_items(grv);
    shell::define_toolbar_items(grv);
  }

  // A program that appends "folder <its folder>" and each argument in brackets to the record,
  // then runs `body` (shell commands).
  std::string program(const std::string& path, const std::string& body = "") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_text(path,
               "#!/bin/sh\n"
               "{ echo \"folder $(pwd -P)/\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } "
               ">> \"$GRV_TEST_RECORD\"\n" +
                   body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  // A folder made first on PATH, where programs named without a folder are found.
  std::string path_folder() {
    const std::string folder = scratch.path() + "bin/";
    std::filesystem::create_directories(folder);
    platform::set_environment("PATH", folder + ":" + environment_.value("PATH"));
    return folder;
  }

  // What the programs recorded, line by line.
  std::vector<std::string> recorded() const {
    std::string text;
    platform::read_whole_file(record_, text);
    return platform::split_lines(text);
  }
  // One started program's record: its folder and its arguments.
  static std::vector<std::string> run(const std::string& folder,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> lines{"folder " + folder};
    for (const std::string& a : arguments) lines.push_back("[" + a + "]");
    return lines;
  }

  // A user program of the settings: its command, version text and file arguments.
  void define_user_program(int n, const std::string& command, const std::string& version,
                           int arguments = 0, int refinement = 0) {
    grv.user_progr[n] = command;
    grv.version[n + shell::kUserProgramSlotOffset] = version;
    grv.nb_dos_arg[n + shell::kUserProgramSlotOffset] = arguments;
    grv.veltrane_progr[n] = refinement;
  }

  platform::testing::SavedEnvironment environment_{"PATH", "VELTRANE", "GRAVENTA", "KIT_SCRIPT",
                                                   "GRV_TEST_RECORD"};
  std::string record_;
};

}  // namespace plotter::analysis::testing
