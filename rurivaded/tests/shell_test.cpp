// Whole runs of the search program: names, folder file, golden result files, end of run, and the
// result file on disk while the program waits at its end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "platform/testing.h"
#include "rurivaded/tests/cobrante_testing.h"

namespace rurivaded {
namespace {

using namespace rurivaded::testing;

int count_of(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(CobranteRun, DoubledTetragonalCellMatchesGoldenResultFile) {
  platform::testing::ScratchFolder scratch;
  write_text("test.sat", read_text(data_path("doubled_c.sat")));
  const run_outcome run = run_cobrante({"test", "extra", "words"});
  ASSERT_FALSE(run.stopped) << run.stop_message;
  EXPECT_EQ(read_text("test.cbr"), read_text(data_path("doubled_c.cbr")));
  // Window: banner, expected R, both progress lines, the CPU block twice, the results line.
  ASSERT_GE(run.window.size(), 3u);
  EXPECT_EQ(run.window[1], "   *            PROGRAM COBRANTE            *");
  EXPECT_EQ(count_of(run.window, "                  Total CPU-Time"), 2);
  EXPECT_TRUE(has_line(run.window, " ==> Results stored in the test.cbr file"));
  EXPECT_EQ(run.window.back().find(" Press Enter key to exit. Bye..."), std::string::npos)
      << "the typed line follows the prompt";
  EXPECT_TRUE(has_line(run.window, " Press Enter key to exit. Bye..."));
}

TEST(CobranteRun, PropagationVectorSatellitesMatchGoldenResultFile) {
  // The largest line comes first: the index limits still reach it, and the line within
  // tolerance of two satellites lists the closer one.
  platform::testing::ScratchFolder scratch;
  write_text("kq.sat", read_text(data_path("k_quarter.sat")));
  const run_outcome run = run_cobrante({"kq"});
  ASSERT_FALSE(run.stopped) << run.stop_message;
  EXPECT_EQ(read_text("kq.cbr"), read_text(data_path("k_quarter.cbr")));
  EXPECT_TRUE(has_line(run.window, "    0.2500    0.0000    0.2500      0.3788"));
}

// The plotting program saves the search input as "<base>.SAT"; the base name alone finds it. The
// first argument is the base name whole, blanks and all: it used to be cut at its first blank, so
// that "my kq" looked for my.sat.
TEST(CobranteRun, TheFirstArgumentIsTheBaseNameWholeAndFindsTheInputInAnyLetterCase) {
  for (const auto& [input, base] : {std::pair{"kq.SAT", "kq"}, std::pair{"my kq.sat", "my kq"}}) {
    SCOPED_TRACE(input);
    platform::testing::ScratchFolder scratch;
    write_text(input, read_text(data_path("k_quarter.sat")));
    const run_outcome run = run_cobrante({base});
    ASSERT_FALSE(run.stopped) << run.stop_message;
    EXPECT_EQ(read_text(std::string(base) + ".cbr"), read_text(data_path("k_quarter.cbr")));
    EXPECT_FALSE(platform::file_exists("my.cbr"));
  }
}

// A small commensurate input with the search kind and maximum cell given.
std::string small_input(int kvt, const std::string& maximum_cell) {
  return "Small input\n4 0.0005 5 2 3 " + std::to_string(kvt) +
         "\n4.0 4.0 8.0 90.0 90.0 90.0 1.5406\n0.0625\n0.1875\n0.250244140625\n0.3125\n" +
         maximum_cell + "\n";
}

TEST(CobranteRun, DialogChoiceSetsFolderResultNameAndFolderFile) {
  platform::testing::ScratchFolder scratch;
  platform::make_folder("data");
  write_text("data/phase.new.sat", small_input(0, "1 1 2"));
  write_text("graventa.dir", "old folder\n");
  platform::set_environment("GRAVENTA", scratch.path().substr(0, scratch.path().size() - 1));
  const run_outcome run =
      run_cobrante({}, {"open \"Select input Cobrante file:\" " + scratch.path() + "data/phase.new.sat",
                        "line "});
  platform::unset_environment("GRAVENTA");
  ASSERT_FALSE(run.stopped) << run.stop_message;
  EXPECT_TRUE(platform::file_exists(scratch.path() + "data/phase.cbr"));
  EXPECT_TRUE(has_line(run.window, " ==> Results stored in the phase.cbr file"));
  EXPECT_EQ(read_text(scratch.path() + "graventa.dir"), scratch.path() + "data/\n");
}

TEST(CobranteRun, FolderFileLineIsLeftAdjustedAndRewrittenWithItsBackslash) {
  platform::testing::ScratchFolder scratch;
  write_text("test.sat", small_input(0, "1 1 2"));
  write_text("graventa.dir", "   c:\\work   \nsecond line\n");
  platform::set_environment("GRAVENTA", scratch.path());
  const run_outcome run = run_cobrante({"test"});
  platform::unset_environment("GRAVENTA");
  ASSERT_FALSE(run.stopped) << run.stop_message;
  EXPECT_EQ(read_text("graventa.dir"), "c:\\work\\\n");
}

// A folder file that cannot be rewritten stays as it was, and the run, its results stored, ends
// non-zero naming it; it used to end as if the file had been rewritten.
TEST(CobranteRun, AFolderFileThatCannotBeRewrittenIsNamedAndTheRunEndsNonZero) {
  platform::testing::ScratchFolder scratch;
  write_text("test.sat", small_input(0, "1 1 2"));
  write_text("graventa.dir", "c:\\kept\n");
  std::filesystem::permissions("graventa.dir", std::filesystem::perms::owner_read);
  platform::set_environment("GRAVENTA", scratch.path());
  const run_outcome run = run_cobrante({"test"});
  platform::unset_environment("GRAVENTA");
  ASSERT_TRUE(run.stopped);
  EXPECT_EQ(run.stop_message, "I/O error: cannot open (write-protected), file " + scratch.path() +
                                  "graventa.dir: the file is left as it was");
  EXPECT_EQ(read_text("graventa.dir"), "c:\\kept\n");
  EXPECT_TRUE(has_line(run.window, " ==> Results stored in the test.cbr file"));
  EXPECT_FALSE(read_text("test.cbr").empty());
}

TEST(CobranteRun, MissingFolderFileIsNotCreated) {
  platform::testing::ScratchFolder scratch;
  write_text("test.sat", small_input(0, "1 1 2"));
  platform::set_environment("GRAVENTA", scratch.path() + "elsewhere");
  const run_outcome run = run_cobrante({"test"});
  platform::unset_environment("GRAVENTA");
  ASSERT_FALSE(run.stopped) << run.stop_message;
  EXPECT_FALSE(platform::file_exists("graventa.dir"));
  EXPECT_FALSE(platform::file_exists("elsewhere/graventa.dir"));
}

TEST(CobranteRun, CancelledDialogOrMissingInputStopsWithoutResultFile) {
  platform::testing::ScratchFolder scratch;
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, std::vector<std::string>{"absent"}}) {
    const run_outcome run = run_cobrante(arguments, {});
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(has_line(run.window, " => Warning! ... File not found!"));
    EXPECT_FALSE(platform::file_exists("absent.cbr"));
    EXPECT_FALSE(platform::file_exists(".cbr"));
  }
}

// A base name and a remembered folder longer than the 80 characters of their fields are taken
// whole: a base name cut to none searched ".sat" and wrote ".cbr", and the folder file was
// rewritten with a folder cut short.
TEST(CobranteRun, LongNamesAreWholeAndANameWithoutDotGivesCbr) {
  platform::testing::ScratchFolder scratch;
  write_text(".sat", small_input(0, "1 1 2"));
  const run_outcome long_line = run_cobrante({std::string(85, 'a')}, {});
  EXPECT_TRUE(long_line.stopped);
  EXPECT_EQ(long_line.stop_message, "File not found: " + std::string(85, 'a') + ".sat");
  EXPECT_FALSE(platform::file_exists(".cbr"));
  const std::string folder = "/" + std::string(100, 'f') + "/";
  write_text("graventa.dir", folder + "\n");
  write_text("test.sat", small_input(0, "1 1 2"));
  platform::set_environment("GRAVENTA", scratch.path());
  const run_outcome named = run_cobrante({"test"});
  platform::unset_environment("GRAVENTA");
  ASSERT_FALSE(named.stopped) << named.stop_message;
  EXPECT_EQ(read_text("graventa.dir"), folder + "\n");
  platform::delete_file(".sat");
  // A chosen file without a dot gives the result name ".cbr".
  write_text("noext", small_input(0, "1 1 2"));
  const run_outcome chosen = run_cobrante({}, {"open \"*\" " + scratch.path() + "noext", "line "});
  ASSERT_FALSE(chosen.stopped) << chosen.stop_message;
  EXPECT_TRUE(has_line(chosen.window, " ==> Results stored in the .cbr file"));
  EXPECT_TRUE(platform::file_exists(".cbr"));
}

// An unknown search kind and a search cut short by its solution table end like a normal run
// (messages, result file, the wait) but with a non-zero status; no solution is a result.
TEST(CobranteRun, InvalidSearchKindAndFullSolutionTableEndNonZero) {
  platform::testing::ScratchFolder scratch;
  write_text("test.sat", small_input(2, ""));
  run_outcome run = run_cobrante({"test"});
  ASSERT_TRUE(run.stopped);
  EXPECT_NE(run.stop_message.find("test.sat: invalid KV parameter 2"), std::string::npos);
  EXPECT_TRUE(has_line(run.window, " => Invalid KV parameter!"));
  EXPECT_EQ(count_of(run.window, "                  Total CPU-Time"), 2);
  EXPECT_TRUE(has_line(run.window, " Press Enter key to exit. Bye..."));
  const std::string result = read_text("test.cbr");
  EXPECT_EQ(result.substr(result.size() - 34), "\n => Writing partial results ...\n\n");

  for (const char* kept : {"5", "0"}) {  // with and without a ranking to list
    SCOPED_TRACE(kept);
    write_text("many.sat", std::string("Many\n0 0.002 ") + kept +
                               " 2 3 0\n3.0 3.0 5.0 90 90 90 1.5406\n19 19 19\n");
    run = run_cobrante({"many"});
    ASSERT_TRUE(run.stopped);
    EXPECT_NE(run.stop_message.find("too many solutions"), std::string::npos) << run.stop_message;
    EXPECT_TRUE(has_line(run.window, " => Too many solutions!, the maximum is: 6000"));
    EXPECT_NE(read_text("many.cbr").find(" => Too many solutions!, the maximum is: 6000"),
              std::string::npos);
  }
}

TEST(CobranteRun, NoSolutionEndsAfterTheWaitWithoutTimeOrFolderFile) {
  platform::testing::ScratchFolder scratch;
  write_text("test.sat", small_input(0, "1 1 1"));
  write_text("graventa.dir", "c:\\kept\n");
  platform::set_environment("GRAVENTA", scratch.path());
  const run_outcome run = run_cobrante({"test"}, {"line typed"});
  platform::unset_environment("GRAVENTA");
  ASSERT_FALSE(run.stopped) << run.stop_message;
  EXPECT_TRUE(has_line(run.window, " => There is no SOLUTION!"));
  EXPECT_EQ(count_of(run.window, "                  Total CPU-Time"), 0);
  EXPECT_EQ(run.window.back(), "typed");
  EXPECT_EQ(read_text("graventa.dir"), "c:\\kept\n");
  const std::string result = read_text("test.cbr");
  EXPECT_EQ(result.substr(result.size() - 26), " => There is no SOLUTION!\n");
}


#ifdef COBRANTE_PATH
// Runs the program itself, headless, on `base`.sat of the current folder, its standard input a
// pipe that nobody writes to (a terminal left at the prompt). Once its output holds `shown` (at
// most a minute), calls `while_waiting`, the program still running; then kills it, as a closed
// terminal ends it. Returns what the program wrote to standard output.
std::string run_left_waiting(const std::string& base, const std::string& shown,
                             const std::function<void()>& while_waiting) {
  platform::testing::SavedEnvironment saved{"KIT_HEADLESS", "KIT_SCRIPT", "GRAVENTA"};
  platform::set_environment("KIT_HEADLESS", "1");
  platform::unset_environment("KIT_SCRIPT");
  platform::unset_environment("GRAVENTA");
  int input[2], output[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::string program = COBRANTE_PATH;
  std::vector<char*> argv = {program.data(), const_cast<char*>(base.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  std::string said;
  if (error == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    pollfd wait_for{output[0], POLLIN, 0};
    char buffer[4096];
    while (said.find(shown) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (::poll(&wait_for, 1, 100) <= 0) continue;
      const ssize_t got = ::read(output[0], buffer, sizeof buffer);
      if (got <= 0) break;  // the program ended
      said.append(buffer, static_cast<std::size_t>(got));
    }
    if (said.find(shown) != std::string::npos)
      while_waiting();
    else
      ADD_FAILURE() << "the program did not show \"" << shown << "\": " << said;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  } else {
    ADD_FAILURE() << "cannot start " << program;
  }
  ::close(input[1]);
  ::close(output[0]);
  return said;
}

// What the program announces as stored is on disk whole when the window says so, and a program
// ended at its last wait (a closed terminal) leaves it whole.
TEST(CobranteRun, TheResultFileIsWholeWhileTheProgramWaitsAtItsEnd) {
  platform::testing::ScratchFolder scratch;
  write_text("test.sat", read_text(data_path("doubled_c.sat")));
  const std::string golden = read_text(data_path("doubled_c.cbr"));
  const std::string said = run_left_waiting("test", " Press Enter key to exit. Bye...", [&] {
    EXPECT_EQ(read_text("test.cbr"), golden) << "at the prompt";
  });
  EXPECT_NE(said.find(" ==> Results stored in the test.cbr file"), std::string::npos);
  EXPECT_EQ(read_text("test.cbr"), golden) << "after the program was killed at the prompt";

  // Without a solution the program waits with no prompt, then ends: its file is whole by then.
  write_text("none.sat", small_input(0, "1 1 1"));
  const std::string ending = " => There is no SOLUTION!\n";
  run_left_waiting("none", ending, [&] {
    std::string result;
    for (int tries = 0; tries < 100 && !result.ends_with(ending); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      result = read_text("none.cbr");
    }
    EXPECT_TRUE(result.ends_with(ending)) << result;
  });
  EXPECT_TRUE(read_text("none.cbr").ends_with(ending)) << "after the program was killed";
}

// The result file is written whole or not at all. A run that stops before its result file is
// whole (a write past the file-size limit, `ulimit -f`, or an input line missing) ends non-zero
// naming the file, leaves an earlier result file as it was and makes none where none stood. The
// earlier file used to be emptied at the start of the run and left empty (limit 0), cut at the
// limit, or holding the echo of the input; with none before, such a file was left where none
// stood.
TEST(CobranteRun, AResultFileIsWrittenWholeOrAnEarlierOneIsLeftAsItWas) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved{"KIT_HEADLESS", "KIT_SCRIPT", "GRAVENTA"};
  platform::set_environment("KIT_HEADLESS", "1");
  platform::unset_environment("KIT_SCRIPT");
  platform::unset_environment("GRAVENTA");
  const std::string input = read_text(data_path("k_quarter.sat"));
  const std::string too_large = "I/O error: cannot write (" + std::string(std::strerror(EFBIG)) +
                                "), file kq.cbr, unit 2: the file is left as it was";
  // The input without its last line (R_admis) and the comment before it.
  const std::string cut_input = input.substr(0, input.rfind("! R_admis"));
  const struct {
    const char* what;
    rlim_t file_size_limit;
    bool whole_input;
    std::string stop;
  } cases[] = {
      {"limit 0", 0, true, too_large},
      {"limit 1024 bytes, below the file's 2,863", 1024, true, too_large},
      {"an input line missing", RLIM_INFINITY, false,
       "kq.sat, line 21 (end of file): Error reading R-max to output solutions"},
  };
  const std::string earlier = "an earlier run's results\n";
  for (const auto& c : cases)
    for (const bool earlier_file : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (earlier_file ? ", an earlier file" : ", none before"));
      for (const auto& entry : fs::directory_iterator(scratch.path())) fs::remove_all(entry.path());
      write_text("kq.sat", c.whole_input ? input : cut_input);
      if (earlier_file) write_text("kq.cbr", earlier);
      // The stop goes to the standard error, which comes with the standard output.
      const platform::testing::LimitedRun run = platform::testing::run_with_file_size_limit(
          {"/bin/sh", "-c", "exec \"$0\" kq 2>&1", COBRANTE_PATH}, c.file_size_limit);
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find(c.stop), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find(" ==> Results stored"), std::string::npos) << run.output;
      if (earlier_file)
        EXPECT_TRUE(read_text("kq.cbr") == earlier) << "the earlier file became " << read_text("kq.cbr").size() << " bytes";
      else
        EXPECT_FALSE(fs::exists(fs::symlink_status("kq.cbr")))
            << "a file of " << read_text("kq.cbr").size() << " bytes where none stood";
      // Nothing beside them: no temporary file is left.
      EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()),
                earlier_file ? 2 : 1);
    }
  // Without a limit the same run replaces the earlier file with the whole result.
  write_text("kq.sat", input);
  write_text("kq.cbr", earlier);
  const platform::testing::LimitedRun run =
      platform::testing::run_with_file_size_limit({COBRANTE_PATH, "kq"}, RLIM_INFINITY);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_text("kq.cbr"), read_text(data_path("k_quarter.cbr")));
}
#endif

}  // namespace
}  // namespace rurivaded
