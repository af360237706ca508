// The suite's own programs started from graventa's menu with the shipped settings: the refinement
// command runs kaltrix on an example job and plots the profile file it wrote; the search command
// runs cobrante on an input file; a program that cannot be found is named and nothing changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/kit_script.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/tests/prf_testing.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/start_up.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;
using ::testing::HasSubstr;
using ::testing::EndsWith;
using ::testing::StartsWith;

constexpr int kRunRefinement = 98;
constexpr int kRunCobrante = 911;
constexpr int kNextProfileFile = 2016;

std::string folder_of(const std::string& program) {
  return std::filesystem::path(program).parent_path().string() + "/";
}

class OutsidePrograms : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    platform::unset_environment("VELTRANE");
    platform::unset_environment("KIT_SCRIPT");
    // The started programs run on the headless kit too.
    platform::set_environment("KIT_HEADLESS", "1");
  }

  // The settings file shipped with the program: it names kaltrix and cobrante without a folder.
  void start_with_shipped_settings() {
    start(read_text(std::string(SUITE_SOURCE_DIR) + "/plotter/app/graventa.set"));
  }

  // Puts the folders first on PATH, as the installer does.
  void on_path(const std::vector<std::string>& folders) {
    std::string path;
    for (const std::string& f : folders) path += f + ":";
    platform::set_environment("PATH", path + environment_.value("PATH"));
  }

  platform::testing::SavedEnvironment environment_{"PATH", "VELTRANE", "KIT_SCRIPT",
                                                   "KIT_HEADLESS"};
};

#ifdef KALTRIX_PATH
TEST_F(OutsidePrograms, RefinementCommandRunsKaltrixAndPlotsItsProfileFile) {
  start_with_shipped_settings();
  ASSERT_EQ(grv.run_programs.refinement_command, "kaltrix");
  on_path({folder_of(KALTRIX_PATH)});
  const std::string job = scratch.path() + "rutile job & co/";
  platform::make_folder(job);
  for (const char* file : {"rutile.pcr", "rutile.dat"})
    write_text(job + file,
               read_text(std::string(SUITE_SOURCE_DIR) + "/examples/rutile/" + file));
  const std::string prog = scratch.path() + "veltrane/";
  platform::make_folder(prog);
  write_text(prog + "veltrane.dir", "");
  platform::set_environment("VELTRANE", prog);

  answered(kRunRefinement, {"open \"Select Veltrane input file\" " + job + "rutile.pcr"});

  ASSERT_TRUE(platform::file_exists(job + "rutile.prf")) << "kaltrix wrote its profile file";
  EXPECT_EQ(grv.file_names.current_file, job + "rutile.prf");
  EXPECT_EQ(read_text(prog + "veltrane.dir").substr(0, job.size()), job);
  ASSERT_EQ(grv.file_status.read_ok, 1);
  ASSERT_EQ(grv.pattern_counters.pattern_count, 4);
  // The same file loaded on its own: observed, calculated and difference curves agree point for
  // point.
  shell::grv_def alone;
  install_plotter_routines(alone);
  shell::start_up_shared_state(alone);
  alone.file_names.current_file = job + "rutile.prf";
  alone.format_codes.current_format = shell::kFormatProfileFile;
  files::load_data_file(alone);
  ASSERT_EQ(alone.file_status.read_ok, 1);
  for (int slot = 1; slot <= 3; ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_GT(grv.nombre_de_points[slot], 100);
    ASSERT_EQ(grv.nombre_de_points[slot], alone.nombre_de_points[slot]);
    for (int i = 1; i <= grv.nombre_de_points[slot]; ++i) {
      ASSERT_EQ(grv.X(i, slot), alone.X(i, slot)) << i;
      ASSERT_EQ(grv.Y(i, slot), alone.Y(i, slot)) << i;
    }
  }
  // Observed minus calculated is the difference curve, shifted to its baseline.
  const float baseline = grv.Y(1, 3) - (grv.Y(1, 1) - grv.Y(1, 2));
  for (int i = 1; i <= grv.nombre_de_points[1]; ++i)
    ASSERT_NEAR(grv.Y(i, 3) - baseline, grv.Y(i, 1) - grv.Y(i, 2),
                1e-2f * std::abs(grv.Y(i, 1)) + 1)
        << i;
  EXPECT_EQ(grv.program_paths.previous_file, job + "rutile.prf");
  EXPECT_FALSE(platform::display_list(grv.main_window.window).empty()) << "the plot is drawn";
}

