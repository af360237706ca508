#include "platform/units.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <random>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fatal.h"
#include "platform/file_set.h"
#include "platform/kit.h"
#include "platform/planted_sets.h"
#include "platform/program_main.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/tests/piecewise_reads.h"
#include "platform/write_stream.h"

namespace {

std::string read_all(const std::string& path) {
  std::string text;
  platform::read_whole_file(path, text);
  return text;
}

void write_all(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// What the next use of a file found of a set's replacement (a use of its own: what it reads
// counted apart from any other's): one record at most here (none: an outcome of none).
platform::FileSetRecovery recover_one(const std::string& path) {
  platform::FileSetReads reads;
  const std::vector<platform::FileSetRecovery> found = platform::recover_file_set(path, reads);
  EXPECT_LE(found.size(), 1u) << path;
  return found.empty() ? platform::FileSetRecovery{} : found[0];
}

TEST(FileUnits, WriteRewindRead) {
  platform::testing::ScratchFolder scratch;
  platform::FileUnits units;
  ASSERT_TRUE(units.open(7, "listing.out", platform::FileStatus::replace));
  units.write_line(7, "first");
  units.write_line(7, "  second  ");
  units.rewind(7);
  std::string line;
  ASSERT_TRUE(units.read_line(7, line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(units.read_line(7, line));
  EXPECT_EQ(line, "  second  ");
  units.backspace(7);
  ASSERT_TRUE(units.read_line(7, line));
  EXPECT_EQ(line, "  second  ");
  EXPECT_FALSE(units.read_line(7, line));
  EXPECT_EQ(units.lines_read(7), 2);
}

// Records of many lines and of every length around the pieces the unit hands its buffer, and
// more of them than the buffer holds, come back as written, in order.
TEST(FileUnits, LongRecordsAndManyLinesComeBackAsWritten) {
  platform::testing::ScratchFolder scratch;
  std::string expected;
  {
    platform::FileUnits units;
    ASSERT_TRUE(units.open(8, "long.out", platform::FileStatus::replace));
    int n = 0;
    for (const std::size_t length : {0, 1, 1022, 1023, 1024, 1025, 2046, 2047, 3000, 70000}) {
      std::string record(length, ' ');
      for (char& c : record) c = static_cast<char>('a' + n++ % 26);
      if (length > 100) record[length / 2] = '\n';  // a record of two lines
      units.write_line(8, record);
      expected += record + '\n';
    }
    for (int i = 0; i < 2000; ++i) {
      const std::string line = "line " + std::to_string(i) + std::string(i % 90, '.');
      units.write_line(8, line);
      expected += line + '\n';
    }
  }
  EXPECT_EQ(read_all("long.out"), expected);
}

// Held lines reach no file until they are released, then each its own file in the order
// written; dropped ones never do. A unit closed while lines are held gets its own first.
TEST(FileUnits, HeldLinesAreWrittenOnlyWhenReleased) {
  platform::testing::ScratchFolder scratch;
  platform::FileUnits units;
  ASSERT_TRUE(units.open(7, "a.out", platform::FileStatus::replace));
  ASSERT_TRUE(units.open(8, "b.sum", platform::FileStatus::replace));
  units.write_line(7, "before");
  {
    platform::FileUnits::HeldLines held(units);
    units.write_line(8, "b1");
    units.write_line(7, "a1");
    units.write_line(8, "b2");
    units.rewind(7);  // a.out gets its lines: "before", "a1"
  }                   // not released: dropped
  units.write_line(8, "b3");  // written at once again
  {
    platform::FileUnits::HeldLines held(units);
    units.write_line(8, "b4");
    held.release();
  }
  {
    platform::FileUnits::HeldLines held(units);
    units.write_line(8, "b5");
    units.close(8);
  }
  units.close(7);
  EXPECT_EQ(read_all("a.out"), "before\na1\n");
  EXPECT_EQ(read_all("b.sum"), "b3\nb4\nb5\n");
}

// Closing every unit while a guard lives writes what is held and ends the hold: a line written
// afterwards goes out, and the guard's end drops nothing.
TEST(FileUnits, ClosingEveryUnitEndsTheHolds) {
  platform::testing::ScratchFolder scratch;
  platform::FileUnits units;
  ASSERT_TRUE(units.open(7, "a.out", platform::FileStatus::replace));
  {
    platform::FileUnits::HeldLines held(units);
    units.write_line(7, "held");
    units.close_all();
    EXPECT_EQ(read_all("a.out"), "held\n");
    ASSERT_TRUE(units.open(7, "a.out", platform::FileStatus::append));
    units.write_line(7, "after");
  }
  units.close(7);
  EXPECT_EQ(read_all("a.out"), "held\nafter\n");
}

// Guards nest: the lines an inner guard drops go alone, the outer guard's lines stay held (also
// after a unit closed meanwhile took its own lines out); the lines an inner guard releases stay
// held, in their place, for the outer guard, and go when it drops them.
TEST(FileUnits, HeldLinesNestAndAnInnerGuardDropsOnlyItsOwn) {
  platform::testing::ScratchFolder scratch;
  platform::FileUnits units;
  ASSERT_TRUE(units.open(7, "a.out", platform::FileStatus::replace));
  ASSERT_TRUE(units.open(8, "b.sum", platform::FileStatus::replace));
  {
    platform::FileUnits::HeldLines outer(units);
    units.write_line(8, "b1");
    units.write_line(7, "a1");
    {
      platform::FileUnits::HeldLines inner(units);
      units.write_line(7, "dropped");
      units.close(8);  // b.sum gets "b1" now
      units.write_line(7, "dropped too");
    }
    units.write_line(7, "a2");
    outer.release();
  }
  {
    platform::FileUnits::HeldLines outer(units);
    {
      platform::FileUnits::HeldLines inner(units);
      units.write_line(7, "released by the inner guard");
      inner.release();
    }
    units.write_line(7, "dropped by the outer guard");
  }
  units.write_line(7, "a3");
  units.close(7);
  EXPECT_EQ(read_all("b.sum"), "b1\n");
  EXPECT_EQ(read_all("a.out"), "a1\na2\na3\n");
}

// A message box raised among held window lines waits its turn: released, it shows after the
// lines written before it and before those after it; dropped, it never shows, as its lines. A
// stop drops what is held and ends the holds: its box and lines show at once, and the guards do
// nothing more when they end.
TEST(FileUnits, AMessageBoxAmongHeldLinesKeepsItsPlace) {
  platform::use_headless_backend();
  platform::set_scroll_echo(true);
  platform::WindowOptions options;
  options.title = "Main";
  platform::FileUnits units;
  units.open_window(6, platform::create_window(options));
  auto box = [&](const std::string& text) {
    units.open_message_box(27, "Stop/Warning Box");
    units.write_line(27, text);
    units.close(27);
  };
  ::testing::internal::CaptureStdout();
  units.write_line(6, "before");
  {
    platform::FileUnits::HeldLines held(units);
    units.write_line(6, "cycle 1");
    box("warning 1");
    units.write_line(6, "cycle 1 ends");
    held.release();
  }
  {
    platform::FileUnits::HeldLines held(units);
    units.write_line(6, "cycle 2");
    box("warning 2");
  }
  units.write_line(6, "after");
  {
    platform::FileUnits::HeldLines outer(units);
    units.write_line(6, "cycle 3");
    {
      platform::FileUnits::HeldLines inner(units);
      units.write_line(6, "cycle 3 goes on");
      units.drop_held_lines();
      box("stop");
      units.write_line(6, "stop line");
      inner.release();
    }
    units.write_line(6, "last");
    outer.release();
  }
  const std::string shown = ::testing::internal::GetCapturedStdout();
  platform::set_scroll_echo(false);
  EXPECT_EQ(shown,
            "before\ncycle 1\n[Stop/Warning Box] warning 1\ncycle 1 ends\nafter\n"
            "[Stop/Warning Box] stop\nstop line\nlast\n");
}

TEST(FileUnits, RemainingLinesAreTheLinesReadLineWouldGive) {
  platform::testing::ScratchFolder scratch;
  write_all("data.dat", "title\r\n1 2 3\n\n  4 5\nlast");
  platform::FileUnits units;
  ASSERT_TRUE(units.open(5, "data.dat", platform::FileStatus::old_file));
  std::string line;
  ASSERT_TRUE(units.read_line(5, line));
  common::line_cursor remaining(units.read_remaining_lines(5));
  std::vector<std::string> rest;
  for (std::string_view view; remaining.next(view);) rest.emplace_back(view);
  ASSERT_EQ(rest.size(), 4u);
  std::vector<std::string> by_line;
  units.rewind(5);
  units.read_line(5, line);
  while (units.read_line(5, line)) by_line.push_back(line);
  ASSERT_EQ(by_line.size(), rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(rest[i], by_line[i]) << "line " << i + 2;
  // They leave the unit at the end of the file, as reading them one by one does.
  units.rewind(5);
  units.read_remaining_lines(5);
  EXPECT_EQ(units.lines_read(5), 5);
  EXPECT_FALSE(units.read_line(5, line));
  EXPECT_TRUE(units.read_remaining_lines(5).empty());
  units.backspace(5);
  ASSERT_TRUE(units.read_line(5, line));
  EXPECT_EQ(line, "last");
}

TEST(FileUnits, StatusesFollowTheirRules) {
  platform::testing::ScratchFolder scratch;
  platform::FileUnits units;
  platform::delete_file("missing.pcr");
  EXPECT_FALSE(units.open(1, "missing.pcr", platform::FileStatus::old_file));
  EXPECT_FALSE(units.is_open(1));
  EXPECT_THROW(units.open_or_stop(1, "missing.pcr", platform::FileStatus::old_file),
               platform::FatalStop);

  write_all("exists.txt", "a\nb\nc\n");
  EXPECT_FALSE(units.open(2, "exists.txt", platform::FileStatus::new_file));

  // Reading one line and writing replaces everything after it.
  ASSERT_TRUE(units.open(33, "exists.txt", platform::FileStatus::unknown));
  std::string line;
  units.read_line(33, line);
  units.write_line(33, "B");
  units.close(33);
  EXPECT_EQ(read_all("exists.txt"), "a\nB\n");

  ASSERT_TRUE(units.open(2, "run.rpa", platform::FileStatus::replace));
  units.write_line(2, "job 1");
  units.close(2);
  ASSERT_TRUE(units.open(2, "run.rpa", platform::FileStatus::append));
  units.write_line(2, "job 2");
  units.close(2);
  EXPECT_EQ(read_all("run.rpa"), "job 1\njob 2\n");
}

TEST(FileUnits, AtomicUnitKeepsOldFileWhenStoppedMidway) {
  platform::testing::ScratchFolder scratch;
  write_all("job.pcr", "old contents\n");
  try {
    platform::FileUnits units;
    ASSERT_TRUE(units.open(1, "job.pcr", platform::FileStatus::replace, true));
    units.write_line(1, "half of the new");
    platform::fatal_stop("stopped while writing");
  } catch (const platform::FatalStop&) {
  }
  EXPECT_EQ(read_all("job.pcr"), "old contents\n");
  EXPECT_FALSE(platform::file_exists("job.pcr.tmp~"));

  platform::FileUnits units;
  ASSERT_TRUE(units.open(1, "job.pcr", platform::FileStatus::replace, true));
  units.write_line(1, "new contents");
  EXPECT_EQ(read_all("job.pcr"), "old contents\n");
  units.close(1);
  EXPECT_EQ(read_all("job.pcr"), "new contents\n");
}

// A rewrite creates its file only by the rename at the close, and leaves a file that stands at
// its temporary file's name as it is (a file of the user's: the rewrite cannot tell it from one
// that a killed run of an older version left). It used to remove it at the open.
TEST(FileUnits, AtomicUnitCreatesItsFileOnlyAtTheCloseAndLeavesWhatStandsAtItsTemporaryName) {
  platform::testing::ScratchFolder scratch;
  write_all("job.new.tmp~", "a file of the user's\n");
  platform::FileUnits units;
  ASSERT_TRUE(units.open(19, "job.new", platform::FileStatus::unknown, true));
  EXPECT_FALSE(platform::file_exists("job.new"));
  units.write_line(19, "complete");
  EXPECT_FALSE(platform::file_exists("job.new"));
  units.close(19);
  EXPECT_EQ(read_all("job.new"), "complete\n");
  EXPECT_EQ(read_all("job.new.tmp~"), "a file of the user's\n");
  EXPECT_FALSE(platform::file_exists("job.new.1.tmp~"));

  // A unit opened and closed without a line leaves nothing behind.
  ASSERT_TRUE(units.open(19, "other.new", platform::FileStatus::unknown, true));
  units.close(19);
  EXPECT_FALSE(platform::file_exists("other.new"));
  // A folder that cannot take the file fails at the open, as before.
  EXPECT_FALSE(units.open(19, "no/such/folder/job.new", platform::FileStatus::unknown, true));
}

// The file's own permission is honoured (for the superuser too) and a link's target is rewritten.
TEST(FileUnits, AtomicRewriteKeepsPermissionsAndLinks) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  write_all("locked.pcr", "old\n");
  fs::permissions("locked.pcr", fs::perms::owner_read | fs::perms::group_read);
  platform::FileUnits units;
  ASSERT_TRUE(units.open(1, "locked.pcr", platform::FileStatus::old_file, true));
  EXPECT_FALSE(units.writable(1));
  units.rewind(1);
  EXPECT_THROW(units.write_line(1, "new"), platform::FatalStop);
  units.close(1);
  EXPECT_EQ(read_all("locked.pcr"), "old\n");
  EXPECT_FALSE(platform::write_file_atomically("locked.pcr", "new\n"));
  EXPECT_EQ(read_all("locked.pcr"), "old\n");
  fs::permissions("locked.pcr", fs::perms::owner_all);

  platform::make_folder("real");
  write_all("real/job.pcr", "old\n");
  fs::permissions("real/job.pcr", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/job.pcr", "job.pcr");
  ASSERT_TRUE(units.open(1, "job.pcr", platform::FileStatus::old_file, true));
  EXPECT_TRUE(units.writable(1));
  units.rewind(1);
  units.write_line(1, "new");
  units.close(1);
  EXPECT_TRUE(fs::is_symlink("job.pcr"));
  EXPECT_EQ(read_all("real/job.pcr"), "new\n");
  EXPECT_EQ(fs::status("real/job.pcr").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(platform::write_file_atomically("job.pcr", "again\n"));
  EXPECT_TRUE(fs::is_symlink("job.pcr"));
  EXPECT_EQ(read_all("real/job.pcr"), "again\n");
}

// Whatever stands at a rewrite's temporary name (put there by anyone who may write the folder) is
// never written through, waited for or removed: the file is replaced by a file made new, with its
// own permissions, the user's file that a link there leads to stays as it was, no file appears
// where a dangling link leads, what was planted stays, and nothing else is left beside the file.
// A unit's name is taken after the unit was opened, as during a refinement between the reading of
// its control file and its rewrite.
TEST(FileUnits, ARewriteMakesItsTemporaryFileNewWhateverStandsAtItsName) {
  namespace fs = std::filesystem;
  using platform::testing::Planted;
  platform::testing::ScratchFolder scratch;
  write_all("new.txt", "new\n");
  fs::permissions("new.txt", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  const struct {
    const char* how;
    std::function<bool(const std::string& path, const std::function<void()>& plant)> rewrite;
  } writers[] = {
      {"a unit",
       [](const std::string& path, const std::function<void()>& plant) {
         platform::FileUnits units;
         if (!units.open(1, path, platform::FileStatus::old_file, true)) return false;
         plant();
         units.write_line(1, "new");
         units.close(1);
         return true;
       }},
      {"a text",
       [](const std::string& path, const std::function<void()>& plant) {
         plant();
         return platform::write_file_atomically(path, "new\n");
       }},
      {"a copy",
       [](const std::string& path, const std::function<void()>& plant) {
         plant();
         return platform::copy_file("new.txt", path);
       }},
  };
  for (const auto& w : writers) {
    for (const Planted what :
         {Planted::link, Planted::dangling_link, Planted::fifo, Planted::folder}) {
      SCOPED_TRACE(std::string(w.how) + " with " + platform::testing::planted_name(what));
      fs::remove_all("job");
      fs::create_directory("job");
      write_all("job/job.pcr", "old\n");
      fs::permissions("job/job.pcr", fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read);
      std::optional<platform::testing::PlantedAtName> planted;
      ASSERT_TRUE(w.rewrite("job/job.pcr", [&] { planted.emplace(what, "job/job.pcr.tmp~"); }));
      ASSERT_TRUE(planted && planted->ready());
      EXPECT_EQ(planted->harm(), "");
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status("job/job.pcr")));
      EXPECT_EQ(read_all("job/job.pcr"), "new\n");
      EXPECT_EQ(fs::status("job/job.pcr").permissions(),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      // What the test put there stays beside the file as it was, and nothing else.
      std::vector<std::string> names;
      for (const fs::directory_entry& e : fs::directory_iterator("job"))
        names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      std::vector<std::string> expected = {"job.pcr", "job.pcr.tmp~"};
      if (what == Planted::link) expected.push_back("job.pcr.tmp~.victim");
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names, expected);
    }
  }
}

// A copy from the name of its own temporary file (a copy of "a.tmp~" onto "a") copies it, and
// leaves the source where it is: the copy's temporary file takes another name. The copy once
// removed the source first, reporting success with "a" left empty.
TEST(System, ACopyFromTheNameOfItsOwnTemporaryFileLeavesTheSource) {
  platform::testing::ScratchFolder scratch;
  write_all("a", "the file\n");
  write_all("a.tmp~", "a file of the user's\n");
  ASSERT_TRUE(platform::copy_file("a.tmp~", "a"));
  EXPECT_EQ(read_all("a"), "a file of the user's\n");
  EXPECT_EQ(read_all("a.tmp~"), "a file of the user's\n");
  EXPECT_FALSE(platform::file_exists("a.1.tmp~"));
}

// The node a rewrite meets through a link (a settings file or a "job.new" linked to a FIFO or a
// socket) stays what it is, with nothing left beside it. A FIFO that a program reads gets the
// text in place; one that no program reads is refused at once, naming the file, rather than
// waited for; a socket, which takes no open for writing, is refused.
TEST(FileUnits, RewriteWritesAFifoInPlaceAndRefusesASocket) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0) << std::strerror(errno);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0) << std::strerror(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket");
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  fs::create_symlink("fifo", "job.new");
  fs::create_symlink("socket", "graventa.set");
  // Refused: the FIFO without a reader, the socket.
  const struct {
    const char* name;
    const char* reason;
  } refusals[] = {{"job.new", "no program reads the FIFO"}, {"graventa.set", "it is a socket"}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(platform::write_file_atomically(r.name, "settings\n"));
    platform::FileUnits units;
    ASSERT_TRUE(units.open(19, r.name, platform::FileStatus::unknown, true));
    try {
      units.write_line(19, "refined values");
      units.close(19);
      ADD_FAILURE() << "written";
    } catch (const platform::FatalStop& stop) {
      const std::string message = stop.what();
      EXPECT_NE(message.find(r.name), std::string::npos) << message;
      EXPECT_NE(message.find(r.reason), std::string::npos) << message;
      EXPECT_EQ(message.find("left as it was"), std::string::npos) << message;
    }
  }
  // Written in place while a program reads the FIFO.
  const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  EXPECT_TRUE(platform::write_file_atomically("job.new", "settings\n"));
  {
    platform::FileUnits units;
    ASSERT_TRUE(units.open(19, "job.new", platform::FileStatus::unknown, true));
    units.write_line(19, "line 1");
    units.write_line(19, "line 2");
    units.close(19);
  }
  std::string received(100, '\0');
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  ::close(listening);
  received.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  EXPECT_EQ(received, "settings\nline 1\nline 2\n");
  EXPECT_TRUE(fs::is_fifo("fifo"));
  EXPECT_TRUE(fs::is_socket("socket"));
  for (const char* name : {"job.new", "graventa.set"}) EXPECT_TRUE(fs::is_symlink(name)) << name;
  for (const char* name : {"fifo.tmp~", "socket.tmp~", "job.new.tmp~", "graventa.set.tmp~"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name;
}

// A device is written in place as well, through a link or by its own name, and stays a device.
// The node is made in the test's folder, which needs the right to make one.
TEST(FileUnits, RewriteWritesADeviceInPlace) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  if (::mknod("null", S_IFCHR | 0666, ::makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  if (const int probe = ::open("null", O_WRONLY | O_CLOEXEC); probe >= 0)
    ::close(probe);
  else
    GTEST_SKIP() << "a device node here cannot be opened: " << std::strerror(errno);
  fs::create_symlink("null", "job.new");
  for (const char* name : {"job.new", "null"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(platform::write_file_atomically(name, "settings\n"));
    platform::FileUnits units;
    ASSERT_TRUE(units.open(19, name, platform::FileStatus::unknown, true));
    units.write_line(19, "refined values");
    units.close(19);
    EXPECT_TRUE(fs::is_character_file("null"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("null.tmp~")));
  }
  EXPECT_TRUE(fs::is_symlink("job.new"));
}

// A unit writes a FIFO through the one descriptor it opened: a second open for its stream would
// wait for a reader again, however long, once the first reader had gone. The system's record of
// the FIFO's opens and closes shows one open, and no close before the unit's own (a unit that
// opened the FIFO again would close one of its two descriptors as it starts writing).
TEST(FileUnits, WritesOpenTheFifoOnce) {
  namespace fs = std::filesystem;
  // A rewrite (atomic) and a plain write of a listing, to a FIFO that a program reads.
  for (const bool atomic : {true, false}) {
    SCOPED_TRACE(atomic ? "rewrite" : "plain write");
    platform::testing::ScratchFolder scratch;
    ASSERT_EQ(::mkfifo("fifo", 0600), 0) << std::strerror(errno);
    fs::create_symlink("fifo", "job.new");
    const int reader = ::open("fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(::inotify_add_watch(watch, "fifo", IN_OPEN | IN_CLOSE_WRITE), 0)
        << std::strerror(errno);
    // The events since the last call, as "open" and "close" (the system merges one with the same
    // one right before it).
    const auto events = [watch] {
      alignas(inotify_event) char buffer[4096];
      const ssize_t got = ::read(watch, buffer, sizeof buffer);
      std::vector<std::string> seen;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        seen.push_back((event->mask & IN_OPEN) != 0 ? "open" : "close");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      return seen;
    };
    {
      platform::FileUnits units;
      ASSERT_TRUE(units.open(19, "job.new", platform::FileStatus::unknown, atomic));
      units.write_line(19, "refined values");
      EXPECT_EQ(events(), std::vector<std::string>{"open"});
      units.close(19);
      EXPECT_EQ(events(), std::vector<std::string>{"close"});
    }
    ::close(watch);
    std::string received(100, '\0');
    const ssize_t arrived = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(static_cast<std::size_t>(std::max<ssize_t>(arrived, 0)));
    EXPECT_EQ(received, "refined values\n");
  }
}

// A rewrite decides by what it opened: a regular file put in the node's place after the name was
// looked at is not written over in place (which would keep its old tail after a shorter text and
// let it pass for replaced) but handed back, to be replaced as every regular file is.
TEST(FileUnits, InPlaceOpenHandsARegularFileBack) {
  platform::testing::ScratchFolder scratch;
  write_all("job.new", "the old file, longer than the new one\n");
  const platform::InPlaceOpen node = platform::open_in_place("job.new");
  if (node.descriptor >= 0) ::close(node.descriptor);
  EXPECT_EQ(node.outcome, platform::InPlaceOpen::regular_file);
  EXPECT_EQ(node.descriptor, -1);
}

// A write that finds no room is reported with its reason and keeps what stood before: a
// rewrite's target stays as it was (or missing), with no temporary file left beside it. A file
// written in place (here through a link to /dev/full) meets a full disk; a rewrite, whose
// temporary file is always made new, meets the file-size limit of a child process, as a program
// run under `ulimit -f` does.
TEST(FileUnits, AWriteThatFindsTheDiskFullIsReportedAndKeepsTheOldFile) {
  namespace fs = std::filesystem;
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  platform::testing::ScratchFolder scratch;
  struct Case {
    const char* name;
    const char* before;  // nullptr: the file does not exist
    bool atomic;
    platform::FileStatus status;
  };
  const Case cases[] = {{"job.pcr", "old control file\n", true, platform::FileStatus::old_file},
                        {"job.new", nullptr, true, platform::FileStatus::unknown},
                        {"kept.new", "an earlier new file\n", true, platform::FileStatus::unknown},
                        {"job.out", nullptr, false, platform::FileStatus::unknown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) write_all(c.name, c.before);
    const auto write_and_close = [&c]() -> std::string {
      platform::FileUnits units;
      if (!units.open(19, c.name, c.status, c.atomic)) return "not opened";
      units.rewind(19);
      units.write_line(19, "refined values, more than the file may hold");
      try {
        units.close(19);
        return "a write to a full disk was taken for a finished one";
      } catch (const platform::FatalStop& stop) {
        return stop.what();
      }
    };
    std::string message;
    if (c.atomic) {
      const std::optional<std::string> said =
          platform::testing::in_child_with_file_size_limit(16, write_and_close);
      ASSERT_TRUE(said.has_value());
      message = *said;
    } else {
      fs::create_symlink("/dev/full", c.name);
      message = write_and_close();
    }
    EXPECT_NE(message.find(c.name), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(c.atomic ? EFBIG : ENOSPC)), std::string::npos) << message;
    EXPECT_TRUE(fs::exists("/dev/full"));
    if (!c.atomic) continue;
    EXPECT_FALSE(fs::exists(fs::symlink_status(std::string(c.name) + ".tmp~")));
    if (c.before)
      EXPECT_EQ(read_all(c.name), c.before);
    else
      EXPECT_FALSE(fs::exists(c.name));
  }
}

// A whole-file rewrite that fails says where, so that a program can tell a file it could not open
// from one it could not finish: a write-protected file, a FIFO that no program reads and a folder
// that does not exist fail at the opening; a full disk (/dev/full through a link), a file-size
// limit and a FIFO whose reader leaves fail at the writing. Each keeps what stood before.
TEST(System, AWholeFileRewriteThatFailsSaysWhetherAtTheOpeningOrAtTheWriting) {
  namespace fs = std::filesystem;
  using platform::WriteStage;
  platform::testing::ScratchFolder scratch;
  const std::string large(64 * 1024, 'x');  // more than a pipe or the size limit takes
  // The programs ignore SIGPIPE, so that a write whose reader has gone fails as a write.
  const auto broken_pipe = std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* name;
    std::function<void()> set_up;
    WriteStage stage;
    std::string reason;
    bool in_child = false;  // under a file-size limit of 16 bytes
  };
  std::optional<platform::testing::FifoReaderThatLeaves> leaving;
  const Case cases[] = {
      {"protected.txt",
       [] {
         write_all("protected.txt", "old\n");
         fs::permissions("protected.txt", fs::perms::owner_read);
       },
       WriteStage::opening, "write-protected"},
      {"unread.fifo", [] { ASSERT_EQ(::mkfifo("unread.fifo", 0600), 0); }, WriteStage::opening,
       "no program reads the FIFO"},
      {"no/such/folder.txt", [] {}, WriteStage::opening, std::strerror(ENOENT)},
      {"full.txt", [] { fs::create_symlink("/dev/full", "full.txt"); }, WriteStage::writing,
       std::strerror(ENOSPC)},
      {"limited.txt", [] { write_all("limited.txt", "old\n"); }, WriteStage::writing,
       std::strerror(EFBIG), true},
      {"left.fifo", [&] { leaving.emplace("left.fifo"); }, WriteStage::writing,
       std::strerror(EPIPE)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "full.txt" && !fs::exists("/dev/full")) continue;
    c.set_up();
    const auto write = [&c, &large]() -> std::string {
      std::string problem;
      WriteStage stage = WriteStage::opening;
      if (platform::write_file_atomically(c.name, large, &problem, &stage)) return "written";
      return std::string(stage == WriteStage::opening ? "opening: " : "writing: ") + problem;
    };
    const std::string said =
        c.in_child ? platform::testing::in_child_with_file_size_limit(16, write).value_or("ended")
                   : write();
    EXPECT_EQ(said, std::string(c.stage == WriteStage::opening ? "opening: " : "writing: ") +
                        c.reason);
    if (fs::is_regular_file(fs::symlink_status(c.name))) {
      EXPECT_EQ(read_all(c.name), "old\n");
    }
  }
  std::signal(SIGPIPE, broken_pipe);
}

// A copy that fails on the way (here a file-size limit below the source's size, so that the write
// fails as on a full disk) says why and leaves what stood before: the earlier file byte for
// byte, no file where there was none, and no temporary file beside either.
TEST(System, ACopyThatFailsOnTheWayLeavesWhatStoodBefore) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  std::string program(64 * 1024, '\0');
  for (std::size_t k = 0; k < program.size(); ++k) program[k] = static_cast<char>(k * 7 % 251);
  write_all("kaltrix.new", program);
  const std::string earlier = "the earlier kaltrix\n";
  write_all("kaltrix", earlier);
  for (const std::string target : {"kaltrix", "graventa"}) {
    SCOPED_TRACE(target);
    const std::optional<std::string> said =
        platform::testing::in_child_with_file_size_limit(16 * 1024, [&] {
          std::string problem;
          return platform::copy_file("kaltrix.new", target, &problem) ? std::string("copied") : problem;
        });
    EXPECT_EQ(said, std::string(std::strerror(EFBIG)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".tmp~")));
  }
  const std::string kept = read_all("kaltrix");
  EXPECT_TRUE(kept == earlier) << "the earlier file became " << kept.size() << " bytes";
  EXPECT_FALSE(fs::exists(fs::symlink_status("graventa")));
}

// Files written together go in place together, or none does: a result and the input that made
// it. Each is written whole before either replaces its earlier file, so a program ended while the
// second is written (here by a file-size limit, SIGXFSZ at its default) leaves both earlier files;
// a file that cannot be written (write-protected, a folder) is named and changes nothing; a rename
// that fails after the first (a folder put at the second name meanwhile) puts the first back, its
// earlier file or no file where there was none. No temporary or kept file is left.
TEST(System, FilesWrittenTogetherGoInPlaceTogether) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  const std::string earlier_new = "earlier input\n", earlier_tvx = "earlier result\n";
  const std::string input(300, 'i'), result(40000, 'r');
  const auto set_up = [&] {
    for (const char* name : {"job.new", "job.tvx"}) fs::remove_all(name);
    write_all("job.new", earlier_new);
    write_all("job.tvx", earlier_tvx);
  };
  const auto pair = [] { return read_all("job.new") + "|" + read_all("job.tvx"); };
  const auto nothing_left = [] {
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
      if (e.path().string().ends_with("~")) left.push_back(e.path().filename().string());
    return left;
  };
  const auto files = [&] {
    return std::vector<platform::FileText>{{"job.new", input}, {"job.tvx", result}};
  };

  set_up();
  ASSERT_TRUE(platform::write_files_together(files()));
  EXPECT_EQ(pair(), input + "|" + result);
  EXPECT_EQ(nothing_left(), std::vector<std::string>{});

  // Ended while the large result is written: the input stays the earlier one.
  set_up();
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{20000, 20000};
    ::signal(SIGXFSZ, SIG_DFL);
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) platform::write_files_together(files());
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(pair(), earlier_new + "|" + earlier_tvx);

  struct refusal {
    const char* what;
    std::function<void()> make;
    std::string problem;
  };
  const refusal refusals[] = {
      {"a write-protected result", [] { fs::permissions("job.tvx", fs::perms::owner_read); },
       "write-protected"},
      {"a folder at the result's name",
       [] {
         fs::remove("job.tvx");
         fs::create_directory("job.tvx");
       },
       std::strerror(EISDIR)},
      // Which said "No such file or directory", after the input had been put in place.
      {"the result a link to the input",
       [] {
         fs::remove("job.tvx");
         fs::create_symlink("job.new", "job.tvx");
       },
       "it is the same file as job.new"}};
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    set_up();
    r.make();
    const std::string before = read_all("job.new");
    platform::FileSetFailure failure;
    EXPECT_FALSE(platform::write_files_together(files(), &failure));
    EXPECT_EQ(failure.path, "job.tvx");
    EXPECT_EQ(failure.problem, r.problem);
    EXPECT_EQ(read_all("job.new"), before);
    fs::permissions("job.tvx", fs::perms::owner_all);
  }

  // The second rename fails: the first file is put back, or taken away where there was none.
  for (const bool input_existed : {true, false}) {
    SCOPED_TRACE(input_existed ? "an earlier input" : "no earlier input");
    set_up();
    if (!input_existed) fs::remove("job.new");
    fs::remove("job.tvx");
    platform::FileSetReplacement set;
    ASSERT_TRUE(set.prepare(files()));
    fs::create_directory("job.tvx");
    platform::FileSetFailure failure;
    EXPECT_FALSE(set.put_in_place(&failure));
    EXPECT_EQ(failure.path, "job.tvx");
    EXPECT_EQ(failure.problem, std::strerror(EISDIR));
    EXPECT_EQ(failure.new_files, std::vector<std::string>{});
    if (input_existed)
      EXPECT_EQ(read_all("job.new"), earlier_new);
    else
      EXPECT_FALSE(fs::exists(fs::symlink_status("job.new")));
    EXPECT_EQ(nothing_left(), std::vector<std::string>{});
  }
}

// The replacement of a set ended at any moment, by a kill at each of its steps in turn (as it
// puts the set in place, as a rename that fails puts the earlier files back, and as put_back puts
// them back) and at random moments while it replaces the set again and again: the next use of
// either file (recover_file_set) finds the set both earlier or both new, says which, and leaves
// nothing behind. A kill between the renames left the new input beside the earlier result, its
// leftovers deleted without a word by the next replacement.
TEST(System, ASetEndedAtAnyMomentIsFinishedByItsNextUse) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  const std::string earlier_new = "earlier input\n", earlier_tvx = "earlier result\n";
  const std::string input = "input\n" + std::string(300, 'i');
  const std::string result = "result\n" + std::string(3000, 'r');
  const auto pair = [] {
    const std::string tvx = fs::is_directory("job.tvx") ? "(folder)"
                            : fs::exists("job.tvx")     ? read_all("job.tvx")
                                                        : "(none)";
    return (fs::exists("job.new") ? read_all("job.new") : "(none)") + "|" + tvx;
  };
  const auto left = [] {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
      if (e.path().string().ends_with("~")) names.push_back(e.path().filename().string());
    return names;
  };
  static int steps_to_go = 0;
  // In the child: the program killed at its steps_to_go-th step.
  const auto killed_at = [](int step, const std::function<void()>& replace) {
    return platform::testing::killed_in_child([&] {
      steps_to_go = step;
      platform::on_file_set_step_for_testing(+[] {
        if (--steps_to_go == 0) ::raise(SIGKILL);
      });
      replace();
    });
  };
  const auto files = [&] {
    return std::vector<platform::FileText>{{"job.new", input}, {"job.tvx", result}};
  };
  struct way {
    const char* name;
    bool earlier;  // an earlier pair stands
    std::function<void()> replace;
    std::string finished;  // the pair once the replacement has run to its end
  };
  const way ways[] = {
      {"put in place", true, [&] { platform::write_files_together(files()); },
       input + "|" + result},
      {"put in place as the first", false, [&] { platform::write_files_together(files()); },
       input + "|" + result},
      {"a rename that fails",
       true,
       [&] {
         platform::FileSetReplacement set;
         set.prepare(files());
         fs::remove("job.tvx");
         fs::create_directory("job.tvx");
         set.put_in_place();
       },
       earlier_new + "|(folder)"},
      {"put back",
       true,
       [&] {
         platform::FileSetReplacement set;
         if (set.prepare(files()) && set.put_in_place()) set.put_back();
       },
       earlier_new + "|" + earlier_tvx},
  };
  for (const way& w : ways) {
    int step = 1;
    for (;; ++step) {
      SCOPED_TRACE(std::string(w.name) + ", killed at step " + std::to_string(step));
      for (const char* name : {"job.new", "job.tvx"}) fs::remove_all(name);
      if (w.earlier) {
        write_all("job.new", earlier_new);
        write_all("job.tvx", earlier_tvx);
      }
      const std::string before = pair();
      const bool killed = killed_at(step, w.replace);
      // The next use, through either file.
      const FileSetRecovery recovery =
          recover_one(step % 2 == 0 ? "job.new" : "job.tvx");
      if (!killed) {
        // Run to its end: nothing to finish.
        EXPECT_EQ(recovery.outcome, FileSetRecovery::none);
        EXPECT_EQ(pair(), w.finished);
        EXPECT_EQ(left(), std::vector<std::string>{});
        break;
      }
      const std::string now = pair();
      EXPECT_TRUE(now == before || now == input + "|" + result || now == w.finished) << now;
      if (recovery.outcome == FileSetRecovery::completed) {
        EXPECT_EQ(now, input + "|" + result);
      }
      if (recovery.outcome == FileSetRecovery::undone) {
        EXPECT_NE(now, input + "|" + result);
      }
      EXPECT_NE(recovery.outcome, FileSetRecovery::failed) << recovery.problem;
      // A folder in the result's place holds none of its texts: the record is left to the use of
      // the other file, and nothing else of the set is read.
      const bool left_to_other = recovery.outcome == FileSetRecovery::ignored;
      if (left_to_other) {
        EXPECT_EQ(recovery.problem, "job.tvx holds none of the texts that it records");
        EXPECT_EQ(now, earlier_new + "|(folder)");
      }
      if (recovery.outcome != FileSetRecovery::none && !left_to_other) {
        EXPECT_EQ(recovery.paths, (std::vector<std::string>{scratch.path() + "job.new",
                                                            scratch.path() + "job.tvx"}))
            << recovery.problem;
      }
      // A record made under the first file's name alone (ended before its second name was
      // made, when nothing else was) waits for the use of that file, as a fit uses both.
      const FileSetRecovery other =
          recover_one(step % 2 == 0 ? "job.tvx" : "job.new");
      if (recovery.outcome != FileSetRecovery::none && !left_to_other) {
        EXPECT_EQ(other.outcome, FileSetRecovery::none);
      }
      if (left_to_other) {
        EXPECT_NE(other.outcome, FileSetRecovery::ignored) << other.problem;
        EXPECT_NE(other.outcome, FileSetRecovery::failed) << other.problem;
      }
      if (left_to_other && other.outcome == FileSetRecovery::none) {
        // Ended after the other file's record went: the record beside the folder stays, named
        // at every use of the result, for the user to remove.
        EXPECT_EQ(left(), std::vector<std::string>{"job.tvx.set~"});
        fs::remove("job.tvx.set~");
      }
      EXPECT_EQ(pair(), now);
      EXPECT_EQ(left(), std::vector<std::string>{}) << "nothing is left";
    }
    EXPECT_GT(step, 10) << w.name << ": every step was reached";
  }

