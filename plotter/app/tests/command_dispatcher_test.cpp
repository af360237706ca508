// The command dispatcher: the command log of a scripted sequence, unknown ids, the commands'
// checks and refusals, commands that leave everything as it was when they cannot go on, and the
// toolbar's window changes.
#include "plotter/app/command_dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit_backend.h"
#include "plotter/app/file_commands.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/plot/tests/plot_testing.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/main_window_records.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

// Adds nothing to ProgramTest; each test calls start() itself, with the settings text it needs.
class Dispatcher : public ProgramTest {};

TEST_F(Dispatcher, AScriptedSequenceOfCommandsGivesTheExactLog) {
  // The settings text gives a RUN PROGRAMS entry before the commands run, so that entry is part of
  // the session whose log is compared.
  start("! RUN PROGRAMS:\n  Plot it = /usr/bin/plotit ! Plots the pattern ! Windows version\n");
  const std::vector<int> toggles = {25, 25, 27, 27, 27, 29, 72, 74, 81, 84, 108, 108};
  // Each of these ids returns 1, the value command() gives for a command the dispatcher handled.
  for (const int id : toggles) EXPECT_EQ(command(id), 1) << id;
  command(21);   // no data
  command(113);  // no data
  command(210);  // no data: the warning without a command line
  // The colour answers are plain integers, such as 65280 for command 86.
  answered(85, {"colour \"*\" 255"});
  answered(86, {"colour \"*\" 65280"});
  command(86);  // cancelled: the colour kept
  command(88);  // cancelled
  answered(89, {"colour \"*\" 16711680"});
  answered(37, {"colour \"Select color for background:\" 15780518"});
  command(39);  // cancelled
  command(45);
  command(47);
  command(48);  // no pattern shown: refused, as every command of the current pattern is
  command(410);
  command(28);
  command(31);
  command(32);
  command(83);
  command(212);
  command(15);
  command(41);  // no pattern shown
  command(52);
  command(68);  // no pattern shown
  command(69);  // no pattern shown
  command(912);
  command(92);
  command(107);
  command(109);
  command(100);
  // Id 257 returns 0, as the unknown ids of the next test do.
  EXPECT_EQ(command(257), 0);
  command(2016);  // no profile files: it says so
  command(18);

  // The expected log is read from the source tree, not from the scratch folder.
  const std::string expected =
      read_text(std::string(SUITE_SOURCE_DIR) + "/plotter/app/tests/scripted_commands.log");
  const std::string got = log();
  // A copy of the log actually written is kept in scratch, to be compared by hand with the
  // expected one.
  write_text(scratch.path() + "scripted_commands.log", got);  // for a look when it differs
  EXPECT_EQ(got, expected) << "the log is in " << scratch.path();
}

TEST_F(Dispatcher, UnknownIdsGoBackToTheKitOrAreNotImplemented) {
  start();
  // The log as start() leaves it; commands that are passed back must add nothing to it.
  const std::string banner = log();
  for (const int id : {257, 258, 260, 511}) {
    EXPECT_EQ(command(id), 0) << id;
    EXPECT_EQ(log(), banner) << id << " writes nothing";
  }
  // Ids 100 and 8192 return 1 and show the not-implemented message, and each of them adds one
  // warning followed by a line holding a single space.
  EXPECT_EQ(answered(100, {"message \"Command not implemented\" ok"}), 1);
  EXPECT_EQ(answered(8192, {"message \"Command not implemented\" ok"}), 1) << "a timer";
  EXPECT_EQ(log(), banner +
                       " => WARNING: Command not implemented !\n \n"
                       " => WARNING: Command not implemented !\n \n");
}

