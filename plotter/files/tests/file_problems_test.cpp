// The file problem messages: a status of success or end of file passes silently, an error shows
// "! Problem !" under the file's name and goes to the log when logging is on.
#include <gtest/gtest.h>

#include <string>

#include "plotter/files/file_problems.h"
#include "plotter/files/tests/prf_testing.h"

namespace plotter::files::testing {
namespace {

class FileProblems : public ProfileFileTest {
 protected:
  std::string judge(int status, const std::string& detail = "") {
    grv.file_status.io_status = status;
    grv.file_status.read_ok = 7;
    ::testing::internal::CaptureStdout();
    report_file_problem(grv, "C:/data/x.dat   ", detail);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(FileProblems, EndOfFileCountsAsSuccessAndAnErrorIsShownAndLogged) {
  EXPECT_EQ(judge(0), "");
  EXPECT_EQ(grv.file_status.read_ok, 1);
  EXPECT_EQ(judge(-1), "");
  EXPECT_EQ(grv.file_status.read_ok, 1);
  // Logging off: the box only.
  EXPECT_EQ(judge(5), "[C:/data/x.dat] ! Problem !\n");
  EXPECT_EQ(grv.file_status.read_ok, 0);
  EXPECT_FALSE(platform::file_exists("graventa.log"));

  grv.program_paths.log_switch = 1;
  grv.pattern_counters.log_file_name = "graventa.log";
  EXPECT_EQ(judge(5, "Line 3, field 2: not a number."),
            "[C:/data/x.dat] ! Problem !\nLine 3, field 2: not a number.\n");
  EXPECT_EQ(read_text("graventa.log"), " => ! Problem !\n => Line 3, field 2: not a number.\n \n");

  ::testing::internal::CaptureStdout();
  warn_max_points(grv);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[] ! Increase MaxPoints in \"Graventa.set\" to plot all data points !\n");
  EXPECT_NE(read_text("graventa.log").find(
                " => ! Increase MaxPoints in \"Graventa.set\" to plot all data points !\n \n"),
            std::string::npos);
}

}  // namespace
}  // namespace plotter::files::testing