  // Random kills while the set is replaced again and again, each time with the texts of one
  // round: the next use finds the two files of one round.
  const unsigned seed = 20261215;
  SCOPED_TRACE("random kills, seed " + std::to_string(seed));
  std::mt19937 draw(seed);
  write_all("job.new", "start\n");
  write_all("job.tvx", "start\n");
  std::set<std::string> rounds;
  int interrupted = 0;
  for (int kill = 0; kill < 100; ++kill) {
    // The kill falls a random time after the child's first round, however long the fork and that
    // round took (an instrumented build's child is slow to touch its memory at first).
    int begun[2];
    ASSERT_EQ(::pipe(begun), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(begun[0]);
      for (int round = 0;; ++round) {
        const std::string mark = std::to_string(round) + "\n";
        platform::write_files_together({{"job.new", mark + input}, {"job.tvx", mark + result}});
        if (round == 0 && ::write(begun[1], "b", 1) != 1) ::_exit(1);
      }
    }
    ::close(begun[1]);
    char mark = 0;
    ASSERT_EQ(::read(begun[0], &mark, 1), 1);
    ::close(begun[0]);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(draw));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (const char* name : {"job.tvx", "job.new"}) {
      const FileSetRecovery recovery = recover_one(name);
      EXPECT_NE(recovery.outcome, FileSetRecovery::failed) << recovery.problem;
      if (recovery.outcome != FileSetRecovery::none) ++interrupted;
    }
    const std::string new_text = read_all("job.new"), tvx_text = read_all("job.tvx");
    const std::string round = new_text.substr(0, new_text.find('\n'));
    EXPECT_EQ(round, tvx_text.substr(0, tvx_text.find('\n'))) << "kill " << kill;
    rounds.insert(round);
    EXPECT_EQ(left(), std::vector<std::string>{}) << "kill " << kill;
  }
  EXPECT_GT(rounds.size(), 2u) << "the kills fell in several rounds";
  EXPECT_GT(interrupted, 0) << "some kills fell within a replacement";
}