// The background and text colour choosers open at the colour they change: OK without a pick
// keeps it.
TEST_F(Dispatcher, ColourChoosersLeftWithOkKeepTheColourTheyChange) {
  start();
  shell::main_window_record& w = grv.main_window;
  shell::plot_options_record& o = grv.plot_options;
  // Each command is paired with the colour field it changes.
  const struct {
    int id;
    int* colour;
  } commands[] = {{37, &w.screen_background_color}, {38, &w.text_background_color},
                  {39, &w.plot_background_color},   {310, &w.frame_color},
                  {85, &o.text_colors[1]},           {89, &o.text_colors[5]}};
  // The value is raised by one for each row, so no row can pass because of a value an earlier row
  // set.
  int distinct = 0x102030;
  for (const auto& c : commands) {
    SCOPED_TRACE(c.id);
    *c.colour = ++distinct;
    answered(c.id, {"colour \"*\" ok"});
    // OK with no pick leaves the colour at the value set above and also stores it in
    // last_chosen_color.
    EXPECT_EQ(*c.colour, distinct);
    EXPECT_EQ(o.last_chosen_color, distinct);
  }
}

TEST_F(Dispatcher, OpenDataFileAtTheCapacityWarnsWithoutAskingForAFormat) {
  start();
  // The pattern count is set to the capacity; the message shows that Max_Patterns is 15 here.
  grv.pattern_counters.pattern_count = grv.program_paths.Max_Patterns;
  // Only the message is answered: at capacity, command 11 never reaches its format dialog.
  answered(11, {"message \"!! Max_Patterns =  15 in Graventa.set !!\" ok"});
  EXPECT_EQ(grv.plot_frame.message_text, "!! Max_Patterns =  15 in Graventa.set !!");
  // The log writes the warning text padded to 256 characters.
  const std::string warning = " => WARNING: " + shell::padded(grv.plot_frame.message_text, 256);
  EXPECT_NE(log().find(" \n > Open a data file:\n" + warning + "\n \n"), std::string::npos);
}

// What is loaded, as the checks below see it.
struct loaded_state {
  int patterns, files;
  std::string first_file;
  int navigation_shown;
  // The number of entries in the main window's display list, so any redraw or clear of the window
  // changes it.
  std::size_t drawing;
  bool operator==(const loaded_state&) const = default;
};

// Three patterns, the first read from job_1.prf in format 11, with the navigation buttons shown
// and one line drawn; before holds that state.
class Unchanged : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    start();
    grv.pattern_counters.pattern_count = 3;
    grv.pattern_counters.files_read = 3;
    grv.pattern_counters.current_pattern = 1;
    grv.Nom_fichier[1] = scratch.path() + "job_1.prf";
    grv.Format_fichier[1] = 11;
    grv.plot_frame.navigation_buttons_shown = 1;
    // One line is drawn straight onto the window so the display list is not empty and a clear
    // would show.
    const platform::Paint paint = platform::START_AUTOPAINT(grv.main_window.window);
    platform::DRAW_LINE(paint, 0.9, 0.9, std::make_pair(0.1, 0.1));
    platform::END_AUTOPAINT(paint);
    before = state();
  }
  loaded_state state() {
    return {grv.pattern_counters.pattern_count, grv.pattern_counters.files_read, grv.Nom_fichier[1],
            grv.plot_frame.navigation_buttons_shown,
            platform::display_list(grv.main_window.window).size()};
  }
  loaded_state before;
};

// With no answers queued, the file dialogs of commands 12 and 13 get no file and loading must not
// begin, so list_loading stays 0.
TEST_F(Unchanged, CancelledFileDialogsOfBufferAndPlotFilesKeepWhatIsLoaded) {
  command(12);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(grv.analysis_state.list_loading, 0);
  command(13);
  EXPECT_EQ(state(), before);
}

TEST_F(Unchanged, ReloadingAFileThatIsGoneNamesItAndResetsNothing) {
  // gone.xy does not exist, and before is taken again because the first file name has changed.
  grv.Nom_fichier[1] = scratch.path() + "gone.xy";
  before = state();
  answered(610, {"message \"! Problem !\" ok"});
  EXPECT_EQ(state(), before);
  answered(73, {"message \"! Problem !\" ok"});
  EXPECT_EQ(state(), before);
  // With tvx_loaded set, command 610 reloads the .tvx named in current_file, which is missing too.
  grv.reflection_state.tvx_loaded = 1;
  grv.file_names.current_file = scratch.path() + "gone.tvx";
  answered(610, {"message \"! Problem !\" ok"});
  EXPECT_EQ(state(), before) << "a fit-result file that cannot be read ends the command only";
}