// The job "my job" is run whole, beside the job "my": kaltrix used to take the code apart at its
// blank, run the job "my", replace the user's my.out and my.sum and stop on the data code.
TEST_F(OutsidePrograms, AJobWhoseCodeHoldsABlankIsRunWhole) {
  start_with_shipped_settings();
  on_path({folder_of(KALTRIX_PATH)});
  const std::string job = scratch.path() + "blanks/";
  platform::make_folder(job);
  const std::string example = std::string(SUITE_SOURCE_DIR) + "/examples/rutile/";
  for (const char* name : {"my job", "my"}) {
    write_text(job + name + ".pcr", read_text(example + "rutile.pcr"));
    write_text(job + name + ".dat", read_text(example + "rutile.dat"));
  }
  for (const char* file : {"my.out", "my.sum"}) write_text(job + file, "the user's own\n");

  answered(kRunRefinement, {"open \"Select Veltrane input file\" " + job + "my job.pcr"});

  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::done);
  EXPECT_TRUE(platform::file_exists(job + "my job.out"));
  EXPECT_EQ(grv.file_names.current_file, "my job.prf");
  EXPECT_EQ(grv.file_status.read_ok, 1);
  for (const char* file : {"my.out", "my.sum"})
    EXPECT_EQ(read_text(job + file), "the user's own\n") << file;
}

TEST_F(OutsidePrograms, AJobOfTwoPatternsShowsItsFirstProfileFileAndStepsToTheNext) {
  start_with_shipped_settings();
  on_path({folder_of(KALTRIX_PATH)});
  const files::testing::job_files two = files::testing::two_pattern_job();
  const std::string job = scratch.path() + "two/";
  platform::make_folder(job);
  write_text(job + "multi.pcr", two.pcr);
  for (const auto& [name, text] : two.data_files) write_text(job + name, text);

  answered(kRunRefinement, {"open \"Select Veltrane input file\" " + job + "multi.pcr"});

  EXPECT_EQ(grv.file_names.current_file, "multi_1.prf") << "VELTRANE unset: the current folder";
  ASSERT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(grv.nombre_de_points[1], 41);
  EXPECT_EQ(grv.reflection_state.prf_count, 2);
  EXPECT_EQ(grv.reflection_state.prf_index, 1);
  for (int button : shell::kPrfButtons)
    EXPECT_EQ(platform::toolbar_item_state(grv.main_window.window, button), platform::kToolEnabled);
  command(kNextProfileFile);
  EXPECT_EQ(grv.reflection_state.prf_index, 2);
  EXPECT_EQ(grv.nombre_de_points[1], 51);
}
#endif

#ifdef GRAVENTA_PATH
// The program of the build tree, started as a user starts it there (build/plotter/app/graventa)
// with no folder of the suite on PATH and no VELTRANE or GRAVENTA set, runs the refinement
// command: the build tree's kaltrix is found beside it, and its profile file is plotted. It used
// to say "Cannot start the program "kaltrix": it is neither beside ... nor in a folder of PATH".
TEST_F(OutsidePrograms, TheBuildTreesProgramRunsTheBuildTreesKaltrix) {
  platform::testing::SavedEnvironment saved({"GRAVENTA"});
  platform::unset_environment("GRAVENTA");
  platform::set_environment("PATH", "/usr/bin:/bin");
  const std::string job = scratch.path() + "job/";
  platform::make_folder(job);
  for (const char* file : {"rutile.pcr", "rutile.dat"})
    write_text(job + file, read_text(std::string(SUITE_SOURCE_DIR) + "/examples/rutile/" + file));
  write_text(scratch.path() + "answers", "command " + std::to_string(kRunRefinement) +
                                             "\nopen \"Select Veltrane input file\" " + job +
                                             "rutile.pcr\n");
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
  const platform::ProgramRun run = platform::run_program({GRAVENTA_PATH}, job);
  EXPECT_EQ(run.exit_status, 0) << run.message;
  EXPECT_TRUE(platform::file_exists(job + "rutile.prf")) << "kaltrix wrote its profile file";
}
#endif

