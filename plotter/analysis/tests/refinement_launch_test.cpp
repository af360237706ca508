// The refinement command with stand-in refinement programs: the control file's scan, the data
// file, "veltrane.dir" before and after, the argument vector and folder the program gets, the
// profile file sought afterwards, and what a failed start leaves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/analysis/program_commands.h"
#include "plotter/analysis/tests/program_testing.h"
#include "plotter/shell/main_window_state.h"

namespace plotter::analysis::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Menu item whose state the tests read through shell::testing::menu_state after a launch: enabled
// after a run, greyed when nothing ran or the run failed.
constexpr int kReloadPrf = 73;

// A control-file data line whose first integer, 0, is the job type; with this job type the command
// looks for a data file, so a control file "abc.pcr" beside "abc.dat" gives the program "abc"
// twice.
const std::string kJobLine =
    "   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n";

class RefinementLaunch : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    job = scratch.path() + "job folder/";
    platform::make_folder(job);
    prog = scratch.path() + "prog/";
    platform::make_folder(prog);
    // `body` is read here only, so a test that changes it must call program() again with a new
    // path, as the profile-file test does.
    grv.run_programs.refinement_command = program(scratch.path() + "bin/refine", body);
  }

  // Runs the command with the control file chosen (its path in the job folder).
  void launch(const std::string& control_file, std::vector<std::string> more_answers = {}) {
    // Dialog answers are queued before the command runs and are used in order: first the control
    // file, then each of `more_answers` for later dialogs or messages.
    platform::queue_script_line("open \"Select Veltrane input file\" " + job + control_file);
    for (const std::string& line : more_answers) platform::queue_script_line(line);
    launch_refinement_program(grv);
  }

  // Tests may point `job` elsewhere before launch(), which then picks the control file from that
  // folder.
  std::string job, prog;
  // What the stand-in does after recording: a copy of "veltrane.dir" as it found it.
  std::string body =
      "if [ -f \"$VELTRANE/veltrane.dir\" ]; then\n"
      "  cat \"$VELTRANE/veltrane.dir\" >> \"$GRV_TEST_RECORD\"\n"
      "fi";
};

TEST_F(RefinementLaunch, ControlAndDataCodesReachTheProgramInTheControlFilesFolder) {
  write_text(job + "abc.pcr", "COMM title\n" + kJobLine);
  write_text(job + "abc.dat", "data\n");
  launch("abc.pcr");
  EXPECT_EQ(recorded(), run(job, {"abc", "abc"}));
  EXPECT_EQ(grv.program_paths.working_folder, job);
  EXPECT_EQ(grv.last_edited_files.pcr_file, "abc.pcr");
  // A bare name, not a path: the profile file is sought in the current folder, which the command
  // has moved to the control file's folder.
  EXPECT_EQ(grv.file_names.current_file, "abc.PRF") << "sought in the current folder";
  EXPECT_EQ(platform::current_folder(), job);
  EXPECT_EQ(shell::testing::menu_state(grv, kReloadPrf), platform::kMenuEnabled)
      << "enabled even when no profile file came";
  EXPECT_EQ(grv.pattern_counters.pattern_count, 0);
}

// The scan of the control file and the data file by the job type: which codes the program gets.
TEST_F(RefinementLaunch, ScanOfTheControlFileDecidesTheDataCode) {
  struct scan_case {
    const char* what;
    std::string name, text;
    std::vector<std::pair<std::string, std::string>> files;  // more files of the job folder
    std::vector<std::string> arguments;
    // `multi` and `profile_files` are the expected prf_multi_pattern and prf_count after the
    // launch.
    int multi, profile_files;
  };
  // Lines starting with "!" are skipped; NPATT 2 marks two patterns, and kJobLine after it is the
  // data line.
  const std::string two_patterns =
      "COMM two\n! a comment\nNPATT 2  1 1\n!another\nW_PAT 1.0 1.0\n" + kJobLine;
  // Job types 2, 3 and -3, and a several-pattern file, pass only the control code even when a
  // ".dat" lies beside it; -2, 0 and 1 add a data code, found from ".int" or a ".DAT" in another
  // case.
  const scan_case cases[] = {
      {"NPATT: several patterns, no data file", "multi.pcr", two_patterns,
       {{"multi.dat", "x"}}, {"multi"}, 1, 2},
      {"Job 2: no data file", "two.pcr", "T\n   2   5   1\n", {{"two.dat", "x"}}, {"two"}, 0, 0},
      {"Job 3", "three.pcr", "T\n 3\n", {{"three.dat", "x"}}, {"three"}, 0, 0},
      {"Job -3", "m3.pcr", "T\n-3 1\n", {{"m3.dat", "x"}}, {"m3"}, 0, 0},
      {"Job -2 looks for a data file", "m2.pcr", "T\n  -2 1\n",
       {{"m2.int", "x"}, {"m2.uxd", "x"}}, {"m2", "m2"}, 0, 0},
      {"only .int", "i.pcr", "T\n 1\n", {{"i.int", "x"}}, {"i", "i"}, 0, 0},
      {"data file found without regard to case", "c.pcr", "T\n 0\n", {{"c.DAT", "x"}},
       {"c", "c"}, 0, 0},
      {"two dots: the code ends at the first", "a.b.pcr", "T\n 0\n", {{"a.dat", "x"}},
       {"a", "a"}, 0, 0},
  };
  for (const scan_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty record and a cleared reflection state, so lines or counts of
    // the previous case do not leak into this one's expectations.
    std::filesystem::remove(record_);
    grv.reflection_state = {};
    write_text(job + c.name, c.text);
    for (const auto& [name, text] : c.files) write_text(job + name, text);
    launch(c.name);
    EXPECT_EQ(recorded(), run(job, c.arguments));
    EXPECT_EQ(grv.reflection_state.prf_multi_pattern, c.multi);
    EXPECT_EQ(grv.reflection_state.prf_count, c.profile_files);
    // The extra files are removed so that only control files stay behind for the next case's
    // data-file lookup.
    for (const auto& [name, text] : c.files) std::filesystem::remove(job + name);
  }
}

