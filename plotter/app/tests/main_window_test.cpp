// The main window as created, and quitting: No keeps the program and every file as they were;
// Yes offers the pending points, writes the remembered folder and removes only the reflection
// lists this run wrote.
#include "plotter/app/main_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kit_backend.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/shell/main_window_records.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;
namespace fs = std::filesystem;

class MainWindow : public ProgramTest {};

TEST_F(MainWindow, CreatedWithItsRecordsTitlePageAndBanner) {
  write_text(folder + "graventa.log", "the previous run\n");
  start();
  const platform::Window w = grv.main_window.window;
  ASSERT_TRUE(platform::window_is_open(w));
  EXPECT_EQ(platform::window_title(w), shell::kMainWindowTitle);
  const platform::WindowOptions& options = platform::window_options(w);
  // There is one menu entry for each item in grv.menu_items, so the two counts must move together.
  EXPECT_EQ(options.menu.size(), grv.menu_items.size());
  EXPECT_EQ(options.toolbar.size(), 34u);
  EXPECT_EQ(platform::status_items(w).size(), 6u);
  EXPECT_EQ(options.brush, grv.main_window.screen_background_color);
  EXPECT_EQ(options.icon, "graventa_icon");
  // Item 112 is expected enabled and item 21 greyed, which are their states at creation before any
  // reset.
  EXPECT_EQ(platform::menu_item_state(w, 112), platform::kMenuEnabled)
      << "creation states before a reset";
  EXPECT_EQ(platform::menu_item_state(w, 21), platform::kMenuGreyed);
  // The title page is found by scanning the display list for a text command whose text is exactly
  // "Graventa,".
  bool title = false;
  for (const platform::DrawCommand& c : platform::display_list(w))
    title = title || (c.op == platform::DrawCommand::kText && c.text == "Graventa,");
  EXPECT_TRUE(title) << "the title page is shown";
  const std::string banner = log();
  EXPECT_EQ(banner.find("previous run"), std::string::npos) << "the log begins anew";
  EXPECT_NE(banner.find("*                Graventa              *"), std::string::npos);
}

TEST_F(MainWindow, TheWindowStaysInsideTheScreen) {
  // The settings ask for x 0.5, y 0.4, width 0.8 and height 0.9 as screen fractions. The window
  // must stay on screen, so width becomes 1 - 0.5 = 0.5 and height becomes 1 - 0.4 = 0.6, while x
  // stays 0.5.
  start("! MAIN WINDOW POSITION AND SIZE:\n 0.5 0.4 0.8 0.9\n");
  const platform::WindowOptions& options = platform::window_options(grv.main_window.window);
  EXPECT_DOUBLE_EQ(options.x, 0.5);
  EXPECT_NEAR(options.width, 0.5, 1e-6);
  EXPECT_NEAR(options.height, 0.6, 1e-6);
}

// A quit with pending points (the three points of a background search on a pattern, and two
// points picked on it), a working folder, an old folder file and reflection lists: one this run
// wrote and one of the user's in another folder.
class Quitting : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    start();
    // graventa.dir is written after start(), so the file that quitting finds holds "/old/folder/"
    // whatever start() left there.
    write_text(folder + "graventa.dir", "/old/folder/\n");
    fs::create_directories(scratch.path() + "user");
    ours = scratch.path() + "bragg.hkl";
    theirs = scratch.path() + "user/bragg.hkl";
    write_text(ours, "    1     10.0000\n");
    write_text(theirs, "the user's own file\n");
    // Only `ours` is registered as a reflection list of this run; `theirs` shares its file name in
    // another folder and must survive a Yes.
    grv.text_windows.reflection_list_files.push_back(ours);
    // This working folder is what a Yes writes into graventa.dir, followed by a newline.
    grv.program_paths.working_folder = scratch.path() + "user/";
    shell::pattern_counters_record& c = grv.pattern_counters;
    c.pattern_count = 2;
    c.extra_curves = 1;
    grv.Titre_fichier[1] = "data";
    grv.Titre_fichier[2] = "background";
    shell::link_curve(grv, 2, 1);
    grv.Titre_fichier[3] = shell::kSelectedPointsTitle;
    // The counts make two sets pending: three background points and two selected points, each of
    // which a Yes offers to save.
    grv.nombre_de_points[1] = grv.nombre_de_points[2] = 3;
    grv.nombre_de_points[3] = 2;
    grv.analysis_state.nb_background_found = 3;
    grv.analysis_state.nb_background_points = 3;
    grv.analysis_state.nb_selected_points = 2;
  }
  std::string ours, theirs;
};