#ifdef COBRANTE_PATH
TEST_F(OutsidePrograms, SearchCommandRunsCobranteOnTheInputFileItAsksFor) {
  start_with_shipped_settings();
  ASSERT_EQ(grv.run_programs.cobrante_command, "cobrante");
  on_path({folder_of(COBRANTE_PATH)});
  const std::string cells = scratch.path() + "cells; 100% \"c\"/";
  platform::make_folder(cells);
  const std::string data = std::string(SUITE_SOURCE_DIR) + "/rurivaded/tests/data/";
  write_text(cells + "doubled c.sat", read_text(data + "doubled_c.sat"));
  grv.program_paths.working_folder = cells;
  // The search program's own dialog and its final typed line come from a script of its own; this
  // kit has read its script (none) before the variable names that one.
  ASSERT_EQ(platform::pending_script_entries(), 0u);
  write_text(scratch.path() + "cobrante.script",
             "open \"Select input Cobrante file:\" " + cells + "doubled c.sat\nline \n");
  platform::set_environment("KIT_SCRIPT", scratch.path() + "cobrante.script");

  answered(kRunCobrante, {});

  EXPECT_EQ(read_text(cells + "doubled c.cbr"), read_text(data + "doubled_c.cbr"));
}
#endif

TEST_F(OutsidePrograms, AMissingProgramIsNamedAndNothingChanges) {
  start("! RUN PROGRAMS:\n  Cobrante = no-such-search-program ! Cobrante ! Windows version\n");
  grv.X(1, 1) = 10;
  grv.Y(1, 1) = 5;
  grv.nombre_de_points[1] = 1;
  grv.pattern_counters.pattern_count = 1;
  grv.program_paths.working_folder = scratch.path();
  platform::set_scroll_echo(true);
  ::testing::internal::CaptureStdout();
  answered(kRunCobrante, {"message \"no-such-search-program\" ok"});
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(said, HasSubstr("Cannot start the program \"no-such-search-program\""));
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  EXPECT_EQ(grv.Y(1, 1), 5);
  EXPECT_THAT(log(), HasSubstr(" => Cannot start the program \"no-such-search-program\""));
}

// The DOS command (91) whose line does not end well says so as the other programs started do: the
// line is named with its exit status or signal in a message box and in the log, after the line
// that the log holds, and the command fails; so does a command interpreter that cannot be
// started. The dialog opens with that line the next time. Nothing was said.
TEST_F(OutsidePrograms, ADosCommandThatEndsBadlyIsNamedInABoxAndTheLog) {
  platform::testing::SavedEnvironment comspec{"COMSPEC"};
  struct case_t {
    const char* line;
    const char* interpreter;  // COMSPEC, none when empty
    const char* said;
    const char* answered;  // the box by a part of its text (a script's match holds no quote)
  };
  const case_t cases[] = {
      {"false", "", "The program \"false\" ended with status 1", "ended with status 1"},
      {"kill -9 $$", "", "The program \"kill -9 $$\" was stopped by signal 9", "signal 9"},
      {"true", "no-such-interpreter", "Cannot start the program \"no-such-interpreter\"",
       "no-such-interpreter"},
  };
  start();
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.line);
    if (*c.interpreter != 0)
      platform::set_environment("COMSPEC", c.interpreter);
    else
      platform::unset_environment("COMSPEC");
    const std::string said = shell::testing::messages_shown([&] {
      answered(91, {"dialog \"DOS command:\" ok edit 2=\"" + std::string(c.line) + "\"",
                    "message \"" + std::string(c.answered) + "\" ok"});
    });
    EXPECT_THAT(said, HasSubstr("! " + std::string(c.said)));
    EXPECT_TRUE(grv.last_outcome == shell::command_outcome::failed);
    EXPECT_THAT(log(), HasSubstr(std::string(10, ' ') + c.line + "\n => " + c.said));
    EXPECT_EQ(grv.dialog_memory.last_dos_command, c.line);
  }
}

// A failing command of 3,300 characters: its box shows the start of the line and how it ended,
// within a bounded length, and the log keeps the whole line. The box quoted it whole, and in
// windows grew taller than the screen, its status and OK out of sight.
TEST_F(OutsidePrograms, TheBoxOfALongDosCommandThatEndsBadlyKeepsItsStatusInView) {
  start();
  std::string words;
  while (words.size() < 3300) words += " word";
  const std::string line = "echo" + words + " > /dev/null; false";
  const std::string said = shell::testing::messages_shown([&] {
    answered(91, {"dialog \"DOS command:\" ok edit 2=\"" + line + "\"",
                  "message \"ended with status 1\" ok"});
  });
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::failed);
  EXPECT_THAT(said, StartsWith("[Graventa] ! The program \"echo word word"));
  EXPECT_THAT(said, EndsWith("> /dev/null; false\" ended with status 1 !\n"));
  EXPECT_LT(said.size(), 1000u) << said;
  EXPECT_THAT(log(), HasSubstr(" => The program \"" + line + "\" ended with status 1"));
}

