// The command log: the start banner, entries appended while the switch is on, fields at their
// full length, and a log that cannot be written.
#include "plotter/shell/command_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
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
// banner, as "cat" leaves; a write-protected log, for the superuser too, at an entry or at the
// start, which begins the log anew) is named once, with the reason, and nothing more is logged:
// the commands go on without a box at every entry, where the first failure used to end the
// program. The write-protected log stays byte for byte: the superuser's entries were added to it
// without a word, and the start refused it and then emptied it.
TEST_F(CommandLog, ALogThatCannotBeWrittenIsNamedOnceAndLoggingStops) {
  struct Case {
    const char* folder;
    const char* reason;
    bool started = false;  // the start's banner is the first thing written
  };
  const std::string earlier = "the log of the previous run\n";
  for (const Case& c : {Case{"gone", "Cannot open (No such file or directory)"},
                        Case{"fifo", "Cannot open (no program reads the FIFO)"},
                        Case{"protected", "Cannot open (write-protected)"},
                        Case{"protected", "Cannot open (write-protected)", true}}) {
    SCOPED_TRACE(std::string(c.folder) + (c.started ? ", at the start" : ""));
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
    } else if (std::string(c.folder) == "protected") {
      std::filesystem::create_directories(scratch.path() + c.folder);
      if (std::filesystem::exists(path))
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
      write_text(path, earlier);
      std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    }
    const std::string said = messages_shown([&] {
      if (c.started) write_start_banner(state);
      log_command(state, " > Print current plot");
      log_command(state, " > Plot hidden parts");
      log_warning(state, "! No data on screen!");
    });
    EXPECT_EQ(said, "[" + path + "] ! Problem !\n" + c.reason +
                        ": nothing more is logged until Graventa starts again.\n");
    EXPECT_FALSE(logging_on(state));
    EXPECT_EQ(state.program_paths.log_switch, 1) << "the setting stays as Save settings writes it";
    if (std::string(c.folder) == "protected") {
      EXPECT_EQ(read_text(path), earlier);
    }
  }
}

// An entry that the log cannot take whole (a file-size limit, as under `ulimit -f`, in a child)
// is taken back: no log is left where there was none (a limit of 0), and an earlier log keeps
// what it held, however much of the entry the limit let through. The first left an empty log, the
// second the first bytes of the entry.
TEST_F(CommandLog, AnEntryThatTheLogCannotTakeWholeLeavesItAsItStood) {
  struct Case {
    const char* name;
    std::string earlier;  // none when empty
    rlim_t limit;
  };
  const std::string earlier(1000, 'x');
  for (const Case& c : {Case{"no earlier log, a limit of 0", "", 0},
                        Case{"an earlier log, a limit within the entry", earlier + "\n", 1010}}) {
    SCOPED_TRACE(c.name);
    grv_def state;  // a fresh start for each case
    write_text(scratch.path() + "graventa.set", "! LOG FILE:\n  Y\n");
    start_up(state, scratch.path());
    const std::string path = state.pattern_counters.log_file_name;
    std::filesystem::remove(path);
    if (!c.earlier.empty()) write_text(path, c.earlier);
    const std::optional<std::string> said =
        platform::testing::in_child_with_file_size_limit(c.limit, [&] {
          return messages_shown_through_pipe([&] {
            if (c.earlier.empty()) write_start_banner(state);
            log_command(state, " > Plot hidden parts, a command of the log");
          });
        });
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("Cannot write (" + std::string(std::strerror(EFBIG)) + ")"),
              std::string::npos)
        << *said;
    if (c.earlier.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      EXPECT_EQ(read_text(path), c.earlier);
    }
  }
}

}  // namespace
}  // namespace plotter::shell