TEST_F(Unchanged, SteppingToAMissingProfileFileKeepsThePlotAndTheNumber) {
  // job_1.prf exists and is empty; job_2.prf does not exist.
  write_text(scratch.path() + "job_1.prf", "");
  grv.reflection_state.prf_count = 3;
  grv.reflection_state.prf_index = 1;
  // Stepping up from index 1 asks for job_2.prf; in the message the name runs straight into
  // "doesn't", with no space.
  answered(2016, {"message \" ! The " + scratch.path() + "job_2.prfdoesn't exist !\" ok"});
  EXPECT_EQ(state(), before);
  EXPECT_EQ(grv.reflection_state.prf_index, 1);
  // From index 1, command 2015 changes nothing but still writes its title to the log.
  answered(2015, {});
  EXPECT_EQ(grv.reflection_state.prf_index, 1) << "no previous file from the first";
  EXPECT_NE(log().find(" > Load next PRF file\n"), std::string::npos);
}

// stepped_prf_file_name puts the index in place of the text between the last underscore of the
// file name and its extension: job_5.prf with 4 gives job_4.prf.
TEST(ProfileFileNames, TheNumberStandsBetweenTheLastUnderscoreAndTheExtension) {
  struct row {
    const char* name;
    int index;
    const char* stepped;
  } rows[] = {
      {"job_1.prf", 2, "job_2.prf"},
      {"/data/run_2024.v2/my_job_1.PRF", 3, "/data/run_2024.v2/my_job_3.PRF"},
      {"C:\\data\\job_5.prf", 4, "C:\\data\\job_4.prf"},
      {"job_1", 2, "job_2"},
      {"/data/a_b/job.prf", 2, ""},
      {"job.prf", 2, ""},
      {"", 2, ""},
  };
  // An underscore only in a folder name, no underscore at all, or an empty name all give an empty
  // string; the extension's case and backslash separators are kept.
  for (const row& r : rows) EXPECT_EQ(stepped_prf_file_name(r.name, r.index), r.stepped) << r.name;
}

TEST_F(Dispatcher, IntegrationAppendsTheHeaderToItsFileAndLeavesItOpen) {
  start();
  grv.pattern_counters.current_pattern = grv.pattern_counters.pattern_count = 1;
  grv.trace_pattern[1] = 1;
  grv.Titre_fichier[1] = "SAMPLE.DAT";
  // SAMPLE.INT is written in the current directory and already holds a line, to show that the
  // header is appended to it.
  write_text("SAMPLE.INT", "earlier line\n");
  command(68);
  EXPECT_TRUE(grv.units.is_open(shell::kIntegrationUnit));
  EXPECT_EQ(grv.analysis_state.integration_mode, 1);
  EXPECT_EQ(grv.status_items.status_item_count, 3);
  // The unit is closed before the file is read, so everything written to it is on disk.
  grv.units.close(shell::kIntegrationUnit);
  const std::string header =
      "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part"
      "      neg. part ";
  EXPECT_EQ(read_text("SAMPLE.INT"), "earlier line\n" + header + "\n");
  EXPECT_NE(log().find(" > Integration calculation\n" + header + "\n"), std::string::npos);
}