TEST_F(RefinementLaunch, DataFileChosenElsewhereMovesTheWorkingFolderThere) {
  // No "abc.dat" beside the control file, so the command asks for the data file in a second
  // dialog.
  write_text(job + "abc.pcr", "T\n" + kJobLine);
  const std::string other = scratch.path() + "other data/";
  platform::make_folder(other);
  write_text(other + "meas.2.dat", "x");
  write_text(prog + "veltrane.dir", "old folder\nold\n");
  platform::set_environment("VELTRANE", prog);
  launch("abc.pcr", {"open \"Select Veltrane data file\" " + other + "meas.2.dat"});
  // The program runs in the data file's folder, and the data code "meas" stops at the first dot of
  // "meas.2.dat".
  std::vector<std::string> expected = run(other, {"abc", "meas"});
  // The folder is padded with blanks to 256 characters; e.g. a 40-character folder gets 216 blanks
  // after it.
  expected.push_back(other + std::string(256 - other.size(), ' '));
  expected.push_back("abc");
  EXPECT_EQ(recorded(), expected) << "veltrane.dir holds the folder in 256 characters and the code";
  EXPECT_EQ(grv.program_paths.working_folder, other);

  // The data dialog cancelled: the command ends there, and nothing is started.
  std::filesystem::remove(record_);
  // Queued directly rather than through launch() so that the command's outcome can be checked.
  platform::queue_script_line("open \"Select Veltrane input file\" " + job + "abc.pcr");
  platform::queue_script_line("open \"Select Veltrane data file\" cancel");
  EXPECT_EQ(launch_refinement_program(grv), shell::command_outcome::cancelled);
  EXPECT_TRUE(recorded().empty());
}

TEST_F(RefinementLaunch, ProfileFileOfTheJobThatVeltraneDirRecordsAfterTheRun) {
  // VELTRANE ends in a backslash instead of "/", yet the command still reaches
  // "prog/veltrane.dir", since the job it reads back comes from that file.
  platform::set_environment("VELTRANE", scratch.path() + "prog\\");  // one separator dropped
  // An empty file, so that the command writes it before the run and reads it back after.
  write_text(prog + "veltrane.dir", "");
  write_text(job + "abc.pcr", "T\n" + kJobLine);
  write_text(job + "abc.dat", "x");
  // The program leaves the folder with leading blanks and no final separator, and another job.
  body = "printf '   %s\\nlast\\n' \"" + job.substr(0, job.size() - 1) + "\" > \"" + prog +
         "veltrane.dir\"";
  grv.run_programs.refinement_command = program(scratch.path() + "bin/refine2", body);
  launch("abc.pcr");
  EXPECT_EQ(grv.last_edited_files.pcr_file, job + "last.pcr");
  EXPECT_EQ(grv.file_names.current_file, job + "last.PRF");

  // The profile file is found in the letter case the refinement program wrote it.
  write_text(job + "last.prf", "not a profile file\n");
  launch("abc.pcr");
  EXPECT_EQ(grv.program_paths.previous_file, job + "last.prf");

  // Several patterns: "_1.PRF".
  write_text(job + "multi.pcr", "T\nNPATT 2\n" + kJobLine);
  launch("multi.pcr");
  EXPECT_EQ(grv.file_names.current_file, job + "last_1.PRF");
}

