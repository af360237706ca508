// The refinement program run whole in a scratch folder with scripted answers: window lines,
// listing and summary headers, the folder file, the job loop, the cyclic code, the template
// request and fatal stops.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <utility>

#include "common/fixed_format.h"
#include "platform/program_main.h"
#include "platform/file_set.h"
#include "platform/planted_sets.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/units.h"
#include "platform/write_stream.h"
#include "refine/job/main_routine.h"
#include "refine/job/tests/calculated_job_fixture.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

using Lines = std::vector<std::string>;
using testing::file_lines;
using testing::write_text_file;

struct program_run {
  int status = -1;
  Lines window;
  std::string stopped;  // what the program wrote to standard error
  std::unique_ptr<refinement_job> job;
};

// Runs the program in this process on a fresh job with the given command-line arguments and the
// scripted answers; every answer must have been asked for.
program_run run_kaltrix(const Lines& arguments, const std::string& script,
                        const std::function<void(refinement_job&)>& prepare = {}) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  platform::queue_script_text(script);
  program_run run;
  run.job = std::make_unique<refinement_job>();
  if (prepare) prepare(*run.job);
  Lines words{"kaltrix"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  ::testing::internal::CaptureStderr();
  run.status = platform::run_main(static_cast<int>(argv.size()), argv.data(),
                                  [&] { run_refinement_jobs(*run.job); });
  const std::string stopped = ::testing::internal::GetCapturedStderr();
  run.stopped = stopped;
  if (run.job->main_window != 0) run.window = platform::scroll_lines(run.job->main_window);
  run.job->units.close_all();
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "answers left unasked; " << stopped;
  return run;
}

// A control file of a calculated X-ray pattern (no data file is read): title, main flags, output
// flags, instrument (background origin 40 degrees), cycles, the refined-parameter count, the pattern's global and background
// lines and one phase.
const char* const minimal_pcr =
    "COMM test\n"
    "2 5 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "1.5406 1.5444 0.5 40 8 0 0 0 0\n"
    "1 0.1 1 1 1 1 10 0.02 100 0 0\n"
    "0\n"
    "0 0 0 0 0 0 0 0 0\n"
    "100 0 0 0 0 0\n"
    "0 0 0 0 0 0\n"
    "CeO2\n"
    "0 0 0 0.0 0.0 0.0 2 0 0 0 0 0 0 5 0\n"
    "F m 3 m\n"
    "0.1 0.5 0 0 0 0 0\n"
    "0 0 0 0 0 0\n"
    "0.01 -0.005 0.003 0 0 0 0 0\n"
    "0 0 0 0 0 0 0\n"
    "5.411 5.411 5.411 90 90 90\n"
    "0 0 0 0 0 0\n"
    "0 0 0 0 0 0\n"
    "0 0 0 0 0 0\n";

const char* const end_of_one_job =
    "dialog \"Continue with the same data?\" no\n"
    "dialog \"Continue with other data?\" no\n"
    "message \" END\" ok\n";

const Lines window_banner = {
    " =>   ********************************************************",
    " =>   ** PROGRAM VELTRANE.99 (Version 0.3) **",
    " =>   ********************************************************",
    " =>                 M U L T I -- P A T T E R N",
    " =>      Rietveld, Profile Matching & Integrated Intensity",
    " =>           Refinement of X-ray and/or Neutron Data",
    " =>              (Multi_Pattern: Windows-version)",
    "  "};

const Lines file_banner = {
    "",
    "",
    "        ********************************************************",
    "        ** PROGRAM VELTRANE.99 (Version 0.3) **",
    "        ********************************************************",
    "                      M U L T I -- P A T T E R N",
    "           Rietveld, Profile Matching & Integrated Intensity",
    "                Refinement of X-ray and/or Neutron Data",
    "",
    ""};

int count_starting(const Lines& lines, const std::string& head) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind(head, 0) == 0;
  }));
}

class Kaltrix : public ::testing::Test {
 protected:
  void SetUp() override { platform::unset_environment("VELTRANE"); }
  platform::testing::ScratchFolder scratch;
};

TEST_F(Kaltrix, CommandLineJobWritesWindowListingAndSummary) {
  write_text_file("run.pcr", minimal_pcr);
  const program_run run = run_kaltrix({"run", "x"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.job->data_file_names[1], "x");
  EXPECT_EQ(run.job->run_control.cyclic_mode, 0);
  EXPECT_EQ(platform::window_title(run.job->main_window), "Veltrane.99_Multi_Pattern");

  ASSERT_GE(run.window.size(), window_banner.size());
  EXPECT_EQ(Lines(run.window.begin(), run.window.begin() + 8), window_banner);
  EXPECT_EQ(count_starting(run.window, " => START Date:"), 1);
  EXPECT_EQ(count_starting(run.window, " => END   Date:"), 1);
  EXPECT_EQ(count_starting(run.window, " =>              CPU Time:"), 1);
  EXPECT_EQ(run.window.back(), " => File : run");

  for (const char* name : {"run.out", "run.sum"}) {
    const Lines lines = file_lines(name);
    ASSERT_GE(lines.size(), 15u) << name;
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 10), file_banner) << name;
    EXPECT_EQ(lines[10].size(), 70u) << name;
    EXPECT_EQ(lines[10].substr(0, 10), "    Date: ") << name;
    EXPECT_EQ(lines[11], "") << name;
    EXPECT_EQ(lines[12], " => PCR file code: run") << name;
    EXPECT_EQ(lines.back().substr(0, 31), " => Run finished at:     Date: ") << name;
    EXPECT_EQ(lines.back().size(), 21u + 70u) << name;
  }
  EXPECT_EQ(count_starting(file_lines("run.out"), "              CPU Time:"), 1);
  EXPECT_EQ(count_starting(file_lines("run.sum"), "              CPU Time:"), 0);
  EXPECT_FALSE(platform::file_exists("veltrane.dir"));  // neither found nor created
}

TEST_F(Kaltrix, SingleWordGivesTheJobCodeAsDataCodeAndJobsRepeatOnYes) {
  write_text_file("run.pcr", minimal_pcr);
  const program_run run = run_kaltrix(
      {"run"}, std::string("dialog \"Continue with the same data?\" yes\n") + end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.job->data_file_names[1], "run");
  EXPECT_EQ(count_starting(run.window, " => START Date:"), 2);
  EXPECT_EQ(count_starting(run.window, " => File : run"), 2);
  EXPECT_EQ(count_starting(file_lines("run.out"), " => PCR file code: run"), 1);  // rewritten
}

