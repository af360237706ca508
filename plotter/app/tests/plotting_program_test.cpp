// The plotting program starts with its settings, shows its main window and quits: in the
// headless kit, and as the program itself.
#include "plotter/app/plotting_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/shell/main_window_records.h"

namespace plotter::app {
namespace {

TEST(PlottingProgram, StartsWithItsSettingsShowsTheTitlePageAndReleasesAtTheEnd) {
  platform::testing::ScratchFolder scratch;
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  std::ofstream(scratch.path() + "graventa.set")
      << "! MAIN WINDOW POSITION AND SIZE:\n 0.2 0.1 0.6 0.5\n"
      << "! BACKGROUND SCREEN:\n  background screen color:  255\n";
  platform::set_environment("GRAVENTA", scratch.path());
  shell::grv_def grv;
  run_plotting_program(grv);  // no scripted event: the window is closed at once
  platform::unset_environment("GRAVENTA");

  const platform::Window window = grv.main_window.window;
  ASSERT_NE(window, 0);
  EXPECT_FALSE(platform::window_is_open(window));
  EXPECT_EQ(platform::window_title(window), shell::kMainWindowTitle);
  bool title = false;
  for (const platform::DrawCommand& c : platform::display_list(window))
    title = title || (c.op == platform::DrawCommand::kText && c.text == "Graventa,");
  EXPECT_TRUE(title);
  EXPECT_FLOAT_EQ(grv.main_window.window_x, 0.2f);
  EXPECT_EQ(grv.main_window.screen_background_color, 255);
  EXPECT_EQ(grv.pattern_counters.x_space, 1) << "the plot state was reset";
  EXPECT_FALSE(grv.X.allocated()) << "the arrays are released at the end";
}

TEST(PlottingProgram, TheProgramStartsAndQuitsHeadlessWithExitStatusZero) {
  platform::testing::ScratchFolder scratch;
  platform::set_environment("KIT_HEADLESS", "1");
  EXPECT_EQ(platform::run_program({GRAVENTA_PATH}), 0) << "without a settings file";
  std::ofstream("graventa.set") << "! FRAME WIDTH [0.2-0.8]:\n  wide\n";
  std::ofstream("answers") << "message \"line 2: unreadable frame width\" ok\n"
                           << "close \"" << shell::kMainWindowTitle << "\"\n"
                           << "message \"Do you really want to quit\" yes\n";
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
  EXPECT_EQ(platform::run_program({GRAVENTA_PATH}), 0) << "a damaged value is named, not fatal";
  std::ofstream("answers") << "message \"no such question\" ok\n";
  EXPECT_NE(platform::run_program({GRAVENTA_PATH}), 0) << "an unanswered script entry stops";
  platform::unset_environment("KIT_SCRIPT");
  platform::unset_environment("KIT_HEADLESS");
}

// A pattern saved to a FIFO whose reader leaves before the end: the save says it failed, and why,
// and the session goes on with its data (the next save writes the whole pattern), where the
// program used to die of SIGPIPE without a word and lose the session. The 5,000 points make about
// 195 KB, far more than the FIFO's pipe holds.
TEST(PlottingProgram, ASaveToAFifoWhoseReaderLeavesFailsAndTheSessionGoesOn) {
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved({"KIT_HEADLESS", "KIT_SCRIPT"});
  {
    std::ofstream pattern("pattern.dat");
    for (int i = 0; i < 5000; ++i) pattern << 10 + 0.01 * i << ' ' << 100 + i % 7 << '\n';
  }
  platform::testing::FifoReaderThatLeaves reader("saved.dat");
  ASSERT_TRUE(reader.ready());
  const std::string save = "save \"Select a file name to save the data:\" " + scratch.path();
  std::ofstream("answers") << "command 11\n"
                           << "dialog \"Format of the data file\" ok\n"
                           << "open \"*\" " << scratch.path() << "pattern.dat\n"
                           << "command 19\n"
                           << save << "saved.dat\n"
                           << "message \"Cannot write (" << std::strerror(EPIPE) << ")\" ok\n"
                           << "command 19\n"
                           << save << "again.dat\n"
                           << "close \"" << shell::kMainWindowTitle << "\"\n"
                           << "message \"Do you really want to quit\" yes\n";
  platform::set_environment("KIT_HEADLESS", "1");
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
  const platform::ProgramRun run = platform::run_program({GRAVENTA_PATH}, "");
  EXPECT_EQ(run.exit_status, 0) << run.message;
  EXPECT_GT(reader.left(), 0);
  std::string again;
  ASSERT_TRUE(platform::read_text_file("again.dat", again));
  EXPECT_EQ(platform::split_lines(again).size(), 5002u) << "two header lines and the points";
}

// Files that a command writes through the program's units, each a FIFO that no program reads:
// the command log (at the start banner), the integration results (command 68) and the fit's
// summary (a fit of the peak search's list, which does not run). Each is named once, at its
// opening, with the reason and the program goes on to its normal end,
// where the first write used to end the session with exit status 1 ("I/O error: cannot write (no
// program reads the FIFO), file pattern.INT, unit 55").
TEST(PlottingProgram, AFileThatACommandCannotWriteIsNamedAndTheSessionGoesOn) {
  struct Case {
    const char* fifo;
    std::vector<std::string> commands;  // after the pattern is loaded, with the box they bring
    const char* logged;                 // what the log says of it (nothing: the log failed)
  };
  const std::string no_reader = "Cannot open (no program reads the FIFO): ";
  const Case cases[] = {
      {"graventa.log", {"command 25", "command 25"}, nullptr},
      {"pattern.INT",
       {"command 68", "message \"" + no_reader + "the integration mode is not started.\" ok"},
       "the integration mode is not started."},
      {"pattern.SUM",
       {"command 41", "dialog \"\" ok edit 2=0.5 edit 6=0.3",
        "message \"2 peaks have been found\" ok", "command 69",
        "dialog \"Select your diffractometer\" ok check 3=1",
        "message \"" + no_reader + "the profile fit did not run.\" ok"},
       "the profile fit did not run."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    platform::testing::ScratchFolder scratch;
    platform::testing::SavedEnvironment saved({"KIT_HEADLESS", "KIT_SCRIPT", "GRAVENTA"});
    std::ofstream(scratch.path() + "graventa.set") << "! LOG FILE:\n  Y\n";
    std::ofstream(scratch.path() + "pattern.dat") << testing::two_peak_pattern_text();
    ASSERT_EQ(::mkfifo((scratch.path() + c.fifo).c_str(), 0600), 0);
    std::ofstream answers(scratch.path() + "answers");
    if (c.logged == nullptr)
      answers << "message \"" << no_reader
              << "nothing more is logged until Graventa starts again.\" ok\n";
    answers << "command 11\n"
            << "dialog \"Format of the data file\" ok\n"
            << "open \"*\" " << scratch.path() << "pattern.dat\n";
    for (const std::string& line : c.commands) answers << line << '\n';
    answers << "close \"" << shell::kMainWindowTitle << "\"\n"
            << "message \"Do you really want to quit\" yes\n";
    answers.close();
    platform::set_environment("KIT_HEADLESS", "1");
    platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
    platform::set_environment("GRAVENTA", scratch.path());
    const platform::ProgramRun run = platform::run_program({GRAVENTA_PATH}, "");
    EXPECT_EQ(run.exit_status, 0) << run.message;
    if (c.logged == nullptr) continue;
    std::string log;
    ASSERT_TRUE(platform::read_text_file(scratch.path() + "graventa.log", log));
    EXPECT_NE(log.find(" => ! Problem !\n => " + no_reader + c.logged + "\n \n"), std::string::npos)
        << log;
  }
}

// A data file in a deep folder is named whole in the command log, where its name was cut to the
// 256 characters of its field; a shorter name still fills that field.
TEST(PlottingProgram, TheLogNamesALoadedFileWhole) {
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved({"KIT_HEADLESS", "KIT_SCRIPT", "GRAVENTA"});
  const std::string deep =
      scratch.path() + std::string(150, 'd') + "/" + std::string(150, 'e') + "/";
  std::filesystem::create_directories(deep);
  std::ofstream(scratch.path() + "graventa.set") << "! LOG FILE:\n  Y\n";
  std::ofstream(deep + "pattern.dat") << testing::two_peak_pattern_text();
  std::ofstream(scratch.path() + "pattern.dat") << testing::two_peak_pattern_text();
  std::ofstream(scratch.path() + "answers")
      << "command 11\ndialog \"Format of the data file\" ok\nopen \"*\" " << deep << "pattern.dat\n"
      << "command 11\ndialog \"Format of the data file\" ok\nopen \"*\" " << scratch.path()
      << "pattern.dat\n"
      << "close \"" << shell::kMainWindowTitle << "\"\n"
      << "message \"Do you really want to quit\" yes\n";
  platform::set_environment("KIT_HEADLESS", "1");
  platform::set_environment("KIT_SCRIPT", scratch.path() + "answers");
  platform::set_environment("GRAVENTA", scratch.path());
  const platform::ProgramRun run = platform::run_program({GRAVENTA_PATH}, "");
  EXPECT_EQ(run.exit_status, 0) << run.message;
  std::string log;
  ASSERT_TRUE(platform::read_text_file(scratch.path() + "graventa.log", log));
  const std::string detail = "          file name: ";
  EXPECT_NE(log.find(detail + deep + "pattern.dat\n"), std::string::npos) << log;
  const std::string near = scratch.path() + "pattern.dat";
  EXPECT_NE(log.find(detail + near + std::string(256 - near.size(), ' ') + "\n"),
            std::string::npos)
      << log;
}

// A session of the program itself, without windows, in `folder` (its settings folder too): Save
// settings, answered by the message that names `said`, then quit.
void script_save_settings(const std::string& folder, const std::string& said) {
  std::ofstream(folder + "answers") << "command 112\n"
                                    << "message \"" << said << "\" ok\n"
                                    << "close \"" << shell::kMainWindowTitle << "\"\n"
                                    << "message \"Do you really want to quit\" yes\n";
  platform::set_environment("KIT_HEADLESS", "1");
  platform::set_environment("KIT_SCRIPT", folder + "answers");
  platform::set_environment("GRAVENTA", folder);
}

// Save settings in a folder where others may put things: whatever stands at the names of the
// temporary files of graventa.set and of its copy graventa.bak (a link to a file of the user's,
// a dangling link, a FIFO) is left as it stands, never written through nor waited for; both files stay
// regular files with their own permissions (a 0600 graventa.bak stays 0600, where the copy used
// to give it graventa.set's 0644). The link used to get the settings written into the user's
// file, widening its mode, and graventa.set left a link to it.
TEST(PlottingProgram, SaveSettingsReplacesWhatStandsAtItsTemporaryNames) {
  namespace fs = std::filesystem;
  using platform::testing::Planted;
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write |
                           fs::perms::group_read | fs::perms::others_read;
  const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
  const std::string before = "! LOG FILE:\n  N\n";
  for (const Planted what : {Planted::link, Planted::dangling_link, Planted::fifo}) {
    SCOPED_TRACE(platform::testing::planted_name(what));
    platform::testing::ScratchFolder scratch;
    platform::testing::SavedEnvironment saved({"KIT_HEADLESS", "KIT_SCRIPT", "GRAVENTA"});
    std::ofstream(scratch.path() + "graventa.set") << before;
    fs::permissions(scratch.path() + "graventa.set", shared);
    std::ofstream(scratch.path() + "graventa.bak") << "an older backup\n";
    fs::permissions(scratch.path() + "graventa.bak", own);
    platform::testing::PlantedAtName at_settings(what, scratch.path() + "graventa.set.tmp~");
    platform::testing::PlantedAtName at_backup(what, scratch.path() + "graventa.bak.tmp~");
    ASSERT_TRUE(at_settings.ready() && at_backup.ready());
    script_save_settings(scratch.path(), "Graventa settings has been saved");
    const platform::ProgramRun run = platform::run_program({GRAVENTA_PATH}, "");
    EXPECT_EQ(run.exit_status, 0) << run.message;
    EXPECT_EQ(at_settings.harm(), "");
    EXPECT_EQ(at_backup.harm(), "");
    for (const auto& [name, mode] : {std::pair{"graventa.set", shared}, std::pair{"graventa.bak", own}}) {
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(scratch.path() + name))) << name;
      EXPECT_EQ(fs::status(scratch.path() + name).permissions(), mode) << name;
    }
    std::string settings, backup;
    ASSERT_TRUE(platform::read_text_file(scratch.path() + "graventa.set", settings));
    EXPECT_NE(settings.find("G r a v e n t a   s e t t i n g s"), std::string::npos) << settings;
    ASSERT_TRUE(platform::read_text_file(scratch.path() + "graventa.bak", backup));
    EXPECT_EQ(backup, before);
  }
}

// Under a file-size limit (`ulimit -f`) below the size of the settings, Save settings fails as on
// a full disk: it says so with the reason, graventa.set stays as it was with nothing left beside
// it, and the session goes on to its normal end, where SIGXFSZ used to kill the program (exit
// status 153) and the session was lost.
TEST(PlottingProgram, UnderAFileSizeLimitSaveSettingsFailsAndTheSessionGoesOn) {
  namespace fs = std::filesystem;
  platform::testing::ScratchFolder scratch;
  platform::testing::SavedEnvironment saved({"KIT_HEADLESS", "KIT_SCRIPT", "GRAVENTA"});
  const std::string before = "! LOG FILE:\n  N\n";
  std::ofstream(scratch.path() + "graventa.set") << before;
  script_save_settings(scratch.path(),
                       "! Problem: the settings cannot be written to " + scratch.path() +
                           "graventa.set (" + std::strerror(EFBIG) + ") !");
  const platform::testing::LimitedRun run =
      platform::testing::run_with_file_size_limit({GRAVENTA_PATH}, 1024);
  EXPECT_EQ(run.status, 0) << run.output;
  std::string settings;
  ASSERT_TRUE(platform::read_text_file(scratch.path() + "graventa.set", settings));
  EXPECT_EQ(settings, before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path() + "graventa.set.tmp~")));
}

}  // namespace
}  // namespace plotter::app
