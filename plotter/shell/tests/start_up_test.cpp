// Start-up of the shared state, the resets, and re-dimensioning the module arrays.
#include "plotter/shell/start_up.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/testing.h"
#include "plotter/shell/data_formats.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/tests/shell_testing.h"

namespace plotter::shell {
namespace {

using namespace plotter::shell::testing;

// Each test gets its own grv_def and scratch folder; tests that need a program folder pass
// scratch.path() to start_up, which sets GRAVENTA only for that call.
class StartUp : public ::testing::Test {
 protected:
  // The headless backend is chosen before any window is created, so create_window, display_list
  // and mouse_mask work without a display; echo stays off so that message text reaches standard
  // output only where a helper turns it on.
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }
  platform::testing::ScratchFolder scratch;
  grv_def grv;
};

// With GRAVENTA unset the defaults apply: 15 patterns, 15000 points, 6000 reflections. The arrays
// are indexed from 1, so each size is one more than its count: 16 file names, 6001 hkl entries.
TEST_F(StartUp, DefaultCapacitiesSizeThePointArraysAndTheSigmaSwitchSizesSig) {
  start_up(grv);
  EXPECT_EQ(grv.X.points(), 15000);
  EXPECT_EQ(grv.X.slots(), 15);
  EXPECT_EQ(grv.Y.points(), 15000);
  EXPECT_EQ(grv.Y.slots(), 15);
  EXPECT_EQ(grv.sig.slots(), 1) << "one column shared by every pattern";
  EXPECT_EQ(grv.Nom_fichier.size(), 16u);
  EXPECT_EQ(grv.hkl.size(), 6001u);
  EXPECT_EQ(grv.vecteur_k.size(), 9u);
  EXPECT_EQ(grv.vecteur_k[8].size(), 65u);
  EXPECT_EQ(grv.version.size(), 16u);
  // Both indices are checked: point 15001 is past the 15000 points, and with sigma off sig has one
  // column, so column 2 is out of range too.
  EXPECT_THROW(grv.X.at(15001, 1), std::out_of_range);
  EXPECT_THROW(grv.sig.at(1, 2), std::out_of_range);

  // These settings lower the capacities and turn sigma on with "y", so sig takes the full 100 by 4
  // shape and num_phase holds 7 reflections plus the unused index 0.
  write_text(scratch.path() + "graventa.set",
             "! DIMENSIONS OF ARRAYS:\n Max_Patterns = 4\n Max_Points = 100\n Max_Refl = 7\n"
             "! SIGMA ARRAYS:\n   y\n");
  grv_def with_sigma;
  start_up(with_sigma, scratch.path());
  EXPECT_EQ(with_sigma.sig.points(), 100);
  EXPECT_EQ(with_sigma.sig.slots(), 4);
  EXPECT_EQ(with_sigma.format_codes.sigma_arrays, 1);
  EXPECT_EQ(with_sigma.num_phase.size(), 8u);
}

// The altered values cover the pattern slots, the per-curve drawing options and the session
// records; reset_session must bring each back while leaving the settings alone.
TEST_F(StartUp, ResetGivesFreeSlotsAndTheSettingsDrawingOptions) {
  start_up(grv);
  // Some state of a session with patterns loaded and options changed.
  grv.pattern_counters.pattern_count = 3;
  grv.pattern_counters.current_pattern = 2;
  grv.pattern_counters.x_space = 3;
  grv.Nom_fichier[2] = "/data/a.xy";
  grv.Format_fichier[2] = 1;
  grv.Instrm_fichier[2] = 10;
  grv.nombre_de_points[2] = 500;
  grv.trace_pattern[2] = 0;
  grv.Xmin[2] = 5;
  grv.pattern_color[2] = 4242;
  grv.marker_type[2] = 8;
  grv.PRF_marker_size[4] = 9;
  grv.TVX_pattern_style[5] = 4;
  grv.reflection_state.prf_loaded = 1;
  grv.plot_options.zoomed = 1;
  grv.plot_options.hidden_parts_shown = 0;
  grv.plot_options.x_shift = 2;
  grv.plot_frame.write_x_graduations = 0;
  grv.plot_legends.main_title = "title";
  grv.file_names.current_file = "a.xy";
  grv.analysis_state.nb_peaks = 4;
  grv.analysis_state.fit_mode = 1;
  grv.analysis_state.peak_search_option = 3;
  grv.num_phase[10] = 2;
  grv.hkl[10] = "(  1  0  0)";
  grv.angle_min_zone_exclue[3] = 40;
  grv.analysis_state.nb_excluded = 3;
  grv.program_paths.previous_file = "/data/a.xy";
  grv.analysis_state.message_answer = 6;

  reset_session(grv);

  // Slot 1, the altered slot 2 and the last default slot 15; the extrema go to 1e9 and -1e9, a
  // minimum above and a maximum below any real data.
  for (int p : {1, 2, 15}) {
    EXPECT_EQ(grv.Nom_fichier[p], "") << p;
    EXPECT_EQ(grv.Format_fichier[p], 0) << p;
    EXPECT_EQ(grv.Instrm_fichier[p], kNoInstrumentCode) << p;
    EXPECT_EQ(grv.nombre_de_points[p], 0) << p;
    EXPECT_EQ(grv.trace_pattern[p], 1) << p;
    EXPECT_EQ(grv.Xmin[p], 1e9f) << p;
    EXPECT_EQ(grv.Ymin[p], 1e9f) << p;
    EXPECT_EQ(grv.Xmax[p], -1e9f) << p;
    EXPECT_EQ(grv.Ymax[p], -1e9f) << p;
    // Drawing options are copied from the settings arrays (grv_*), not set to fixed values, so a
    // reset follows whatever the settings file gave.
    EXPECT_EQ(grv.pattern_color[p], grv.grv_pattern_color[p]) << p;
    EXPECT_EQ(grv.marker_type[p], grv.grv_marker_type[p]) << p;
  }
  EXPECT_EQ(grv.PRF_marker_size[4], 2.5f);
  EXPECT_EQ(grv.TVX_pattern_style[5], 0);
  EXPECT_EQ(grv.pattern_counters.x_space, 1);
  EXPECT_EQ(grv.pattern_counters.pattern_count, 0);
  EXPECT_EQ(grv.pattern_counters.current_pattern, 0);
  EXPECT_EQ(grv.reflection_state.prf_loaded, 0);
  EXPECT_EQ(grv.plot_options.zoomed, 0);
  EXPECT_EQ(grv.plot_options.hidden_parts_shown, 1);
  EXPECT_EQ(grv.plot_options.write_section_legends, 1);
  EXPECT_EQ(grv.plot_options.x_shift, 0);
  EXPECT_EQ(grv.plot_options.plot_order, 1);
  EXPECT_EQ(grv.plot_frame.write_x_graduations, 1);
  EXPECT_EQ(grv.plot_legends.main_title, "");
  EXPECT_EQ(grv.file_names.current_file, "");
  EXPECT_EQ(grv.analysis_state.nb_peaks, 0);
  EXPECT_EQ(grv.analysis_state.fit_mode, 0);
  EXPECT_EQ(grv.analysis_state.peak_search_option, 1);
  EXPECT_EQ(grv.num_phase[10], 0);
  EXPECT_EQ(grv.hkl[10], "");
  EXPECT_EQ(grv.angle_min_zone_exclue[3], 0);
  EXPECT_EQ(grv.analysis_state.nb_excluded, 0);
  // Constants are set again by the reset, along with the special formats and the six-item status
  // bar.
  EXPECT_FLOAT_EQ(grv.analysis_state.pi, 3.1415927f);
  EXPECT_FLOAT_EQ(grv.analysis_state.tiny, 1e-6f);
  EXPECT_EQ(grv.file_status.all_xmin, 1e9f);
  EXPECT_EQ(grv.file_status.all_ymax, -1e9f);
  EXPECT_EQ(grv.format_codes.special_formats[1], 14);
  EXPECT_EQ(grv.format_codes.special_formats[4], 11);
  EXPECT_EQ(grv.status_items.status_item_count, 6);
  EXPECT_EQ(grv.status_items.item[1].kind, 7);
  // Not reset: the previous file for the reload command, the last answer, the settings.
  EXPECT_EQ(grv.program_paths.previous_file, "/data/a.xy");
  EXPECT_EQ(grv.analysis_state.message_answer, 6);
  EXPECT_EQ(grv.run_programs.refinement_command, "kaltrix");
}

// The remembered folder is written as graventa.dir in the program folder, as the working folder
// and a newline.
TEST_F(StartUp, ResetWritesTheRememberedFolderOnlyWithAProgramFolder) {
  start_up(grv, scratch.path());
  grv.program_paths.working_folder = "/home/user/data/";
  reset_session(grv);
  EXPECT_EQ(read_text(scratch.path() + "graventa.dir"), "/home/user/data/\n");
  grv.program_paths.working_folder.clear();
  reset_session(grv);
  EXPECT_EQ(read_text(scratch.path() + "graventa.dir"), "\n") << "a blank folder: an empty line";

  // Started without GRAVENTA from another folder, a reset writes graventa.dir nowhere: not in the
  // current folder, and the scratch copy still holds the line from the last reset above.
  platform::make_folder("elsewhere");
  platform::set_current_folder(scratch.path() + "elsewhere");
  grv_def unset;
  start_up(unset);
  unset.program_paths.working_folder = "/x/";
  reset_session(unset);
  EXPECT_FALSE(platform::file_exists("graventa.dir"));
  platform::set_current_folder(scratch.path());
  EXPECT_EQ(read_text(scratch.path() + "graventa.dir"), "\n");
}

// Reset closes the file-information and centroid windows but keeps the refinement guide and the
// main window, whose drawing and mouse capture are cleared.
TEST_F(StartUp, ResetClosesTheSecondaryWindowsAndClearsThePlot) {
  start_up(grv);
  platform::WindowOptions main;
  main.title = "main";
  grv.main_window.window = platform::create_window(main);
  // One line is drawn so that the display list is non-empty and its clearing shows.
  const platform::Paint paint = platform::START_AUTOPAINT(grv.main_window.window);
  platform::DRAW_LINE(paint, 0.5, 0.5, std::make_pair(0.1, 0.1));
  platform::END_AUTOPAINT(paint);
  ASSERT_FALSE(platform::display_list(grv.main_window.window).empty());
  // A left-click capture gives a non-zero mouse mask for the reset to clear.
  platform::CAPTURE_MOUSE_EVENTS(grv.main_window.window, [](platform::Window, const platform::MouseEvent&) {},
                            platform::kMouseLeftClick);
  platform::WindowOptions secondary;
  secondary.title = "infos";
  grv.text_windows.file_info_window = platform::create_window(secondary);
  secondary.title = "centroid";
  grv.plot_options.centroid_window = platform::create_window(secondary);
  secondary.title = "refinement guide";
  grv.text_windows.refinement_guide_window = platform::create_window(secondary);
  grv.plot_frame.navigation_buttons_shown = 1;
  grv.plot_frame.prf_buttons_shown = 1;
  // The mouse prompt puts the status bar into its three-item form, so the six items after the
  // reset show it was set back.
  show_mouse_prompt(grv);

  reset_session(grv);
  EXPECT_FALSE(platform::window_is_open(grv.text_windows.file_info_window));
  EXPECT_FALSE(platform::window_is_open(grv.plot_options.centroid_window));
  EXPECT_TRUE(platform::window_is_open(grv.text_windows.refinement_guide_window))
      << "the guides of the other programs stay";
  EXPECT_TRUE(platform::window_is_open(grv.main_window.window));
  EXPECT_TRUE(platform::display_list(grv.main_window.window).empty());
  EXPECT_EQ(platform::mouse_mask(grv.main_window.window), 0);
  EXPECT_EQ(grv.plot_frame.navigation_buttons_shown, 0);
  EXPECT_EQ(grv.plot_frame.prf_buttons_shown, 0);
  EXPECT_EQ(grv.plot_frame.hkl_buttons_shown, 0);
  EXPECT_EQ(grv.status_items.status_item_count, 6);
  EXPECT_EQ(grv.status_items.item[5].text, " ");
}

// toggle_hkl_buttons flips the flag between 0 and 1; the status bar has the three-item mouse
// prompt and the six-item default.
TEST_F(StartUp, ToolbarGroupsToggleAndStatusBarHasItsTwoForms) {
  start_up(grv);
  toggle_hkl_buttons(grv);
  EXPECT_EQ(grv.plot_frame.hkl_buttons_shown, 1);
  toggle_hkl_buttons(grv);
  EXPECT_EQ(grv.plot_frame.hkl_buttons_shown, 0);
  show_mouse_prompt(grv);
  EXPECT_EQ(grv.status_items.status_item_count, 3);
  EXPECT_EQ(grv.status_items.item[1].text, "Mouse: Left : select point / Right: exit");
  EXPECT_FLOAT_EQ(grv.status_items.item[1].width, 0.5f);
  set_default_status_bar(grv);
  // Index 0 is a placeholder, as the items count from 1; the six widths add up to 1.0 (0.15 + 0.15
  // + 0.1 + 0.1 + 0.25 + 0.25).
  const int kinds[] = {0, 7, 4, 1, 2, 12, 12};
  const float widths[] = {0, 0.15f, 0.15f, 0.1f, 0.1f, 0.25f, 0.25f};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(grv.status_items.item[k].kind, kinds[k]) << k;
    EXPECT_FLOAT_EQ(grv.status_items.item[k].width, widths[k]) << k;
  }
}

