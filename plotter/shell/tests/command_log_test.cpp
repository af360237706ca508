// The command log: the start banner, entries appended while the switch is on, fields at their
// full length, and a log that cannot be written.
#include "plotter/shell/command_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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

// A log that cannot be written (its folder is gone; a FIFO whose reader has left after the
// banner, as "cat" leaves) is named once, with the reason, and nothing more is logged: the
// commands go on without a box at every entry, where the first failure used to end the program.
TEST_F(CommandLog, ALogThatCannotBeWrittenIsNamedOnceAndLoggingStops) {
  struct Case {
    const char* folder;
    const char* reason;
  };
  for (const Case& c : {Case{"gone", "Cannot open (No such file or directory)"},
                        Case{"fifo", "Cannot write (no program reads the FIFO)"}}) {
    SCOPED_TRACE(c.folder);
    grv_def state;  // a fresh start for each case
    write_text(scratch.path() + "graventa.set", "! LOG FILE:\n  Y\n");
    start_up(state, scratch.path());
    const std::string path = scratch.path() + c.folder + "/graventa.log";
    state.pattern_counters.log_file_name = path;
    if (std::string(c.folder) == "fifo") {
      std::filesystem::create_directory(scratch.path() + c.folder);
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      write_start_banner(state);
      ::close(reader);
    }
    const std::string said = messages_shown([&] {
      log_command(state, " > Print current plot");
      log_command(state, " > Plot hidden parts");
      log_warning(state, "! No data on screen!");
    });
    EXPECT_EQ(said, "[" + path + "] ! Problem !\n" + c.reason +
                        ": nothing more is logged until Graventa starts again.\n");
    EXPECT_FALSE(logging_on(state));
    EXPECT_EQ(state.program_paths.log_switch, 1) << "the setting stays as Save settings writes it";
  }
}

}  // namespace
}  // namespace plotter::shell