// A line longer than a command line can hold (an argument of a program started holds 32 pages of
// the system) is refused with its length and that limit, and runs nothing: it used to be passed
// to the command interpreter, which could not start, and the command said nothing. The dialog
// opens with the whole line the next time.
TEST_F(OutsidePrograms, ADosCommandTooLongToRunIsRefusedNamingItsLength) {
  start();
  const std::string line = "touch made; echo " + std::string(200000, 'a');
  const std::string refusal = "! The command is " + std::to_string(line.size()) +
                              " characters long, more than the " +
                              std::to_string(platform::longest_argument()) +
                              " characters a command line can hold: it is not run !";
  answered(91, {"dialog \"DOS command:\" ok edit 2=\"" + line + "\"",
                "message \"" + refusal + "\" ok"});
  EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);
  EXPECT_FALSE(platform::file_exists(scratch.path() + "made"));
  EXPECT_EQ(grv.dialog_memory.last_dos_command, line);
  EXPECT_THAT(log(), HasSubstr(" => " + refusal));
}

// A code that cannot reach the refinement program whole is refused before anything is written or
// started, naming its blank: the program drops the blanks that end a code, and the job code
// comes back through "veltrane.dir", whose line is read left-adjusted, so that "my " would run the
// job "my", and " my" show its profile file. A blank inside a code reaches it whole.
TEST_F(OutsidePrograms, ACodeThatBeginsOrEndsWithABlankIsRefusedBeforeAnythingIsWritten) {
  start("! RUN PROGRAMS:\n  Veltrane = no-such-refinement-program ! Veltrane ! Windows version\n");
  const std::string prog = scratch.path() + "veltrane/";
  platform::make_folder(prog);
  write_text(prog + "veltrane.dir", "kept\nkept\n");
  platform::set_environment("VELTRANE", prog);
  const struct {
    const char* control_file;
    const char* data_file;  // chosen in the data dialog when not blank
    const char* refusal;
  } cases[] = {
      {"my .pcr", "", "The job code \"my \" ends with a blank"},
      {" my.pcr", "", "The job code \" my\" begins with a blank"},
      {"mine.pcr", "data .dat", "The data code \"data \" ends with a blank"},
  };
  const std::string refusal_end =
      ", which the refinement program does not keep: it is not started";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control_file);
    write_text(scratch.path() + c.control_file, "T\n   0   5   1   0\n");
    std::vector<std::string> answers{"open \"Select Veltrane input file\" " + scratch.path() +
                                     c.control_file};
    if (*c.data_file != 0) {
      write_text(scratch.path() + c.data_file, "1 2\n");
      answers.push_back("open \"Select Veltrane data file\" " + scratch.path() + c.data_file);
    }
    answers.push_back("message \"" + refusal_end.substr(2) + "\" ok");
    for (const std::string& a : answers) platform::queue_script_line(a);
    EXPECT_NO_THROW(command(kRunRefinement));
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "the refusal was not said";
    platform::kit_script().reset();
    EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);
    EXPECT_THAT(log(), HasSubstr(c.refusal + refusal_end));
    EXPECT_EQ(read_text(prog + "veltrane.dir"), "kept\nkept\n");
  }
}

}  // namespace
}  // namespace plotter::app

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

// The refinement command resets the session only when it loads what the run wrote: cancelled at
// its control-file dialog, or with a refinement program that cannot start, it leaves the loaded
// pattern on show.
TEST_F(OutsidePrograms, ARefinementCommandThatEndsBeforeTheRunKeepsThePlot) {
  start("! RUN PROGRAMS:\n  Veltrane = no-such-refinement-program ! Veltrane ! Windows version\n");
  grv.X(1, 1) = 10;
  grv.Y(1, 1) = 5;
  grv.nombre_de_points[1] = 1;
  grv.pattern_counters.pattern_count = 1;
  grv.program_paths.working_folder = scratch.path();
  answered(kRunRefinement, {"open \"Select Veltrane input file\" cancel"});
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  EXPECT_EQ(grv.Y(1, 1), 5);

  write_text(scratch.path() + "abc.pcr", "T\nNPATT 2\n   0   5   1   0\n");
  answered(kRunRefinement, {"open \"Select Veltrane input file\" " + scratch.path() + "abc.pcr",
                            "message \"no-such-refinement-program\" ok"});
  EXPECT_EQ(grv.pattern_counters.pattern_count, 1);
  EXPECT_EQ(grv.Y(1, 1), 5);
  EXPECT_EQ(grv.reflection_state.prf_multi_pattern, 0) << "the failed job's scan is not kept";
}

}  // namespace
}  // namespace plotter::app