TEST_F(Dispatcher, NavigationButtonsMoveThePlotWindowByATenthOfItsExtent) {
  start();
  // Each row starts from a window of 10 to 100 in X and 0 to 100 in Y, with both ranges 100 and
  // the data from 5 to 90.
  grv.plot_options.zoomed = 1;  // the buttons show while a zoom holds the window
  struct row {
    int id;
    float xmin, xmax, ymin, ymax;
  } rows[] = {
      {201, 5, 15, 0, 100},     {202, 0, 90, 0, 100},     {203, 20, 110, 0, 100},
      {204, 80, 90, 0, 100},    {205, 20, 90, 0, 100},    {206, 0, 110, 0, 100},
      {207, 5, 90, 0, 100},     {208, 10, 100, 0, 90},    {209, 10, 100, 0, 110},
      {2011, 10, 100, 10, 110}, {2012, 10, 100, -10, 90},
  };
  // For example, 202 moves both X ends down by a tenth of x_range = 100, from 10..100 to 0..90,
  // and 2011 moves Y from 0..100 to 10..110.
  for (const row& r : rows) {
    shell::plot_frame_record& f = grv.plot_frame;
    f.window_xmin = 10;
    f.window_xmax = 100;
    f.window_ymin = 0;
    f.window_ymax = 100;
    f.x_range = 100;
    f.y_range = 100;
    grv.file_status.all_xmin = 5;
    grv.file_status.all_xmax = 90;
    command(r.id);
    EXPECT_FLOAT_EQ(f.window_xmin, r.xmin) << r.id;
    EXPECT_FLOAT_EQ(f.window_xmax, r.xmax) << r.id;
    EXPECT_FLOAT_EQ(f.window_ymin, r.ymin) << r.id;
    EXPECT_FLOAT_EQ(f.window_ymax, r.ymax) << r.id;
  }
  // A shrink that would cross the ends puts them back (X) or lowers the bottom instead (Y).
  shell::plot_frame_record& f = grv.plot_frame;
  // 205 would raise xmin by 10 to 20, past xmax = 12, so X stays at 10..12; 208 would lower ymax
  // to 90, below ymin = 95, so ymin goes to 85 instead.
  f.window_xmin = 10;
  f.window_xmax = 12;
  f.window_ymin = 95;
  f.window_ymax = 100;
  f.x_range = 100;
  command(205);
  f.y_range = 100;
  command(208);
  EXPECT_FLOAT_EQ(f.window_xmin, 10);
  EXPECT_FLOAT_EQ(f.window_xmax, 12);
  EXPECT_FLOAT_EQ(f.window_ymax, 100);
  EXPECT_FLOAT_EQ(f.window_ymin, 85);
}

TEST_F(Dispatcher, XSpaceCommandsConvertAndSetTheLegendAndTheSpace) {
  start();
  grv.pattern_counters.pattern_count = grv.pattern_counters.files_read = 1;
  grv.nombre_de_points[1] = 3;
  const float two_theta[] = {10, 20, 30};
  for (int i = 1; i <= 3; ++i) grv.X(i, 1) = two_theta[i - 1];
  grv.longueur_onde[1] = 1.5406f;
  grv.plot_options.wavelength_given = 1;
  grv.reflection_state.cw_data = 1;
  // Gives sin(theta)/lambda from t in degrees 2theta; the checks below are 1/d = 2·stl, d =
  // 1/(2·stl) and Q = 4π·stl.
  auto stl = [](float t) { return std::sin(t * M_PI / 360) / 1.5406; };

  // These checks give the x_space codes 5 for 1/d, 3 for d and 1 for 2theta.
  command(55);
  EXPECT_EQ(grv.pattern_counters.x_space, 5);
  EXPECT_EQ(grv.plot_legends.x_legend, "s = 1 / d (\xC5-1)");
  EXPECT_NEAR(grv.X(2, 1), 2 * stl(20), 1e-5);
  const float once = grv.X(2, 1);
  command(55);
  // A second 55 must leave the X values as they are: going from 1/d to 1/d does not convert them
  // again.
  EXPECT_EQ(grv.X(2, 1), once) << "1/d chosen twice leaves the values as they are";

  command(53);
  EXPECT_EQ(grv.pattern_counters.x_space, 3);
  EXPECT_NEAR(grv.X(1, 1), 1 / (2 * stl(10)), 1e-3) << "d";
  command(52);
  EXPECT_NEAR(grv.X(3, 1), 4 * M_PI * stl(30), 1e-4) << "Q from d";
  command(51);
  EXPECT_EQ(grv.pattern_counters.x_space, 1);
  EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
  // After the way through d and Q, command 51 gives back the 2theta values to within 1e-3.
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(grv.X(i, 1), two_theta[i - 1], 1e-3) << i;
}

