// The job-file table: names, file numbers and statuses of every option before and after the
// multi-pattern option, the alternative names, and the messages of files that cannot be opened.
#include "refine/records/job_files.h"

#include <gtest/gtest.h>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::job {

using namespace refine::records;

namespace {

using platform::FileStatus;
using Names = std::vector<std::string>;

// Builds a fresh job whose code is "run", with data files "x" and "y" and resolution files
// "res1.irf" and "res2.irf" for patterns 1 and 2. The expected names below come from these, as
// "y.bac" for option 12 of pattern 2.
std::unique_ptr<refinement_job> job_run_x_y() {
  auto job = testing::fresh_job_with_window();
  job->job_code = "run";
  // Built strings: assigning a one-letter literal here trips a false -Wrestrict of GCC 12.
  job->data_file_names[1] = std::string("x");
  job->data_file_names[2] = std::string("y");
  job->resolution_file_names[1] = "res1.irf";
  job->resolution_file_names[2] = "res2.irf";
  return job;
}

// Each case should plan exactly one file with its file number, its candidate names in order, and
// its status. The table runs twice: once as the job starts, and once after the multi-pattern
// option has been opened, when pattern-dependent names gain "_<pattern>". For example, option 7 of
// pattern 2 turns "run.fou" into "run_2.fou", while options 1, 3, 4 and 5 keep their names.
TEST(JobFilePlan, EveryOptionBeforeAndAfterTheMultiPatternOption) {
  struct Case {
    int option, pattern, phase, file_number;
    Names single, multi;  // names before and after option 1000
    FileStatus status;
  };
  const FileStatus old = FileStatus::old_file, unknown = FileStatus::unknown,
                   append = FileStatus::append;
  const Case cases[] = {
      {1, 1, 1, 1, {"run.pcr"}, {"run.pcr"}, old},
      {3, 1, 1, 3, {"run.sym"}, {"run.sym"}, unknown},
      {4, 1, 1, 2, {"run.rpa"}, {"run.rpa"}, append},
      {5, 2, 1, 4, {"y.dat", "y.uxd", "y.acq"}, {"y.dat", "y.uxd", "y.acq"}, old},
      {6, 2, 3, 15, {"run3.hkl", "y.int", "hkl3.hkl"}, {"run3_2.hkl", "y_2.int", "hkl3_2.hkl"}, old},
      {7, 2, 1, 9, {"run.fou"}, {"run_2.fou"}, unknown},
      {8, 2, 1, 10, {"run.hkl"}, {"run_2.hkl"}, unknown},
      {9, 1, 1, 11, {"run.sav"}, {"run.sav"}, append},
      {10, 2, 3, 16, {"run3.hkl"}, {"run3_2.hkl"}, unknown},
      {11, 1, 1, 17, {"run.prf"}, {"run_1.prf"}, unknown},
      {11, 2, 1, 17, {"run.prf"}, {"run_2.prf"}, unknown},
      {12, 1, 1, 12, {"x.bac"}, {"x_1.bac"}, unknown},
      {12, 2, 1, 12, {"y.bac"}, {"y_2.bac"}, unknown},
      {13, 2, 1, 13, {"res2.irf"}, {"res2.irf"}, old},
      {14, 1, 1, 14, {"run.sim"}, {"run.sim"}, unknown},
      {15, 1, 8, 18, {"run8.sch"}, {"run8.sch"}, unknown},
      {16, 1, 1, 19, {"run.new"}, {"run.new"}, unknown},
      {17, 0, 1, 21, {"run.ins"}, {"run.ins"}, unknown},
      {17, 2, 1, 21, {"run.inp"}, {"run.inp"}, unknown},
      {18, 1, 2, 22, {"run2.atm"}, {"run2.atm"}, unknown},
      {19, 2, 3, 23, {"run3.sub"}, {"run3_2.sub"}, unknown},
      {20, 1, 1, 24, {"run.shp", "global.shp"}, {"run.shp", "global.shp"}, old},
      {21, 2, 1, 25, {"run.cor", "cor.cor"}, {"run_2.cor", "cor_2.cor"}, old},
      {22, 1, 3, 26, {"run3.int"}, {"run3.int"}, unknown},
      {22, 2, 3, 26, {"run3.int"}, {"run3_2.int"}, unknown},
  };
  auto job = job_run_x_y();
  for (int multi = 0; multi <= 1; ++multi) {
    // Opening the multi-pattern option is what turns on suffix mode; the assertion that follows
    // stops the test before any name is compared if the mode does not match the pass.
    if (multi == 1) open_job_file(*job, multi_pattern_option, 0, 0);
    ASSERT_EQ(job->job_files.file_suffix_mode, multi);
    for (const Case& c : cases) {
      // The plan is only a plan: nothing is opened, so the table needs no files on disk.
      const auto plan = job_file_plan(*job, c.option, c.pattern, c.phase);
      ASSERT_EQ(plan.size(), 1u) << "option " << c.option;
      EXPECT_EQ(plan[0].file_number, c.file_number) << "option " << c.option;
      EXPECT_EQ(plan[0].names, multi ? c.multi : c.single)
          << "option " << c.option << " pattern " << c.pattern << " multi " << multi;
      EXPECT_EQ(plan[0].status, c.status) << "option " << c.option;
    }
    // Option 2 is the only one here with two entries, the listing on file 7 and the summary on
    // file 8. Both keep their names in suffix mode.
    const auto listing = job_file_plan(*job, 2, 1, 1);
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing[0].file_number, 7);
    EXPECT_EQ(listing[0].names, Names{"run.out"});
    EXPECT_EQ(listing[1].file_number, 8);
    EXPECT_EQ(listing[1].names, Names{"run.sum"});
  }
  // Options 23 and 0 are outside the table and yield an empty plan rather than a stop.
  EXPECT_TRUE(job_file_plan(*job, 23, 1, 1).empty());
  EXPECT_TRUE(job_file_plan(*job, 0, 1, 1).empty());

