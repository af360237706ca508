// The command log: the start banner, entries appended while the switch is on, fields at their
// full length, and a log that cannot be written.
#include "plotter/shell/command_log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::shell {
namespace {

using namespace plotter::shell::testing;

class CommandLog : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }
  void start(bool log_on) {
    write_text(scratch.path() + "graventa.set",
               std::string("! LOG FILE:\n  ") + (log_on ? "Y" : "N") + "\n");
    start_up(grv, scratch.path());
  }
  std::string log() { return read_text(scratch.path() + "graventa.log"); }
  platform::testing::ScratchFolder scratch;
  grv_def grv;
};

TEST_F(CommandLog, BannerReplacesTheOldLogAndEntriesAreAppended) {
  start(true);
  ASSERT_EQ(grv.pattern_counters.log_file_name, scratch.path() + "graventa.log");
  write_text(grv.pattern_counters.log_file_name, "the log of the previous run\n");
  write_start_banner(grv);
  const std::string banner = log();
  EXPECT_EQ(banner.find("previous run"), std::string::npos);
  log_command(grv, " > Plot hidden parts");
  log_warning(grv, "! No data on screen!");
  log_message(grv, "! Problem !");
  append_to_log(grv, {std::string(kLogDetail) + "file name: " + padded("a.xy", kNameLength)});
  EXPECT_EQ(log(), banner +
                       " \n > Plot hidden parts\n => WARNING: ! No data on screen!\n \n"
                       " => ! Problem !\n \n          file name: a.xy" +
                       std::string(kNameLength - 4, ' ') + "\n")
      << "complete on disk after every entry";
}

TEST_F(CommandLog, BannerLinesFrameTheNameAndGiveTheStart) {
  const std::vector<std::string> lines = start_banner_lines({2026, 3, 7, 9, 5, 2});
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], " ");
  EXPECT_EQ(lines[2], "       ****************************************");
  EXPECT_EQ(lines[3], "       *                Graventa              *");
  EXPECT_EQ(lines[4], "       *   a new tool for powder diffraction  *");
  EXPECT_EQ(lines[6], lines[2]);
  for (int k = 2; k <= 6; ++k) {
    EXPECT_EQ(lines[k].size(), 47u) << "six blanks and a text of 41: " << lines[k];
    EXPECT_EQ(lines[k].substr(0, 8), "       *") << lines[k];
    EXPECT_EQ(lines[k].back(), '*') << lines[k];
  }
  EXPECT_EQ(lines[7], "       ");
  EXPECT_EQ(lines[8], " Date: 07/03/2026     Time: 09:05:02");
  EXPECT_EQ(lines[9], " ");
}

TEST_F(CommandLog, WithLoggingOffNothingIsWrittenAndAnOldLogIsLeft) {
  start(false);
  write_text(scratch.path() + "graventa.log", "kept\n");
  write_start_banner(grv);
  log_command(grv, " > Reset all the arrays and initialize parameters");
  EXPECT_EQ(log(), "kept\n");
}

TEST_F(CommandLog, FieldsArePaddedOrCutToTheirLength) {
  EXPECT_EQ(padded("abc", 5), "abc  ");
  EXPECT_EQ(padded("abcdefgh", 5), "abcde");
  EXPECT_EQ(padded("", kUserNameLength), std::string(16, ' '));
}

TEST_F(CommandLog, ALogThatCannotBeWrittenEndsTheProgramNamingFileAndUnit) {
  start(true);
  grv.pattern_counters.log_file_name = scratch.path() + "no such folder/graventa.log";
  try {
    log_command(grv, " > Print current plot");
    FAIL() << "a log that cannot be opened ends the program";
  } catch (const platform::FatalStop& stop) {
    const std::string what = stop.what();
    EXPECT_NE(what.find("graventa.log"), std::string::npos) << what;
    EXPECT_NE(what.find("99"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace plotter::shell