// Time-of-flight data go to d through p1: a wavelength known besides (one that a doublet search or
// an indexing dialog stored) does not make a cancelled p1 question a conversion.
TEST_F(Dispatcher, XSpaceCommandsOfTimeOfFlightDataGoThroughOnlyWithP1) {
  start();
  grv.pattern_counters.pattern_count = grv.pattern_counters.files_read = 1;
  grv.nombre_de_points[1] = 2;
  grv.X(1, 1) = 5000;
  grv.X(2, 1) = 10000;
  grv.reflection_state.tof_data = 1;
  grv.plot_legends.x_legend = "t.o.f. (microsec.)";
  grv.longueur_onde[1] = 1.540598f;
  grv.plot_options.wavelength_given = 1;
  // The wavelength is set, but the p1 dialog is cancelled, so the space, the legend and the X
  // values must all stay as they were.
  answered(53, {"dialog \"Enter p1 coefficient\" cancel"});
  EXPECT_EQ(grv.pattern_counters.x_space, 1);
  EXPECT_EQ(grv.plot_legends.x_legend, "t.o.f. (microsec.)");
  EXPECT_EQ(grv.X(2, 1), 10000);
  answered(53, {"dialog \"Enter p1 coefficient\" ok edit 2=5000"});
  EXPECT_EQ(grv.pattern_counters.x_space, 3);
  // With p1 = 5000 the time 10000 becomes d = 10000 / 5000 = 2.
  EXPECT_FLOAT_EQ(grv.X(2, 1), 2);
}

TEST_F(Dispatcher, FrameButtonsStepTheWidthWithinItsLimits) {
  start();
  grv.pattern_counters.files_read = 1;
  grv.plot_frame.frame_width = 0.795f;
  command(210);
  // Raising 0.795 gives 0.8, and the frame is centred with left = (1 − 0.8) / 2 = 0.1 and right =
  // 0.9.
  EXPECT_FLOAT_EQ(grv.plot_frame.frame_width, 0.8f);
  EXPECT_FLOAT_EQ(grv.plot_frame.frame_left, 0.1f);
  EXPECT_FLOAT_EQ(grv.plot_frame.frame_right, 0.9f);
  grv.plot_frame.frame_width = 0.205f;
  command(211);
  command(211);
  // Two steps down from 0.205 end at 0.2, so the second step does not go below it.
  EXPECT_FLOAT_EQ(grv.plot_frame.frame_width, 0.2f);
}

TEST_F(Dispatcher, ModesThatNeedTheMouseShowTheirPrompt) {
  start();
  // The curve of a peak search in slot 2, made on the pattern of slot 1: the list to edit.
  grv.pattern_counters.pattern_count = 2;
  // Slot 2 is linked as the curve of slot 1, so command 411 has a peak list to edit.
  shell::link_curve(grv, 2, 1);
  grv.analysis_state.nb_peaks = 1;
  command(411);
  const std::vector<platform::StatusItem>& bar = platform::status_items(grv.main_window.window);
  // The bar holds six items: the prompt and the text item first, then the default items starting
  // at index 3.
  ASSERT_EQ(bar.size(), 6u);
  EXPECT_EQ(bar[0].text, "Mouse: Left: select position & intensity  / Right: exit");
  EXPECT_EQ(bar[1].kind, platform::kStatusText);
  EXPECT_EQ(bar[3].kind, platform::kStatusCapsLock) << "the default items after the prompt";
  EXPECT_EQ(grv.analysis_state.add_mode, 1) << "the mode lasts until its right click";

  grv.analysis_state.nb_peaks = 0;
  grv.pattern_counters.files_read = 1;
  grv.pattern_counters.pattern_count = 1;
  grv.pattern_counters.current_pattern = 1;
  grv.Format_fichier[1] = 1;
  grv.analysis_state.data_loaded = 1;
  command(69);
  EXPECT_EQ(grv.analysis_state.fit_mode, 1);
  EXPECT_EQ(platform::status_text(grv.main_window.window, 1),
            "Mouse: Left: select left background / Right: exit");
  EXPECT_EQ(shell::testing::menu_state(grv, 111), platform::kMenuGreyed) << "greyed again after the update";
  EXPECT_EQ(shell::testing::menu_state(grv, 610), platform::kMenuEnabled) << "the fit set-up mode is on";

  // With x_space 2, command 69 is refused with the TAVEX message, and the log gives the reason.
  grv.pattern_counters.x_space = 2;
  answered(69, {"message \"TAVEX not available\" ok"});
  EXPECT_NE(log().find(" => TAVEX not available: Plot in 2Theta space !\n \n"), std::string::npos);
}

