// The cyclic mode over numbered data files: the runs taken and skipped, the log with every
// message of the runs, the chi-square line of each run in the window, the listing and summary
// deleted after each run, and a deletion that fails reported in the log.
#include "refine/job/cyclic_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/records/messages.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

using Lines = std::vector<std::string>;
using testing::file_lines;
using testing::write_text_file;

// Queues the four typed answers and runs the cyclic mode with `run` in place of the job driver.
std::unique_ptr<refinement_job> run_series(const Lines& answers,
                                           const std::function<void(refinement_job&)>& run) {
  auto job = testing::fresh_job_with_window();
  job->run_control.cyclic_mode = 1;
  for (const std::string& answer : answers) platform::queue_script_line("line " + answer);
  run_cyclic_mode(*job, run);
  job->units.close_all();
  return job;
}

// A job of the series: one message, a listing and a summary, and a chi-square from the data code.
struct fake_run {
  Lines data_codes;
  Lines leftovers;  // listing or summary of an earlier run still present at the start
  void operator()(refinement_job& job) {
    const std::string code = job.data_file_names[1];
    data_codes.push_back(code);
    for (const char* name : {"run.out", "run.sum"})
      if (std::filesystem::exists(name)) leftovers.push_back(name);
    write_message(job, " => Refining " + code);
    write_text_file("run.out", "listing\n");
    write_text_file("run.sum", "summary\n");
    job.pattern_statistics.global_chi2 = static_cast<float>(code.size()) + 0.25f;
  }
};

std::string chi2_line(const std::string& code, float chi2) {
  return " =>" + std::string(9, ' ') + " ##### " + code + ": Chi2 = " + common::fmt("(E12.3)", chi2) +
         "  #####";
}

TEST(CyclicMode, SeriesWithAMissingFileWritesLogAndWindowLines) {
  platform::testing::ScratchFolder scratch;
  for (const char* name : {"ab9.dat", "ab11.dat", "ab10.uxd"}) write_text_file(name, "x\n");
  fake_run run;
  auto job = run_series({"run", "ab", "9", "11"}, std::ref(run));

  EXPECT_EQ(run.data_codes, (Lines{"ab9", "ab11"}));  // ab10 has no ".dat"
  EXPECT_TRUE(run.leftovers.empty());
  EXPECT_FALSE(platform::file_exists("run.out"));
  EXPECT_FALSE(platform::file_exists("run.sum"));
  EXPECT_EQ(job->run_control.message_file_number, main_window_unit);

  const std::string stars = std::string(8, ' ') + std::string(56, '*');
  const Lines expected_log = {
      " ",
      "",
      stars,
      "        ** PROGRAM VELTRANE.99 (Version 0.3) **",
      stars,
      "           Rietveld, Profile Matching & Integrated Intensity",
      "                Refinement of X-ray and/or Neutron Data",
      "             (Single_Pattern: Windows-version - CYCLIC mode)",
      "",
      "                     L O G   F I L E",
      "",
      "",
      " => Analysis of data files of code: ab",
      "    between  numbers    9 and   11",
      " => The code of the starting *.pcr file is:run",
      " => Refining ab9",
      std::string(80, '-'),
      " => Refining ab11",
      std::string(80, '-'),
  };
  EXPECT_EQ(file_lines("run.log"), expected_log);

  const Lines& window = platform::scroll_lines(job->main_window);
  const Lines expected_window_tail = {
      " =>  ==> Code of the starting *.pcr file (xx for xx.pcr):",
      "run",
      " =>  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)",
      " =>" + std::string(31, ' ') + "(<cr> =run              ):",
      "ab",
      " =>  ==> Number of the starting *.dat file:",
      "9",
      " =>  ==> Number of the     last *.dat file:",
      "11",
      " ",
      " ",
      chi2_line("ab9", 3.25f),
      chi2_line("ab11", 4.25f),
      " => Normal end...",
  };
  ASSERT_GE(window.size(), expected_window_tail.size());
  EXPECT_EQ(Lines(window.end() - static_cast<long>(expected_window_tail.size()), window.end()),
            expected_window_tail);
}

// Counting down, and an empty data code: the control-file code is the prefix.
TEST(CyclicMode, DescendingNumbersWithTheControlFileCode) {
  platform::testing::ScratchFolder scratch;
  for (const char* name : {"run3.dat", "run4.dat", "run5.dat", "run6.dat"}) write_text_file(name, "x\n");
  fake_run run;
  run_series({"run", "", "5", "3"}, std::ref(run));
  EXPECT_EQ(run.data_codes, (Lines{"run5", "run4", "run3"}));
  fake_run single;
  run_series({"run", "run", "4", "4"}, std::ref(single));
  EXPECT_EQ(single.data_codes, (Lines{"run4"}));
}

// The typed codes are taken whole: a control-file code of 266 characters (a deep folder, which
// cut to 256 characters named the neighbour "rutile" there) and a data code of 17 characters (cut
// to 16 it named another series). Whatever a cut name would take stands beside the file named.
TEST(CyclicMode, TypedCodesAreTakenWhole) {
  platform::testing::ScratchFolder scratch;
  const std::string folder = std::string(124, 'd') + "/" + std::string(124, 'e');
  std::filesystem::create_directories(folder);
  const std::string long_code = folder + "/rutile_abcdefghi";  // 266 characters
  ASSERT_EQ(long_code.size(), 266u);
  for (const char* name : {"ab1.dat", "abcdefghijklmnop1.dat", "abcdefghijklmnopq1.dat"})
    write_text_file(name, "x\n");
  struct Case {
    const char* what;
    std::string control_code, data_code, log, series;
  };
  const std::vector<Case> cases = {
      {"a control-file code of 266 characters", long_code, "ab", long_code + ".log", "ab1"},
      {"a data code of 17 characters", "run", "abcdefghijklmnopq", "run.log",
       "abcdefghijklmnopq1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_run run;
    auto job = run_series({c.control_code, c.data_code, "1", "1"}, std::ref(run));
    EXPECT_EQ(job->job_code, c.control_code);
    EXPECT_EQ(run.data_codes, Lines{c.series});
    const Lines log = file_lines(c.log);
    EXPECT_NE(std::find(log.begin(), log.end(),
                        " => Analysis of data files of code: " + c.data_code),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        " => The code of the starting *.pcr file is:" + c.control_code),
              log.end());
  }
  EXPECT_FALSE(platform::file_exists(folder + "/rutile.log"));
}

TEST(CyclicMode, FailedDeletionIsReportedInTheLog) {
  platform::testing::ScratchFolder scratch;
  write_text_file("x1.dat", "x\n");
  // The "listing" is a folder with a file in it, which cannot be deleted as a file.
  auto run = [](refinement_job&) {
    std::filesystem::create_directory("run.out");
    write_text_file("run.out/keep", "x\n");
  };
  run_series({"run", "x", "1", "1"}, run);
  const Lines log = file_lines("run.log");
  const std::string report = " => Could not delete the file: " + scratch.path() + "run.out (";
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [&](const std::string& line) { return line.rfind(report, 0) == 0; }))
      << "no report of the failed deletion in the log";
}

TEST(CyclicMode, TypedNumberThatIsNotANumberStops) {
  platform::testing::ScratchFolder scratch;
  auto job = testing::fresh_job_with_window();
  for (const char* answer : {"run", "ab", "first"}) platform::queue_script_line(std::string("line ") + answer);
  EXPECT_THROW(run_cyclic_mode(*job, [](refinement_job&) {}), platform::FatalStop);
}

}  // namespace
}  // namespace refine::job