// Each argument is one code, whole, whatever blanks it holds: the first the job code, the
// second the data code. The job "my job" used to run the other job "my" with the data code
// "job", replacing my.out and my.sum.
TEST_F(Kaltrix, EachArgumentIsOneCodeWholeThoughItHoldsBlanks) {
  write_text_file("my job.pcr", minimal_pcr);
  write_text_file("my.pcr", minimal_pcr);
  const struct {
    Lines arguments;
    std::string data_code;
  } cases[] = {{{"my job"}, "my job"}, {{"my job", "my data"}, "my data"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const program_run run = run_kaltrix(c.arguments, end_of_one_job);
    EXPECT_EQ(run.status, 0) << run.stopped;
    EXPECT_EQ(run.job->job_code, "my job");
    EXPECT_EQ(run.job->data_file_names[1], c.data_code);
    ASSERT_FALSE(run.window.empty());
    EXPECT_EQ(run.window.back(), " => File : my job");
    EXPECT_TRUE(platform::file_exists("my job.out"));
    EXPECT_FALSE(platform::file_exists("my.out"));
    EXPECT_FALSE(platform::file_exists("my.sum"));
  }
}

TEST_F(Kaltrix, FolderFileFoundInTheCurrentFolderIsRewritten) {
  write_text_file("run.pcr", minimal_pcr);
  write_text_file("veltrane.dir", "   C:\\data   \nold\n");
  const program_run run = run_kaltrix({"run"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(file_lines("veltrane.dir"), (Lines{"C:\\data\\", "run"}));
}

TEST_F(Kaltrix, FolderFileIsCreatedInTheProgramFolder) {
  write_text_file("run.pcr", minimal_pcr);
  platform::make_folder("prog");
  platform::set_environment("VELTRANE", scratch.path() + "prog");
  const program_run run = run_kaltrix({"run"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  // Nothing was read: the job came from the command line, so the folder line is empty.
  EXPECT_EQ(file_lines("prog/veltrane.dir"), (Lines{"", "run"}));
  EXPECT_FALSE(platform::file_exists("veltrane.dir"));
}

TEST_F(Kaltrix, FolderFileOfTheProgramFolderIsReadAndRewritten) {
  write_text_file("run.pcr", minimal_pcr);
  platform::make_folder("prog");
  write_text_file("prog/veltrane.dir", "D:\\runs\\\nold\n");
  platform::set_environment("VELTRANE", scratch.path() + "prog/");
  const program_run run = run_kaltrix({"run"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.job->main_routine.working_folder, "D:\\runs\\");
  EXPECT_EQ(file_lines("prog/veltrane.dir"), (Lines{"D:\\runs\\", "run"}));
}

TEST_F(Kaltrix, AFolderFileThatCannotBeCreatedEndsTheProgramAtStart) {
  platform::set_environment("VELTRANE", scratch.path() + "missing/folder");
  EXPECT_NE(run_kaltrix({"run"}, "").status, 0);
}

TEST_F(Kaltrix, AStopBeforeTheFirstRewriteDoesNotBlockLaterRuns) {
  platform::make_folder("prog");
  platform::set_environment("VELTRANE", scratch.path() + "prog");
  // The first start creates the folder file and stops on a missing control file: the file stays
  // without a line.
  EXPECT_NE(run_kaltrix({"run"}, "message \" => Error opening file: run.pcr\" ok\n").status, 0);
  EXPECT_EQ(file_lines("prog/veltrane.dir"), Lines{});
  write_text_file("run.pcr", minimal_pcr);
  const program_run run = run_kaltrix({"run"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.job->main_routine.working_folder, "");
  EXPECT_EQ(file_lines("prog/veltrane.dir"), (Lines{"", "run"}));
}

TEST_F(Kaltrix, MissingControlFileStopsNonZero) {
  const program_run run =
      run_kaltrix({"nope"}, "message \" => Error opening file: nope.pcr Unit: 1\" ok\n");
  EXPECT_NE(run.status, 0);
  EXPECT_FALSE(platform::file_exists("nope.out"));
}

TEST_F(Kaltrix, CancelInTheFirstDialogStopsWithTheUsage) {
  const program_run run = run_kaltrix(
      {}, "open \"Select input PCR file:\" cancel\n"
          "message \" => No job to run: start it as  kaltrix <job code> [<data code>]\" ok\n");
  EXPECT_NE(run.status, 0);
  EXPECT_FALSE(platform::file_exists(".out"));
}

TEST_F(Kaltrix, OnlyThreeSpellingsSelectTheCyclicMode) {
  // The series "cy1" .. "cy2" has no data file: no job runs.
  for (const char* code : {"cyc", "Cyc", "CYC"}) {
    const program_run run =
        run_kaltrix({code}, "line run\nline cy\nline 1\nline 2\nmessage \" END\" ok\n");
    EXPECT_EQ(run.status, 0) << code;
    EXPECT_EQ(run.job->run_control.cyclic_mode, 1) << code;
    EXPECT_EQ(count_starting(run.window, " => START Date:"), 0) << code;
  }
  const program_run run =
      run_kaltrix({"cYc"}, "message \" => Error opening file: cYc.pcr Unit: 1\" ok\n");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.job->run_control.cyclic_mode, 0);
}

TEST_F(Kaltrix, TemplateRequestEndsNormallyWithoutListing) {
  const program_run run = run_kaltrix(
      {"starting"},
      "line s\nline 1\nmessage \" Template File: 'starting.pcr' has been created\" ok\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(platform::file_exists("starting.pcr"));
  EXPECT_FALSE(platform::file_exists("starting.out"));
  EXPECT_FALSE(platform::file_exists("starting.sum"));
}

TEST_F(Kaltrix, JobsFromTheFileDialogsAndOtherData) {
  platform::make_folder("prog");
  platform::make_folder("work");
  platform::set_environment("VELTRANE", scratch.path() + "prog");
  const std::string work = scratch.path() + "work/";
  for (const char* name : {"run.dat", "d7.acq"}) write_text_file(work + name, "x\n");
  for (const char* name : {"run.pcr", "two.pcr"}) write_text_file(work + name, minimal_pcr);
  const program_run run = run_kaltrix(
      {}, "open \"Select input PCR file:\" " + work + "run.pcr\n" +
              "dialog \"Continue with the same data?\" no\n"
              "dialog \"Continue with other data?\" yes\n"
              "open \"Select input PCR file:\" " + work + "two.pcr\n" +
              "open \"Select data file:\" " + work + "d7.acq\n" + end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(count_starting(run.window, " => File : run"), 1);
  EXPECT_EQ(count_starting(run.window, " => File : two"), 1);
  EXPECT_EQ(run.job->data_file_names[1], "d7");
  EXPECT_EQ(run.job->main_routine.working_folder, work);
  EXPECT_TRUE(platform::file_exists(work + "run.out"));
  EXPECT_TRUE(platform::file_exists(work + "two.sum"));
  EXPECT_EQ(file_lines(scratch.path() + "prog/veltrane.dir"), (Lines{work, "two"}));
}

TEST_F(Kaltrix, ProgramRunsWithScriptedAnswersAndExitStatus) {
  write_text_file("run.pcr", minimal_pcr);
  // A script answer that is not asked for in this order stops the program non-zero.
  write_text_file("answers.txt", end_of_one_job);
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers.txt");
  EXPECT_EQ(platform::run_program({KALTRIX_PATH, "run"}), 0);
  EXPECT_EQ(file_lines("run.out")[12], " => PCR file code: run");
  write_text_file("answers.txt", "message \" => Error opening file: nope.pcr Unit: 1\" ok\n");
  EXPECT_NE(platform::run_program({KALTRIX_PATH, "nope"}), 0);
  platform::set_environment("KIT_SCRIPT", "");
}

// The rutile example copied into the scratch folder, its output flags replaced.
void copy_rutile(const std::string& flags, const std::string& pcr_path = "rutile.pcr") {
  const std::string folder = std::string(SUITE_SOURCE_DIR) + "/examples/rutile/";
  std::string pcr, dat;
  ASSERT_TRUE(platform::read_whole_file(folder + "rutile.pcr", pcr));
  ASSERT_TRUE(platform::read_whole_file(folder + "rutile.dat", dat));
  const std::string example_flags =
      "   0   0   1   1   1   0   0   0   0   3   0   0   0   1   1   1   1\n";
  const std::size_t at = pcr.find(example_flags);
  ASSERT_NE(at, std::string::npos);
  pcr.replace(at, example_flags.size(), flags + "\n");
  write_text_file(pcr_path, pcr);
  write_text_file("rutile.dat", dat);
}

std::string text_of_file(const std::string& path) {
  std::string text;
  platform::read_whole_file(path, text);
  return text;
}

using text_edits = std::vector<std::pair<std::string, std::string>>;

// Each text of a control file replaced once.
void edit_text(std::string& text, const text_edits& edits) {
  for (const auto& [from, to] : edits) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
  }
}

// A control file written in place to a FIFO whose reader leaves before the end: the run stops
// with the write's error, which ends the listing and the summary as every stop does, and exits
// 1, instead of dying of SIGPIPE without a word. The tof example (Pcr 2 writes job.new) gets 40
// empty atoms, which make job.new (about 8 KB) outgrow the FIFO's pipe.
TEST_F(Kaltrix, ANewControlFileWhoseFifoReaderLeavesStopsTheRunWithTheError) {
  const std::string folder = std::string(SUITE_SOURCE_DIR) + "/examples/tof/";
  std::string pcr, dat;
  ASSERT_TRUE(platform::read_whole_file(folder + "tof.pcr", pcr));
  ASSERT_TRUE(platform::read_whole_file(folder + "tof.dat", dat));
  const std::string oxygen = "O  O  0.25000 0.25000 0.25000 0.96 0.04167 0 0 0\n 0 0 0 0 0\n";
  std::string atoms = oxygen;
  for (int k = 10; k < 50; ++k) {
    char atom[64];
    std::snprintf(atom, sizeof atom, "X%d O 0.1%d 0.2 0.3 0.5 0.0 0 0 0\n 0 0 0 0 0\n", k, k);
    atoms += atom;
  }
  edit_text(pcr, {{"\n   2   0   0 0.0", "\n  42   0   0 0.0"}, {oxygen, atoms}});
  write_text_file("job.pcr", pcr);
  write_text_file("job.dat", dat);
  platform::testing::FifoReaderThatLeaves reader("job.new");
  ASSERT_TRUE(reader.ready());
  if (reader.capacity() > 4096) GTEST_SKIP() << "a pipe here holds " << reader.capacity();
  const std::string stop = "I/O error: cannot write (Broken pipe), file job.new, unit 19";
  write_text_file("answers.txt", "message \"" + stop + "\" ok\n");
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers.txt");
  const platform::ProgramRun run = platform::run_program({KALTRIX_PATH, "job"}, "");
  platform::set_environment("KIT_SCRIPT", "");
  EXPECT_EQ(run.exit_status, 1) << run.message;
  EXPECT_GT(reader.left(), 0);
  for (const std::string name : {"job.out", "job.sum"}) {
    const Lines lines = file_lines(name);
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(lines.back(), stop) << name;
  }
}

// The output flags of the rutile example.
const char* const example_flags =
    "   0   0   1   1   1   0   0   0   0   3   0   0   0   1   1   1   1";

// The rutile example copied into the scratch folder with its control file edited.
void copy_edited_rutile(const text_edits& edits) {
  copy_rutile(example_flags);
  std::string pcr = text_of_file("rutile.pcr");
  edit_text(pcr, edits);
  write_text_file("rutile.pcr", pcr);
}

// Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana, the control file rewritten
// (Pcr 1) with the run-accumulation flag given.
std::string rewrite_flags(int rpa, int pcr = 1) {
  return "   0   0   1   1" + common::fmt("(I4)", pcr) + "   0   0   0   0   3   0  " +
         common::fmt("(I2)", rpa) + "   0   1   1   1   1";
}

// A run that stops after the refinement (its profile file cannot be written) leaves the control
// file as it was; the same job that ends normally replaces it, also with a negative
// run-accumulation flag (no file, so none of its records).
TEST_F(Kaltrix, ControlFileIsReplacedLastAndOnlyOnANormalEnd) {
  copy_rutile(rewrite_flags(0));
  const std::string before = text_of_file("rutile.pcr");
  platform::make_folder("rutile.prf");
  program_run failed = run_kaltrix({"rutile"}, "");
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(text_of_file("rutile.pcr"), before);
  EXPECT_FALSE(platform::file_exists("rutile.pcr.tmp~"));
  std::filesystem::remove("rutile.prf");

  for (int rpa : {0, -1}) {
    SCOPED_TRACE(rpa);
    copy_rutile(rewrite_flags(rpa));
    program_run run = run_kaltrix({"rutile"}, end_of_one_job);
    EXPECT_EQ(run.status, 0);
    const std::string after = text_of_file("rutile.pcr");
    EXPECT_NE(after, before);
    EXPECT_NE(after.find(rewrite_flags(rpa)), std::string::npos);
    EXPECT_FALSE(platform::file_exists("rutile.rpa"));
    EXPECT_FALSE(platform::file_exists("rutile.pcr.tmp~"));
  }
}

// A write-protected control file is not rewritten (the run says so and ends well); a control
// file that is a link has its target rewritten and stays a link.
TEST_F(Kaltrix, WriteProtectedControlFileIsKeptAndALinksTargetIsRewritten) {
  namespace fs = std::filesystem;
  copy_rutile(rewrite_flags(0));
  const std::string before = text_of_file("rutile.pcr");
  fs::permissions("rutile.pcr", fs::perms::owner_read | fs::perms::group_read);
  program_run run = run_kaltrix({"rutile"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(text_of_file("rutile.pcr"), before);
  EXPECT_EQ(fs::status("rutile.pcr").permissions(), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_NE(std::find(run.window.begin(), run.window.end(),
                      " => The control file rutile.pcr is write-protected: it is not rewritten"),
            run.window.end());
  fs::permissions("rutile.pcr", fs::perms::owner_all);
  fs::remove("rutile.pcr");

  platform::make_folder("jobs");
  copy_rutile(rewrite_flags(0), "jobs/rutile.pcr");
  fs::create_symlink("jobs/rutile.pcr", "rutile.pcr");
  run = run_kaltrix({"rutile"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::is_symlink("rutile.pcr"));
  EXPECT_NE(text_of_file("jobs/rutile.pcr"), before);
}

using platform::testing::OutputThatActsOn;

// What someone puts at the name of the control file's temporary file while a refinement runs (a
// link to a file of the user's, a dangling link, a FIFO that a program reads) is not written
// through, and stays: the control file is rewritten as a regular file, the user's file stays as it was and
// nothing appears where the dangling link leads. The run used to open that name at its end as it
// found it, after it had cleared it at the start, so that the link was followed and the control
// file left a link to the user's file (or a FIFO).
TEST_F(Kaltrix, AControlFileIsRewrittenThroughAFreshTemporaryFile) {
  namespace fs = std::filesystem;
  using platform::testing::Planted;
  for (const Planted what : {Planted::link, Planted::dangling_link, Planted::fifo}) {
    SCOPED_TRACE(platform::testing::planted_name(what));
    copy_rutile(rewrite_flags(0));
    const std::string before = text_of_file("rutile.pcr");
    std::optional<platform::testing::PlantedAtName> planted;
    OutputThatActsOn watch(" => START Date:", [&] { planted.emplace(what, "rutile.pcr.tmp~"); });
    std::streambuf* const output = std::cout.rdbuf(&watch);
    const program_run run = run_kaltrix({"rutile"}, end_of_one_job,
                                        [](refinement_job&) { platform::set_scroll_echo(true); });
    std::cout.rdbuf(output);
    platform::set_scroll_echo(false);
    EXPECT_EQ(run.status, 0) << run.stopped;
    ASSERT_TRUE(planted.has_value()) << "the run did not start";
    ASSERT_TRUE(planted->ready());
    EXPECT_EQ(planted->harm(), "");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status("rutile.pcr")));
    EXPECT_NE(text_of_file("rutile.pcr"), before);
    EXPECT_NE(text_of_file("rutile.pcr").find(rewrite_flags(0)), std::string::npos);
    EXPECT_TRUE(fs::exists(fs::symlink_status("rutile.pcr.tmp~"))) << "what was planted stays";
    planted.reset();
    fs::remove("rutile.pcr.tmp~");
    fs::remove("rutile.pcr.tmp~.victim");
  }
}

// The program itself under a file-size limit (`ulimit -f`) that its profile file outgrows: the
// write fails with "File too large" and stops the run as a full disk does, naming the file, with
// the stop line at the end of the listing and the summary and the control file as it was. The
// program used to be killed by SIGXFSZ (exit status 153), the listing and the summary left empty
// and a temporary file beside the control file.
TEST_F(Kaltrix, UnderAFileSizeLimitTheRunStopsNamingTheFileThatOutgrowsIt) {
  copy_rutile(rewrite_flags(0));
  const std::string before = text_of_file("rutile.pcr");
  const std::string stop = "I/O error: cannot write (" + std::string(std::strerror(EFBIG)) +
                           "), file rutile.prf, unit 17: the file is left as it was";
  write_text_file("answers.txt", "message \"" + stop + "\" ok\n");
  platform::testing::SavedEnvironment saved({"KIT_HEADLESS", "KIT_SCRIPT"});
  platform::set_environment("KIT_HEADLESS", "1");
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers.txt");
  const platform::testing::LimitedRun run =
      platform::testing::run_with_file_size_limit({KALTRIX_PATH, "rutile"}, 32 * 1024);
  EXPECT_EQ(run.status, 1);
  for (const std::string name : {"rutile.out", "rutile.sum"}) {
    const Lines lines = file_lines(name);
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(lines.back(), stop) << name;
  }
  EXPECT_EQ(text_of_file("rutile.pcr"), before);
  EXPECT_FALSE(platform::file_exists("rutile.pcr.tmp~"));
}

// A file that the program cannot write stops the run as every other stop does: the stop box names
// the file and the reason (headless: on standard output, with the window's lines) and the program
// ends non-zero. The write fails under a file-size limit, on a full disk (a link at the file's name
// to /dev/full), in a folder that cannot be written (where the listing itself cannot be opened,
// so that the box alone says it), at the close of the cyclic mode's log, and at a write-protected
// listing (for the superuser too, which wrote over it without a word). A result file is written
// whole or not at all: the profile file of an earlier run stays as it was. Such a failure used to
// be said on standard error only, after " => Normal end, final calculations and writing...", the
// profile file left cut; the log's went unsaid, and the program ended with 0.
TEST_F(Kaltrix, AFileThatCannotBeWrittenIsNamedWithTheReasonInTheStopBox) {
  namespace fs = std::filesystem;
  const std::string full = "I/O error: cannot write (" + std::string(std::strerror(ENOSPC)) + "), file ";
  const std::string earlier_profile = "an earlier run's profile file\n";
  const struct {
    const char* what;
    int pcr;                  // the control file's Pcr flag
    const char* full_disk;    // the file whose name leads to /dev/full, or none
    rlim_t file_size_limit;
    bool read_only_folder;
    const char* code;         // the program's argument
    std::string stop;
    bool stops_before_the_profile_file;  // which then stays as an earlier run left it
    const char* write_protected = nullptr;  // a file of an earlier run made write-protected
  } cases[] = {
      {"file-size limit", 1, nullptr, 32 * 1024, false, "rutile",
       "I/O error: cannot write (" + std::string(std::strerror(EFBIG)) +
           "), file rutile.prf, unit 17: the file is left as it was", true},
      {"full disk, profile file", 1, "rutile.prf", RLIM_INFINITY, false, "rutile",
       full + "rutile.prf, unit 17", false},
      {"full disk, listing", 1, "rutile.out", RLIM_INFINITY, false, "rutile",
       full + "rutile.out, unit 7", false},
      {"full disk, new control file", 2, "rutile.new", RLIM_INFINITY, false, "rutile",
       full + "rutile.new, unit 19", false},
      {"read-only folder", 1, nullptr, RLIM_INFINITY, true, "rutile",
       "Error opening file rutile.out on unit 7: " + std::string(std::strerror(EACCES)) +
           ": its folder " + scratch.path() + " cannot be written",
       true},
      // The files of an earlier run stand, each writable: the folder is named as the cause.
      {"read-only folder, the files of an earlier run writable", 1, nullptr, RLIM_INFINITY, true,
       "rutile",
       "I/O error: cannot write (" + std::string(std::strerror(EACCES)) + ": its folder " +
           scratch.path() + " cannot be written), file rutile.pcr, unit 1: the file is left as "
           "it was",
       true},
      {"full disk, cyclic log", 1, "rutile.log", RLIM_INFINITY, false, "cyc",
       full + "rutile.log, unit 34", false},
      {"write-protected listing", 1, nullptr, RLIM_INFINITY, false, "rutile",
       "I/O error: cannot open (write-protected), file rutile.out, unit 7", true, "rutile.out"},
  };
  platform::testing::SavedEnvironment saved({"KIT_HEADLESS", "KIT_SCRIPT"});
  platform::set_environment("KIT_HEADLESS", "1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
    copy_rutile(rewrite_flags(0, c.pcr));
    if (std::string(c.what).find("earlier run") != std::string::npos)
      for (const char* name : {"rutile.out", "rutile.sum"}) write_text_file(name, "earlier\n");
    write_text_file("rutile.prf", earlier_profile);
    if (c.full_disk != nullptr) {
      fs::remove(c.full_disk);
      fs::create_symlink("/dev/full", c.full_disk);
    }
    const std::string earlier_run = "an earlier run's lines\n";
    if (c.write_protected != nullptr) {
      write_text_file(c.write_protected, earlier_run);
      fs::permissions(c.write_protected, fs::perms::owner_read);
    }
    platform::unset_environment("KIT_SCRIPT");
    if (std::string(c.code) == "cyc") {
      // The cyclic mode's typed answers: the control file, the data files ru1.dat to ru1.dat.
      fs::copy_file("rutile.dat", "ru1.dat");
      write_text_file("answers.txt", "line rutile\nline ru\nline 1\nline 1\n");
      platform::set_environment("KIT_SCRIPT", scratch.path() + "answers.txt");
    }
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    if (c.read_only_folder) fs::permissions(scratch.path(), readable);
    const platform::testing::LimitedRun run = platform::testing::run_with_file_size_limit(
        {KALTRIX_PATH, c.code}, c.file_size_limit, c.read_only_folder);
    fs::permissions(scratch.path(), readable | fs::perms::owner_write);
    if (run.status == 126) GTEST_SKIP() << "root's rights over every folder cannot be given up here";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("[Stop/Warning Box] " + c.stop + "\n"), std::string::npos)
        << run.output.substr(run.output.size() > 600 ? run.output.size() - 600 : 0);
    if (c.stops_before_the_profile_file) {
      EXPECT_TRUE(text_of_file("rutile.prf") == earlier_profile) << "the profile file was changed";
    }
    if (c.write_protected != nullptr) {
      EXPECT_TRUE(text_of_file(c.write_protected) == earlier_run) << c.write_protected;
      fs::permissions(c.write_protected, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
}

// A run that stops ends its listing and its summary with the line it wrote to standard error.
void expect_stop_line_ends_listing_and_summary(const std::string& code, const program_run& run) {
  ASSERT_FALSE(run.stopped.empty());
  const std::string stop_line = run.stopped.substr(0, run.stopped.size() - 1);
  for (const std::string& name : {code + ".out", code + ".sum"}) {
    const Lines lines = file_lines(name);
    ASSERT_GE(lines.size(), 2u) << name;
    EXPECT_EQ(lines.back(), stop_line) << name;
    EXPECT_EQ(lines[lines.size() - 2], "") << name;
  }
}

// A disk that fills up while the control file (Pcr 1) or the new control file (Pcr 2) is written:
// the run ends non-zero naming the file and the reason, the old control file stays as it was and
// no new one appears (the failure comes at the close, as a buffered write's does). The listing
// and the summary end with the stop's line, also when they were closed before the control file.
TEST_F(Kaltrix, AControlFileRewriteThatFindsTheDiskFullEndsNonZeroAndKeepsTheOldFile) {
  for (const auto& [pcr, written] : {std::pair{1, "rutile.pcr"}, std::pair{2, "rutile.new"}}) {
    SCOPED_TRACE(written);
    std::filesystem::remove("rutile.new");
    copy_rutile(rewrite_flags(0, pcr));
    const std::string before = text_of_file("rutile.pcr");
    // The stop box names the file and the reason.
    const std::string box = "message \"(" + std::string(std::strerror(ENOSPC)) + "), file " +
                            written + "\" ok\n";
    program_run run = run_kaltrix({"rutile"}, box, [&](refinement_job& job) {
      job.units.fail_next_write_out_for_testing(written, ENOSPC);
    });
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.stopped.find(written), std::string::npos) << run.stopped;
    EXPECT_NE(run.stopped.find(std::strerror(ENOSPC)), std::string::npos) << run.stopped;
    EXPECT_EQ(text_of_file("rutile.pcr"), before);
    EXPECT_FALSE(platform::file_exists("rutile.new"));
    EXPECT_FALSE(platform::file_exists(std::string(written) + ".tmp~"));
    expect_stop_line_ends_listing_and_summary("rutile", run);
  }
}

// The rutile pattern in profile matching (Jbt 2), the widths kept: the phase's reflections
// generated (Irf 0), or read from its reflection file rutile1.hkl (Irf 2), which the run then
// writes anew. The control file is not rewritten.
std::string profile_matching_pcr(int irf) {
  return "COMM Rutile TiO2, profile matching\n"
         "   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "   0   0   1   1   0   0   0   0   0   3   0   0   0   1   1   1   1\n"
         " 1.540560 1.544390 0.5 40.0 8.0 0.0 0.0 0.0 0.0\n"
         " 3 0.05 1.0 1.0 1.0 1.0 20.0 0.02 120.0 0.0 0.0\n"
         "  6\n"
         "  0.0000  11.0    0.0     0.0     0.0     0.0   0.0      0.0    0\n"
         "  140.0 0.0 0.0 0.0 0.0 0.0\n"
         "  21.0 31.0 0.0 0.0 0.0 0.0\n"
         "Rutile\n"
         "   0   0   0 0.0 0.0 0.0   2" + common::fmt("(I4)", irf) + "   0   0   0 0.0  0   5   0\n"
         "P 42/m n m\n"
         " 1.0 0.30 0 0 0 0 0\n"
         " 0.0 41.0 0 0 0 0\n"
         " 0.0200 -0.0100 0.0150 0 0 0 0 0\n"
         " 0.0 0.0 0.0 0 0 0 0\n"
         " 4.5900 4.5900 2.9600 90 90 90\n"
         " 51.0 51.0 61.0 0 0 0\n"
         " 0 0 0 0 0 0\n"
         " 0 0 0 0 0 0\n";
}

// A profile-matching job reads its phase reflection file and writes it anew at the end: a run
// that stops on the way (its profile file cannot be written) leaves the file as it was; a run
// that ends well replaces it.
TEST_F(Kaltrix, AReflectionFileThatIsAlsoAnInputIsReplacedOnlyOnANormalEnd) {
  copy_rutile(rewrite_flags(0));
  write_text_file("rutile.pcr", profile_matching_pcr(0));
  ASSERT_EQ(run_kaltrix({"rutile"}, end_of_one_job).status, 0);
  Lines hkl = file_lines("rutile1.hkl");
  ASSERT_GT(hkl.size(), 3u);
  hkl[0] = " the reflection file as the user left it";
  std::string before;
  for (const std::string& line : hkl) before += line + "\n";
  write_text_file("rutile1.hkl", before);

  write_text_file("rutile.pcr", profile_matching_pcr(2));
  std::filesystem::remove("rutile.prf");
  platform::make_folder("rutile.prf");
  program_run failed = run_kaltrix({"rutile"}, "");
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(text_of_file("rutile1.hkl"), before);
  EXPECT_FALSE(platform::file_exists("rutile1.hkl.tmp~"));

  std::filesystem::remove("rutile.prf");
  EXPECT_EQ(run_kaltrix({"rutile"}, end_of_one_job).status, 0);
  const Lines after = file_lines("rutile1.hkl");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0].rfind(" Pattern#  1 Phase No:   1", 0), 0u) << after[0];
  EXPECT_EQ(after.size(), hkl.size());
  EXPECT_FALSE(platform::file_exists("rutile1.hkl.tmp~"));
}

// The reflection file and the control file of the profile-matching job above, as they stand.
struct file_pair {
  std::string hkl, pcr;
  bool operator==(const file_pair&) const = default;
};

// Printed as the sizes of the two texts.
std::ostream& operator<<(std::ostream& out, const file_pair& pair) {
  return out << "hkl of " << pair.hkl.size() << " bytes, pcr of " << pair.pcr.size() << " bytes";
}

file_pair pair_on_disk() { return {text_of_file("rutile1.hkl"), text_of_file("rutile.pcr")}; }

// The profile-matching job that also rewrites its control file (Pcr 1), so that a run replaces
// the two files it read, rutile1.hkl and rutile.pcr, together at its end; the pair before such
// a run is in the scratch folder, its reflection file written by a first run.
file_pair make_pair_replaced_together() {
  copy_rutile(rewrite_flags(0));
  write_text_file("rutile.pcr", profile_matching_pcr(0));
  EXPECT_EQ(run_kaltrix({"rutile"}, end_of_one_job).status, 0);
  std::string pcr = profile_matching_pcr(2);
  edit_text(pcr, {{"\n   0   0   1   1   0   0", "\n   0   0   1   1   1   0"}});
  write_text_file("rutile.pcr", pcr);
  return pair_on_disk();
}

void put_pair(const file_pair& pair) {
  write_text_file("rutile1.hkl", pair.hkl);
  write_text_file("rutile.pcr", pair.pcr);
}

// The names in the scratch folder that a replacement gives its files (records, second names,
// temporary files).
Lines replacement_names_left() {
  Lines names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().string().ends_with("~")) names.push_back(entry.path().filename().string());
  return names;
}

// The messages of the window or listing, each with its lines joined: a message longer than a line
// goes on in lines that start with " =>   " (after a blank) or, where a word longer than a line
// goes on, with " =>  " and the rest of the word.
Lines messages_of(const Lines& lines) {
  Lines messages;
  for (const std::string& line : lines) {
    if (!messages.empty() && line.starts_with(" =>   "))
      messages.back() += " " + line.substr(6);
    else if (!messages.empty() && line.starts_with(" =>  ") && line.size() > 5)
      messages.back() += line.substr(5);
    else
      messages.push_back(line);
  }
  return messages;
}

// The first message of the window or listing that holds `text`, its lines joined; empty when none
// holds it.
std::string message_from(const Lines& lines, const std::string& text) {
  for (const std::string& message : messages_of(lines))
    if (message.find(text) != std::string::npos) return message;
  return "";
}

// A run killed at each step of the replacement of the two files it read: the next run finds them
// both earlier or both new, and says in its window and its listing that the replacement was
// completed, or that no file had been replaced yet, and what it did to which file (here a run that
// stops after its cycles, so that it replaces nothing itself); nothing of the replacement is left. A kill between the renames used to leave the new
// control file beside the earlier reflection file without a word.
TEST_F(Kaltrix, ARunKilledWhileItReplacesTheFilesItReadLeavesThemWholeForTheNextRun) {
  const file_pair earlier = make_pair_replaced_together();
  ASSERT_EQ(run_kaltrix({"rutile"}, end_of_one_job).status, 0);
  const file_pair later = pair_on_disk();
  ASSERT_NE(later.hkl, earlier.hkl);
  ASSERT_NE(later.pcr, earlier.pcr);
  EXPECT_EQ(replacement_names_left(), Lines{});

  static int steps_to_go = 0;
  std::set<std::string> outcomes;
  int step = 1;
  for (;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    put_pair(earlier);
    const bool killed = platform::testing::killed_in_child([step] {
      steps_to_go = step;
      platform::on_file_set_step_for_testing(+[] {
        if (--steps_to_go == 0) ::raise(SIGKILL);
      });
      run_kaltrix({"rutile"}, end_of_one_job);
    });
    if (!killed) {
      EXPECT_EQ(pair_on_disk(), later);
      EXPECT_EQ(replacement_names_left(), Lines{});
      break;
    }
    std::filesystem::remove("rutile.prf");
    platform::make_folder("rutile.prf");
    const program_run next = run_kaltrix({"rutile"}, "");
    std::filesystem::remove("rutile.prf");
    EXPECT_NE(next.status, 0);
    const file_pair seen = pair_on_disk();
    EXPECT_TRUE(seen == earlier || seen == later);
    static const std::regex told(
        R"( => (rutile1\.hkl and rutile\.pcr were|rutile1\.hkl was) being replaced when the )"
        R"(program stopped: (the replacement has been completed|no file had been replaced yet) )"
        R"(\(in [^:]*/: [^()]*(renamed|removed)\))");
    const std::string said = message_from(next.window, "being replaced");
    if (said.empty()) {
      EXPECT_EQ(seen, later) << "killed once the replacement was done";
    } else {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(said, match, told)) << said;
      const bool completed = match[2] == "the replacement has been completed";
      EXPECT_EQ(seen, completed ? later : earlier) << said;
      outcomes.insert(completed ? "completed" : "not begun");
      EXPECT_EQ(message_from(file_lines("rutile.out"), "being replaced"), said);
    }
    EXPECT_EQ(replacement_names_left(), Lines{});
  }
  EXPECT_GT(step, 8) << "every step was reached";
  EXPECT_EQ(outcomes, (std::set<std::string>{"completed", "not begun"}));
}

// Two runs of one job take turns with the files that they replace together: the first held at
// each step of its set while the second runs whole, the reflection file and the control file are
// after both the first run's whole set, or the second's made after it. Whenever the first's
// record stood, the second stopped with status 1 saying that another program is replacing them,
// and left them to the first. The
// second read the first's new reflection file beside the earlier control file, refined, put its
// own set in place, and the first then renamed its control file over the second's: both ended 0,
// and the next run read the mixed pair as one.
TEST_F(Kaltrix, TwoRunsOfOneJobTakeTurnsWithTheFilesTheyReplaceTogether) {
  namespace fs = std::filesystem;
  const file_pair earlier = make_pair_replaced_together();
  ASSERT_EQ(run_kaltrix({"rutile"}, end_of_one_job).status, 0);
  const file_pair later = pair_on_disk();
  ASSERT_NE(later.hkl, earlier.hkl);
  // What a run after the first makes of its pair.
  ASSERT_EQ(run_kaltrix({"rutile"}, end_of_one_job).status, 0);
  const file_pair after_later = pair_on_disk();
  int steps = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("the first run held at its step " + std::to_string(step));
    ASSERT_LT(step, 40);
    put_pair(earlier);
    platform::testing::HeldAtStep first(
        step, [] { return run_kaltrix({"rutile"}, end_of_one_job).status; });
    if (!first.held()) {
      EXPECT_EQ(first.go_on(), 0);
      break;
    }
    steps = step;
    // The first's set stands whole (its records going): the second comes after it.
    const bool record_stands = fs::exists("rutile1.hkl.set~") || fs::exists("rutile.pcr.set~");
    const bool first_whole = pair_on_disk() == later;
    const program_run second = run_kaltrix({"rutile"}, record_stands ? "" : end_of_one_job);
    if (record_stands) {
      EXPECT_EQ(second.status, 1);
      EXPECT_NE(second.stopped.find("I/O error: cannot replace (another program is replacing "
                                    "rutile1.hkl and rutile.pcr), file "),
                std::string::npos)
          << second.stopped;
      EXPECT_TRUE(second.stopped.ends_with(": rutile1.hkl and rutile.pcr are left as they were\n"))
          << second.stopped;
    } else {
      EXPECT_EQ(second.status, 0) << second.stopped;
    }
    EXPECT_EQ(first.go_on(), 0);
    EXPECT_EQ(pair_on_disk(), second.status == 0 && first_whole ? after_later : later);
    EXPECT_EQ(replacement_names_left(), Lines{});
  }
  EXPECT_GT(steps, 8) << "every step was reached";
}

// The listing of a run named after a pattern is shared with another program's additions (the
// profile fit of graventa writes its listing to the same "<name>.out"). That program adds three
// lines to rutile.out and fails at its third (no file may grow past the listing's size then),
// taking back what it added; it is held at every step of its addition while the run runs whole,
// or while the run is held at its first open and then goes on. The file at the name then holds
// the run's whole listing (its clock lines aside), and after it at most the other program's lines
// that it left as they stand, with or without an earlier listing. The other program, having made
// the file and held before its first write, took the run's listing for its own and removed it; a
// run that had opened the listing before the other's take-back removed it wrote its whole listing
// into the removed file, leaving none.
TEST_F(Kaltrix, ItsListingLandsInTheFileAtItsNameThoughAnotherProgramAddingToItFails) {
  namespace fs = std::filesystem;
  using Held = platform::testing::HeldAtStep;
  copy_rutile(rewrite_flags(0, 0));
  // The listing without its clock lines (the dates, and the processor time in minutes).
  const auto unclocked = [](const std::string& text) {
    std::string kept;
    for (const std::string& line : platform::split_lines(text))
      if (line.find("Date:") == std::string::npos && line.find("Time:") == std::string::npos &&
          line.find(" minutes") == std::string::npos)
        kept += line + "\n";
    return kept;
  };
  const auto other_line = [](int k) { return "another program's line " + std::to_string(k); };
  const auto other = [&] {
    platform::fail_refused_writes();
    platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
    platform::FileUnits units;
    std::optional<std::string> failure =
        units.open_or_failure(1, "rutile.out", platform::FileStatus::append);
    for (int k = 1; k <= 3 && !failure; ++k) {
      if (k == 3) {
        const rlim_t size = fs::exists("rutile.out") ? fs::file_size("rutile.out") : 0;
        const rlimit limit{size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      failure = units.write_line_or_failure(1, other_line(k));
      if (!failure) failure = units.flush_or_failure(1);
    }
    if (!failure) failure = units.close_or_failure(1);
    return failure ? 0 : 1;
  };
  ASSERT_EQ(run_kaltrix({"rutile"}, end_of_one_job).status, 0);
  const std::string listing = unclocked(text_of_file("rutile.out"));
  // The run's whole listing, then nothing but lines of the other program's.
  const auto expect_listing_whole = [&] {
    const std::string text = unclocked(text_of_file("rutile.out"));
    ASSERT_TRUE(text.starts_with(listing)) << text.size() << " bytes, not the listing";
    std::string rest = text.substr(listing.size());
    for (int k = 1; k <= 3; ++k) {
      const std::string line = other_line(k) + "\n";
      if (const std::size_t at = rest.find(line); at != std::string::npos)
        rest.erase(at, line.size());
    }
    EXPECT_EQ(rest, "");
  };
  for (const bool earlier : {false, true}) {
    for (const bool run_held : {false, true}) {
      SCOPED_TRACE(std::string(earlier ? "an earlier listing" : "no listing before") +
                   (run_held ? ", the run held at its first open" : ", the run whole"));
      int steps = 0;
      for (int step = 1; steps == step - 1; ++step) {
        SCOPED_TRACE("the other program held at its step " + std::to_string(step));
        ASSERT_LT(step, 30);
        fs::remove("rutile.out");
        if (earlier) write_text_file("rutile.out", "an earlier listing\n");
        Held first(step, other, Held::Steps::of_additions);
        if (!first.held()) {
          EXPECT_EQ(first.go_on(), 0);
          break;
        }
        steps = step;
        if (run_held) {
          Held run(1, [] { return run_kaltrix({"rutile"}, end_of_one_job).status; },
                   Held::Steps::of_additions);
          ASSERT_TRUE(run.held());
          EXPECT_EQ(first.go_on(), 0);
          EXPECT_EQ(run.go_on(), 0);
          expect_listing_whole();
          continue;
        }
        // Where the other program holds the file locked (its write failed, before its
        // take-back), the run stops, saying so.
        const int held = ::open("rutile.out", O_RDONLY | O_CLOEXEC);
        const bool locked = held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) != 0;
        if (held >= 0) ::close(held);
        platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
        const program_run run = run_kaltrix({"rutile"}, locked ? "" : end_of_one_job);
        platform::set_lock_wait_for_testing(platform::kLockWait);
        EXPECT_EQ(first.go_on(), 0);
        if (locked) {
          EXPECT_NE(run.stopped.find("another program holds it locked"), std::string::npos)
              << run.stopped;
        } else {
          EXPECT_EQ(run.status, 0) << run.stopped;
          expect_listing_whole();
        }
      }
      EXPECT_GE(steps, 8) << "every step was reached";
    }
  }
}

// A run whose set cannot be put in place whole (its control file's rename fails: its temporary
// file taken away between the renames) puts back what stood at each name when it renamed over it.
// The run is held at each step of its set while another run of the job runs whole; then it goes
// on, and fails. The pair is after both the other run's whole set where that run put it in place,
// and otherwise what stood before both; nothing is left beside them.
TEST_F(Kaltrix, ARunWhoseSetFailsPutsBackWhatStoodWhenItRenamedOverIt) {
  using Held = platform::testing::HeldAtStep;
  const file_pair earlier = make_pair_replaced_together();
  int steps = 0;
  for (int step = 1; steps == step - 1; ++step) {
    SCOPED_TRACE("the first run held at its step " + std::to_string(step));
    ASSERT_LT(step, 40);
    put_pair(earlier);
    Held first(step, [] {
      platform::on_file_set_step_for_testing(+[] {
        Held::step_reached();
        std::string record;
        platform::read_whole_file("rutile.pcr.set~", record);
        if (record.ends_with("whole\n") && !std::filesystem::exists("rutile1.hkl.tmp~"))
          std::filesystem::remove("rutile.pcr.tmp~");
      });
      return run_kaltrix({"rutile"}, "").status;
    });
    if (!first.held()) {
      EXPECT_NE(first.go_on(), 0);
      break;
    }
    steps = step;
    const bool record_stands = std::filesystem::exists("rutile1.hkl.set~") ||
                               std::filesystem::exists("rutile.pcr.set~");
    const program_run second = run_kaltrix({"rutile"}, record_stands ? "" : end_of_one_job);
    const file_pair after_second = pair_on_disk();
    EXPECT_NE(first.go_on(), 0);
    EXPECT_EQ(pair_on_disk(), second.status == 0 ? after_second : earlier);
    EXPECT_EQ(replacement_names_left(), Lines{});
  }
  EXPECT_GT(steps, 8) << "every step was reached";
}

// A record that another program holds locked is that program's, whatever a run found of it
// before. D is the record of a run killed between its two renames (the reflection file new, the
// control file not yet), Z another program's replacement of the same pair, standing. Run X leaves
// D to Z ("another program is replacing rutile1.hkl and rutile.pcr") and is held before its own
// set; Z ends, putting nothing in place; run Y takes D up and is held before it completes it.
// X then gives way to Y: it stops saying that another program is replacing the pair, and Y
// completes D, whose whole set the pair then is. X passed over D as a record that its recovery
// had left, though Y held it: X put its set in place and ended 0, and Y's rename then put D's
// control file beside X's reflection file, without a word.
TEST_F(Kaltrix, ARunGivesWayToARecordThatAnotherRunHoldsThoughItsRecoveryLeftIt) {
  namespace fs = std::filesystem;
  using platform::testing::HeldAtStep;
  const file_pair earlier = make_pair_replaced_together();
  ASSERT_EQ(run_kaltrix({"rutile"}, end_of_one_job).status, 0);
  const file_pair d_set = pair_on_disk();
  put_pair(earlier);
  ASSERT_TRUE(platform::testing::killed_in_child([] {
    platform::on_file_set_step_for_testing(+[] {
      std::string record;
      platform::read_whole_file("rutile.pcr.set~", record);
      if (record.ends_with("whole\n") && !fs::exists("rutile1.hkl.tmp~")) ::raise(SIGKILL);
    });
    run_kaltrix({"rutile"}, "");
  }));
  ASSERT_EQ(pair_on_disk(), (file_pair{d_set.hkl, earlier.pcr}));
  HeldAtStep z(0, [] {
    platform::FileSetReplacement set;
    if (!set.prepare({{"rutile1.hkl", "Z's reflections\n"}, {"rutile.pcr", "Z's control file\n"}},
                     nullptr, true))
      return 1;
    HeldAtStep::hold_here();
    return 0;
  });
  ASSERT_TRUE(z.held());
  // X, held once it has refined (its recovery done), before its set; what it said goes to x.said.
  HeldAtStep x(0, [] {
    OutputThatActsOn slow(" => END   Date:", HeldAtStep::hold_here);
    std::streambuf* const output = std::cout.rdbuf(&slow);
    const program_run run = run_kaltrix({"rutile"}, "", [](refinement_job&) {
      platform::set_scroll_echo(true);
    });
    std::cout.rdbuf(output);
    std::string said;
    for (const std::string& message : messages_of(run.window)) said += message + "\n";
    write_text_file("x.said", said + run.stopped);
    return run.status;
  });
  ASSERT_TRUE(x.held());
  EXPECT_EQ(z.go_on(), 0);
  // Y, a run that stops after its cycles (its profile file cannot be written), so that it replaces
  // nothing itself: held once it has taken D up.
  fs::remove("rutile.prf");
  platform::make_folder("rutile.prf");
  HeldAtStep y(1, [] { return run_kaltrix({"rutile"}, "").status; });
  ASSERT_TRUE(y.held());
  EXPECT_EQ(x.go_on(), 1);
  EXPECT_NE(y.go_on(), 0);
  fs::remove("rutile.prf");
  const std::string x_said = text_of_file("x.said");
  fs::remove("x.said");
  EXPECT_NE(x_said.find("rutile.pcr.set~ is left as it stands: another program is replacing "
                        "rutile1.hkl and rutile.pcr; no file was changed"),
            std::string::npos)
      << x_said;
  EXPECT_NE(x_said.find("I/O error: cannot replace (another program is replacing rutile1.hkl and "
                        "rutile.pcr), file "),
            std::string::npos)
      << x_said;
  EXPECT_EQ(pair_on_disk(), d_set);
  EXPECT_EQ(replacement_names_left(), Lines{});
}

// A file of the two that cannot be replaced at the end (a folder put at the control file's name
// once the run has read it): the run stops saying that both are left as they were, and the
// reflection file, which comes first, is. It used to be replaced before the control file's rename
// failed, and the stop said "the file is left as it was".
TEST_F(Kaltrix, AFileReplacedWithOthersThatCannotBeReplacedLeavesThemAll) {
  namespace fs = std::filesystem;
  const file_pair earlier = make_pair_replaced_together();
  OutputThatActsOn watch(" => END   Date:", [] {
    fs::remove("rutile.pcr");
    fs::create_directory("rutile.pcr");
  });
  std::streambuf* const output = std::cout.rdbuf(&watch);
  const program_run run = run_kaltrix({"rutile"}, "", [](refinement_job&) {
    platform::set_scroll_echo(true);
  });
  std::cout.rdbuf(output);
  platform::set_scroll_echo(false);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.stopped,
            "I/O error: cannot replace (Is a directory), file rutile.pcr: rutile1.hkl and "
            "rutile.pcr are left as they were\n");
  EXPECT_EQ(text_of_file("rutile1.hkl"), earlier.hkl);
  EXPECT_EQ(replacement_names_left(), Lines{});
  expect_stop_line_ends_listing_and_summary("rutile", run);
}

// A run killed while it puts back the files it had renamed (the control file's rename failed: its
// temporary file taken away) leaves a record that says so: the next run undoes the replacement,
// puts the reflection file back from its second name, and says what it did to which file.
TEST_F(Kaltrix, ARunKilledWhileItUndoesItsRenamesIsUndoneByTheNextRun) {
  namespace fs = std::filesystem;
  const file_pair earlier = make_pair_replaced_together();
  ASSERT_TRUE(platform::testing::killed_in_child([] {
    platform::on_file_set_step_for_testing(+[] {
      std::string record;
      platform::read_whole_file("rutile.pcr.set~", record);
      if (record.ends_with("undo\n")) ::raise(SIGKILL);
      // Between the renames: the reflection file is new, the control file not yet.
      if (record.ends_with("whole\n") && !fs::exists("rutile1.hkl.tmp~"))
        fs::remove("rutile.pcr.tmp~");
    });
    run_kaltrix({"rutile"}, "");
  }));
  ASSERT_NE(text_of_file("rutile1.hkl"), earlier.hkl) << "the new reflection file in place";
  fs::remove("rutile.prf");
  platform::make_folder("rutile.prf");
  const program_run next = run_kaltrix({"rutile"}, "");
  fs::remove("rutile.prf");
  EXPECT_NE(next.status, 0);
  EXPECT_EQ(pair_on_disk(), earlier);
  EXPECT_EQ(message_from(next.window, "being replaced"),
            " => rutile1.hkl and rutile.pcr were being replaced when the program stopped: the "
            "replacement has been undone (in " + scratch.path() +
                ": rutile1.hkl.old~ renamed rutile1.hkl, rutile.pcr.old~ removed, "
                "rutile.pcr.set~ removed, rutile1.hkl.set~ removed)");
  EXPECT_EQ(replacement_names_left(), Lines{});
}

// A real run of the rutile job in job/, given by its full path, beside each kind of thing that no
// replacement of its control file made (platform::testing::planted_sets), with a file of another
// folder listed or linked: the run ends well, every file it does not write is as it was byte for
// byte, nothing is left beside its files but what was planted, and it names a record left as it
// stands once, in its window and its listing, with its folder; where no set of the control file
// can be made, the run stops naming it and the reason, and leaves it as it was. No run takes more
// than a few seconds. Such a record made the run remove or replace the outside file (or, another
// user's, the data file) and say "undone", hang before it read its control file, or read a 1 GB
// record or a 16 GiB file whole; a user's rutile.pcr.old~ went without a word, a folder at
// rutile.pcr.set~ stopped the run, and a stop for want of a free name named freed memory.
TEST_F(Kaltrix, ARunLeavesWhatNoReplacementOfItsFilesMadeAsItStands) {
  namespace fs = std::filesystem;
  for (const platform::testing::PlantedSet& planted : platform::testing::planted_sets()) {
    SCOPED_TRACE(planted.what);
    if (planted.gives_files_away && ::geteuid() != 0) continue;
    for (const char* folder : {"job", "outside"}) fs::remove_all(folder);
    fs::create_directory("job");
    fs::create_directory("outside");
    write_text_file("outside/victim.txt", "a file of the user's\n");
    copy_rutile(rewrite_flags(0), "job/rutile.pcr");
    fs::rename("rutile.dat", "job/rutile.dat");
    const std::string job = scratch.path() + "job/";
    const auto stop_of = [&](const std::string& reason) {
      return "cannot replace (" + reason + "), file " + job + "rutile.pcr: the file is left as it was";
    };
    planted.plant(job, "rutile.pcr", "rutile.dat", scratch.path() + "outside/victim.txt");
    const std::string control_file = text_of_file("job/rutile.pcr");
    const auto before = platform::testing::folder_picture(scratch.path());
    const std::optional<std::string> seen = platform::testing::in_child_within(20, [&] {
      fs::current_path("job");
      // A stop shows its box (which must be asked for), and asks nothing more.
      const std::string stop_box =
          planted.fails ? "message \"" + stop_of(planted.fails) + "\" ok\n" : end_of_one_job;
      const program_run run = run_kaltrix({job + "rutile"}, stop_box);
      std::string text = "status " + std::to_string(run.status) + "\n";
      for (const std::string& line : run.window) text += line + "\n";
      return text + run.stopped;
    });
    ASSERT_TRUE(seen.has_value()) << "the run did not end within 20 s";
    const Lines window = platform::split_lines(*seen);
    EXPECT_EQ(window[0] == "status 0", planted.fails == nullptr) << window[0];
    EXPECT_EQ(message_from(window, "being replaced"), "");
    const std::string record = job + "rutile.pcr.set~";
    const std::string said = message_from(window, record);
    if (planted.named) {
      EXPECT_EQ(said.rfind(" => " + record + " is left as it stands: ", 0), 0u) << said;
      const Lines messages = messages_of(window);
      EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                              [&](const std::string& message) {
                                return message.find(record) != std::string::npos;
                              }),
                1)
          << "named once";
      EXPECT_EQ(message_from(file_lines("job/rutile.out"), record), said);
    } else {
      EXPECT_EQ(said, "");
    }
    if (planted.fails) {
      const std::string stop = stop_of(planted.fails);
      EXPECT_NE(seen->find(stop), std::string::npos) << *seen;
      EXPECT_NE(text_of_file("job/rutile.out").find(stop), std::string::npos);
      EXPECT_EQ(text_of_file("job/rutile.pcr"), control_file);
    } else {
      EXPECT_NE(text_of_file("job/rutile.pcr").find(rewrite_flags(0)), std::string::npos);
    }
    const auto after = platform::testing::folder_picture(scratch.path());
    for (const std::string& name : platform::testing::changed_names(before, after)) {
      const bool written = name == "job/rutile.pcr" || !before.contains(name);
      EXPECT_TRUE(written && !name.ends_with("~")) << name;
    }
  }
}

// A run reads the records beside each of its files once: a record left as it stands beside the
// control file is read by the run's recovery alone, in a run that reads and rewrites the control
// file. The look for another program's replacement before the rewrite opens it once more, to
// test its lock, and reads nothing of it. It was read at each open of the control file.
TEST_F(Kaltrix, ARunReadsTheRecordsOfItsFilesOnce) {
  copy_rutile(rewrite_flags(0));
  write_text_file("rutile.pcr.set~", "not a record\n");
  platform::testing::OpensWatched record("rutile.pcr.set~");
  ASSERT_TRUE(record.watching());
  const program_run run = run_kaltrix({"rutile"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(record.reads(), 1);
  EXPECT_EQ(record.opens(), 2) << "the recovery's, and the look's before the rewrite";
  EXPECT_NE(text_of_file("rutile.pcr").find(rewrite_flags(0)), std::string::npos);
}

// What a run's recoveries read stays within one bound, each file read once: nine records beside
// the data file and nine beside the control file (the tenth name free for the control file's own
// set), each listing a file of the folder with its size, make the run read that file once, and
// name each record once. Each record read it again, and every
// run did so, the records staying: ten such records, each listing a file just under 1 GiB, made
// every run read 10 GiB.
TEST_F(Kaltrix, ARunReadsAFileThatItsRecordsListOnce) {
  namespace fs = std::filesystem;
  copy_rutile(rewrite_flags(0));
  write_text_file("member.dat", std::string(1 << 20, 'm'));
  std::map<std::string, std::string> texts;
  for (const char* name : {"rutile.dat", "rutile.pcr"})
    texts[name] = platform::testing::recorded_text_of(scratch.path(), name);
  for (const auto& [name, text] : texts)
    for (int k = 0; k < 9; ++k)
      platform::testing::write_planted(
          name + platform::testing::family_infix(k) + ".set~",
          platform::testing::set_record_text(
              {"1 " + std::to_string(k) + " 0 - " + text + " 9 fedcba9876543210 " + name,
               "0 0 0 - 1048576 0123456789abcdef 0 0000000000000000 member.dat"}));
  platform::testing::OpensWatched member("member.dat");
  ASSERT_TRUE(member.watching());
  const program_run run = run_kaltrix({"rutile"}, end_of_one_job);
  EXPECT_EQ(run.status, 0) << run.stopped;
  EXPECT_EQ(member.opens(), 1);
  const Lines messages = messages_of(file_lines("rutile.out"));
  for (const auto& [name, text] : texts)
    for (int k = 0; k < 9; ++k) {
      const std::string record =
          scratch.path() + name + platform::testing::family_infix(k) + ".set~ is left as it stands";
      EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                              [&](const std::string& m) {
                                return m.find(record) != std::string::npos;
                              }),
                1)
          << record;
    }
}

// The lines of the scratch folder's files and of the window that hold a number that is not
// finite, as "file: line"; the lines that give the stop's reason (which names such a value) aside.
Lines non_finite_lines(const program_run& run, const std::string& reason) {
  static const std::regex non_finite(R"((^|[^A-Za-z])([Nn]a[Nn]|-?[Ii]nf(inity)?)([^A-Za-z]|$))");
  Lines found;
  auto look = [&](const std::string& where, const Lines& lines) {
    for (const std::string& line : lines)
      if (line.find(reason) == std::string::npos && std::regex_search(line, non_finite))
        found.push_back(where + ": " + line);
  };
  look("window", run.window);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    look(entry.path().filename().string(), file_lines(entry.path().string()));
  return found;
}

// A refinement whose new value overflows in a cycle stops at that cycle before any line of it is
// written: the scale refined alone on two atoms of occupancy 1E-10 with relaxation factors of
// 1E+23 runs to infinity in cycle 1. Listed every cycle (Sho 0) in a run of 20 cycles, and as
// the last cycle (NCY 1) with its summary lines and run-accumulation records (Rpa 1).
TEST_F(Kaltrix, AValueThatOverflowsStopsItsCycleBeforeAnyLineOfItIsWritten) {
  for (const int ncy : {20, 1}) {
    SCOPED_TRACE(ncy);
    for (const char* name : {"rutile.rpa", "rutile.new"}) std::filesystem::remove(name);
    copy_edited_rutile({
        {example_flags, "   0   0   1   1   1   0   0   0   0   3   0   1   0   1   1   0   1"},
        {"\n 20 0.05 1.0 1.0 1.0 1.0", "\n " + std::to_string(ncy) + " 0.05 1E+23 1E+23 1E+23 1E+23"},
        {"\n  13\n", "\n  1\n"},
        {"0.0000  11.0", "0.0000   0.0"},
        {"\n  121.0 131.0", "\n  0.0 0.0"},
        {"0.80 0.125 0 0 0\n 0.0 0.0 0.0 91.0 0.0", "0.80 1E-10 0 0 0\n 0.0 0.0 0.0 0.0 0.0"},
        {"1.00 0.250 0 0 0\n 81.0 81.0 0.0 101.0 0.0", "1.00 1E-10 0 0 0\n 0.0 0.0 0.0 0.0 0.0"},
        {" 21.0 111.0", " 11.0 0.0"},
        {" 31.0 41.0 51.0", " 0.0 0.0 0.0"},
        {" 61.0 61.0 71.0", " 0.0 0.0 0.0"}});
    const std::string pcr = text_of_file("rutile.pcr");

    const program_run run = run_kaltrix({"rutile"}, "");
    const std::string reason =
        "the new value of parameter no. 1 (scale of phase 1, pattern 1) is Infinity";
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.stopped, " STOP because of divergence at cycle 1: " + reason + "\n");
    EXPECT_EQ(text_of_file("rutile.pcr"), pcr);
    EXPECT_FALSE(platform::file_exists("rutile.new"));
    EXPECT_TRUE(platform::file_exists("rutile.rpa"));
    expect_stop_line_ends_listing_and_summary("rutile", run);
    EXPECT_EQ(count_starting(file_lines("rutile.out"), " => CYCLE No.:"), 0);
    EXPECT_EQ(count_starting(run.window, " => Writing results for cycle"), 0);
    EXPECT_EQ(non_finite_lines(run, reason), Lines{});
  }
}

// A calculated magnetic pattern (Job 3) whose moment, 9.9E+29 Bohr magnetons, leaves no finite
// intensity stops before the final output with the phase and the reflection named: no reflection
// list, profile file or rewritten control file (Pcr 1), and no value that is not finite anywhere.
TEST_F(Kaltrix, ACalculationThatIsNotFiniteStopsNamingThePhaseAndTheReflection) {
  const std::string pcr =
      testing::calculated_neutron_head(
          "magnetic overflow", "5.0", "110.0",
          "   0   0   1   0   1   0   0   0   0   3   0   0   0   1   0   0   0") +
      "Antiferromagnet\n"
      "   1   0   0 0.0 0.0 0.0   1  -1  -1   0   0   0.0   1   5   1\n"
      "   0   0   0   0   0   0 1.0 0.0 0.0 0.0 1\n"
      "P 1\n"
      "   1   1   1   1\n"
      "SYMM x,y,z\n"
      "MSYM u,v,w, 0.0\n"
      "Fe1 MFE3 1 0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 9.9E+29\n"
      "  0 0 0 0 0 0 0 0\n"
      "  0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
      "  0 0 0 0 0 0 0\n" +
      testing::plain_profile_lines("4.0 4.0 4.0 90.0 90.0 90.0") +
      " 0.5 0.5 0.5\n"
      " 0.0 0.0 0.0\n";
  write_text_file("mag.pcr", pcr);
  const program_run run = run_kaltrix({"mag"}, "");
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(std::regex_match(
      run.stopped, std::regex(R"( STOP: the calculated intensity of phase 1 is (NaN|Infinity) at )"
                              R"(reflection 1 \(0 0 0\)\+k1 of pattern 1\n)")))
      << run.stopped;
  EXPECT_EQ(text_of_file("mag.pcr"), pcr);
  for (const char* name : {"mag.hkl", "mag1.hkl", "mag.prf"})
    EXPECT_FALSE(platform::file_exists(name)) << name;
  expect_stop_line_ends_listing_and_summary("mag", run);
  EXPECT_EQ(non_finite_lines(run, "the calculated intensity of phase 1 is"), Lines{});
}

// The numbers of a line, read by its blanks.
std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> numbers;
  for (double x; in >> x;) numbers.push_back(x);
  return numbers;
}

// The rutile example with Biso -60 for Ti and O: the calculated profile passes the observed one
// some 1E+14 times, and the condition estimate of the normal matrix passes the single-precision
// range. The run ends as it did (chi2 makes the standard deviations so large that the shifts lie
// within Eps times them), and no line of any file or of the window holds a number that is not
// finite: the condition of each set of points is listed as the number it is.
TEST_F(Kaltrix, AConditionEstimatePastTheSinglePrecisionRangeIsListedAsANumber) {
  copy_edited_rutile({{"0.00000 0.80", "0.00000 -60"}, {"0.00000 1.00", "0.00000 -60"}});
  const program_run run = run_kaltrix({"rutile"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(non_finite_lines(run, "\n"), Lines{});
  const Lines listing = file_lines("rutile.out");
  int listed = 0;
  for (std::size_t i = 0; i + 1 < listing.size(); ++i) {
    if (listing[i] != " =>  SumYdif       SumYobs      SumYcal      SumwYobsSQ  Residual      "
                      "Condition")
      continue;
    ++listed;
    const std::vector<double> sums = numbers_of(listing[i + 1]);
    ASSERT_EQ(sums.size(), 6u) << listing[i + 1];
    EXPECT_GT(sums[5], 3.5e38) << listing[i + 1];
  }
  EXPECT_EQ(listed, 2);
}

// A calculated pattern (Job 2) of the rutile example on a background of 3E+09 with Poisson noise
// (Dum 1): every count is drawn near its mean, past the int range as below it (a 32-bit draw gave
// 0), in the pattern's table and in the profile file's observed column. The seed is the clock's:
// the bounds leave room for any.
TEST_F(Kaltrix, ASimulatedPatternPastTheIntRangeDrawsEveryCountNearItsMean) {
  copy_edited_rutile({{"\n   0   5   1   0   0   0   0   0", "\n   2   5   1   0   0   0   0   1"},
                      {"\n  140.0 0.0", "\n  3E+09 0.0"}});
  const program_run run = run_kaltrix({"rutile"}, end_of_one_job);
  ASSERT_EQ(run.status, 0);
  const refinement_job& job = *run.job;
  const int n = job.points.point_count[1];
  ASSERT_GT(n, 1000);
  double sum = 0.0, sum2 = 0.0;  // of the deviations in standard deviations
  for (int i = 1; i <= n; ++i) {
    // The mean: the calculated profile, which the final output has joined to its background.
    const double mean = job.points.point_ycalc[1][i];
    ASSERT_GT(mean, 2.9e9) << i;
    const double z = (job.points.point_yobs[1][i] - mean) / std::sqrt(mean);
    ASSERT_LT(std::fabs(z), 7.0) << i;
    sum += z;
    sum2 += z * z;
  }
  EXPECT_NEAR(sum / n, 0.0, 0.1);
  EXPECT_NEAR(sum2 / n, 1.0, 0.2);

  const Lines prf = file_lines("rutile.prf");
  const auto head = std::find_if(prf.begin(), prf.end(), [](const std::string& l) {
    return l.rfind(" 2Theta\tYobs\tYcal", 0) == 0;
  });
  ASSERT_NE(head, prf.end());
  int points = 0;
  for (auto line = head + 1; line != prf.end() && points < n; ++line, ++points) {
    std::istringstream fields(*line);
    std::string x, yobs, ycal;
    ASSERT_TRUE(std::getline(fields, x, '\t') && std::getline(fields, yobs, '\t') &&
                std::getline(fields, ycal, '\t'))
        << *line;
    EXPECT_NEAR(std::stod(yobs), std::stod(ycal), 0.02 * std::stod(ycal)) << *line;
  }
  EXPECT_EQ(points, n);
}

// The cyclic mode refines the files named by the codes as they were typed: a control-file code of
// 266 characters (the program read the control file of its first 256, "rutile" in that folder,
// and wrote its log there) and a data code of 17 characters (it refined the series of its first
// 16, "abcdefghijklmnop1.dat", saying nothing). The files of the cut names stand beside them. The
// log names the control file whole at each cycle (its line was cut to 80 characters).
TEST_F(Kaltrix, TheCyclicModeTakesTypedCodesWhole) {
  const std::string folder = std::string(124, 'd') + "/" + std::string(124, 'e');
  std::filesystem::create_directories(folder);
  const std::string code = folder + "/rutile_abcdefghi";
  ASSERT_EQ(code.size(), 266u);
  copy_rutile(rewrite_flags(0), folder + "/rutile.pcr");
  copy_rutile(rewrite_flags(0), code + ".pcr");
  std::filesystem::copy_file("rutile.dat", "abcdefghijklmnop1.dat");
  std::filesystem::copy_file("rutile.dat", "abcdefghijklmnopq1.dat");
  const program_run run = run_kaltrix(
      {"cyc"}, "line " + code + "\nline abcdefghijklmnopq\nline 1\nline 1\nmessage \" END\" ok\n");
  EXPECT_EQ(run.status, 0) << run.stopped;
  EXPECT_EQ(count_starting(run.window, " =>          ##### abcdefghijklmnopq1: Chi2 = "), 1);
  EXPECT_EQ(count_starting(run.window, " =>          ##### abcdefghijklmnop1:"), 0);
  const Lines log = file_lines(code + ".log");
  EXPECT_EQ(count_starting(log, " => Analysis of data files of code: abcdefghijklmnopq"), 1);
  EXPECT_EQ(count_starting(log, " => The code of the starting *.pcr file is:" + code), 1);
  EXPECT_GE(std::count(log.begin(), log.end(), " => Control file *.pcr: " + code), 1);
  EXPECT_FALSE(platform::file_exists(folder + "/rutile.log"));
  EXPECT_FALSE(platform::file_exists(folder + "/rutile.rpa"));
}

// Eps 0 makes the convergence threshold of every shift 1E-7: the quotient of the first shift by
// it passes its F8.2 field. The line of each cycle but the last says it as a number, widened as
// the listing widens it, on the screen and in the log of the cyclic mode.
TEST_F(Kaltrix, ConvergenceLinesWidenAQuotientTooWideForItsField) {
  const std::string head = " => Convergence not reached because Shift-Par(  1)/(eps*Sigma)=";
  auto expect_quotients = [&](const Lines& lines, const std::string& where) {
    int seen = 0;
    for (const std::string& line : lines) {
      if (line.rfind(head, 0) != 0) continue;
      ++seen;
      ASSERT_GT(line.size(), head.size() + 7) << line;
      EXPECT_EQ(line.substr(line.size() - 7), " abs> 1") << where << ": " << line;
      const std::string number = line.substr(head.size(), line.size() - head.size() - 7);
      EXPECT_EQ(number.find('*'), std::string::npos) << where << ": " << line;
      const std::vector<double> quotient = numbers_of(number);
      ASSERT_EQ(quotient.size(), 1u) << where << ": " << line;
      EXPECT_GT(std::fabs(quotient[0]), 1e4) << where << ": " << line;
    }
    EXPECT_EQ(seen, 2) << where;
  };
  const std::vector<std::pair<std::string, std::string>> edits = {
      {"\n 20 0.05 1.0", "\n 3 0 1.0"}};
  copy_edited_rutile(edits);
  const program_run run = run_kaltrix({"rutile"}, end_of_one_job);
  EXPECT_EQ(run.status, 0);
  expect_quotients(run.window, "window");

  copy_edited_rutile(edits);  // the run rewrote the control file
  std::filesystem::copy_file("rutile.dat", "rutile1.dat");
  const program_run cyclic =
      run_kaltrix({"cyc"}, "line rutile\nline rutile\nline 1\nline 1\nmessage \" END\" ok\n");
  EXPECT_EQ(cyclic.status, 0);
  expect_quotients(file_lines("rutile.log"), "rutile.log");
}

// A background that overflows where a reflection reaches the point is named as the background:
// the rutile example calculated (Job 2) with the background origin at 1 degree and 8.1E+29 as its
// fifth coefficient, whose term passes the single-precision range at 54.06 degrees, inside the
// reach of reflection (2 1 1).
TEST_F(Kaltrix, ABackgroundThatIsNotFiniteIsNamedAsTheBackground) {
  copy_edited_rutile({{"\n   0   5   1   0   0   0   0   0", "\n   2   5   1   0   0   0   0   0"},
                      {"1.544390 0.5 40.0", "1.544390 0.5 1.0"},
                      {"\n  140.0 0.0 0.0 0.0 0.0 0.0", "\n  140.0 0.0 0.0 0.0 0.0 8.1E+29"}});
  const program_run run = run_kaltrix({"rutile"}, "");
  const std::string reason =
      "the calculated background is Infinity at point 1704 (2theta 54.0600) of pattern 1";
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.stopped, " STOP: " + reason + "\n");
  EXPECT_FALSE(platform::file_exists("rutile.prf"));
  expect_stop_line_ends_listing_and_summary("rutile", run);
  EXPECT_EQ(non_finite_lines(run, reason), Lines{});
}

// The rutile example with its scale at 1E+30: the derivatives of the first cell coefficient
// overflow, and its diagonal of the normal matrix is not a number. The run stops at cycle 1
// naming the parameter, before the diagonal is listed (Mat 2) and before the singularity test,
// which took it for a singular matrix: no line of any file (listing, summary, run-accumulation
// records) or of the window holds a number that is not finite, and the control file is kept.
TEST_F(Kaltrix, NormalEquationsThatAreNotFiniteStopTheRunNamingTheParameter) {
  for (const char* mat : {"1", "2"}) {
    SCOPED_TRACE(mat);
    std::filesystem::remove("rutile.rpa");
    const std::string flags = std::string("   0   0   1   ") + mat +
                              "   1   0   0   0   0   3   0   1   0   1   1   1   1";
    copy_edited_rutile({{example_flags, flags}, {"\n 0.009 0.30", "\n 1E+30 0.30"}});
    const std::string pcr = text_of_file("rutile.pcr");
    const program_run run = run_kaltrix({"rutile"}, "");
    const std::string reason = "because the normal-matrix diagonal of parameter no. 6 (profile "
                               "parameter 6 of phase 1, pattern 1) is ";
    EXPECT_NE(run.status, 0);
    const std::string stop = " STOP at cycle 1 " + reason;
    EXPECT_TRUE(run.stopped == stop + "NaN\n" || run.stopped == stop + "Infinity\n") << run.stopped;
    expect_stop_line_ends_listing_and_summary("rutile", run);
    EXPECT_EQ(text_of_file("rutile.pcr"), pcr);
    EXPECT_TRUE(platform::file_exists("rutile.rpa"));
    EXPECT_EQ(count_starting(file_lines("rutile.out"), " => Diagonal of LSQ matrix"), 0);
    EXPECT_EQ(non_finite_lines(run, reason), Lines{});
  }
}

// Every stop that ends a run says so in the summary, a stop while reading as well: here the
// data file is missing.
TEST_F(Kaltrix, AStopWhileReadingEndsTheListingAndSummaryWithTheStopLine) {
  copy_rutile(rewrite_flags(0));
  std::filesystem::remove("rutile.dat");
  const program_run run = run_kaltrix({"rutile"}, "");
  EXPECT_NE(run.status, 0);
  expect_stop_line_ends_listing_and_summary("rutile", run);
}

// A listing or a summary that cannot be written stops the run with its name and the reason, in
// the stop box too, and the other one still ends with the stop's line: each gets it on its own, and only the one that
// fails goes without. The file that fails is a FIFO that no program reads (refused at its first
// line), a FIFO whose reader leaves early (a write on the way fails: the intensities listed on
// the last cycle, Ipr 1, outgrow the listing's buffer), or a file whose close finds the disk full
// (the listing closed whole before it then gets the line at its end).
TEST_F(Kaltrix, AListingOrSummaryThatCannotBeWrittenLeavesTheOtherItsStopLine) {
  const std::string unread = "I/O error: cannot write (no program reads the FIFO), file ";
  const std::string full = "I/O error: cannot write (" + std::string(std::strerror(ENOSPC)) + "), file ";
  const struct {
    Lines unread;               // FIFOs that no program reads
    const char* reader_leaves;  // a FIFO whose reader leaves early, or none
    const char* close_fails;    // a file whose close finds the disk full, or none
    std::string stop;
  } cases[] = {
      {{"rutile.out"}, nullptr, nullptr, unread + "rutile.out, unit 7"},
      {{}, "rutile.out", nullptr, "I/O error: cannot write (Broken pipe), file rutile.out, unit 7"},
      {{"rutile.sum"}, nullptr, nullptr, unread + "rutile.sum, unit 8"},
      {{}, nullptr, "rutile.sum", full + "rutile.sum, unit 8"},
      {{"rutile.out", "rutile.sum"}, nullptr, nullptr, unread + "rutile.out, unit 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop);
    for (const char* name : {"rutile.out", "rutile.sum"}) std::filesystem::remove(name);
    copy_rutile("   1   0   1   1   1   0   0   0   0   3   0   0   0   1   1   1   1");
    const std::string before = text_of_file("rutile.pcr");
    Lines failing = c.unread;
    for (const std::string& name : c.unread)
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0) << std::strerror(errno);
    std::optional<platform::testing::FifoReaderThatLeaves> reader;
    if (c.reader_leaves != nullptr) {
      reader.emplace(c.reader_leaves);
      ASSERT_TRUE(reader->ready());
      failing.push_back(c.reader_leaves);
    }
    if (c.close_fails != nullptr) failing.push_back(c.close_fails);
    // The stop box says it too.
    const program_run run = run_kaltrix({"rutile"}, "message \"" + c.stop + "\" ok\n",
                                        [&](refinement_job& job) {
      if (c.close_fails != nullptr)
        job.units.fail_next_write_out_for_testing(c.close_fails, ENOSPC);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stopped, c.stop + "\n");
    EXPECT_EQ(text_of_file("rutile.pcr"), before);
    for (const std::string name : {"rutile.out", "rutile.sum"}) {
      if (!std::filesystem::is_regular_file(name)) continue;
      const Lines lines = file_lines(name);
      ASSERT_GE(lines.size(), 2u) << name;
      if (std::find(failing.begin(), failing.end(), name) != failing.end()) {
        EXPECT_NE(lines.back(), c.stop) << name;
        continue;
      }
      EXPECT_EQ(lines[lines.size() - 2], "") << name;
      EXPECT_EQ(lines.back(), c.stop) << name;
      if (c.reader_leaves != nullptr) {
        EXPECT_EQ(count_starting(lines, " => Run finished at:"), 0) << "the write failed on the way";
      }
    }
  }
}

// A listing or a summary that cannot be opened (a folder of its name) stops the run, and the
// message, in the stop box too, says why; a listing opened before the summary failed ends with
// the stop line. The
// summary's message used to give no reason, and the listing was left empty.
TEST_F(Kaltrix, AListingOrSummaryThatCannotBeOpenedIsNamedWithTheReason) {
  const struct {
    const char* folder;
    std::string stop;
    const char* listed;  // the file that ends with the stop line, or none
  } cases[] = {
      {"rutile.out", "Error opening file rutile.out on unit 7: is a folder", nullptr},
      {"rutile.sum", " => Error opening file: rutile.sum Unit: 8: is a folder", "rutile.out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    for (const char* name : {"rutile.out", "rutile.sum"}) std::filesystem::remove_all(name);
    copy_rutile(rewrite_flags(0));
    std::filesystem::create_directory(c.folder);
    const program_run run = run_kaltrix({"rutile"}, "message \"" + c.stop + "\" ok\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.stopped, c.stop + "\n");
    if (c.listed == nullptr) {
      EXPECT_FALSE(std::filesystem::exists("rutile.sum")) << "not opened";
      continue;
    }
    EXPECT_EQ(file_lines(c.listed), Lines({"", c.stop}));
  }
}

// A refinement that runs away ends non-zero at the cycle whose chi2 is no longer a number, with
// the reason on standard error and as the last line of the listing and the summary; the listing
// keeps the cycles before it, and neither the control file (Pcr 1) nor a new control file (Pcr 2)
// is written.
void expect_divergence_stop(const std::string& code, int stop_cycle) {
  const std::string before = text_of_file(code + ".pcr");
  const program_run run = run_kaltrix({code}, "");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.stopped, " STOP because of divergence at cycle " + std::to_string(stop_cycle) +
                             ": Chi2 is Infinity\n");
  EXPECT_EQ(text_of_file(code + ".pcr"), before);
  EXPECT_FALSE(platform::file_exists(code + ".new"));
  expect_stop_line_ends_listing_and_summary(code, run);
  const Lines listing = file_lines(code + ".out");
  EXPECT_EQ(count_starting(listing, " => CYCLE No.:"), stop_cycle - 1);
  EXPECT_EQ(count_starting(listing, " =>  Convergence reached"), 0);
}

// The rutile example with a starting background of 1E+20 overflows chi2 in its first cycle.
TEST_F(Kaltrix, ARefinementThatDivergesStopsNonZeroAndKeepsTheControlFile) {
  copy_rutile(rewrite_flags(0));
  std::string pcr = text_of_file("rutile.pcr");
  const std::string background = "\n  140.0 0.0";
  ASSERT_NE(pcr.find(background), std::string::npos);
  pcr.replace(pcr.find(background), background.size(), "\n  1E+20 0.0");
  write_text_file("rutile.pcr", pcr);
  expect_divergence_stop("rutile", 1);
}

// The measured PbSO4 neutron job refined as X-rays runs away in its third cycle.
TEST_F(Kaltrix, TheMeasuredJobThatDivergesStopsAtItsThirdCycle) {
  const std::string shared = SUITE_SHARED_DATA_DIR;
  if (!platform::file_exists(shared + "/diverging/pbso4n_job0.pcr"))
    GTEST_SKIP() << "shared data not found under " << shared;
  write_text_file("pbso4n_job0.pcr", text_of_file(shared + "/diverging/pbso4n_job0.pcr"));
  write_text_file("pbso4n_job0.dat",
                  text_of_file(std::string(SUITE_SOURCE_DIR) + "/examples/pbso4/PBSO4.CWN"));
  expect_divergence_stop("pbso4n_job0", 3);
}

// The listing echoes of the control file widen a number too wide for its field, with a blank
// before it, instead of asterisks: relaxation factors of 100 or more, an atom's Biso of -1000 and
// time-of-flight widths of -1E+10 (each run then stops, as such values make it do: a Biso of -1000
// makes the intensities overflow).
TEST_F(Kaltrix, ListingEchoWidensNumbersTooWideForTheirFields) {
  struct Case {
    const char* example;
    text_edits edits;
    const char* stop;
    std::vector<std::pair<std::string, double>> lines;  // a listing line up to its numbers, and
                                                        // its first number
  };
  const Case cases[] = {
      {"rutile",
       {{" 20 0.05 1.0 1.0 1.0 1.0 20.0", " 1 0.05 1E+10 150.0 1.0 1.0 20.0"},
        {"Ti TI 0.00000 0.00000 0.00000 0.80", "Ti TI 0 0 0 -1000"}},
       " STOP at cycle 1 because the calculated intensity of phase 1 is Infinity at reflection 5 "
       "(2 0 0) of pattern 1",
       {{" => Relaxation factors ==>    for coordinates:", 1e10},
        {" => for anisotropic temperature factors:", 150},
        {" Ti   TI                 0.00000   0.00000   0.00000", -1000}}},
      {"tof",
       {{" 0.0 200.0 300.0 0 0 0 0 0", " -1E+10 -1E+10 -1E+10 0 0 0 0 0"}},
       " Square of FWHM <0",
       {{" => T.O.F. Peak shape parameters u2,u1,u0:", -1e10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    const std::string folder = std::string(SUITE_SOURCE_DIR) + "/examples/" + c.example + "/";
    std::string pcr, dat;
    ASSERT_TRUE(platform::read_whole_file(folder + c.example + ".pcr", pcr));
    ASSERT_TRUE(platform::read_whole_file(folder + c.example + ".dat", dat));
    edit_text(pcr, c.edits);
    write_text_file("job.pcr", pcr);
    write_text_file("job.dat", dat);
    run_kaltrix({"job"}, std::string("message \"") + c.stop + "\" ok\n");
    const Lines listing = file_lines("job.out");
    for (const auto& [head, value] : c.lines) {
      const auto line = std::find_if(listing.begin(), listing.end(), [&](const std::string& l) {
        return l.rfind(head, 0) == 0;
      });
      ASSERT_NE(line, listing.end()) << head;
      const std::string numbers = line->substr(head.size());
      EXPECT_EQ(numbers.find('*'), std::string::npos) << *line;
      EXPECT_EQ(numbers.front(), ' ') << *line;
      double first = 0;
      ASSERT_TRUE(std::istringstream(numbers) >> first) << *line;
      EXPECT_NEAR(first, value, 1e-6 * std::fabs(value)) << *line;
    }
  }
}

// A control-file error past line 9999 shows the whole line number in the stop line, which ends
// the listing and the summary, and the run ends non-zero: 10,000 comment lines after the title,
// then a real where the main flags line wants an integer (line 10,002).
TEST_F(Kaltrix, AControlFileErrorPastLine9999ShowsTheWholeLineNumber) {
  std::string pcr = minimal_pcr;
  std::string comments;
  for (int k = 0; k < 10000; ++k) comments += "! comment\n";
  pcr.insert(pcr.find('\n') + 1, comments);
  const std::string flags = "\n2 5 1 0 0";
  ASSERT_NE(pcr.find(flags), std::string::npos);
  pcr.replace(pcr.find(flags), flags.size(), "\n2 5 1.0 0 0");
  write_text_file("long.pcr", pcr);
  const program_run run = run_kaltrix({"long"}, "");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.stopped, "  => Please check your input file at line:  10002 !\n");
  expect_stop_line_ends_listing_and_summary("long", run);
}

}  // namespace
}  // namespace refine::job