TEST_F(Dispatcher, ViewFileShowsTheChosenFileAndTakesItsFolder) {
  start();
  std::filesystem::create_directories(scratch.path() + "data");
  write_text(scratch.path() + "data/notes.txt", "first\nsecond\n");
  answered(16, {"open \"Select a file:\" " + scratch.path() + "data/notes.txt"});
  const platform::Window window = platform::find_window_by_title(scratch.path() + "data/notes.txt");
  ASSERT_NE(window, 0);
  EXPECT_EQ(platform::scroll_lines(window), (std::vector<std::string>{"first", "second"}));
  // After the file is viewed, the working folder is the file's own folder, with a trailing slash.
  EXPECT_EQ(grv.program_paths.working_folder, scratch.path() + "data/");
}

TEST_F(Dispatcher, ProfileFittingWithTheHelpSwitchShowsItsGuideSection) {
  start("! HELP FILES:\n  Y\n");
  // The guide shows the lines of section 6.9 up to the next heading, 6.10, and no further.
  write_text(folder + "graventa.ins", "6.9 Profile fitting\n pick the peaks\n6.10 Reload\n");
  load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
  command(69);
  EXPECT_EQ(platform::scroll_lines(grv.text_windows.guide_window),
            (std::vector<std::string>{"6.9 Profile fitting", " pick the peaks"}));
}

TEST_F(Dispatcher, WithLoggingOffNoCommandWritesTheLog) {
  start("", false);
  for (const int id : {25, 27, 21, 100, 109, 68}) command(id);
  // All units are closed before the check, so a log written but not yet closed would show up as a
  // file.
  grv.units.close_all();
  EXPECT_FALSE(platform::file_exists(folder + "graventa.log"));
}

// A background search replaces the curve of the last background search, and nothing else: after
// a sum or points picked (which set the same flag) it took the slot of the last loaded pattern,
// and a sum of two patterns lost the second one.
TEST_F(Dispatcher, ABackgroundSearchReplacesOnlyTheCurveOfTheLastOne) {
  struct before {
    const char* name;
    std::function<void()> commands;
    // The titles of slots 1 to pattern_count after the background search that follows the
    // commands.
    std::vector<std::string> titles;  // after the background search
  };
  const before befores[] = {
      {"a sum",
       [&] {
         load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
         command(61);
       },
       {"pattern.xy", "second.xy", "background"}},
      {"points picked",
       [&] {
         command(46);
         for (const float X : {30.0f, 30.75f}) click_at(grv, platform::kMouseLeftClick, X, 1000);
         click_at(grv, platform::kMouseRightClick, 31, 500);
       },
       {"pattern.xy", "background"}},
      {"a background search", [&] { answered(43, {"dialog \"\" ok"}); },
       {"pattern.xy", "background"}},
      {"a peak search", [&] { search_two_peaks(); }, {"pattern.xy", "peaks", "background"}},
  };
  start();
  for (const before& b : befores) {
    SCOPED_TRACE(b.name);
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    b.commands();
    // The background search under test runs after the commands of the row, on a session loaded
    // again from the pattern.
    answered(43, {"dialog \"\" ok"});
    std::vector<std::string> titles;
    for (int j = 1; j <= grv.pattern_counters.pattern_count; ++j) titles.push_back(grv.Titre_fichier[j]);
    EXPECT_EQ(titles, b.titles);
  }
}