// With no "veltrane.dir" present, the command writes none and still starts the program.
TEST_F(RefinementLaunch, VeltraneDirIsNeverCreated) {
  write_text(job + "abc.pcr", "T\n" + kJobLine);
  write_text(job + "abc.dat", "x");
  platform::set_environment("VELTRANE", prog);
  launch("abc.pcr");
  EXPECT_FALSE(platform::file_exists(prog + "veltrane.dir"));
  EXPECT_EQ(recorded(), run(job, {"abc", "abc"}));
}

TEST_F(RefinementLaunch, WhatEndsTheCommandBeforeTheStart) {
  // Cancel.
  platform::queue_script_line("open \"Select Veltrane input file\" cancel");
  launch_refinement_program(grv);
  // No data line: named.
  write_text(job + "empty.pcr", "T\n! only comments\nNPATT 1\n");
  ::testing::internal::CaptureStdout();
  platform::set_scroll_echo(true);
  launch("empty.pcr", {"message \"empty.pcr\" ok"});
  // A blank before NPATT makes it the data line, which holds no integer.
  write_text(job + "bad.pcr", "T\n NPATT 2\n" + kJobLine);
  launch("bad.pcr", {"message \"! Problem !\" ok"});
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(said, HasSubstr("It ends before its first data line."));
  EXPECT_THAT(said, HasSubstr("[bad.pcr] ! Problem !"));
  EXPECT_THAT(said, HasSubstr("Line 2: \"NPATT\" is not an integer."));
  // "veltrane.dir" that cannot be written (write-protected).
  platform::set_environment("VELTRANE", prog);
  write_text(job + "abc.pcr", "T\n" + kJobLine);
  write_text(job + "abc.dat", "x");
  write_text(prog + "veltrane.dir", "old\nold\n");
  // A write-protected "veltrane.dir" stops the command with a message before the start, leaving
  // the file unchanged and the reload item greyed.
  std::filesystem::permissions(prog + "veltrane.dir", std::filesystem::perms::owner_read);
  launch("abc.pcr", {"message \"veltrane.dir\" ok"});
  EXPECT_EQ(read_text(prog + "veltrane.dir"), "old\nold\n");
  EXPECT_TRUE(recorded().empty()) << "nothing was started";
  EXPECT_EQ(shell::testing::menu_state(grv, kReloadPrf), platform::kMenuGreyed);
}

TEST_F(RefinementLaunch, AProgramThatCannotStartOrFailsIsNamedAndNothingIsLoaded) {
  write_text(job + "abc.pcr", "T\n" + kJobLine);
  write_text(job + "abc.dat", "x");
  // An earlier profile file is present, so an empty previous_file shows that a failed run loads
  // nothing even when one exists.
  write_text(job + "abc.prf", "an earlier run's profile file\n");
  grv.run_programs.refinement_command = "no-such-refinement-program";
  ::testing::internal::CaptureStdout();
  platform::set_scroll_echo(true);
  launch("abc.pcr", {"message \"no-such-refinement-program\" ok"});
  grv.run_programs.refinement_command = program(scratch.path() + "bin/failing", "exit 3");
  launch("abc.pcr", {"message \"ended with status 3\" ok"});
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(said, HasSubstr("neither beside"));
  EXPECT_EQ(grv.program_paths.previous_file, "") << "no profile file was loaded";
  EXPECT_EQ(shell::testing::menu_state(grv, kReloadPrf), platform::kMenuGreyed);
  EXPECT_THAT(log_lines(), ::testing::Contains(HasSubstr("ended with status 3")));
}

TEST_F(RefinementLaunch, OddNamesReachTheProgramAsTheyAreAndRunNothingElse) {
  // Quotes, "&", ";", "%", "$(...)" and backticks in the folder and the job name must reach the
  // program as literal arguments; the missing "ran" files show that no part of them was run as a
  // command.
  const std::string odd = scratch.path() + "it's a \"job\" & 100% ; $(touch ran1) `touch ran2`/";
  platform::make_folder(odd);
  job = odd;
  const std::string name = "x; touch ran3 & y %PATH% 'q'";
  write_text(job + name + ".pcr", "T\n" + kJobLine);
  write_text(job + name + ".dat", "x");
  launch(name + ".pcr");
  EXPECT_EQ(recorded(), run(odd, {name, name}));
  for (const char* file : {"ran1", "ran2", "ran3"}) {
    EXPECT_FALSE(platform::file_exists(odd + file)) << file;
    EXPECT_FALSE(platform::file_exists(scratch.path() + file)) << file;
  }
}

}  // namespace
}  // namespace plotter::analysis::testing
