// The session of tests/scenario.h run from the headless kit's script: commands, dialog answers and
// mouse events in one script, delivered by the kit's event loop. The windowed backend runs the
// same session in tests/windowed/mouse_windowed_test.cpp and must leave the same state.
#include "plotter/plot/tests/scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/testing.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

TEST(Scenario, ScriptedSessionLeavesTheWindowShiftsRegionsPointsFitAndLog) {
  platform::use_headless_backend();
  platform::set_scroll_echo(false);
  platform::testing::ScratchFolder folder;
  grv_def grv;
  scenario_record record;
  const platform::Window w = start_scenario(grv, record, folder.path());
  ASSERT_EQ(platform::GET_RECT(w).right, kClientWidth);
  ASSERT_EQ(platform::GET_RECT(w).bottom, kClientHeight);
  redraw_plot(grv);
  platform::queue_script_text(kScenario);
  platform::run_event_loop(w);
  EXPECT_EQ(platform::pending_script_entries(), 0u);

  // The shift moved the second pattern.
  EXPECT_EQ(grv.X(1, 2), 1);
  EXPECT_EQ(grv.X(2, 2), 20);
  EXPECT_EQ(grv.Y(1, 2), 15);
  EXPECT_EQ(grv.plot_options.x_shift, 1);
  EXPECT_EQ(grv.plot_options.y_shift, 10);
  // The excluded region, in order.
  EXPECT_EQ(grv.analysis_state.nb_excluded, 1);
  EXPECT_EQ(grv.angle_min_zone_exclue[1], 13);
  EXPECT_EQ(grv.angle_max_zone_exclue[1], 14);
  // The background points: two inside the frame (their count is cleared by the fit command).
  EXPECT_EQ(platform::scroll_lines(grv.text_windows.background_points_window),
            (std::vector<std::string>{"   1       2.00000      10.00000",
                                      "   2      18.00000      20.00000"}));
  // The fit's start values: W is the mean FWHM squared, (2 + 3) / 2 squared.
  const auto& v = grv.fit_parameters.value;
  EXPECT_NEAR(v[6], 6.25, 1e-4);
  EXPECT_NEAR(v[13], (90 - 12.5) * 2, 1e-3);
  EXPECT_NEAR(v[17], (80 - 16.25) * 3, 1e-3);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 2);
  // The integration between points 3 (X 10) and 2 (X 5), the limits in the extra slot.
  EXPECT_EQ(record.calls,
            (std::vector<std::string>{"start_profile_fitting", "report_integration 3 2"}));
  EXPECT_EQ(grv.Titre_fichier[3], "integration_limits");
  EXPECT_EQ(grv.nombre_de_points[3], 2);
  EXPECT_EQ(grv.X(1, 3), 10);
  EXPECT_EQ(grv.X(2, 3), 5);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);
  EXPECT_EQ(grv.analysis_state.integration_mode, 0);
  // The zoom dialog's window.
  EXPECT_EQ(grv.plot_frame.window_xmin, 2);
  EXPECT_EQ(grv.plot_frame.window_ymax, 50);
  EXPECT_EQ(grv.plot_options.zoomed, 1);
  EXPECT_EQ(log_lines_of(grv), (std::vector<std::string>{
                                   "                  X:    1.0000",
                                   "                  Y:   10.0000",
                                   "                 X:    2.0000   18.0000",
                                   "                 Y:    0.0000   50.0000",
                               }));
  const std::string state = dump_scenario_state(grv, record);
  EXPECT_NE(state.find("status [] [] [] [] [ ] [ ]"), std::string::npos) << state;
}

}  // namespace
}  // namespace plotter::plot