  // The output list follows an input list found under its alternative name.
  job->run_control.alternative_hkl_input = 1;
  // Suffix mode is still on at this point, so the alternative name carries "_2" just as
  // "run3_2.hkl" would.
  EXPECT_EQ(job_file_plan(*job, 10, 2, 3)[0].names, Names{"hkl3_2.hkl"});
  // The template request creates its control file.
  job->job_code = "starting";
  EXPECT_EQ(job_file_plan(*job, 1, 1, 1)[0].status, FileStatus::unknown);
}

// Only "x.acq" exists, so the ".dat" and ".uxd" names fail first and the file opens on unit 4. The
// job also records that name and number as its current job file.
TEST(OpenJobFile, AlternativeNamesAreTriedInOrder) {
  platform::testing::ScratchFolder scratch;
  auto job = job_run_x_y();
  testing::write_text_file("x.acq", "acq\n");
  open_job_file(*job, 5, 1, 1);
  EXPECT_EQ(job->units.file_name(4), "x.acq");
  EXPECT_EQ(job->job_files.job_file_name, "x.acq");
  EXPECT_EQ(job->job_files.job_file_number, 4);

  testing::write_text_file("global.shp", "shapes\n");
  open_job_file(*job, 20, 1, 1);
  EXPECT_EQ(job->units.file_name(24), "global.shp");

  // Finding only the alternative "hkl2.hkl" sets alternative_hkl_input to 1. Once "run2.hkl"
  // exists, the first name wins and the flag goes back to 0.
  testing::write_text_file("hkl2.hkl", "list\n");
  open_job_file(*job, 6, 1, 2);
  EXPECT_EQ(job->units.file_name(15), "hkl2.hkl");
  EXPECT_EQ(job->run_control.alternative_hkl_input, 1);
  testing::write_text_file("run2.hkl", "list\n");
  open_job_file(*job, 6, 1, 2);
  EXPECT_EQ(job->units.file_name(15), "run2.hkl");
  EXPECT_EQ(job->run_control.alternative_hkl_input, 0);
}

// Option 4 opens with append status, so the second job's line follows the first instead of
// replacing it.
TEST(OpenJobFile, RunAccumulationFileIsAppendedJobAfterJob) {
  platform::testing::ScratchFolder scratch;
  auto job = job_run_x_y();
  for (const char* record : {"first job", "second job"}) {
    open_job_file(*job, 4, 1, 1);
    job->units.write_line(2, record);
    job->units.close(2);
  }
  EXPECT_EQ(testing::file_lines("run.rpa"), (Names{"first job", "second job"}));
}

// Each case starts from a fresh job so that no earlier open affects the message.
TEST(OpenJobFile, FailuresStopWithTheirMessages) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    int option, pattern, phase;
    const char* message;
  };
  const Case cases[] = {
      {1, 1, 1, " => Error opening file: run.pcr Unit: 1: file not found"},
      {5, 1, 1, " ==> Error opening file CODEFIL.DAT(UXD,ACQ) with CODEFIL=x Unit: 4"},
      {6, 1, 3, " => Error opening a (hkl)-file: run3.hkl, hkl3.hkl, x.int Unit:15"},
      {13, 1, 1, " => Error opening file: res1.irf Unit:13: file not found"},
      {20, 1, 1, " => Error opening file: global.shp Unit:24: file not found"},
      {21, 1, 1, " => Error opening file: cor.cor Unit:25: file not found"},
      {23, 1, 1, " => Illegal option nopf:   23"},
      {15, 1, 9, " => Illegal phase number for a job file:    9"},
      {11, 6, 1, " => Illegal pattern number for a job file:    6"},
  };
  for (const Case& c : cases) {
    auto job = job_run_x_y();
    // The queued script line answers the message box that a stop raises. It is used up only if a
    // box with exactly this text appears, which the check at the end of the loop confirms.
    platform::queue_script_line(std::string("message \"") + c.message + "\" ok");
    try {
      open_job_file(*job, c.option, c.pattern, c.phase);
      ADD_FAILURE() << "option " << c.option << " opened a file";
    } catch (const platform::FatalStop& stop) {
      EXPECT_EQ(std::string(stop.what()), c.message) << "option " << c.option;
      // The stop must carry a non-zero exit code, not just its message.
      EXPECT_NE(stop.exit_code(), 0);
    }
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "no stop box for option " << c.option;
  }
}

}  // namespace
}  // namespace refine::job