// Redimensioning to the counter-file size (75 slots of 2500 points) reads the settings file again:
// slots 1 to 3 take the file's colours, overwriting the 999 set by hand, slots 4 on take colours
// from a cycle, and the frame width 0.3 goes back to the file's 0.5.
TEST_F(StartUp, RedimensioningForACounterFileReadsTheSettingsOptionsForTheNewSlots) {
  write_text(scratch.path() + "graventa.set",
             "! PLOT OPTIONS SETTINGS:\n! heading\n 1 111 2 1.0 1 1\n 2 222 2 1.0 1 1\n"
             " 3 333 2 1.0 1 1\n!\n! FRAME WIDTH [0.2-0.8]:\n 0.5\n");
  start_up(grv, scratch.path());
  grv.pattern_color[1] = 999;
  grv.plot_frame.frame_width = 0.3f;
  // GRAVENTA is set only around the call, since start_up unset it again and redimension_arrays
  // finds the settings file through it.
  platform::set_environment("GRAVENTA", scratch.path());
  redimension_arrays(grv, kCounterFileSlots, kCounterFilePoints);
  platform::unset_environment("GRAVENTA");
  EXPECT_EQ(grv.X.slots(), 75);
  EXPECT_EQ(grv.X.points(), 2500);
  EXPECT_EQ(grv.trace_pattern.size(), 76u);
  EXPECT_EQ(grv.pattern_color[1], 111);
  EXPECT_EQ(grv.pattern_color[3], 333);
  EXPECT_EQ(grv.pattern_color[4], 16711935);
  EXPECT_EQ(grv.pattern_color[70], 16776960) << "slot 70 takes entry 10 of the cycle";
  EXPECT_EQ(grv.pattern_color[71], 16711680);
  EXPECT_EQ(grv.trace_pattern[75], 1);
  EXPECT_FLOAT_EQ(grv.plot_frame.frame_width, 0.5f);
}

// allocate_list(n) gives n + 1 entries, as peak_position shows (5 gives 6); release_arrays frees
// the module arrays and lists but keeps background_point_x at its 4 + 1 entries.
TEST_F(StartUp, ReleaseLeavesOnlyTheAutomaticBackgroundPoints) {
  start_up(grv);
  allocate_list(grv.peak_position, 5);
  allocate_list(grv.fit_peak_eta, 3);
  allocate_list(grv.background_point_x, 4);
  EXPECT_EQ(grv.peak_position.size(), 6u);
  release_arrays(grv);
  EXPECT_FALSE(grv.X.allocated());
  EXPECT_TRUE(grv.Nom_fichier.empty());
  EXPECT_TRUE(grv.vecteur_k.empty());
  EXPECT_TRUE(grv.peak_position.empty());
  EXPECT_TRUE(grv.fit_peak_eta.empty());
  EXPECT_EQ(grv.background_point_x.size(), 5u);
  // A second release over arrays that are already empty must run without failing.
  release_arrays(grv);  // twice: nothing left to release
}

}  // namespace
}  // namespace plotter::shell