// A set ended between its renames in a folder that is then copied (or moved): the next use in
// the copy finishes the copy's files and leaves those of the folder it was made in to their own
// next use, which finishes them there. The record named the files by their full paths, and the
// copy's use finished the first folder's files, leaving the copy mixed for good.
TEST(System, ASetLeftInACopiedFolderIsFinishedWhereItIsUsed) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  const auto pair = [](const std::string& folder) {
    return read_all(folder + "/job.new") + "|" + read_all(folder + "/job.tvx");
  };
  const auto left = [](const std::string& folder) {
    int names = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      names += e.path().string().ends_with("~") ? 1 : 0;
    return names;
  };
  static int steps_to_go = 0;
  // The first step from which the record says that every new text is whole: the renames begin.
  for (int step = 1; step < 40; ++step) {
    fs::remove_all("a");
    fs::remove_all("b");
    fs::create_directory("a");
    write_all("a/job.new", "earlier input\n");
    write_all("a/job.tvx", "earlier result\n");
    const bool killed = platform::testing::killed_in_child([&] {
      steps_to_go = step;
      platform::on_file_set_step_for_testing(+[] {
        if (--steps_to_go == 0) ::raise(SIGKILL);
      });
      platform::write_files_together({{"a/job.new", "input\n"}, {"a/job.tvx", "result\n"}});
    });
    ASSERT_TRUE(killed) << "the set was put in place before its renames were reached";
    if (read_all("a/job.new.set~").find("\nwhole\n") == std::string::npos) continue;
    SCOPED_TRACE("killed at step " + std::to_string(step));
    const std::string mixed = pair("a");
    fs::copy("a", "b", fs::copy_options::recursive);
    const FileSetRecovery copy = recover_one("b/job.tvx");
    EXPECT_EQ(copy.outcome, FileSetRecovery::completed) << copy.problem;
    EXPECT_EQ(copy.paths, (std::vector<std::string>{scratch.path() + "b/job.new",
                                                    scratch.path() + "b/job.tvx"}));
    EXPECT_EQ(pair("b"), "input\n|result\n");
    EXPECT_EQ(left("b"), 0);
    EXPECT_EQ(pair("a"), mixed) << "the first folder's files wait for their own use";
    const FileSetRecovery first = recover_one("a/job.new");
    EXPECT_EQ(first.outcome, FileSetRecovery::completed) << first.problem;
    EXPECT_EQ(pair("a"), "input\n|result\n");
    EXPECT_EQ(left("a"), 0);
    return;
  }
  FAIL() << "no step between the renames";
}

// Whatever stands beside a file of a set that no replacement of it made (each kind of
// platform::testing::planted_sets) is left as it stands by the next use of the file, which names
// the record with its folder once and never waits or reads a huge record or file whole; the next
// replacement of the file then takes free names beside it, and changes nothing but the file, or,
// where no name is free, fails naming the file and changes nothing. Such records used to make the
// recovery remove or replace files of the folder and outside it (another user's record too), hang
// on a FIFO, read a 1 GB record or a 16 GiB file whole, and report "undone"; a user's second name
// was removed, a folder at the record's name failed the replacement, and a failure for want of a
// free name named freed memory.
TEST(System, WhatAReplacementDidNotMakeIsLeftAsItStands) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  for (const platform::testing::PlantedSet& planted : platform::testing::planted_sets()) {
    SCOPED_TRACE(planted.what);
    if (planted.gives_files_away && ::geteuid() != 0) continue;
    for (const char* folder : {"job", "outside"}) fs::remove_all(folder);
    fs::create_directory("job");
    fs::create_directory("outside");
    write_all("job/rutile.pcr", "the control file\n");
    write_all("job/rutile.dat", "the data\n");
    write_all("outside/victim.txt", "a file of the user's\n");
    planted.plant(scratch.path() + "job/", "rutile.pcr", "rutile.dat",
                  scratch.path() + "outside/victim.txt");
    const auto before = platform::testing::folder_picture(scratch.path());
    // The file by a path long enough to be held apart from its string, so that a name read
    // from freed memory shows.
    const std::string file = scratch.path() + "job/../job/rutile.pcr";
    const std::optional<std::string> said = platform::testing::in_child_within(10, [&] {
      std::string text;
      platform::FileSetReads reads;
      for (const FileSetRecovery& r : platform::recover_file_set(file, reads)) {
        const platform::FileSetRecoveryWords words = platform::file_set_recovery_words(r);
        text += (r.outcome == FileSetRecovery::ignored ? "ignored: " : "acted: ") + words.who +
                " " + words.what + "\n";
      }
      platform::FileSetFailure failure;
      if (!platform::write_files_together({{file, "the new control file\n"}}, &failure))
        text += "failed: " + failure.path + ": " + failure.problem + "\n";
      return text;
    });
    ASSERT_TRUE(said.has_value()) << "the use did not end within 10 s";
    const std::vector<std::string> lines = platform::split_lines(*said);
    const std::string record = scratch.path() + "job/rutile.pcr.set~";
    if (planted.named) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].rfind("ignored: " + record + " is left as it stands: ", 0), 0u) << *said;
      EXPECT_TRUE(lines[0].ends_with("; no file was changed")) << *said;
    }
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.find(record) != std::string::npos;
                            }),
              planted.named ? 1 : 0)
        << *said;
    for (const std::string& line : lines)
      EXPECT_TRUE(line.starts_with("ignored: ") || (planted.fails && line.starts_with("failed: ")))
          << line;
    const std::vector<std::string> changed = platform::testing::changed_names(
        before, platform::testing::folder_picture(scratch.path()));
    if (planted.fails) {
      EXPECT_EQ(lines.back(), "failed: " + file + ": " + planted.fails);
      EXPECT_EQ(changed, std::vector<std::string>{});
      EXPECT_EQ(read_all("job/rutile.pcr"), "the control file\n");
    } else {
      EXPECT_EQ(changed, std::vector<std::string>{"job/rutile.pcr"});
      EXPECT_EQ(read_all("job/rutile.pcr"), "the new control file\n");
    }
  }
}

// A set that the disk cannot take (here a file-size limit, as a full disk refuses a write) while
// its temporary file or its record is written fails naming the file at fault as it was given,
// with the reason, and leaves every file as it was and nothing beside them. The failure named
// freed memory: its first bytes garbage.
TEST(System, ASetThatTheDiskCannotTakeNamesItsFile) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  fs::create_directory("a folder with a name of some length");
  const std::string input = scratch.path() + "a folder with a name of some length/job.new";
  const std::string result = scratch.path() + "a folder with a name of some length/job.tvx";
  const struct {
    const char* what;
    std::string result_text;  // the input's text is short
    std::string at_fault;
  } cases[] = {
      {"a temporary file", std::string(4096, 'r'), result},
      {"the record", "result\n", input},  // the record is longer than both texts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_all(input, "earlier input\n");
    write_all(result, "earlier result\n");
    const auto before = platform::testing::folder_picture(scratch.path());
    const std::optional<std::string> said =
        platform::testing::in_child_with_file_size_limit(100, [&] {
          platform::FileSetFailure failure;
          if (platform::write_files_together({{input, "input\n"}, {result, c.result_text}},
                                             &failure))
            return std::string("written");
          return failure.path + ": " + failure.problem;
        });
    EXPECT_EQ(said, c.at_fault + ": " + std::strerror(EFBIG));
    EXPECT_EQ(platform::testing::changed_names(before,
                                               platform::testing::folder_picture(scratch.path())),
              std::vector<std::string>{});
  }
}

// A replacement holds its record locked while it stands: the use of its files by another program
// (or another replacement) meanwhile leaves its record and temporary files alone and says that
// another program is replacing them, and a second replacement takes names of its own. The two
// take turns: the first to put its set in place while the other stands gives way, saying why,
// and the other then puts its own in place; each removes only what it made. The second use took
// the first one's set for one left by a program that stopped, removed its temporary files and
// record, and the first one failed for want of them.
TEST(System, AReplacementThatStillStandsIsLeftToIt) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  write_all("job.new", "earlier input\n");
  write_all("job.tvx", "earlier result\n");
  platform::FileSetReplacement first;
  ASSERT_TRUE(first.prepare({{"job.new", "first input\n"}, {"job.tvx", "first result\n"}}));
  const auto prepared = platform::testing::folder_picture(scratch.path());
  for (const char* name : {"job.new", "job.tvx"}) {
    const FileSetRecovery recovery = recover_one(name);
    EXPECT_EQ(recovery.outcome, FileSetRecovery::ignored);
    EXPECT_EQ(platform::file_set_recovery_words(recovery).what,
              "another program is replacing job.new and job.tvx; no file was changed");
  }
  EXPECT_EQ(platform::testing::changed_names(prepared,
                                             platform::testing::folder_picture(scratch.path())),
            std::vector<std::string>{});
  platform::FileSetReplacement second;
  platform::FileSetFailure failure;
  ASSERT_TRUE(second.prepare({{"job.new", "second input\n"}, {"job.tvx", "second result\n"}},
                             &failure))
      << failure.problem;
  EXPECT_EQ(second.recovered().size(), 2u);
  // The second set's names stand: its record, and its temporary files after the first's names.
  for (const char* name : {"job.new.1.set~", "job.tvx.1.set~", "job.new.1.tmp~", "job.tvx.1.tmp~"})
    EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_FALSE(first.put_in_place(&failure));
  EXPECT_EQ(failure.problem, "another program is replacing job.new and job.tvx");
  EXPECT_EQ(read_all("job.new") + read_all("job.tvx"), "earlier input\nearlier result\n");
  for (const char* name : {"job.new.set~", "job.tvx.set~", "job.new.tmp~", "job.tvx.tmp~"})
    EXPECT_FALSE(fs::exists(name)) << name << " is left";
  ASSERT_TRUE(second.put_in_place(&failure)) << failure.problem;
  second.discard();
  EXPECT_EQ(read_all("job.new") + read_all("job.tvx"), "second input\nsecond result\n");
  for (const fs::directory_entry& e : fs::directory_iterator("."))
    EXPECT_FALSE(e.path().string().ends_with("~")) << e.path() << " is left";
}

