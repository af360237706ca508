// The command log: the start banner, entries appended while the switch is on, fields at their
// full length, and a log that cannot be written.
#include "plotter/shell/command_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/planted_sets.h"
#include "platform/testing.h"
#include "platform/write_stream.h"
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
// what it held, however much of the entry the limit let through; so does a start that cannot
// write its banner. The first left an empty log, the second the first bytes of the entry, the
// third an empty log.
TEST_F(CommandLog, AnEntryThatTheLogCannotTakeWholeLeavesItAsItStood) {
  struct Case {
    const char* name;
    std::string earlier;  // none when empty
    rlim_t limit;
    bool started = false;  // the start's banner comes first
  };
  const std::string earlier(1000, 'x');
  for (const Case& c : {Case{"no earlier log, a limit of 0", "", 0, true},
                        Case{"an earlier log, a limit within the entry", earlier + "\n", 1010},
                        Case{"an earlier log, its start under a limit of 0", earlier + "\n", 0,
                             true}}) {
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
            if (c.started) write_start_banner(state);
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

// The start writes the log where it stands, whoever may write its folder: the user's own log in
// a folder of another's, by its name or through a link in the user's own folder; a log of another
// owner that the user's group may write; a log with a second name; and another user's log started
// by the superuser. Each takes the banner in place of its earlier text, and keeps its node, owner,
// group, mode and names; the link stays a link. The user is a child process given another user's
// rights. Replaced through a temporary file beside it, the first three were not written at all
// ("Permission denied: its folder ... cannot be written"), the fourth was split from its second
// name and the fifth became the superuser's.
TEST_F(CommandLog, TheStartWritesTheLogWhereItStandsAndKeepsWhoseItIs) {
  namespace fs = std::filesystem;
  if (::geteuid() != 0)
    GTEST_SKIP() << "the log and its folder are given other owners, which needs the superuser";
  constexpr uid_t kUser = 65534, kOther = 65533;
  constexpr gid_t kGroup = 65534;
  std::size_t banner = 0;
  for (const std::string& line : start_banner_lines({2026, 1, 1, 0, 0, 0}))
    banner += line.size() + 1;
  struct Case {
    const char* name;
    const char* log;               // the log's name, in the scratch folder
    const char* file;              // the file it names
    const char* second = nullptr;  // a second name of the file (a hard link)
    uid_t owner = kUser;
    mode_t mode = 0644;
    bool user_folder = false;    // the folder of the log's name is the user's
    bool by_user = true;         // else started by the superuser
    std::size_t earlier = 2000;  // the earlier log's size, longer than the banner or shorter
  };
  const Case cases[] = {
      {"the user's own log in another's folder", "theirs1/graventa.log", "theirs1/graventa.log"},
      {"a link in the user's folder to the user's own log in another's folder",
       "mine2/graventa.log", "theirs2/kept.log", nullptr, kUser, 0644, true},
      {"another owner's log that the user's group may write", "theirs3/graventa.log",
       "theirs3/graventa.log", nullptr, kOther, 0664},
      {"a log with a second name, in the user's folder", "mine4/graventa.log",
       "mine4/graventa.log", "mine4/second.log", kUser, 0644, true, true, 100},
      {"another user's log, started by the superuser", "theirs5/graventa.log",
       "theirs5/graventa.log", nullptr, kUser, 0640, false, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grv_def state;  // a fresh start for each case
    write_text(scratch.path() + "graventa.set", "! LOG FILE:\n  Y\n");
    start_up(state, scratch.path());
    const std::string log = scratch.path() + c.log, file = scratch.path() + c.file;
    fs::create_directories(fs::path(log).parent_path());
    fs::create_directories(fs::path(file).parent_path());
    if (c.user_folder) {
      ASSERT_EQ(::chown(fs::path(log).parent_path().c_str(), kUser, kGroup), 0);
    }
    const std::string earlier(c.earlier - 1, 'x');
    write_text(file, earlier + "\n");
    ASSERT_EQ(::chown(file.c_str(), c.owner, kGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (log != file) fs::create_symlink(fs::relative(file, fs::path(log).parent_path()), log);
    if (c.second != nullptr) fs::create_hard_link(file, scratch.path() + c.second);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    state.pattern_counters.log_file_name = log;
    const std::optional<std::string> said = platform::testing::text_from_child(
        [&] {
          return !c.by_user || (::setgroups(1, &kGroup) == 0 && ::setgid(kGroup) == 0 &&
                                ::setuid(kUser) == 0);
        },
        [&] { return messages_shown_through_pipe([&] { write_start_banner(state); }); });
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "") << "nothing to say";
    const std::string text = read_text(file);
    EXPECT_EQ(text.size(), banner) << text.substr(0, 40);
    EXPECT_NE(text.find("*                Graventa              *"), std::string::npos);
    struct stat after {}, name {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
    EXPECT_EQ(after.st_uid, before.st_uid) << "its owner";
    EXPECT_EQ(after.st_gid, before.st_gid) << "its group";
    EXPECT_EQ(after.st_mode, before.st_mode) << "its mode";
    EXPECT_EQ(after.st_nlink, before.st_nlink) << "its names";
    ASSERT_EQ(::lstat(log.c_str(), &name), 0);
    EXPECT_EQ(S_ISLNK(name.st_mode), log != file) << "a link stays a link";
  }
}

// Two programs log to one log, each three entries; the first cannot take its first or its third
// (no file may grow past the log's size then), and takes it back. The first is held at every step
// of its entries (their opens, write-outs, the failure, the take-back), and the second runs whole,
// or is held at the open of its first entry while the first goes on; then the second goes on. The
// log then holds the earlier text and every entry logged once and whole, and nothing of the entry
// that failed. The first, having made the log and held before its first write, took the second's
// entries there for its own and removed the log with them; a program whose entry had opened the
// log wrote it into the log that the other's take-back had removed.
TEST_F(CommandLog, EveryProgramsEntryLandsInTheLogAtItsNameWhateverTheOrder) {
  namespace fs = std::filesystem;
  using Held = platform::testing::HeldAtStep;
  const std::string earlier = "the log of another run\n";
  write_text(scratch.path() + "graventa.set", "! LOG FILE:\n  Y\n");
  grv_def first_state, second_state;
  start_up(first_state, scratch.path());
  start_up(second_state, scratch.path());
  const std::string path = first_state.pattern_counters.log_file_name;
  const auto entry = [](char program, int k) {
    return std::string(" > ") + program + "'s command " + std::to_string(k);
  };
  // A program's three entries, of which the `fails`-th (if any) cannot be taken: its exit status
  // is the number logged.
  const auto program = [&](grv_def& state, char name, int fails) {
    platform::fail_refused_writes();
    platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
    int logged = 0;
    for (int k = 1; k <= 3 && logging_on(state); ++k) {
      if (k == fails) {
        struct stat there {};
        const rlim_t size = ::stat(path.c_str(), &there) == 0 ? there.st_size : 0;
        const rlimit limit{size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      messages_shown_through_pipe([&] { log_command(state, entry(name, k)); });
      if (logging_on(state)) ++logged;
    }
    return logged;
  };
  const auto expect_log = [&](bool with_earlier, int first_logged, int second_logged) {
    const std::string text = fs::exists(path) ? read_text(path) : "";
    std::size_t held = 0;
    if (with_earlier) {
      EXPECT_TRUE(text.starts_with(earlier)) << text;
      held += earlier.size();
    }
    for (const auto& [name, count] : {std::pair{'X', first_logged}, std::pair{'Y', second_logged}})
      for (int k = 1; k <= 3; ++k) {
        const std::string line = " \n" + entry(name, k) + "\n";
        const std::size_t at = text.find(line);
        if (k <= count) {
          EXPECT_TRUE(at != std::string::npos && text.find(line, at + 1) == std::string::npos)
              << entry(name, k) << " is not whole once in " << text;
          held += line.size();
        } else {
          EXPECT_EQ(at, std::string::npos) << entry(name, k) << " was not taken back: " << text;
        }
      }
    EXPECT_EQ(text.size(), held) << text;
  };
  for (const auto& [with_earlier, second_held, failing] :
       {std::tuple{false, false, 1}, std::tuple{false, false, 3}, std::tuple{false, true, 1},
        std::tuple{false, true, 3}, std::tuple{true, false, 1}, std::tuple{true, false, 3},
        std::tuple{true, true, 1}, std::tuple{true, true, 3}}) {
    {
      SCOPED_TRACE(std::string(with_earlier ? "an earlier log" : "no log before") +
                   (second_held ? ", the second held at its first open" : ", the second whole") +
                   ", the first's entry " + std::to_string(failing) + " failing");
      int steps = 0;
      for (int step = 1; steps == step - 1; ++step) {
        SCOPED_TRACE("the first held at its step " + std::to_string(step));
        ASSERT_LT(step, 30);
        fs::remove(path);
        if (with_earlier) write_text(path, earlier);
        Held first(step, [&] { return program(first_state, 'X', failing); },
                   Held::Steps::of_additions);
        if (!first.held()) {
          EXPECT_EQ(first.go_on(), failing - 1);
          break;
        }
        steps = step;
        int first_logged = -1, second_logged = -1;
        if (second_held) {
          Held second(1, [&] { return program(second_state, 'Y', 0); },
                      Held::Steps::of_additions);
          ASSERT_TRUE(second.held());
          first_logged = first.go_on();
          second_logged = second.go_on();
        } else {
          Held second(0, [&] { return program(second_state, 'Y', 0); });
          second_logged = second.go_on();
          first_logged = first.go_on();
        }
        EXPECT_EQ(first_logged, failing - 1);
        expect_log(with_earlier, first_logged, second_logged);
      }
      EXPECT_GE(steps, failing == 1 ? 3 : 8) << "every step was reached";
    }
  }
}

}  // namespace
}  // namespace plotter::shell
