// The commands that start a mouse mode, through the program's dispatcher and the plot's handlers:
// the clicks that follow land in the mode the command started, and the right click ends it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/plot/redraw.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

class MouseCommands : public ProgramTest {
 protected:
  // One pattern, X from 0 to 20 and Y from 0 to 100, in a main window of 800 x 600 pixels.
  void start_with_pattern() {
    start();
    platform::destroy_window(grv.main_window.window);
    grv.main_window.window_width = 800.0f / 1280;
    grv.main_window.window_height = 600.0f / 1024;
    create_main_window(grv);
    const float x[] = {0, 5, 10, 15, 20}, y[] = {0, 40, 100, 30, 10};
    for (int i = 1; i <= 5; ++i) {
      grv.X(i, 1) = x[i - 1];
      grv.Y(i, 1) = y[i - 1];
    }
    grv.nombre_de_points[1] = 5;
    grv.Titre_fichier[1] = "data";
    grv.trace_pattern[1] = 1;
    shell::pattern_counters_record& c = grv.pattern_counters;
    c.pattern_count = c.files_read = c.current_pattern = c.free_slot = 1;
    grv.analysis_state.data_loaded = 1;
    plot::redraw_plot(grv);
  }
  void click(int kind, float X, float Y) { click_at(grv, kind, X, Y); }
};

TEST_F(MouseCommands, BackgroundPointsFromTheCommandToTheRightClick) {
  start_with_pattern();
  command(44);
  EXPECT_EQ(platform::mouse_mask(grv.main_window.window), 6656);
  click(platform::kMouseMove, 10, 50);
  EXPECT_EQ(platform::status_text(grv.main_window.window, 1),
            "Mouse: Left : select point / Right: exit");
  EXPECT_EQ(platform::status_text(grv.main_window.window, 2), "X =     10.00000");
  click(platform::kMouseLeftClick, 5, 20);
  click(platform::kMouseLeftClick, 15, 10);
  EXPECT_EQ(grv.analysis_state.nb_background_points, 2);
  EXPECT_EQ(grv.Titre_fichier[2], "background_points");
  click(platform::kMouseRightClick, 10, 50);
  EXPECT_EQ(grv.analysis_state.background_mode, 0);
  EXPECT_EQ(platform::mouse_mask(grv.main_window.window), 39424);
  EXPECT_EQ(platform::status_items(grv.main_window.window).size(), 6u);
  // The points wait to be saved: the next mode's command offers them to the writer.
  answered(46, {"message \"Save background points ?\" no"});
}

// The integration results that cannot all go out when the right click closes their file (a full
// disk; the close failing as a test's stream fails it) are named with the reason, and the mode
// ends as always: the program goes on, where the close used to end it.
TEST_F(MouseCommands, IntegrationsThatTheirFileCannotTakeAreNamedAtTheRightClick) {
  start_with_pattern();
  command(68);
  ASSERT_TRUE(grv.units.is_open(shell::kIntegrationUnit));
  const std::string file = grv.units.file_name(shell::kIntegrationUnit);
  click(platform::kMouseLeftClick, 5, 0);
  click(platform::kMouseLeftClick, 15, 0);
  grv.units.fail_next_write_out_for_testing(file, ENOSPC);
  const std::string said =
      shell::testing::messages_shown([this] { click(platform::kMouseRightClick, 10, 50); });
  EXPECT_NE(said.find("[" + file + "] ! Problem !\nCannot write (" + std::strerror(ENOSPC) +
                      "): not every integration is in it.\n"),
            std::string::npos)
      << said;
  EXPECT_FALSE(grv.units.is_open(shell::kIntegrationUnit));
  EXPECT_EQ(grv.analysis_state.integration_mode, 0);
}

TEST_F(MouseCommands, TheAddModeOutlivesItsFlagUntilTheNextRedraw) {
  start_with_pattern();
  command(411);
  EXPECT_EQ(grv.analysis_state.add_mode, 0);
  click(platform::kMouseLeftClick, 12, 60);
  EXPECT_EQ(grv.program_paths.nb_edited_points, 1) << "the add handler took the click";
  plot::redraw_plot(grv);
  click(platform::kMouseLeftClick, 14, 60);
  EXPECT_EQ(grv.program_paths.nb_edited_points, 1) << "the default handler again";
}

TEST_F(MouseCommands, TheFitSetUpHandsItsPeaksToTheProfileFit) {
  start_with_pattern();
  command(69);
  for (const auto& [X, Y] :
       std::vector<std::pair<float, float>>{{2, 10}, {18, 20}, {6, 90}, {5, 55}})
    click(platform::kMouseLeftClick, X, Y);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 1);
  // The profile fit opens its starting-values dialog; Cancel ends the set-up.
  platform::queue_script_line("dialog \"Starting parameters for profile fitting\" cancel");
  click(platform::kMouseRightClick, 10, 50);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_NEAR(grv.fit_parameters.value[6], 4, 1e-4) << "W, the FWHM of 2 squared";
  EXPECT_EQ(grv.analysis_state.fit_mode, 0);
}

// The status bar's X and Y belong to the patterns shown: Reset clears them, and the next file
// shows none until the pointer moves over it.
TEST_F(MouseCommands, ResetClearsThePointersXAndYOfTheStatusBar) {
  start_with_pattern();
  const platform::Window w = grv.main_window.window;
  click(platform::kMouseMove, 10, 50);
  ASSERT_EQ(platform::status_text(w, 5), "X =     10.00000");
  ASSERT_EQ(platform::status_text(w, 6), "Y =  0.50000E+02");
  command(18);
  EXPECT_EQ(platform::status_text(w, 5), " ");
  EXPECT_EQ(platform::status_text(w, 6), " ");
  load_two_peak_pattern(grv, scratch.path() + "next.xy");
  EXPECT_EQ(platform::status_text(w, 5), " ");
  EXPECT_EQ(platform::status_text(w, 6), " ");
  click(platform::kMouseMove, 30, 1000);
  EXPECT_EQ(platform::status_text(w, 5).substr(0, 11), "X =     30.") << "the new pattern's";
}

}  // namespace
}  // namespace plotter::app