// Every curve that a command adds is drawn at once with the extrema of its points, and the
// multicolumn file has its columns. A peak search after a background search left its peaks
// undrawn with the extrema 1e9 and -1e9 (the plot was redrawn only when the search's slot was
// the second).
TEST_F(Dispatcher, EveryCurveACommandAddsIsDrawnWithItsExtremaAndSaved) {
  const auto click = [this](int kind, float X, float Y) { click_at(grv, kind, X, Y); };
  struct adding {
    const char* name;
    std::function<void()> commands;
  };
  const adding addings[] = {
      {"a peak search", [&] { search_two_peaks(); }},
      {"a background search", [&] { answered(43, {"dialog \"\" ok"}); }},
      {"a background search, then a peak search", [&] {
         answered(43, {"dialog \"\" ok"});
         search_two_peaks();
       }},
      {"a peak search, then a background search", [&] {
         search_two_peaks();
         answered(43, {"dialog \"\" ok"});
       }},
      {"a peak search twice", [&] {
         search_two_peaks();
         search_two_peaks();
       }},
      {"a derivative", [&] { command(65); }},
      {"a smoothed curve", [&] { answered(66, {"dialog \"\" ok edit 2=3"}); }},
      {"a sum", [&] {
         load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
         command(61);
       }},
      {"a difference", [&] {
         load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
         answered(62, {"dialog \"- Difference curve -\" ok"});
       }},
      {"an average", [&] {
         load_pattern_text(grv, scratch.path() + "second.xy", two_peak_pattern_text(1, 0.5));
         command(63);
       }},
      {"a peak added to the search's", [&] {
         search_two_peaks();
         command(411);
         click(platform::kMouseLeftClick, 31.5f, 2000);
         click(platform::kMouseRightClick, 31, 500);
       }},
      {"a fit set up with the mouse", [&] { fit_one_peak_with_the_mouse(); }},
      {"background points picked", [&] {
         command(44);
         for (const float X : {29.5f, 31.5f}) click(platform::kMouseLeftClick, X, 100);
         click(platform::kMouseRightClick, 31, 500);
       }},
      {"points picked", [&] {
         command(46);
         for (const float X : {30.0f, 30.75f}) click(platform::kMouseLeftClick, X, 1000);
         click(platform::kMouseRightClick, 31, 500);
       }},
      {"a fit of the search's peaks", [&] {
         search_two_peaks();
         answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
       }},
  };
  start();
  for (const adding& a : addings) {
    SCOPED_TRACE(a.name);
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    a.commands();
    const shell::pattern_counters_record& c = grv.pattern_counters;
    std::vector<std::string> texts;
    // The texts drawn on the main window, searched below for each slot's title in the legend.
    for (const plot::testing::call& call : plot::testing::calls_of(grv.main_window.window))
      if (call.op == "text") texts.push_back(call.text);
    const std::string xyn = scratch.path() + "columns.xyn";
    // The multicolumn save writes every slot, and the first line of its file is checked for an X
    // column for each one.
    answered(110, {"dialog \"Select X and Y columns to save:\" ok", "save \"*\" " + xyn,
                   "message \"The multicolumns\" ok"});
    const std::string header = platform::split_lines(read_text(xyn)).front();
    for (int j = 1; j <= c.pattern_count + c.extra_curves; ++j) {
      const int n = grv.nombre_de_points[j];
      ASSERT_GT(n, 0) << "slot " << j;
      // The extrema worked out from the points themselves, to compare with the ones the command
      // stored.
      float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
      for (int i = 1; i <= n; ++i) {
        xmin = std::min(xmin, grv.X(i, j));
        xmax = std::max(xmax, grv.X(i, j));
        ymin = std::min(ymin, grv.Y(i, j));
        ymax = std::max(ymax, grv.Y(i, j));
      }
      EXPECT_EQ(std::vector<float>({grv.Xmin[j], grv.Xmax[j], grv.Ymin[j], grv.Ymax[j]}),
                std::vector<float>({xmin, xmax, ymin, ymax}))
          << "slot " << j << ", " << grv.Titre_fichier[j];
      EXPECT_NE(std::find(texts.begin(), texts.end(), grv.Titre_fichier[j]), texts.end())
          << grv.Titre_fichier[j] << " in the legend";
      // The header must name X_ followed by j in I2 format, so slot 1 is written as "X_ 1".
      EXPECT_NE(header.find(common::fmt("(A,I2)", "X_", j)), std::string::npos) << header;
    }
  }
}

}  // namespace
}  // namespace plotter::app