TEST_F(Quitting, NoKeepsTheProgramRunningAndEveryFileUntouched) {
  // The write time is recorded so that a rewrite with the same text still fails the test.
  const auto dir_time = fs::last_write_time(folder + "graventa.dir");
  const std::string log_before = log();
  // The single queued answer is No; if no entry remains afterwards, the quit question was asked
  // once and nothing after it.
  platform::queue_script_line("message \"Do you really want to quit Graventa?\" no");
  // confirm_quit returns 0 for No and 1 for Yes.
  EXPECT_EQ(confirm_quit(grv, grv.main_window.window), 0);
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "nothing else was asked";
  EXPECT_EQ(read_text(folder + "graventa.dir"), "/old/folder/\n");
  EXPECT_EQ(fs::last_write_time(folder + "graventa.dir"), dir_time);
  EXPECT_TRUE(fs::exists(ours));
  EXPECT_TRUE(fs::exists(theirs));
  EXPECT_EQ(log(), log_before);
  EXPECT_EQ(grv.analysis_state.nb_background_points, 3);

  // The same through the window's close request.
  platform::queue_script_line("message \"Do you really want to quit Graventa?\" no");
  // The close request asks the same question, and No keeps the window open.
  platform::request_close(grv.main_window.window);
  EXPECT_TRUE(platform::window_is_open(grv.main_window.window));
}

TEST_F(Quitting, YesOffersThePointsWritesTheFolderAndRemovesOnlyOurReflectionList) {
  // The answers are taken in order: quit, then the background points, then the selected points. A
  // different order of questions would leave entries unused.
  platform::queue_script_text(
      "message \"Do you really want to quit Graventa?\" yes\n"
      "message \"Save background points ?\" no\n"
      "message \"Save selected points ?\" no\n");
  platform::request_close(grv.main_window.window);
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "both pending sets were offered, in order";
  EXPECT_FALSE(platform::window_is_open(grv.main_window.window));
  EXPECT_EQ(read_text(folder + "graventa.dir"), scratch.path() + "user/\n");
  EXPECT_EQ(grv.file_status.io_status, 0);
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_TRUE(fs::exists(theirs)) << "a file this run did not write is left";
}

TEST_F(Quitting, WithoutAProgramFolderOrAWorkingFolderNoFolderFileIsWritten) {
  // With no points pending, Yes asks nothing further and goes straight to writing the folder file.
  grv.analysis_state.nb_background_points = grv.analysis_state.nb_selected_points = 0;
  // With no program folder, the folder file is not written even though a working folder is set.
  grv.program_paths.program_folder.clear();
  platform::queue_script_line("message \"Do you really\" yes");
  EXPECT_EQ(confirm_quit(grv, grv.main_window.window), 1);
  EXPECT_EQ(read_text(folder + "graventa.dir"), "/old/folder/\n");

  // The program folder is restored without its trailing separator and the working folder is
  // cleared instead; graventa.dir still keeps its old text.
  grv.program_paths.program_folder = folder.substr(0, folder.size() - 1);
  grv.program_paths.working_folder.clear();
  platform::queue_script_line("message \"Do you really\" yes");
  EXPECT_EQ(confirm_quit(grv, grv.main_window.window), 1);
  EXPECT_EQ(read_text(folder + "graventa.dir"), "/old/folder/\n");
}

}  // namespace
}  // namespace plotter::app