// Two programs that replace the same files take turns. The first is held at each step of its set
// in turn while the second replaces the files whole: a set of both, a rewrite of one of them, or
// a run's result file (a unit rewritten whole at its close). The second gives way, saying that
// another program is replacing them, whenever the first's record of a file it replaces stands,
// and only then; after both, the files are the first one's whole set, or the second's put in
// place after it, and nothing is left beside them. The second put its
// set in place while the first was held between its renames, and the first then renamed its
// second file over the second's pair: both ended well, and the pair was mixed.
TEST(System, TwoProgramsThatReplaceTheSameFilesTakeTurns) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  const auto second_set = [] {
    platform::FileSetFailure failure;
    if (platform::write_files_together({{"job.new", "second input\n"},
                                        {"job.tvx", "second result\n"}},
                                       &failure))
      return std::string("written");
    return failure.problem;
  };
  const auto second_rewrite = [] {
    std::string problem;
    if (platform::write_file_atomically("job.new", "second input\n", &problem))
      return std::string("written");
    return problem;
  };
  const auto second_unit = [] {
    platform::FileUnits units;
    std::optional<std::string> failure = units.open_or_failure(7, "job.new",
                                                               platform::FileStatus::replace, true);
    if (!failure) failure = units.write_line_or_failure(7, "second input");
    if (!failure) failure = units.close_or_failure(7);
    return failure ? *failure : std::string("written");
  };
  const struct {
    const char* what;
    std::function<std::string()> second;
    const char* refusal;
    std::vector<std::string> replaced;  // the files that the second replaces
    std::string after_both;  // what the pair holds when the second comes after the first
  } cases[] = {
      {"a set of both files", second_set, "another program is replacing job.new and job.tvx",
       {"job.new", "job.tvx"}, "second input\nsecond result\n"},
      {"a rewrite of one file", second_rewrite,
       "another program is replacing job.new and job.tvx", {"job.new"},
       "second input\nfirst result\n"},
      {"a run's result file", second_unit,
       "cannot replace (another program is replacing job.new and job.tvx)", {"job.new"},
       "second input\nfirst result\n"},
  };
  const auto left = [] {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
      if (e.path().string().ends_with("~")) names.push_back(e.path().filename().string());
    return names;
  };
  for (const auto& c : cases) {
    int steps = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE(std::string(c.what) + ", the first held at its step " + std::to_string(step));
      ASSERT_LT(step, 40);
      write_all("job.new", "earlier input\n");
      write_all("job.tvx", "earlier result\n");
      platform::testing::HeldAtStep first(step, [] {
        return platform::write_files_together({{"job.new", "first input\n"},
                                               {"job.tvx", "first result\n"}})
                   ? 0
                   : 1;
      });
      if (!first.held()) {
        EXPECT_EQ(first.go_on(), 0);
        break;
      }
      steps = step;
      // The first's record of a file that the second replaces stands: the second gives way. Once
      // the first's set stands whole (its records going), the second comes after it.
      bool record_stands = false;
      for (const std::string& name : c.replaced)
        record_stands = record_stands || fs::exists(name + ".set~");
      const bool first_whole = read_all("job.new") + read_all("job.tvx") ==
                               "first input\nfirst result\n";
      const std::string said = c.second();
      EXPECT_EQ(said, record_stands ? c.refusal : "written");
      EXPECT_EQ(first.go_on(), 0);
      EXPECT_EQ(read_all("job.new") + read_all("job.tvx"),
                said == "written" && first_whole ? c.after_both
                                                 : std::string("first input\nfirst result\n"));
      EXPECT_EQ(left(), std::vector<std::string>{});
    }
    EXPECT_GT(steps, 8) << c.what << ": every step was reached";
  }
}

// A set that a program left unfinished is not finished while another program replaces its files:
// the recovery leaves its record for a later use, says why, and changes nothing; once that program
// is done, the next use finishes it. It was completed under the other program's renames.
TEST(System, ASetLeftUnfinishedWaitsWhileAnotherProgramReplacesItsFiles) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  write_all("job.new", "earlier input\n");
  write_all("job.tvx", "earlier result\n");
  // Ended between its renames: the input new, the result earlier.
  ASSERT_TRUE(platform::testing::killed_in_child([] {
    platform::on_file_set_step_for_testing(+[] {
      if (read_all("job.new") == "left input\n") ::raise(SIGKILL);
    });
    platform::write_files_together({{"job.new", "left input\n"}, {"job.tvx", "left result\n"}});
  }));
  ASSERT_EQ(read_all("job.new") + read_all("job.tvx"), "left input\nearlier result\n");
  // Another replacement of the files, which looked at their records before the set was left.
  platform::FileSetReplacement other;
  ASSERT_TRUE(other.prepare({{"job.new", "other input\n"}, {"job.tvx", "other result\n"}},
                            nullptr, true));
  const auto before = platform::testing::folder_picture(scratch.path());
  platform::FileSetReads reads;
  // The record left, and the other program's beside it.
  const std::vector<FileSetRecovery> waiting = platform::recover_file_set("job.new", reads);
  ASSERT_EQ(waiting.size(), 2u);
  for (const FileSetRecovery& r : waiting) {
    EXPECT_EQ(r.outcome, FileSetRecovery::ignored);
    EXPECT_EQ(platform::file_set_recovery_words(r).what,
              "another program is replacing job.new and job.tvx; no file was changed");
  }
  EXPECT_EQ(platform::testing::changed_names(before,
                                             platform::testing::folder_picture(scratch.path())),
            std::vector<std::string>{});
  other.discard();
  EXPECT_EQ(recover_one("job.new").outcome, FileSetRecovery::completed);
  EXPECT_EQ(read_all("job.new") + read_all("job.tvx"), "left input\nleft result\n");
}

// A name that a replacement found free may be taken by another program before the replacement
// takes it (two runs replacing the same files at the same moment): the replacement passes over it
// to the next free one of its family, and its record says so, so that a run ended at any step
// after is finished by the names the replacement took, never by the other program's. Such a name
// failed the run ("cannot replace (File exists)").
TEST(System, ANameTakenByAnotherProgramMeanwhileIsPassedOver) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  const std::vector<std::string> others{"job.tvx.set~", "job.new.tmp~", "job.tvx.tmp~",
                                        "job.new.old~", "job.tvx.old~"};
  static bool planted = false;
  static int steps_to_go = 0;
  // Once the first record stands, another program takes every other name of the family's first.
  const auto step = +[] {
    if (!planted && fs::exists("job.new.set~")) {
      planted = true;
      for (const char* name :
           {"job.tvx.set~", "job.new.tmp~", "job.tvx.tmp~", "job.new.old~", "job.tvx.old~"})
        write_all(name, "another program's\n");
    }
    if (planted && --steps_to_go == 0) ::raise(SIGKILL);
  };
  const auto left = [] {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
      if (e.path().string().ends_with("~")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> sorted_others = others;
  std::sort(sorted_others.begin(), sorted_others.end());
  for (int kill = 1;; ++kill) {
    SCOPED_TRACE("killed at the step " + std::to_string(kill) + " after the names were taken");
    ASSERT_LT(kill, 40);
    for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    write_all("job.new", "earlier input\n");
    write_all("job.tvx", "earlier result\n");
    const bool killed = platform::testing::killed_in_child([&] {
      planted = false;
      steps_to_go = kill;
      platform::on_file_set_step_for_testing(step);
      if (!platform::write_files_together({{"job.new", "input\n"}, {"job.tvx", "result\n"}}))
        ::_exit(1);
    });
    // The next use of the pair, which looks at both files' records: the other program's record
    // is left as it stands.
    platform::FileSetReads reads;
    for (const char* name : {"job.new", "job.tvx"})
      for (const FileSetRecovery& recovery : platform::recover_file_set(name, reads)) {
        const bool another_programs = recovery.record == scratch.path() + "job.tvx.set~";
        EXPECT_EQ(recovery.outcome == FileSetRecovery::ignored, another_programs)
            << recovery.record;
        EXPECT_NE(recovery.outcome, FileSetRecovery::failed) << recovery.problem;
      }
    const std::string pair = read_all("job.new") + read_all("job.tvx");
    EXPECT_TRUE(pair == "input\nresult\n" || pair == "earlier input\nearlier result\n") << pair;
    EXPECT_EQ(left(), sorted_others);
    for (const std::string& name : others) EXPECT_EQ(read_all(name), "another program's\n") << name;
    if (!killed) {
      EXPECT_EQ(pair, "input\nresult\n");
      break;
    }
  }
}

// Once its files are renamed into place, a replacement removes what it made beside them by name
// only while each name is still the file it made: another program may have taken the name
// meanwhile (here at the step after the first rename: a temporary file at the name the renamed
// one had, and a record and a second name put in the place of the set's own). A plain run removed
// the temporary file's name after the rename, and so another run's temporary file.
TEST(System, AReplacementRemovesOnlyTheNamesThatAreStillItsOwn) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  write_all("job.new", "earlier input\n");
  write_all("job.tvx", "earlier result\n");
  static bool taken = false;
  taken = false;
  platform::on_file_set_step_for_testing(+[] {
    if (taken || read_all("job.new") != "input\n") return;
    taken = true;
    for (const char* name : {"job.new.tmp~", "job.new.set~", "job.new.old~"}) {
      fs::remove(name);
      write_all(name, "another program's\n");
    }
  });
  const bool written =
      platform::write_files_together({{"job.new", "input\n"}, {"job.tvx", "result\n"}});
  platform::on_file_set_step_for_testing(nullptr);
  EXPECT_TRUE(written);
  EXPECT_TRUE(taken);
  EXPECT_EQ(read_all("job.new") + read_all("job.tvx"), "input\nresult\n");
  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator("."))
    if (e.path().string().ends_with("~")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"job.new.old~", "job.new.set~", "job.new.tmp~"}));
  for (const std::string& name : left) EXPECT_EQ(read_all(name), "another program's\n") << name;
}

// A set put back restores what stood at each name when it renamed over it, decided then: the
// set, held at each step of its replacement while another program's set of the same files is put
// in place whole, then goes on and is put back (as a fit whose listing fails once its pair stands),
// or is ended as its put-back begins and its next use undoes it. The files are after both the
// other program's whole pair where it put its pair in place, and otherwise what stood before both
// (nothing, or the earlier pair), never mixed; nothing is left beside them. The set decided at its
// start that nothing stood: its renames replaced the other program's pair without keeping it, and
// its put-back removed both files; where an earlier pair stood, its record named the earlier texts
// for the second names that held the other's, and the next use could not undo it.
TEST(System, ASetPutBackRestoresWhatStoodWhenItRenamedOverIt) {
  namespace fs = std::filesystem;
  using Held = platform::testing::HeldAtStep;
  platform::testing::ScratchFolder scratch;
  const auto pair = [] {
    const auto text = [](const char* name) { return fs::exists(name) ? read_all(name) : "none\n"; };
    return text("job.new") + text("job.tvx");
  };
  const auto left = [] {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
      if (e.path().string().ends_with("~")) names.push_back(e.path().filename().string());
    return names;
  };
  for (const bool earlier : {false, true}) {
    for (const bool ended : {false, true}) {
      SCOPED_TRACE(std::string(earlier ? "an earlier pair" : "no pair before") +
                   (ended ? ", ended as its put-back begins" : ", put back"));
      int steps = 0;
      for (int step = 1;; ++step) {
        SCOPED_TRACE("held at its step " + std::to_string(step));
        ASSERT_LT(step, 40);
        fs::remove("job.new");
        fs::remove("job.tvx");
        if (earlier) {
          write_all("job.new", "earlier input\n");
          write_all("job.tvx", "earlier result\n");
        }
        const std::string before = pair();
        Held first(step, [ended] {
          platform::FileSetReplacement set;
          if (!set.prepare({{"job.new", "first input\n"}, {"job.tvx", "first result\n"}}) ||
              !set.put_in_place())
            return 1;
          if (ended)
            platform::on_file_set_step_for_testing(+[] {
              if (read_all("job.new.set~").ends_with("undo\n")) ::raise(SIGKILL);
            });
          return set.put_back() ? 0 : 2;
        });
        // Past its last step, it runs whole alone.
        const bool held = first.held();
        if (held) steps = step;
        const bool second_placed =
            held && platform::write_files_together(
                        {{"job.new", "second input\n"}, {"job.tvx", "second result\n"}});
        const std::string after_second = pair();
        const int status = first.go_on();
        if (ended) {
          platform::FileSetReads reads;
          for (const char* name : {"job.new", "job.tvx"})
            for (const platform::FileSetRecovery& r : platform::recover_file_set(name, reads))
              EXPECT_NE(r.outcome, platform::FileSetRecovery::failed) << r.problem;
        }
        EXPECT_TRUE(status == 0 || status == 1 || (ended && status == -1)) << status;
        EXPECT_EQ(pair(), second_placed ? after_second : before);
        if (second_placed) {
          EXPECT_EQ(after_second, "second input\nsecond result\n");
        }
        EXPECT_EQ(left(), std::vector<std::string>{});
        if (!held) break;
      }
      EXPECT_GT(steps, 8) << "every step was reached";
    }
  }
}

// A set whose earlier files cannot all be put back (a rename that fails as it is undone: a folder
// put at a file's name) keeps its record and the second names that hold the earlier texts, so
// that the next use of its files says what they hold, and does not lose an earlier text. The
// record went, and the next use said nothing of the mixed files.
TEST(System, ASetThatCannotBePutBackKeepsItsRecord) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  write_all("job.new", "earlier input\n");
  write_all("job.tvx", "earlier result\n");
  platform::FileSetReplacement set;
  ASSERT_TRUE(set.prepare({{"job.new", "input\n"}, {"job.tvx", "result\n"}}));
  ASSERT_TRUE(set.put_in_place());
  fs::remove("job.tvx");
  fs::create_directories("job.tvx/inside");
  platform::FileSetFailure failure;
  EXPECT_FALSE(set.put_back(&failure));
  EXPECT_EQ(failure.path, "job.tvx");
  EXPECT_EQ(failure.new_files, std::vector<std::string>{"job.tvx"});
  EXPECT_EQ(read_all("job.new"), "earlier input\n");
  for (const char* name : {"job.new.set~", "job.tvx.set~"}) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_EQ(read_all("job.tvx.old~"), "earlier result\n");
  const FileSetRecovery next = recover_one("job.new");
  EXPECT_NE(next.outcome, FileSetRecovery::none);
  EXPECT_NE(next.outcome, FileSetRecovery::ignored) << next.problem;
  // The folder is no text of the result's: its earlier text stays under its second name.
  EXPECT_EQ(read_all("job.tvx.old~"), "earlier result\n");
  EXPECT_FALSE(fs::exists("job.new.set~"));
  EXPECT_FALSE(fs::exists("job.tvx.set~"));
}

// A recovery reads the names of the file asked about first, and no other file of the set unless
// one of them holds a text that the record gives it; a record that gives more text than a set
// holds makes it read nothing. (A record listing a file of the folder with its size made every
// use read it whole.)
TEST(System, ARecoveryReadsOtherFilesOnlyForARecordOfTheFileAsked) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  write_all("rutile.pcr", "the control file\n");
  write_all("rutile.dat", "the data\n");
  const std::string data = platform::testing::recorded_text_of(scratch.path(), "rutile.dat");
  const std::string control = platform::testing::recorded_text_of(scratch.path(), "rutile.pcr");
  const struct {
    const char* what;
    std::string control_line;
    std::string problem;
  } cases[] = {
      {"the control file holds none of its texts",
       "1 0 0 - 17 0123456789abcdef 17 fedcba9876543210 rutile.pcr",
       "rutile.pcr holds none of the texts that it records"},
      {"more text than a set holds", "1 0 0 - 1099511627776 " + control.substr(control.find(' ') + 1) +
                                         " " + control + " rutile.pcr",
       "it records more text than a set can hold (1099511627811 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::write_planted(
        "rutile.pcr.set~",
        platform::testing::set_record_text({c.control_line, "1 0 0 - " + data + " " + data +
                                                                " rutile.dat"},
                                           "whole\nundo\n"));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, "rutile.dat", IN_OPEN | IN_ACCESS), 0);
    const FileSetRecovery recovery = recover_one("rutile.pcr");
    alignas(inotify_event) char buffer[4096];
    EXPECT_LT(::read(watch, buffer, sizeof buffer), 0) << "rutile.dat was opened";
    ::close(watch);
    EXPECT_EQ(recovery.outcome, FileSetRecovery::ignored);
    EXPECT_EQ(recovery.problem, c.problem);
    fs::remove("rutile.pcr.set~");
  }
}

// What the recoveries of one run read stays within one bound, and each file is read once a run
// however many records list it: ten records beside a file, each listing it with its text and a
// file of the folder with its size, make the run read that file once; and a record whose files
// would take the run's reads past the bound is left as it stands, named with why, its files not
// read. Each record read its files again (ten records listing a file just under the bound made
// every run read ten times the bound), and each file's bound was its own.
TEST(System, TheRecoveriesOfARunReadEachFileOnceAndWithinOneBound) {
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  write_all("rutile.dat", "the data\n");
  write_all("rutile.pcr", "the control file\n");
  write_all("member.dat", std::string(1 << 20, 'm'));
  const std::string data = platform::testing::recorded_text_of(scratch.path(), "rutile.dat");
  const std::string control = platform::testing::recorded_text_of(scratch.path(), "rutile.pcr");
  const std::string member = "1048576 0123456789abcdef 0 0000000000000000 member.dat";
  for (int k = 0; k < 10; ++k)
    platform::testing::write_planted(
        "rutile.dat" + platform::testing::family_infix(k) + ".set~",
        platform::testing::set_record_text(
            {"1 " + std::to_string(k) + " 0 - " + data + " 9 fedcba9876543210 rutile.dat",
             "0 0 0 - " + member},
            "whole\n"));
  platform::testing::OpensWatched member_opens("member.dat");
  ASSERT_TRUE(member_opens.watching());
  platform::FileSetReads reads;
  const std::vector<FileSetRecovery> found = platform::recover_file_set("rutile.dat", reads);
  EXPECT_EQ(found.size(), 10u);
  for (const FileSetRecovery& r : found) EXPECT_EQ(r.outcome, FileSetRecovery::ignored);
  EXPECT_EQ(member_opens.opens(), 1) << "member.dat is read once";
  EXPECT_LT(reads.bytes, 2u << 20);

  // (The records stay: their files hold neither all their earlier texts nor all their new ones.)
  // A run that has read all but 64 KiB of its bound: the record beside the control file, which
  // lists the member too, is left as it stands with the member unread, and so are the data
  // file's (as though they had not been read before).
  reads.bytes = platform::kMaxFileSetText - (1 << 16);
  platform::testing::write_planted(
      "rutile.pcr.set~",
      platform::testing::set_record_text(
          {"1 0 0 - " + control + " 9 fedcba9876543210 rutile.pcr", "0 0 0 - " + member},
          "whole\n"));
  reads.sums.clear();
  for (const char* file : {"rutile.pcr", "rutile.dat"}) {
    SCOPED_TRACE(file);
    const std::vector<FileSetRecovery> past = platform::recover_file_set(file, reads);
    ASSERT_FALSE(past.empty());
    for (const FileSetRecovery& r : past) {
      EXPECT_EQ(r.outcome, FileSetRecovery::ignored);
      EXPECT_EQ(platform::file_set_recovery_words(r).what,
                "reading it and its files would pass the 1 GiB that one run reads of sets; no "
                "file was changed");
    }
    EXPECT_LE(reads.bytes, platform::kMaxFileSetText);
  }
  EXPECT_EQ(member_opens.opens(), 0) << "member.dat is not read past the bound";
}

// A record of the set's own whose files do not hold what it says: nothing is said to be completed
// or undone when nothing was. Its temporary files gone (taken away by hand), the files hold their
// earlier texts: the record and the second names go, and the words say that no file had been
// replaced, where they said "completed". Its second names gone too and both files changed by
// hand: no name holds a text that it records, and nothing is done at all.
TEST(System, ARecordWhoseFilesAreNotAsItSaysActsOnNothingItCannotTell) {
  namespace fs = std::filesystem;
  using platform::FileSetRecovery;
  platform::testing::ScratchFolder scratch;
  static int steps_to_go = 0;
  const auto remove_temporaries = [] {
    fs::remove("job.new.tmp~");
    fs::remove("job.tvx.tmp~");
  };
  struct case_t {
    const char* what;
    std::function<void()> change;
    FileSetRecovery::Outcome outcome;
    std::string words;
  };
  const case_t cases[] = {
      {"the temporary files gone", remove_temporaries, FileSetRecovery::cleared,
       "no file had been replaced yet (in " + scratch.path() +
           ": job.new.old~ removed, job.tvx.old~ removed, job.tvx.set~ removed, job.new.set~ "
           "removed)"},
      {"every name but the records gone or changed",
       [&] {
         remove_temporaries();
         fs::remove("job.new.old~");
         fs::remove("job.tvx.old~");
         write_all("job.new", "changed by hand\n");
         write_all("job.tvx", "changed by hand\n");
       },
       FileSetRecovery::ignored,
       "job.tvx holds none of the texts that it records; no file was changed"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.what);
    // Killed once the record says that every new text is whole, before the renames.
    for (int step = 1;; ++step) {
      ASSERT_LT(step, 40);
      for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
      write_all("job.new", "earlier input\n");
      write_all("job.tvx", "earlier result\n");
      ASSERT_TRUE(platform::testing::killed_in_child([&] {
        steps_to_go = step;
        platform::on_file_set_step_for_testing(+[] {
          if (--steps_to_go == 0) ::raise(SIGKILL);
        });
        platform::write_files_together({{"job.new", "input\n"}, {"job.tvx", "result\n"}});
      }));
      if (read_all("job.new.set~").ends_with("whole\n")) break;
    }
    c.change();
    const std::string pair = read_all("job.new") + "|" + read_all("job.tvx");
    const auto before = platform::testing::folder_picture(".");
    const FileSetRecovery r = recover_one("job.tvx");
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(platform::file_set_recovery_words(r).what, c.words);
    EXPECT_EQ(read_all("job.new") + "|" + read_all("job.tvx"), pair);
    if (c.outcome == FileSetRecovery::ignored) {
      EXPECT_EQ(platform::testing::changed_names(before, platform::testing::folder_picture(".")),
                std::vector<std::string>{});
    } else {
      std::vector<std::string> left;
      for (const fs::directory_entry& e : fs::directory_iterator("."))
        if (e.path().string().ends_with("~")) left.push_back(e.path().filename().string());
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }
}

// A copy lands where a rewrite would and as whole: over an existing file with that file's
// permissions (a 0600 file stays 0600), as a new file with the source's within the umask (a
// program stays a program), through a link onto the file it leads to, never onto a
// write-protected file, into a FIFO in place while a program reads it and refused at once when
// none does. A source that is not a regular file is refused; one that tells no size (a /proc
// file) is copied to its end.
TEST(System, ACopyLandsAsARewriteDoes) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  write_all("source", "new program\n");
  fs::permissions("source", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  write_all("old", "an older, longer program\n");
  fs::permissions("old", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(platform::copy_file("source", "old"));
  EXPECT_EQ(read_all("old"), "new program\n");
  EXPECT_EQ(fs::status("old").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  for (const mode_t mask : {022, 077}) {
    SCOPED_TRACE(mask);
    fs::remove("new");
    const mode_t before = ::umask(mask);
    ASSERT_TRUE(platform::copy_file("source", "new"));
    ::umask(before);
    EXPECT_EQ(fs::status("new").permissions(),
              fs::status("source").permissions() & ~static_cast<fs::perms>(mask));
  }

  platform::make_folder("real");
  write_all("real/program", "old\n");
  fs::create_symlink("real/program", "link");
  ASSERT_TRUE(platform::copy_file("source", "link"));
  EXPECT_TRUE(fs::is_symlink("link"));
  EXPECT_EQ(read_all("real/program"), "new program\n");

  write_all("locked", "kept\n");
  fs::permissions("locked", fs::perms::owner_read);
  std::string problem;
  EXPECT_FALSE(platform::copy_file("source", "locked", &problem));
  EXPECT_EQ(problem, "write-protected");
  EXPECT_EQ(read_all("locked"), "kept\n");

  ASSERT_EQ(::mkfifo("unread", 0600), 0) << std::strerror(errno);
  EXPECT_FALSE(platform::copy_file("source", "unread", &problem));
  EXPECT_EQ(problem, "no program reads the FIFO");
  EXPECT_FALSE(platform::copy_file("unread", "copy", &problem));
  EXPECT_EQ(problem, "it is not a regular file");
  EXPECT_FALSE(fs::exists("copy"));
  {
    platform::testing::FifoReaderToTheEnd reader("read");
    ASSERT_TRUE(reader.ready());
    EXPECT_TRUE(platform::copy_file("source", "read"));
    EXPECT_EQ(reader.text(), "new program\n");
    EXPECT_TRUE(fs::is_fifo("read"));
  }

  ASSERT_TRUE(platform::copy_file("/proc/self/status", "status"));
  const std::string status = read_all("status");
  EXPECT_EQ(status.rfind("Name:", 0), 0u) << status;
  EXPECT_NE(status.find("\nnonvoluntary_ctxt_switches:"), std::string::npos) << status;
  for (const char* name : {"old.tmp~", "real/program.tmp~", "link.tmp~", "locked.tmp~", "status.tmp~"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name;
}

// A copy that replaces the name itself (an installed program) makes a new regular file there,
// with the source's permissions within the umask, whatever stood at the name: a file of other
// permissions, a link (its target untouched), a dangling link (nothing made where it leads) or a
// FIFO (not waited for, not written). A write-protected file is still refused.
TEST(System, ACopyThatReplacesTheNameMakesARegularFileThere) {
  namespace fs = std::filesystem;
  using platform::testing::Planted;
  platform::testing::ScratchFolder scratch;
  write_all("kaltrix.new", "new program\n");
  const fs::perms program = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
  fs::permissions("kaltrix.new", program);
  const mode_t before = ::umask(022);
  for (const std::optional<Planted> what : {std::optional<Planted>(), std::optional(Planted::link),
                                            std::optional(Planted::dangling_link),
                                            std::optional(Planted::fifo)}) {
    SCOPED_TRACE(what ? platform::testing::planted_name(*what) : "a file of mode 0600");
    fs::remove_all("bin");
    fs::create_directory("bin");
    std::optional<platform::testing::PlantedAtName> planted;
    if (what) {
      planted.emplace(*what, "bin/kaltrix");
      ASSERT_TRUE(planted->ready());
    } else {
      write_all("bin/kaltrix", "old program\n");
      fs::permissions("bin/kaltrix", fs::perms::owner_read | fs::perms::owner_write);
    }
    std::string problem;
    EXPECT_TRUE(platform::copy_file("kaltrix.new", "bin/kaltrix", &problem,
                                    platform::CopyTarget::replaced))
        << problem;
    if (planted) {
      EXPECT_EQ(planted->harm(), "");
    }
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status("bin/kaltrix")));
    EXPECT_EQ(read_all("bin/kaltrix"), "new program\n");
    EXPECT_EQ(fs::status("bin/kaltrix").permissions(), program);
  }
  ::umask(before);
  fs::permissions("bin/kaltrix", fs::perms::owner_read);
  std::string problem;
  EXPECT_FALSE(platform::copy_file("kaltrix.new", "bin/kaltrix", &problem,
                                   platform::CopyTarget::replaced));
  EXPECT_EQ(problem, "write-protected");
}

// A file that a run reads and writes again: its finished rewrite waits for the run's end, is
// dropped by a failure, and gives way to a later rewrite of the same file.
TEST(FileUnits, DeferredRewriteOfAFileReadReplacesItOnlyAtTheEnd) {
  platform::testing::ScratchFolder scratch;
  write_all("run1.hkl", "input\n");
  platform::FileUnits units;
  EXPECT_FALSE(units.has_read("run1.hkl"));
  ASSERT_TRUE(units.open(15, "run1.hkl", platform::FileStatus::old_file));
  std::string line;
  ASSERT_TRUE(units.read_line(15, line));
  units.close(15);
  EXPECT_TRUE(units.has_read("run1.hkl"));
  EXPECT_FALSE(units.has_read("run2.hkl"));

  for (const bool stopped : {true, false}) {
    SCOPED_TRACE(stopped);
    for (const char* text : {"first output", "second output"}) {
      ASSERT_TRUE(units.open(16, "run1.hkl", platform::FileStatus::unknown, true));
      units.defer_replacement(16);
      units.write_line(16, text);
      units.close(16);
      EXPECT_EQ(read_all("run1.hkl"), "input\n");
    }
    if (stopped)
      units.discard_all();
    else
      units.make_deferred_replacements();
    EXPECT_EQ(read_all("run1.hkl"), stopped ? "input\n" : "second output\n");
    EXPECT_FALSE(platform::file_exists("run1.hkl.tmp~"));
  }
  units.forget_read_files();
  EXPECT_FALSE(units.has_read("run1.hkl"));
}

// The deferred rewrites of a run go in place as one set: a rename that fails after the first was
// made puts the first file back, and the stop says what each file holds; when the first cannot
// be put back either, the stop names it as holding its new text. The rename of the second file
// fails on a folder at the name of its temporary file, made once the first is renamed; its
// earlier file then fails to come back from its second name, replaced by a folder too. The
// second rename used to stop the run saying "the file is left as it was", with the first file
// new.
TEST(FileUnits, DeferredRewritesOfARunGoInPlaceAsOneSet) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  struct way {
    const char* what;
    bool first_kept_lost;  // the first file's earlier text cannot come back
    const char* stop;
    const char* first_after;
  };
  const way ways[] = {
      {"the first file put back", false,
       "I/O error: cannot replace (Not a directory), file run.pcr: run1.hkl and run.pcr are "
       "left as they were",
       "earlier hkl\n"},
      {"the first file not put back", true,
       "I/O error: cannot replace (Not a directory), file run.pcr: run1.hkl holds its new text, "
       "run.pcr is left as it was",
       "new hkl\n"},
  };
  static bool first_kept_lost = false;
  for (const way& w : ways) {
    SCOPED_TRACE(w.what);
    write_all("run1.hkl", "earlier hkl\n");
    write_all("run.pcr", "earlier pcr\n");
    platform::FileUnits units;
    for (const auto& [name, text] :
         {std::pair{"run1.hkl", "new hkl"}, std::pair{"run.pcr", "new pcr"}}) {
      ASSERT_TRUE(units.open(15, name, platform::FileStatus::old_file));
      std::string line;
      ASSERT_TRUE(units.read_line(15, line));
      ASSERT_TRUE(units.open(16, name, platform::FileStatus::unknown, true));
      units.defer_replacement(16);
      units.write_line(16, text);
      units.close(16);
    }
    first_kept_lost = w.first_kept_lost;
    platform::on_file_set_step_for_testing(+[] {
      // Once the renames have begun and the first is made.
      if (!read_all("run.pcr.set~").ends_with("whole\n") || fs::exists("run1.hkl.tmp~") ||
          fs::is_directory("run.pcr.tmp~"))
        return;
      fs::remove("run.pcr.tmp~");
      fs::create_directory("run.pcr.tmp~");
      if (!first_kept_lost) return;
      fs::remove("run1.hkl.old~");
      fs::create_directory("run1.hkl.old~");
    });
    try {
      units.make_deferred_replacements();
      ADD_FAILURE() << "no stop";
    } catch (const platform::FatalStop& stop) {
      EXPECT_EQ(std::string(stop.what()), w.stop);
    }
    platform::on_file_set_step_for_testing(nullptr);
    EXPECT_EQ(read_all("run1.hkl"), w.first_after);
    EXPECT_EQ(read_all("run.pcr"), "earlier pcr\n");
    // A file that could not be put back keeps the set's record, so that the next use of the
    // files says what they hold.
    for (const char* record : {"run1.hkl.set~", "run.pcr.set~"})
      EXPECT_EQ(fs::exists(record), w.first_kept_lost) << record;
    if (w.first_kept_lost) {
      const platform::FileSetRecovery next = recover_one("run.pcr");
      EXPECT_EQ(next.outcome, platform::FileSetRecovery::failed);
      EXPECT_EQ(next.new_files, std::vector<std::string>{scratch.path() + "run1.hkl"});
      for (const char* record : {"run1.hkl.set~", "run.pcr.set~"}) fs::remove(record);
    }
    for (const char* left : {"run.pcr.tmp~", "run1.hkl.old~"}) fs::remove(left);
    for (const fs::directory_entry& e : fs::directory_iterator("."))
      EXPECT_FALSE(e.path().string().ends_with("~")) << e.path() << " is left";
  }
}

// The seam that tests of whole programs use: the next write-out of the named file, here its
// close, fails.
TEST(FileUnits, InjectedCloseFailureActsAsAFullDisk) {
  platform::testing::ScratchFolder scratch;
  write_all("run.pcr", "old\n");
  platform::FileUnits units;
  ASSERT_TRUE(units.open(1, "run.pcr", platform::FileStatus::old_file, true));
  units.fail_next_write_out_for_testing("run.pcr", ENOSPC);
  units.rewind(1);
  units.write_line(1, "new");
  EXPECT_THROW(units.close(1), platform::FatalStop);
  EXPECT_EQ(read_all("run.pcr"), "old\n");
  ASSERT_TRUE(units.open(1, "run.pcr", platform::FileStatus::old_file, true));
  units.rewind(1);
  units.write_line(1, "new");
  units.close(1);  // only the next close fails
  EXPECT_EQ(read_all("run.pcr"), "new\n");
}

// A program that goes on after a failed write (the plotting program) gets the failure as its
// reason where the stop would have ended the program: a FIFO that no program reads (at the open
// of a rewrite, and of a file added to), a write-protected file written where it stands (at the
// open of a file added to or emptied, at the first write of one opened "unknown"; for the
// superuser too, as a rewrite refuses it), a full disk at the close, a folder, a FIFO whose reader
// has left (at the flush that sends a line held in the buffer). The unit is closed then, a
// rewrite leaves its target as it was, and the unit serves again. A FIFO added to was opened at
// its first line, and a write-protected file was written by the superuser.
TEST(FileUnits, AFailedWriteComesBackAsItsReasonAndClosesTheUnit) {
  namespace fs = std::filesystem;
  using platform::FileStatus;
  platform::testing::ScratchFolder scratch;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0) << std::strerror(errno);
  fs::create_directory("folder");
  write_all("bragg.hkl", "the old list\n");
  const std::string no_reader = "cannot write (no program reads the FIFO)";
  platform::FileUnits units;

  EXPECT_EQ(units.open_or_failure(46, "fifo", FileStatus::replace, true), no_reader);
  EXPECT_FALSE(units.is_open(46));
  EXPECT_EQ(units.open_or_failure(46, "folder", FileStatus::append), "cannot open (is a folder)");
  EXPECT_FALSE(units.is_open(46));

  EXPECT_EQ(units.open_or_failure(55, "fifo", FileStatus::append),
            "cannot open (no program reads the FIFO)");
  EXPECT_FALSE(units.is_open(55));

  write_all("protected.out", "the earlier listing\n");
  fs::permissions("protected.out", fs::perms::owner_read);
  for (const FileStatus status : {FileStatus::append, FileStatus::replace}) {
    EXPECT_EQ(units.open_or_failure(55, "protected.out", status), "cannot open (write-protected)");
    EXPECT_FALSE(units.is_open(55));
  }
  ASSERT_EQ(units.open_or_failure(55, "protected.out", FileStatus::unknown), std::nullopt);
  EXPECT_EQ(units.write_line_or_failure(55, "a listing"), "cannot open (write-protected)");
  EXPECT_FALSE(units.is_open(55));
  EXPECT_EQ(read_all("protected.out"), "the earlier listing\n");

  ASSERT_EQ(units.open_or_failure(46, "bragg.hkl", FileStatus::replace, true), std::nullopt);
  units.fail_next_write_out_for_testing("bragg.hkl", ENOSPC);
  EXPECT_EQ(units.write_line_or_failure(46, "the new list"), std::nullopt);
  EXPECT_EQ(units.close_or_failure(46),
            "cannot write (" + std::string(std::strerror(ENOSPC)) + ")");
  EXPECT_FALSE(units.is_open(46));
  EXPECT_EQ(read_all("bragg.hkl"), "the old list\n");
  EXPECT_FALSE(fs::exists("bragg.hkl.tmp~"));

  ASSERT_EQ(units.open_or_failure(46, "bragg.hkl", FileStatus::replace, true), std::nullopt);
  EXPECT_EQ(units.write_line_or_failure(46, "the new list"), std::nullopt);
  EXPECT_EQ(units.close_or_failure(46), std::nullopt);
  EXPECT_EQ(read_all("bragg.hkl"), "the new list\n");

  // The programs ignore SIGPIPE, so that such a write fails as a write.
  const auto broken_pipe = std::signal(SIGPIPE, SIG_IGN);
  platform::testing::FifoReaderThatLeaves reader("pipe");
  ASSERT_TRUE(reader.ready());
  ASSERT_EQ(units.open_or_failure(71, "pipe", FileStatus::append), std::nullopt);
  EXPECT_EQ(units.write_line_or_failure(71, "read"), std::nullopt);
  EXPECT_EQ(units.flush_or_failure(71), std::nullopt);
  EXPECT_EQ(reader.left(), 5) << "the line went out at the flush";
  EXPECT_EQ(units.write_line_or_failure(71, "held"), std::nullopt) << "held in the buffer";
  EXPECT_EQ(units.flush_or_failure(71), "cannot write (" + std::string(std::strerror(EPIPE)) + ")");
  EXPECT_FALSE(units.is_open(71));
  std::signal(SIGPIPE, broken_pipe);
  // A stop that is no failed write stops as before.
  EXPECT_THROW(units.write_line_or_failure(47, "never opened"), platform::FatalStop);
}

// Two programs add to one file (two units of one program here, each with a descriptor of its
// own), and the first fails at a write (a file-size limit) after the second has added its text:
// the first takes its addition back only while the file still ends where the first's last write
// left it, and is still the file it wrote to. Otherwise it leaves the file as it stands, the
// second's text whole, and says why; with nothing between, its addition goes (the file too, where
// it made it). A file put at the name meanwhile takes the failing write, which goes from it
// again. The take-back cut the file back to where it stood before the first began, the second's
// text with it, removed it whole where the first had made it, and cut the file that had taken the
// written one's name.
TEST(FileUnits, ATakeBackCutsOnlyWhatItsOwnAdditionWrote) {
  namespace fs = std::filesystem;
  using platform::FileStatus;
  platform::testing::ScratchFolder scratch;
  const std::string earlier = "the earlier listing\n";
  const std::string first(999, 'a'), second(2999, 'b'), failing(3999, 'c');
  const std::string another = "another program's file\n";
  enum class Between { nothing, an_addition, a_replacement };
  struct Case {
    const char* name;
    bool earlier;  // a file stood before the first began
    Between between;
    std::string after;  // what the file holds after the failure; nothing: no file
    const char* left;   // why the file was left as it stands; "": taken back
  };
  const Case cases[] = {
      {"an addition between, an earlier file", true, Between::an_addition,
       earlier + first + "\n" + second + "\n", "another program has added to the file since"},
      {"an addition between, no earlier file", false, Between::an_addition,
       first + "\n" + second + "\n", "another program has added to the file since"},
      {"nothing between, an earlier file", true, Between::nothing, earlier, ""},
      {"nothing between, no earlier file", false, Between::nothing, "", ""},
      // The failing write goes to the file at the name, which is another program's: what it
      // wrote there goes.
      {"the file replaced between", true, Between::a_replacement, another, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("pattern.out");
    if (c.earlier) write_all("pattern.out", earlier);
    // The first's write fails at the file's end after the second, or within its own text.
    const rlim_t limit = (c.earlier ? earlier.size() : 0) + first.size() + 1 +
                         (c.between == Between::an_addition ? second.size() + 1 : 100);
    const std::optional<std::string> said =
        platform::testing::in_child_with_file_size_limit(limit, [&]() -> std::string {
          platform::FileUnits one, two;
          if (one.open_or_failure(1, "pattern.out", FileStatus::append) ||
              one.write_line_or_failure(1, first) || one.flush_or_failure(1))
            return "the first's text did not go out";
          if (c.between == Between::an_addition &&
              (two.open_or_failure(2, "pattern.out", FileStatus::append) ||
               two.write_line_or_failure(2, second) || two.close_or_failure(2)))
            return "the second's text did not go out";
          if (c.between == Between::a_replacement) {
            write_all("pattern.out.new", another);
            fs::rename("pattern.out.new", "pattern.out");
          }
          std::optional<std::string> failure = one.write_line_or_failure(1, failing);
          if (!failure) failure = one.flush_or_failure(1);
          return failure.value_or("no failure") + "; " + one.left_as_it_stands();
        });
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(*said, "cannot write (" + std::string(std::strerror(EFBIG)) + "); " + c.left);
    if (c.after.empty())
      EXPECT_FALSE(fs::exists("pattern.out"));
    else
      EXPECT_EQ(read_all("pattern.out"), c.after);
  }
}

// A file written anew where it stands (a log's start, a listing) takes its new text whole, or
// keeps what it held byte for byte, under a file-size limit: of 0; within the text where it is
// longer than the earlier file, or shorter; for a program that goes on after the failure and for
// one that stops (kaltrix). A text that fits the limit though the earlier file and the text
// together would not is written, in the same file. No file is left where there was none. The file
// was emptied as the start opened it: every earlier file was lost, left empty or, where the
// program stopped, holding what of the new text the limit let through.
TEST(FileUnits, AFileWrittenAnewTakesItsTextWholeOrKeepsWhatItHeld) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  const std::string text(499, 't');  // a line of 500 bytes
  struct Case {
    const char* name;
    std::size_t earlier;  // the earlier file's size; 0: none
    rlim_t limit;
    bool stops = false;  // the program stops at the failure
    bool written = false;
  };
  const Case cases[] = {
      {"a limit of 0", 1000, 0},
      {"a limit of 0, the program stops", 1000, 0, true},
      {"no earlier file, a limit of 0", 0, 0},
      {"a limit within the text, a shorter earlier file", 100, 300},
      {"a limit within the text, a longer earlier file", 1000, 300},
      {"a limit within the text, a longer earlier file, the program stops", 1000, 300, true},
      {"a limit that the text fits, not with the earlier file", 1000, 600, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("listing.out");
    const std::string earlier = c.earlier > 0 ? std::string(c.earlier - 1, 'e') + "\n" : "";
    if (c.earlier > 0) write_all("listing.out", earlier);
    struct stat before {};
    const bool stood = ::stat("listing.out", &before) == 0;
    const std::optional<std::string> said =
        platform::testing::in_child_with_file_size_limit(c.limit, [&]() -> std::string {
          platform::FileUnits units;
          if (c.stops) {
            try {
              units.open_or_stop(1, "listing.out", platform::FileStatus::replace);
              units.write_line(1, text);
              units.close(1);
              return "written";
            } catch (const platform::FatalStop& stop) {
              return stop.what();
            }
          }
          std::optional<std::string> failure =
              units.open_or_failure(1, "listing.out", platform::FileStatus::replace);
          if (!failure) failure = units.write_line_or_failure(1, text);
          if (!failure) failure = units.close_or_failure(1);
          return failure.value_or("written");
        });
    ASSERT_TRUE(said.has_value());
    if (c.written) {
      EXPECT_EQ(*said, "written");
      EXPECT_EQ(read_all("listing.out"), text + "\n");
      struct stat after {};
      ASSERT_EQ(::stat("listing.out", &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "written where it stands";
      continue;
    }
    EXPECT_NE(said->find("cannot write (" + std::string(std::strerror(EFBIG)) + ")"),
              std::string::npos)
        << *said;
    if (stood)
      EXPECT_EQ(read_all("listing.out"), earlier);
    else
      EXPECT_FALSE(fs::exists("listing.out"));
  }
}

// An addition holds its file locked (flock) as every writer of the suite does: each write-out
// while it writes (one that comes while another program holds the lock waits for it, and then
// goes after that program's text), and a write that fails (a file-size limit) from the failure
// until its take-back, so that no other program's addition comes between the two. Another
// descriptor of the file finds it free, then locked, then free again, and the take-back leaves
// the earlier text and the other program's. A write that stops the program lets the file go.
TEST(FileUnits, AnAdditionHoldsItsFileLockedAsItWritesAndUntilItsTakeBack) {
  platform::testing::ScratchFolder scratch;
  const std::string earlier = "the earlier listing\n", others = "another program's text\n";
  write_all("pattern.out", earlier);
  const std::optional<std::string> seen = platform::testing::in_child_with_file_size_limit(
      earlier.size() + others.size() + 10, [&] {
        const int other = ::open("pattern.out", O_WRONLY | O_APPEND | O_CLOEXEC);
        const auto lock = [other] {
          if (::flock(other, LOCK_EX | LOCK_NB) != 0) return std::string("locked");
          ::flock(other, LOCK_UN);
          return std::string("free");
        };
        std::optional<platform::FileAddition> added =
            platform::FileAddition::open("pattern.out", platform::FileAddition::Start::at_end);
        if (!added) return std::string("not opened");
        ::flock(other, LOCK_EX);
        bool written = false;
        std::atomic<bool> returned = false;
        std::thread adding([&] {
          std::size_t sent = 0;
          written = added->write_out("five\n", 5, sent);
          returned = true;
        });
        // Still waiting a while later (a write-out takes well under that), within its wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::string found = returned ? "did not wait" : "waited";
        if (::write(other, others.data(), others.size()) != static_cast<ssize_t>(others.size()))
          return std::string("the other program's text did not go out");
        ::flock(other, LOCK_UN);
        adding.join();
        found += written ? ", written, " : ", failed, ";
        found += lock();
        const std::string more(100, 'x');
        std::size_t sent = 0;
        found += added->write_out(more.data(), more.size(), sent) ? ", written, " : ", failed, ";
        found += lock();
        const std::optional<std::string> left = added->take_back();
        found += ", " + left.value_or("taken back") + ", " + lock();
        // A write that stops the program (as kaltrix stops) takes nothing back: its file is let
        // go at once, while the stop is shown.
        platform::FileUnits units;
        if (!units.open(7, "pattern.out", platform::FileStatus::append)) return found;
        try {
          units.write_line(7, std::string(std::size_t{1} << 17, 'y'));
          found += ", not stopped";
        } catch (const platform::FatalStop&) {
          found += ", stopped, " + lock();
        }
        return found;
      });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, "waited, written, free, failed, locked, taken back, free, stopped, free");
  EXPECT_EQ(read_all("pattern.out").substr(0, earlier.size() + others.size()), earlier + others);
}

// A lock that another program holds past the writer's wait (a program of the suite holds it for
// a write-out and its take-back only) is not waited for without end: the addition, the file
// emptied for a text written anew, and a take-back each give up, naming why, and the file keeps
// what it held. Once let go, the file takes the addition.
TEST(FileUnits, ALockThatAnotherProgramKeepsIsWaitedForNoLongerThanTheWait) {
  platform::testing::ScratchFolder scratch;
  const std::string earlier = "the earlier listing\n";
  write_all("pattern.out", earlier);
  const int other = ::open("pattern.out", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  platform::set_lock_wait_for_testing(std::chrono::milliseconds(50));
  platform::FileUnits units;
  ASSERT_TRUE(units.open(7, "pattern.out", platform::FileStatus::append));
  EXPECT_EQ(units.write_line_or_failure(7, "an addition"), std::nullopt);
  EXPECT_EQ(units.close_or_failure(7), "cannot write (another program holds it locked)");
  EXPECT_FALSE(units.open(8, "pattern.out", platform::FileStatus::replace));
  EXPECT_EQ(units.last_error(), "another program holds it locked");
  std::optional<platform::FileAddition> added =
      platform::FileAddition::open("pattern.out", platform::FileAddition::Start::at_end);
  ASSERT_TRUE(added.has_value());
  std::size_t sent = 0;
  EXPECT_FALSE(added->write_out("more\n", 5, sent));
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(sent, 0u);
  EXPECT_EQ(read_all("pattern.out"), earlier);
  ::flock(other, LOCK_UN);
  EXPECT_TRUE(added->write_out("more\n", 5, sent));
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(added->take_back(), "another program holds the file locked");
  EXPECT_EQ(read_all("pattern.out"), earlier + "more\n");
  ::close(other);
  ASSERT_TRUE(units.open(7, "pattern.out", platform::FileStatus::append));
  EXPECT_EQ(units.write_line_or_failure(7, "an addition"), std::nullopt);
  EXPECT_EQ(units.close_or_failure(7), std::nullopt);
  EXPECT_EQ(read_all("pattern.out"), earlier + "more\nan addition\n");
  platform::set_lock_wait_for_testing(platform::kLockWait);
}

// Two programs add to one file where it stands, each in three write-outs of a line; one of them
// fails at its third (a file-size limit at the file's size) and takes back what it added. The
// first is held at every step of its addition (its open, each write-out before and after it, the
// failure with its file locked, its take-back), and the second, started then, runs whole or is
// held in turn at each of its own steps while the first goes on to its end; then the second goes
// on. Whatever the order, the file at the name ends holding the earlier text, every line of a
// program that did not fail once and whole, and of the program that failed nothing, or each of
// its lines once where another program's text came after it (the file then left as it stands).
// The first, made the file and held before its first write, took the second's text for its own
// and removed the file with it at its take-back; a program that had opened the file before
// another's take-back removed it wrote its whole text into the removed file.
TEST(FileUnits, AnotherProgramsTextLandsInTheFileAtItsNameWhateverTheOrder) {
  namespace fs = std::filesystem;
  using Held = platform::testing::HeldAtStep;
  platform::testing::ScratchFolder scratch;
  const std::string earlier = "the earlier listing\n";
  const auto lines_of = [](char program) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 3; ++k)
      lines.push_back(std::string(1, program) + "'s line " + std::to_string(k) + "\n");
    return lines;
  };
  // One program: what it said goes to <program>.said.
  const auto program = [&](char name, bool fails) {
    platform::fail_refused_writes();
    platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
    platform::FileUnits units;
    std::optional<std::string> failure =
        units.open_or_failure(1, "pattern.out", platform::FileStatus::append);
    const std::vector<std::string> lines = lines_of(name);
    for (std::size_t k = 0; k < lines.size() && !failure; ++k) {
      if (fails && k + 1 == lines.size()) {
        struct stat there {};
        const rlim_t size = ::stat("pattern.out", &there) == 0 ? there.st_size : 0;
        const rlimit limit{size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      failure = units.write_line_or_failure(1, lines[k].substr(0, lines[k].size() - 1));
      if (!failure) failure = units.flush_or_failure(1);
    }
    if (!failure) failure = units.close_or_failure(1);
    std::ofstream(std::string(1, name) + ".said")
        << (failure ? "failed; " + units.left_as_it_stands() + " (" + *failure + ")" : "whole");
    return 0;
  };
  const auto said = [&](char name) {
    const std::string text = read_all(std::string(1, name) + ".said");
    fs::remove(std::string(1, name) + ".said");
    return text;
  };
  // The file holds the earlier text, then each line of a program whole, once or not at all (not
  // at all for a program that took its addition back, once for one that ended whole), and
  // nothing else.
  const auto expect_file = [&](bool with_earlier, const std::string& first_said,
                               const std::string& second_said) {
    const std::string text = read_all("pattern.out");
    std::size_t held = 0;
    if (with_earlier) {
      EXPECT_TRUE(text.starts_with(earlier)) << text;
      held += earlier.size();
    }
    for (const auto& [name, outcome] : {std::pair{'X', first_said}, std::pair{'Y', second_said}}) {
      for (const std::string& line : lines_of(name)) {
        const std::size_t at = text.find(line);
        const bool once = at != std::string::npos && text.find(line, at + 1) == std::string::npos;
        if (at != std::string::npos) held += line.size();
        if (outcome == "whole")
          EXPECT_TRUE(once) << line << " is not whole once in " << text;
        else if (outcome.starts_with("failed;  ("))
          EXPECT_EQ(at, std::string::npos) << line << " was not taken back from " << text;
        else
          EXPECT_TRUE(at == std::string::npos || once) << line << " in " << text;
      }
    }
    EXPECT_EQ(text.size(), held) << text;
  };
  for (const bool with_earlier : {false, true}) {
    for (const char failing : {'X', 'Y'}) {
      SCOPED_TRACE(std::string(with_earlier ? "an earlier file, " : "no earlier file, ") +
                   failing + " fails");
      int first_steps = 0;
      for (int j = 1; first_steps == j - 1; ++j) {
        ASSERT_LT(j, 20);
        int second_steps = 0;
        for (int k = 0;; ++k) {
          SCOPED_TRACE("the first held at its step " + std::to_string(j) +
                       ", the second at its step " + std::to_string(k));
          ASSERT_LT(k, 20);
          fs::remove("pattern.out");
          if (with_earlier) write_all("pattern.out", earlier);
          Held first(j, [&] { return program('X', failing == 'X'); }, Held::Steps::of_additions);
          if (!first.held()) {
            EXPECT_EQ(first.go_on(), 0);
            said('X');
            break;
          }
          first_steps = j;
          bool second_held = true;
          if (k == 0) {
            Held second(0, [&] { return program('Y', failing == 'Y'); });
            EXPECT_EQ(second.go_on(), 0);
            EXPECT_EQ(first.go_on(), 0);
          } else {
            Held second(k, [&] { return program('Y', failing == 'Y'); },
                        Held::Steps::of_additions);
            second_held = second.held();
            if (second_held) second_steps = k;
            // Not held: it has run whole already, as at k = 0.
            if (!second_held) {
              EXPECT_EQ(second.go_on(), 0);
            }
            EXPECT_EQ(first.go_on(), 0);
            EXPECT_EQ(second.go_on(), second_held ? 0 : -1);
          }
          const std::string first_said = said('X'), second_said = said('Y');
          expect_file(with_earlier, first_said, second_said);
          // The program that did not fail ended whole unless the other held the file locked.
          const std::string& whole = failing == 'X' ? second_said : first_said;
          EXPECT_TRUE(whole == "whole" || whole.find("locked") != std::string::npos) << whole;
          if (!second_held) break;
        }
        if (j == 1) {
          EXPECT_GE(second_steps, 7) << "every step of the second was reached";
        }
      }
      EXPECT_GE(first_steps, 7) << "every step of the first was reached";
    }
  }
}

// What takes the name of a file being added to, once the file has gone (another program's
// take-back removed it), is written only when it is a regular file of the user's own: a link put
// at the name (to a file of the user's), a FIFO that a program reads, or another user's file
// fails the write and is left as it is; a file of the user's own takes the text.
TEST(FileUnits, WhatTakesTheNameOfAFileAddedToIsWrittenOnlyWhenItIsTheUsersOwn) {
  namespace fs = std::filesystem;
  using platform::testing::Planted;
  platform::testing::ScratchFolder scratch;
  enum class Taking { link, fifo, others_file, own_file };
  for (const Taking taking : {Taking::link, Taking::fifo, Taking::others_file, Taking::own_file}) {
    SCOPED_TRACE(static_cast<int>(taking));
    if (taking == Taking::others_file && ::geteuid() != 0) continue;  // only root gives files away
    for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    std::optional<platform::FileAddition> added =
        platform::FileAddition::open("pattern.out", platform::FileAddition::Start::at_end);
    ASSERT_TRUE(added.has_value());
    std::size_t sent = 0;
    ASSERT_TRUE(added->write_out("one\n", 4, sent));
    fs::remove("pattern.out");
    std::optional<platform::testing::PlantedAtName> planted;
    const std::string others = "another user's file\n";
    switch (taking) {
      case Taking::link: planted.emplace(Planted::link, "pattern.out"); break;
      case Taking::fifo: planted.emplace(Planted::fifo, "pattern.out"); break;
      case Taking::others_file:
        write_all("pattern.out", others);
        fs::permissions("pattern.out", fs::perms::all);
        ASSERT_EQ(::chown("pattern.out", 65534, 65534), 0);
        break;
      case Taking::own_file: write_all("pattern.out", "the user's\n"); break;
    }
    ASSERT_TRUE(!planted || planted->ready());
    const bool written = added->write_out("two\n", 4, sent);
    added->close();
    EXPECT_EQ(written, taking == Taking::own_file);
    if (planted) {
      EXPECT_EQ(planted->harm(), "");
    }
    if (taking == Taking::others_file) {
      EXPECT_EQ(read_all("pattern.out"), others);
    }
    if (taking == Taking::own_file) {
      EXPECT_EQ(read_all("pattern.out"), "the user's\ntwo\n");
    }
  }
}

// What took the name of a file being added to is refused in the words of the suite's other
// refusals, and the take-back opens none of it: a link (its file held locked by another program),
// a FIFO that a program reads, a folder, the user's own write-protected file, another user's file.
// The unit's failure said the system's words ("Invalid argument", "Too many levels of symbolic
// links"), and its take-back opened the link's file, waited for its lock and said that another
// program held the file locked.
TEST(FileUnits, WhatTookTheNameOfAnAdditionIsRefusedInTheSuitesWordsAndNotOpenedAgain) {
  namespace fs = std::filesystem;
  using platform::testing::Planted;
  platform::testing::ScratchFolder scratch;
  platform::set_lock_wait_for_testing(std::chrono::milliseconds(300));
  const struct {
    const char* what;
    std::optional<Planted> planted;
    const char* words;
  } cases[] = {
      {"a link", Planted::link, "it is a symbolic link"},
      {"a FIFO", Planted::fifo, "it is a FIFO"},
      {"a folder", Planted::folder, "it is a folder"},
      {"a write-protected file", std::nullopt, "write-protected"},
      {"another user's file", std::nullopt, "it belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool others = std::string(c.words) == "it belongs to another user";
    if (others && ::geteuid() != 0) continue;  // only root gives files away
    for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    platform::FileUnits units;
    ASSERT_EQ(units.open_or_failure(1, "pattern.out", platform::FileStatus::append), std::nullopt);
    ASSERT_EQ(units.write_line_or_failure(1, "one"), std::nullopt);
    ASSERT_EQ(units.flush_or_failure(1), std::nullopt);
    fs::remove("pattern.out");
    std::optional<platform::testing::PlantedAtName> planted;
    int locked = -1;
    if (c.planted) {
      planted.emplace(*c.planted, "pattern.out");
      ASSERT_TRUE(planted->ready());
      if (*c.planted == Planted::link) {
        locked = ::open("pattern.out.victim", O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(locked, LOCK_EX), 0);
      }
    } else {
      write_all("pattern.out", "the file now at the name\n");
      fs::permissions("pattern.out", others ? fs::perms::all : fs::perms::owner_read);
      if (others) {
        ASSERT_EQ(::chown("pattern.out", 65534, 65534), 0);
      }
    }
    ASSERT_EQ(units.write_line_or_failure(1, "two"), std::nullopt);
    EXPECT_EQ(units.flush_or_failure(1), "cannot write (" + std::string(c.words) + ")");
    EXPECT_EQ(units.left_as_it_stands(), "the file has been replaced or removed since");
    if (locked >= 0) ::close(locked);
    if (planted) {
      EXPECT_EQ(planted->harm(), "");
    } else {
      EXPECT_EQ(read_all("pattern.out"), "the file now at the name\n");
    }
  }
  platform::set_lock_wait_for_testing(platform::kLockWait);
}

// A text added to a file begins on a line of its own: after a last line without its end, that
// end comes first, and a failure takes it back with the text.
TEST(FileUnits, AnAddedTextBeginsOnALineOfItsOwn) {
  platform::testing::ScratchFolder scratch;
  const struct {
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {std::nullopt, "new\n"}, {"", "new\n"}, {"old\n", "old\nnew\n"}, {"old", "old\nnew\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.value_or("(none)"));
    std::filesystem::remove("added.txt");
    if (c.before) write_all("added.txt", *c.before);
    EXPECT_FALSE(platform::add_to_file("added.txt", "new\n").has_value());
    EXPECT_EQ(read_all("added.txt"), c.after);
  }
  write_all("added.txt", "old");
  platform::fail_refused_writes();
  rlimit kept{};
  ::getrlimit(RLIMIT_FSIZE, &kept);
  const rlimit limit{4, kept.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const std::optional<platform::AdditionFailure> failure = platform::add_to_file("added.txt", "new\n");
  ::setrlimit(RLIMIT_FSIZE, &kept);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->problem, std::strerror(EFBIG));
  EXPECT_EQ(failure->left, "");
  EXPECT_EQ(read_all("added.txt"), "old");
}

// A failed addition waits for its file's lock once: once a wait has run out (another program
// keeps the lock), its take-back tries the lock and, finding it kept, leaves the file as it
// stands at once, rather than wait again. The other program lets the lock go a while after the
// take-back began (well within a second wait): the addition still stands. The take-back waited a
// second time, and cut the file.
TEST(FileUnits, AFailedAdditionWaitsForTheLockOnce) {
  platform::testing::ScratchFolder scratch;
  const std::string earlier = "the earlier listing\n";
  write_all("pattern.out", earlier);
  platform::set_lock_wait_for_testing(std::chrono::milliseconds(2000));
  std::optional<platform::FileAddition> added =
      platform::FileAddition::open("pattern.out", platform::FileAddition::Start::at_end);
  ASSERT_TRUE(added.has_value());
  std::size_t sent = 0;
  ASSERT_TRUE(added->write_out("mine\n", 5, sent));
  static int other = -1;
  other = ::open("pattern.out", O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_FALSE(added->write_out("more\n", 5, sent));
  EXPECT_EQ(errno, EBUSY);
  static std::thread letting_go;
  platform::on_file_addition_step_for_testing(+[] {
    if (letting_go.joinable()) return;
    letting_go = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      ::flock(other, LOCK_UN);
    });
  });
  EXPECT_EQ(added->take_back(), "another program holds the file locked");
  platform::on_file_addition_step_for_testing(nullptr);
  letting_go.join();
  ::close(other);
  platform::set_lock_wait_for_testing(platform::kLockWait);
  EXPECT_EQ(read_all("pattern.out"), earlier + "mine\n");
}

TEST(FileUnits, FolderIsRefusedAndTheTextIsTheFile) {
  platform::testing::ScratchFolder scratch;
  platform::FileUnits units;
  std::filesystem::create_directory("folder");
  for (const auto status : {platform::FileStatus::old_file, platform::FileStatus::unknown}) {
    EXPECT_FALSE(units.open(1, "folder", status));
    EXPECT_FALSE(units.is_open(1));
    try {
      units.open_or_stop(1, "folder", status);
      ADD_FAILURE() << "a folder opened as a file";
    } catch (const platform::FatalStop& stop) {
      EXPECT_STREQ(stop.what(), "Error opening file folder on unit 1: is a folder");
    }
  }
  write_all("data.txt", "one\r\ntwo\n\nfour");
  ASSERT_TRUE(units.open(1, "data.txt", platform::FileStatus::old_file));
  std::string line;
  ASSERT_TRUE(units.read_line(1, line));
  EXPECT_EQ(line, "one");
  EXPECT_EQ(units.text(1), "one\r\ntwo\n\nfour");
  EXPECT_EQ(units.lines_read(1), 1);
  ASSERT_TRUE(units.read_line(1, line));
  EXPECT_EQ(line, "two");
}

// The memory of this process in RAM, in KiB.
long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A file of many short lines costs its unit about its size, however it is read: its lines are
// found as they are read, with no table of them beside the text (16 bytes a line took 17 times
// the size of a file of empty lines).
TEST(FileUnits, FileOfManyShortLinesTakesAboutItsSize) {
  platform::testing::ScratchFolder scratch;
  constexpr std::size_t kLines = std::size_t{4} << 20;
  write_all("lines.dat", "title\n" + std::string(kLines, '\n'));
  using Reading = void (*)(platform::FileUnits&);
  const std::pair<const char*, Reading> readings[] = {
      {"line by line", [](platform::FileUnits& units) {
         for (std::string line; units.read_line(1, line);) {
         }
       }},
      {"the rest at once", [](platform::FileUnits& units) { units.read_remaining_lines(1); }},
      {"the whole text", [](platform::FileUnits& units) { units.text(1); }},
  };
  for (const auto& [name, reading] : readings) {
    SCOPED_TRACE(name);
    platform::FileUnits units;
    ASSERT_TRUE(units.open(1, "lines.dat", platform::FileStatus::old_file));
    const long before = resident_kib();
    reading(units);
    EXPECT_LT(resident_kib() - before, 3 * static_cast<long>(kLines >> 10));
    if (units.lines_read(1) > 0) {
      EXPECT_EQ(units.lines_read(1), static_cast<int>(kLines) + 1);
    }
  }
}

// The reads this process has made so far: its read calls and the bytes they gave, as the system
// counts them; nothing where it does not say. The counts are taken with one read call of their
// own, which the next counts include: `since` leaves it out.
struct ReadCounts {
  long long calls = 0;
  long long bytes = 0;
  long long own_bytes = 0;  // what the read of the counts gave

  ReadCounts since(const ReadCounts& before) const {
    return {calls - before.calls - 1, bytes - before.bytes - before.own_bytes, 0};
  }
};

std::optional<ReadCounts> read_counts() {
  const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[512];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  text[got] = '\0';
  ReadCounts counts;
  counts.own_bytes = got;
  const char* calls = std::strstr(text, "syscr: ");
  const char* bytes = std::strstr(text, "rchar: ");
  if (calls == nullptr || bytes == nullptr) return std::nullopt;
  counts.calls = std::atoll(calls + 7);
  counts.bytes = std::atoll(bytes + 7);
  return counts;
}

// A file of known size costs one read, of its size and one byte more, and gives a text of
// exactly its size, whichever reader takes it; a larger file is read in pieces into the same
// room. The bytes are the file's, line ends, NUL bytes and a missing last line end included.
TEST(System, FileOfKnownSizeIsReadInOneReadToItsSize) {
  platform::testing::ScratchFolder scratch;
  std::string control;
  for (int i = 0; control.size() < 2000; ++i)
    control += "! Line " + std::to_string(i) + " of a control file\r\n";
  control += "last line without its end";
  std::string lines_with_nul;
  for (int i = 0; i < 3000; ++i) lines_with_nul += "12.5 " + std::to_string(i) + '\0' + "\n";
  std::string mebibyte_and_one;
  while (mebibyte_and_one.size() < (std::size_t{1} << 20))
    mebibyte_and_one += std::string(1023, 'y') + "\n";
  mebibyte_and_one += 'z';
  std::string large;  // several pieces
  while (large.size() < (std::size_t{9} << 20)) large += std::string(999, 'x') + "\n";
  const struct {
    const char* name;
    std::string text;
    bool one_read;
  } cases[] = {
      {"a control file", control, true},
      {"NUL bytes in lines", lines_with_nul, true},
      {"a mebibyte and one byte", mebibyte_and_one, true},
      {"nine mebibytes", large, false},
  };
  using Reader = bool (*)(const std::string&, std::string&);
  const std::pair<const char*, Reader> readers[] = {
      {"text", [](const std::string& path, std::string& text) {
         return platform::read_text_file(path, text);
       }},
      {"whole", platform::read_whole_file},
  };
  for (const auto& c : cases) {
    write_all("case.txt", c.text);
    for (const auto& [reader_name, reader] : readers) {
      SCOPED_TRACE(std::string(c.name) + ", " + reader_name);
      std::string text(5000, 's');  // a string with room of its own keeps none of it
      const std::optional<ReadCounts> before = read_counts();
      ASSERT_TRUE(reader("case.txt", text));
      const std::optional<ReadCounts> after = read_counts();
      EXPECT_TRUE(text == c.text) << "read " << text.size() << " of " << c.text.size() << " bytes";
      EXPECT_EQ(text.capacity(), c.text.size());
      if (before && after) {
        const ReadCounts read = after->since(*before);
        EXPECT_EQ(read.bytes, static_cast<long long>(c.text.size()));
        if (c.one_read) {
          EXPECT_EQ(read.calls, 1);
        }
      }
    }
  }
}

// A pipe and a /proc file, whose size the system does not tell, are read as they come: the text
// is whole and keeps no room beyond its end, and the bound of a line holds there too.
TEST(System, FileOfUnknownSizeIsReadAsItComes) {
  platform::testing::ScratchFolder scratch;
  std::string lines;  // more than a pipe holds at once
  for (int i = 0; i < 20000; ++i) lines += std::to_string(i) + " 1.25 0.5\n";
  const std::string long_line = "title\n" + std::string(platform::kMaxLineLength + 1, 'b') + "\n";
  ASSERT_EQ(::mkfifo("pipe", 0600), 0) << std::strerror(errno);
  const struct {
    std::string sent;
    int long_line;  // 0: read whole
  } cases[] = {{lines, 0}, {long_line, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.long_line);
    std::thread writer([&c] { std::ofstream("pipe", std::ios::binary) << c.sent; });
    std::string text;
    int long_line_number = -1;
    const bool read = platform::read_text_file("pipe", text, &long_line_number);
    writer.join();
    EXPECT_EQ(read, c.long_line == 0);
    EXPECT_EQ(long_line_number, c.long_line);
    const std::string kept = c.long_line == 0 ? c.sent : "title\n";
    EXPECT_TRUE(text == kept) << "read " << text.size() << " of " << kept.size() << " bytes";
    if (c.long_line == 0) {
      EXPECT_EQ(text.capacity(), text.size());
    }
  }
  std::string status;
  ASSERT_TRUE(platform::read_text_file("/proc/self/status", status));
  EXPECT_EQ(status.rfind("Name:", 0), 0u) << status.substr(0, 40);
  EXPECT_EQ(status.back(), '\n');
  EXPECT_EQ(status.capacity(), status.size());
}

// Lines up to the bound are read, however they end and wherever they fall in the pieces the file
// is read in; the first longer line stops the reading, named by its number, with the lines before
// it kept.
TEST(System, TextFileLinesAreBounded) {
  platform::testing::ScratchFolder scratch;
  constexpr std::size_t K = platform::kMaxLineLength;
  const std::string at_bound(K, 'a'), over(K + 1, 'b');
  // About 1.05 MB of 1000-character lines: one of them straddles the first megabyte.
  std::string lines_past_a_megabyte;
  for (int i = 0; i < 1048; ++i) lines_past_a_megabyte += std::string(1000, 'c') + '\n';
  // About 4.19 MB: the next line straddles the fourth megabyte.
  std::string lines_to_four_mebibytes;
  for (int i = 0; i < 4190; ++i) lines_to_four_mebibytes += std::string(1000, 'd') + '\n';
  struct Case {
    std::string before;  // the lines kept
    std::string rest;
    int long_line;       // 0: read whole
  } cases[] = {
      {at_bound + "\r\n" + at_bound + "\n" + at_bound, "", 0},
      {at_bound + "\r", "", 0},
      {"title\n", over + "\nnext\n", 2},
      {"title\r\n\n", over, 3},
      {"", over + "\r\n", 1},
      {"", std::string(3 << 20, '\0'), 1},  // a file of NUL bytes, no line end
      {lines_past_a_megabyte, over + "\n", 1049},
      {lines_past_a_megabyte + at_bound, "", 0},
      {lines_to_four_mebibytes, over + "\n" + lines_past_a_megabyte, 4191},
      {lines_to_four_mebibytes + at_bound + "\r\n" + lines_past_a_megabyte + at_bound, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.long_line);
    write_all("case.txt", c.before + c.rest);
    std::string text = "stale";
    int long_line = -1;
    EXPECT_EQ(platform::read_text_file("case.txt", text, &long_line), c.long_line == 0);
    EXPECT_EQ(long_line, c.long_line);
    EXPECT_TRUE(text == c.before) << "kept " << text.size() << " bytes";
  }
  int long_line = -1;
  std::string text;
  EXPECT_FALSE(platform::read_text_file("missing.txt", text, &long_line));
  EXPECT_EQ(long_line, 0);
}

// A regular file handed over in pieces smaller than asked (a network or FUSE file system, a
// signal during the read) is read on to its end: the text is whole, a line past the bound is
// refused at its number with the lines before it kept, and a file unit gives every line.
TEST(System, FileHandedOverInPiecesIsReadToItsEnd) {
  platform::testing::ScratchFolder scratch;
  const std::string control = read_all(SUITE_SOURCE_DIR "/examples/rutile/rutile.pcr");
  std::string nine_mebibytes;  // several pieces of the reading
  while (nine_mebibytes.size() < (std::size_t{9} << 20))
    nine_mebibytes += std::string(999, 'x') + "\r\n";
  std::string megabyte;
  for (int i = 0; i < 1048; ++i) megabyte += std::string(1000, 'c') + '\n';
  const struct {
    const char* name;
    std::string before;  // the lines kept
    std::string rest;
    int long_line;       // 0: read whole
    std::size_t piece;
  } cases[] = {
      {"the rutile control file", control, "", 0, 700},
      {"twice the piece", std::string(699, 'a') + "\n" + std::string(699, 'b') + "\n", "", 0, 700},
      {"nine mebibytes", nine_mebibytes, "", 0, 100000},
      {"a long line after a megabyte", megabyte,
       std::string(platform::kMaxLineLength + 1, 'b') + "\nnext\n", 1049, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_all("case.txt", c.before + c.rest);
    const platform::testing::PiecewiseReads pieces(c.piece);
    std::string text;
    int long_line = -1;
    EXPECT_EQ(platform::read_text_file("case.txt", text, &long_line), c.long_line == 0);
    EXPECT_EQ(long_line, c.long_line);
    EXPECT_TRUE(text == c.before) << "read " << text.size() << " of " << c.before.size();
    ASSERT_TRUE(platform::read_whole_file("case.txt", text));
    EXPECT_TRUE(text == c.before + c.rest) << "read " << text.size() << " bytes";
    platform::FileUnits units;
    ASSERT_TRUE(units.open(1, "case.txt", platform::FileStatus::old_file));
    EXPECT_EQ(units.read_file(1), c.long_line == 0);
    EXPECT_EQ(units.long_line(), c.long_line);
    if (c.long_line != 0) continue;
    const std::vector<std::string> expected = platform::split_lines(c.before);
    std::size_t count = 0;
    for (std::string line; units.read_line(1, line); ++count)
      if (count < expected.size() && line != expected[count]) ADD_FAILURE() << "line " << count + 1;
    EXPECT_EQ(count, expected.size());
  }
}

// A file that a program writes to while it is read, on a file system that hands it over a few
// kilobytes at a time: 8,192 bytes with 100 more added at the first read are read to their new
// end by every reader, wherever the last read of the old size ends.
TEST(System, FileThatGrowsWhileItIsReadIsReadToItsNewEnd) {
  platform::testing::ScratchFolder scratch;
  std::string before;
  for (int i = 0; i < 128; ++i) before += std::string(63, static_cast<char>('a' + i % 26)) + "\n";
  const std::string added = "appended " + std::string(90, 'z') + "\n";
  ASSERT_EQ(before.size(), 8192u);
  ASSERT_EQ(added.size(), 100u);
  using Reader = std::string (*)();
  const std::pair<const char*, Reader> readers[] = {
      {"whole", [] { return read_all("case.txt"); }},
      {"text",
       [] {
         std::string text;
         EXPECT_TRUE(platform::read_text_file("case.txt", text));
         return text;
       }},
      {"unit",
       [] {
         platform::FileUnits units;
         EXPECT_TRUE(units.open(1, "case.txt", platform::FileStatus::old_file));
         return std::string(units.text(1));
       }},
  };
  for (const std::size_t size : {4096, 2048, 3000}) {
    for (const auto& [name, reader] : readers) {
      SCOPED_TRACE(std::string(name) + ", reads of " + std::to_string(size));
      write_all("case.txt", before);
      const platform::testing::PiecewiseReads growing(size, added);
      const std::string text = reader();
      EXPECT_TRUE(text == before + added) << "read " << text.size() << " of 8292 bytes";
    }
  }
}

// A stream's lines are read as std::getline reads them, but a line longer than the bound is
// given cut, as too long, without reading on to its end.
TEST(System, StreamLinesAreBounded) {
  constexpr std::size_t K = platform::kMaxLineLength;
  std::istringstream in(std::string(K, 'a') + "\r\nshort\n" + std::string(K + 1, 'b') + "\nnext");
  std::string line;
  EXPECT_EQ(platform::read_bounded_line(in, line), platform::LineRead::line);
  EXPECT_EQ(line, std::string(K, 'a'));
  EXPECT_EQ(platform::read_bounded_line(in, line), platform::LineRead::line);
  EXPECT_EQ(line, "short");
  EXPECT_EQ(platform::read_bounded_line(in, line), platform::LineRead::too_long);
  EXPECT_EQ(line, std::string(K, 'b'));
  EXPECT_EQ(in.tellg(), static_cast<std::streamoff>(K + 2 + 6 + K + 1));
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  EXPECT_EQ(platform::read_bounded_line(in, line), platform::LineRead::line);
  EXPECT_EQ(line, "next");
  EXPECT_EQ(platform::read_bounded_line(in, line), platform::LineRead::end);
  EXPECT_EQ(line, "");
}

// A file whose second line never ends (a large sparse file: NUL bytes to its end) is refused as
// soon as the line is found too long: the refusal names the file, the unit and the line, and the
// rest of the file is not read.
TEST(FileUnits, ALineWithoutEndIsRefusedWithoutReadingTheRest) {
  platform::testing::ScratchFolder scratch;
  write_all("big.dat", "title\n");
  std::error_code sparse_error;
  std::filesystem::resize_file("big.dat", std::uintmax_t{256} << 20, sparse_error);
  if (sparse_error) GTEST_SKIP() << "no large file here: " << sparse_error.message();
  const std::optional<ReadCounts> before = read_counts();
  platform::FileUnits units;
  ASSERT_TRUE(units.open(3, "big.dat", platform::FileStatus::old_file));
  EXPECT_FALSE(units.read_file(3));
  EXPECT_EQ(units.long_line(), 2);
  EXPECT_EQ(units.last_error(), "line 2 is longer than 16384 characters");
  std::string line;
  try {
    units.read_line(3, line);
    ADD_FAILURE() << "the file was read: " << line.size() << " characters";
  } catch (const platform::FatalStop& stop) {
    EXPECT_STREQ(stop.what(),
                 "I/O error: line 2 is longer than 16384 characters, file big.dat, unit 3");
  }
  const std::optional<ReadCounts> after = read_counts();
  if (before && after) {
    EXPECT_LT(after->since(*before).bytes, 16 << 20);
  }
  units.close(3);
  std::filesystem::remove("big.dat");
}

TEST(FileUnits, WindowAndMessageUnits) {
  platform::testing::ScratchFolder scratch;
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  platform::WindowOptions o;
  o.scroll_text = true;
  const platform::Window w = platform::create_window(o);
  platform::FileUnits units;
  units.open_window(6, w);
  units.write_line(6, " => Reading");
  EXPECT_EQ(platform::scroll_lines(w).back(), " => Reading");

  units.open_message_box(27, "Stop/Warning Box");
  platform::queue_script_line(R"(message "Stop/Warning Box" ok)");
  units.write_line(27, " => Too many atoms");
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  units.close(27);
  EXPECT_THROW(units.write_line(27, "closed"), platform::FatalStop);
}

TEST(System, ProgramsAndCommands) {
  platform::testing::ScratchFolder scratch;
  EXPECT_EQ(platform::run_program({"true"}), 0);
  EXPECT_EQ(platform::run_program({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(platform::run_program({"/no/such/program"}), -1);
  platform::unset_environment("COMSPEC");
  EXPECT_EQ(platform::run_command("echo hi > command.out").exit_status, 0);
  EXPECT_EQ(read_all("command.out"), "hi\n");
  // An argument is passed as it is, never through a shell.
  EXPECT_EQ(platform::run_program({"touch", "a b; rm command.out"}), 0);
  EXPECT_TRUE(platform::file_exists("command.out"));
  EXPECT_TRUE(platform::file_exists("a b; rm command.out"));
}

// A file is known by what it is, however a path spells it; a file that is not there is none.
TEST(System, SameFileWhateverThePathsSpelling) {
  platform::testing::ScratchFolder scratch;
  { std::ofstream("data.xy") << "1 2\n"; }
  { std::ofstream("other.xy") << "1 2\n"; }
  std::filesystem::create_symlink("data.xy", "link.xy");
  const std::string whole = platform::whole_path("data.xy");
  EXPECT_EQ(whole, scratch.path() + "data.xy");
  EXPECT_TRUE(platform::same_file("./data.xy", whole));
  EXPECT_TRUE(platform::same_file(scratch.path() + "link.xy", "data.xy"));
  EXPECT_FALSE(platform::same_file("data.xy", "other.xy"));
  EXPECT_FALSE(platform::same_file("gone.xy", "gone.xy"));
}

TEST(System, ClockAndCalendar) {
  platform::testing::ScratchFolder scratch;
  platform::DateTime t{2026, 12, 31, 23, 59, 58, 125};
  EXPECT_EQ(platform::date_yyyymmdd(t), "20261231");
  EXPECT_EQ(platform::time_hhmmss_sss(t), "235958.125");
  EXPECT_EQ(platform::hundredths_since_midnight(t), 8639812);
  platform::DateTime next{2027, 1, 1};
  EXPECT_EQ(platform::days_between(t, next), 1);
  EXPECT_EQ(platform::days_between({2028, 2, 28}, {2028, 3, 1}), 2);  // leap year
}

TEST(System, SeededRandomRepeats) {
  platform::testing::ScratchFolder scratch;
  platform::seed_random(42);
  const double a = platform::uniform_random();
  platform::seed_random(42);
  EXPECT_EQ(platform::uniform_random(), a);
  for (int i = 0; i < 1000; ++i) {
    const double u = platform::uniform_random();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(System, BackslashIsASeparator) {
  platform::testing::ScratchFolder scratch;
  platform::make_folder("sub\\dir");
  EXPECT_TRUE(platform::folder_exists("sub/dir"));
  write_all("sub/dir/f.txt", "x");
  EXPECT_TRUE(platform::file_exists("sub\\dir\\f.txt"));
}

TEST(System, FileFoundWithoutRegardToCase) {
  platform::testing::ScratchFolder scratch;
  platform::make_folder("Jobs/run.PRF");  // a folder of the name is no file
  write_all("Jobs/run.prf", "x");
  write_all("Jobs/Run.Prf", "y");
  write_all("top.DAT", "z");
  EXPECT_EQ(platform::find_file_ignoring_case("Jobs/run.prf"), "Jobs/run.prf");  // exact first
  EXPECT_EQ(platform::find_file_ignoring_case("Jobs/RUN.PRF"), "Jobs/Run.Prf");  // byte order
  EXPECT_EQ(platform::find_file_ignoring_case("Jobs\\run.Prf"), "Jobs/Run.Prf");
  EXPECT_EQ(platform::find_file_ignoring_case("top.dat"), "top.DAT");
  EXPECT_EQ(platform::find_file_ignoring_case("jobs/run.prf"), std::nullopt);  // folder exact
  EXPECT_EQ(platform::find_file_ignoring_case("Jobs/other.prf"), std::nullopt);
  EXPECT_EQ(platform::find_file_ignoring_case("Nowhere/run.prf"), std::nullopt);
  EXPECT_EQ(platform::find_file_ignoring_case("Jobs/"), std::nullopt);
}

}  // namespace
