// The mouse modes, driven by events delivered to the main window as the kit delivers them: the
// pointer's coordinates in the status bar, the zoom box and the return to the whole data, picking
// reflection ticks and fitted peaks, the background and selected points, the integration limits,
// the profile-fit set-up and the editing of the automatic lists.
//
// The plots below are chosen so that the points clicked fall on whole pixels of the 800 x 600
// window: X from 0 to 20 over the frame's 560 pixels (28 per unit) and Y from 0 to 100 over its
// 420 pixels (4.2 per unit), so the handlers see the data values as clicked, to within the
// rounding of single precision.
#include "plotter/plot/mouse_modes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/plot/drawing.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/mouse_testing.h"
#include "plotter/shell/main_window_state.h"
#include "plotter/shell/pattern_coefficients.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;
using platform::kMouseLeftBox;
using platform::kMouseLeftClick;
using platform::kMouseMove;
using platform::kMouseRightClick;

constexpr float kTolerance = 1e-4f;

void expect_near_all(const std::vector<float>& actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k)
    EXPECT_NEAR(actual[k], expected[k], kTolerance) << "entry " << k;
}

// The line of a picked point as its window lists it, from the values the click gives.
std::string point_line(const grv_def& grv, int n, float X, float Y) {
  const auto [x, y] = data_of_data_click(grv, X, Y);
  return n > 0 ? common::fmt("(I4,2(2X,F12.5))", n, x, y) : common::fmt("(2(2X,F12.5))", x, y);
}

class MouseModes : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    install_analysis_stand_ins(grv);
    shell::set_default_status_bar(grv);
  }
  // Slot 1: X from 0 to 20, Y from 0 to 100 (the frame's range), a free slot after it.
  void one_pattern() {
    add_pattern(grv, {{0, 5, 10, 15, 20}, {0, 40, 100, 30, 10}, "data", 0, 0, 0, 1, 1});
    grv.pattern_counters.current_pattern = 1;
    grv.pattern_counters.free_slot = 1;
  }
  void start_mode(int shell::analysis_state_record::*flag) {
    grv.analysis_state.*flag = 1;
    shell::show_mouse_prompt(grv);
    redraw_plot(grv);
  }
  std::vector<std::string> lines_of(platform::Window w) { return platform::scroll_lines(w); }
  // The lines without their trailing blanks (the vector column is blank-padded).
  std::vector<std::string> trimmed_lines_of(platform::Window w) {
    std::vector<std::string> lines = lines_of(w);
    for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
    return lines;
  }
  platform::Window window() const { return grv.main_window.window; }
};

TEST_F(MouseModes, PointerPositionGoesToTheStatusItemsOfTheBarInForce) {
  one_pattern();
  redraw_plot(grv);
  click_at(grv, kMouseMove, 2.5f, 40);
  EXPECT_EQ(platform::status_text(window(), 5), "X =      2.50000");
  EXPECT_EQ(platform::status_text(window(), 6), "Y =  0.40000E+02");
  mouse(grv, kMouseMove, 0.05, 0.5);  // left of the frame
  EXPECT_EQ(platform::status_text(window(), 5), "X = ");
  EXPECT_EQ(platform::status_text(window(), 6), "Y = ");
  start_mode(&shell::analysis_state_record::background_mode);
  click_at(grv, kMouseMove, 10, 100);  // on the frame's top edge: outside
  EXPECT_EQ(platform::status_text(window(), 2), "X = ");
  click_at(grv, kMouseMove, 7.5f, 50);
  EXPECT_EQ(platform::status_text(window(), 1), "Mouse: Left : select point / Right: exit");
  EXPECT_EQ(platform::status_text(window(), 2), "X =      7.50000");
  EXPECT_EQ(platform::status_text(window(), 3), "Y =  0.50000E+02");
}

TEST_F(MouseModes, ZoomBoxAndRightClickRestoreTheWholeDataExactly) {
  one_pattern();
  redraw_plot(grv);
  const shell::plot_frame_record whole = grv.plot_frame;
  const auto [x1, y1] = window_point(grv, 4, 80);
  const auto [x2, y2] = window_point(grv, 12, 20);
  // Dragged from bottom-right to top-left: the kit gives the corners in increasing order.
  mouse(grv, kMouseLeftBox, x2, y2, x1, y1);
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_NEAR(f.window_xmin, 4, kTolerance);
  EXPECT_NEAR(f.window_xmax, 12, kTolerance);
  EXPECT_NEAR(f.window_ymin, 20, kTolerance);
  EXPECT_NEAR(f.window_ymax, 80, kTolerance);
  EXPECT_EQ(grv.plot_options.zoomed, 1);
  EXPECT_LE(f.x_first, 4);
  EXPECT_GE(f.x_last, 12);
  const shell::plot_frame_record zoomed = f;
  mouse(grv, kMouseRightClick, 0.5, 0.5);
  mouse(grv, kMouseLeftBox, x1, y1, x2, y2);
  EXPECT_EQ(f.window_xmin, zoomed.window_xmin) << "the same zoom from top-left to bottom-right";
  EXPECT_EQ(f.window_ymax, zoomed.window_ymax);

  mouse(grv, kMouseRightClick, 0.5, 0.5);
  EXPECT_EQ(grv.plot_options.zoomed, 0);
  EXPECT_EQ(f.x_graduations_auto, 1);
  for (const auto& [now, then] :
       std::vector<std::pair<float, float>>{{f.window_xmin, whole.window_xmin},
                                            {f.window_xmax, whole.window_xmax},
                                            {f.window_ymin, whole.window_ymin},
                                            {f.window_ymax, whole.window_ymax},
                                            {f.x_first, whole.x_first},
                                            {f.x_last, whole.x_last},
                                            {f.y_first, whole.y_first},
                                            {f.y_last, whole.y_last},
                                            {f.x_scale, whole.x_scale},
                                            {f.y_scale, whole.y_scale},
                                            {f.x_step, whole.x_step},
                                            {f.y_step, whole.y_step}})
    EXPECT_EQ(now, then);
}

TEST_F(MouseModes, ABoxWithoutAreaChangesNothingAndATinyOneBecomesTwoWide) {
  one_pattern();
  redraw_plot(grv);
  const shell::plot_frame_record before = grv.plot_frame;
  mouse(grv, kMouseLeftBox, 0.4, 0.3, 0.4, 0.6);  // dragged straight down
  mouse(grv, kMouseLeftBox, 0.3, 0.5, 0.6, 0.5);  // straight across
  EXPECT_EQ(grv.plot_options.zoomed, 0);
  EXPECT_EQ(grv.plot_frame.window_xmin, before.window_xmin);
  EXPECT_EQ(grv.plot_frame.x_scale, before.x_scale);

  grv.nombre_de_points[1] = 2;
  grv.X(1, 1) = 0;
  grv.X(2, 1) = 1e-4f;  // one pixel is less than 1e-6 of X
  redraw_plot(grv);
  mouse(grv, kMouseLeftBox, 300 / 800.0, 0.3, 301 / 800.0, 0.6);
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_NEAR(f.window_xmax - f.window_xmin, 2.0, 1e-5);
  EXPECT_GT(f.window_ymax - f.window_ymin, 10.0f) << "the Y window keeps the box";
}

// A profile file as the loader leaves it: observed, calculated, difference and four ticks, two
// of them at one place (phase 1; the second with a propagation vector), the curves made on the
// observed pattern.
void load_profile(grv_def& grv, int tick_colour) {
  add_pattern(grv, {{0, 10, 20, 30, 40}, {10, 60, 100, 50, 20}, "Yobs"});
  add_pattern(grv, {{0, 10, 20, 30, 40}, {12, 58, 96, 52, 18}, "Ycalc"});
  add_pattern(grv, {{0, 10, 20, 30, 40}, {-8, -6, -4, -10, -6}, "Yobs-Ycalc"});
  add_pattern(grv, {{10, 20, 20, 30}, {-2, -2, -2, -4}, "Bragg_position"});
  grv.reflection_state.prf_loaded = 1;
  grv.pattern_counters.free_slot = 1;
  grv.longueur_onde[1] = 1.5406f;
  for (int j = 2; j <= 4; ++j) shell::link_curve(grv, j, 1);
  const char* hkl[] = {"", "( 1 0 0)", "( 1 1 0)", "( 1 1 0)", "( 1 1 1)"};
  const int phase[] = {0, 1, 1, 1, 2};
  for (int i = 1; i <= 4; ++i) {
    grv.hkl[std::size_t(i)] = hkl[i];
    grv.num_phase[std::size_t(i)] = phase[i];
    grv.indice_Vk[std::size_t(i)] = i == 3 ? 1 : 0;
  }
  grv.vecteur_k[1][1] = "[0.5000 0.0000 0.0000]";
  grv.PRF_pattern_color[4] = tick_colour;
  grv.PRF_marker_type[4] = 8;
  grv.PRF_marker_size[4] = 3;
}

TEST_F(MouseModes, ALeftClickListsEveryTickUnderItAndMarksThem) {
  load_profile(grv, 255);
  redraw_plot(grv);
  click_at(grv, kMouseLeftClick, 20, -2);
  const platform::Window list = grv.text_windows.hkl_window;
  ASSERT_TRUE(platform::window_is_open(list));
  EXPECT_EQ(platform::window_title(list),
            "number  Bragg position     ( h k l)             phase    kx  ky  kz");  // trimmed
  EXPECT_EQ(
      trimmed_lines_of(list),
      (std::vector<std::string>{"    2      20.0000   ( 1 1 0)  1",
                                "    3      20.0000   ( 1 1 0)  1    [0.5000 0.0000 0.0000]"}));
  EXPECT_EQ(grv.nombre_de_points[5], 2);
  EXPECT_EQ(grv.Titre_fichier[5], "selected_(hkl)");
  EXPECT_EQ(grv.X(2, 5), 20);
  EXPECT_EQ(grv.Y(2, 5), -2);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 1);
  EXPECT_EQ(grv.pattern_color[5], 16711680) << "blue on a red tick curve";
  EXPECT_EQ(grv.marker_type[5], 8);
  EXPECT_EQ(grv.marker_size[5], 3);
  EXPECT_EQ(grv.pattern_style[5], 0);
  EXPECT_EQ(grv.longueur_onde[5], 1.5406f);
  EXPECT_EQ(grv.plot_frame.hkl_buttons_shown, 1) << "the stepping buttons are shown";

  click_at(grv, kMouseLeftClick, 25, 50);  // no tick there
  EXPECT_EQ(grv.nombre_de_points[5], 0);
  EXPECT_EQ(lines_of(list).size(), 2u);
  grv.PRF_pattern_color[4] = 0;
  click_at(grv, kMouseLeftClick, 30, -4);
  EXPECT_EQ(grv.pattern_color[5], 255);
  EXPECT_EQ(trimmed_lines_of(list).back(), "    4      30.0000   ( 1 1 1)  2");
}

TEST_F(MouseModes, ALeftClickOnAFittedPeakListsItsFit) {
  for (int j = 1; j <= 4; ++j) add_pattern(grv, {{0, 20}, {0, 100}, "curve"});
  add_pattern(grv, {{5, 15}, {0, 0}, "peaks"});
  grv.reflection_state.tvx_loaded = 1;
  grv.pattern_counters.free_slot = 1;
  grv.fit_peak_intensity = {0, 1234.5f, 99};
  grv.fit_peak_fwhm = {0, 0.125f, 0.2f};
  grv.fit_peak_eta = {0, 0.5f, 0.25f};
  grv.TVX_marker_type[5] = 6;
  redraw_plot(grv);
  click_at(grv, kMouseLeftClick, 15, 0);
  ASSERT_TRUE(platform::window_is_open(grv.text_windows.fitted_peaks_window));
  EXPECT_EQ(lines_of(grv.text_windows.fitted_peaks_window),
            std::vector<std::string>{"    2    15.0000        99.00  0.2000  0.2500"});
  EXPECT_EQ(grv.nombre_de_points[6], 1);
  EXPECT_EQ(grv.marker_type[6], 6);
}

TEST_F(MouseModes, BackgroundPointsFillTheExtraSlotAndTheirWindow) {
  one_pattern();
  start_mode(&shell::analysis_state_record::background_mode);
  grv.plot_options.plot_order = 0;
  click_at(grv, kMouseLeftClick, 5, 30);
  mouse(grv, kMouseLeftClick, 0.05, 0.5);  // outside the frame: ignored
  click_at(grv, kMouseLeftClick, 12.5f, 20);
  const shell::analysis_state_record& a = grv.analysis_state;
  EXPECT_EQ(a.nb_background_points, 2);
  EXPECT_EQ(grv.nombre_de_points[2], 2);
  EXPECT_NEAR(grv.X(2, 2), 12.5f, kTolerance);
  EXPECT_NEAR(grv.Y(2, 2), 20, kTolerance);
  EXPECT_EQ(grv.Titre_fichier[2], "background_points");
  EXPECT_EQ(grv.marker_type[2], 5);
  EXPECT_EQ(grv.marker_size[2], 2.5f);
  EXPECT_EQ(grv.pattern_style[2], 1);
  EXPECT_EQ(grv.pattern_color[2], 255);
  EXPECT_EQ(grv.plot_options.plot_order, 1);
  const platform::Window list = grv.text_windows.background_points_window;
  EXPECT_EQ(platform::window_title(list), "Selected background points");
  EXPECT_EQ(lines_of(list),
            (std::vector<std::string>{point_line(grv, 1, 5, 30), point_line(grv, 2, 12.5f, 20)}));
  EXPECT_EQ(lines_of(list)[0].substr(0, 20), "   1       5.00000  ");

  mouse(grv, kMouseRightClick, 0.5, 0.5);
  EXPECT_EQ(a.background_mode, 0);
  EXPECT_EQ(grv.status_items.status_item_count, 6);
  EXPECT_EQ(platform::status_items(window()).size(), 6u);
  EXPECT_EQ(platform::mouse_mask(window()), 39424) << "the default mode again";
  EXPECT_EQ(grv.nombre_de_points[2], 2) << "the points stay for saving";

  // A new series closes the old window and numbers from 1 again.
  grv.analysis_state.nb_background_points = 0;
  start_mode(&shell::analysis_state_record::background_mode);
  click_at(grv, kMouseLeftClick, 17.5f, 10);
  EXPECT_FALSE(platform::window_is_open(list));
  EXPECT_EQ(lines_of(grv.text_windows.background_points_window),
            std::vector<std::string>{point_line(grv, 1, 17.5f, 10)});
}

TEST_F(MouseModes, SelectedPointsKeepTheUsersMarkerAndWithoutAFreeSlotAreOnlyCounted) {
  one_pattern();
  grv.plot_options.marker_changed = 1;
  grv.marker_type[2] = 3;
  start_mode(&shell::analysis_state_record::points_mode);
  click_at(grv, kMouseLeftClick, 2.5f, 80);
  EXPECT_EQ(grv.Titre_fichier[2], "selected_points");
  EXPECT_EQ(grv.marker_type[2], 3);
  EXPECT_EQ(grv.pattern_color[2], 255);
  EXPECT_EQ(platform::window_title(grv.text_windows.selected_points_window), "Selected points:");
  EXPECT_EQ(lines_of(grv.text_windows.selected_points_window),
            std::vector<std::string>{point_line(grv, 0, 2.5f, 80)});
  grv.plot_options.marker_changed = 0;
  click_at(grv, kMouseLeftClick, 5, 80);
  EXPECT_EQ(grv.marker_type[2], 1);
  EXPECT_EQ(grv.marker_size[2], 0);
  EXPECT_EQ(grv.pattern_style[2], 4);

  grv.pattern_counters.free_slot = 0;
  click_at(grv, kMouseLeftClick, 7.5f, 80);
  EXPECT_EQ(grv.analysis_state.nb_selected_points, 3);
  EXPECT_EQ(grv.nombre_de_points[2], 2);
  mouse(grv, kMouseRightClick, 0.5, 0.5);
  EXPECT_EQ(grv.analysis_state.points_mode, 0);
}

TEST_F(MouseModes, IntegrationLimitsTakeThePointsAroundTheClicksAndReportEachPair) {
  platform::testing::ScratchFolder folder;
  // The current pattern runs from 1 to 9; a second one widens the frame to 0 and 20.
  add_pattern(grv, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {5, 10, 40, 90, 40, 10, 5, 5, 5}, "peak"});
  add_pattern(grv, {{0, 20}, {0, 100}, "frame"});
  grv.pattern_counters.current_pattern = 1;
  grv.pattern_counters.free_slot = 1;
  std::vector<std::pair<int, int>> reported;
  grv.routines.report_integration = [&](grv_def&, int& i1, int& i2) {
    reported.emplace_back(i1, i2);
    return shell::command_outcome::done;
  };
  start_mode(&shell::analysis_state_record::integration_mode);
  click_at(grv, kMouseLeftClick, 6.5f, 10);  // between points 6 and 7: the limit is point 6
  EXPECT_EQ(grv.nombre_de_points[3], 1);
  EXPECT_EQ(grv.X(1, 3), 6);
  EXPECT_NEAR(grv.Y(1, 3), 10, kTolerance) << "the height of the click";
  click_at(grv, kMouseLeftClick, 2.5f, 5);  // left of the first click: the limit is point 3
  EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{6, 3}}));
  EXPECT_EQ(grv.nombre_de_points[3], 2);
  EXPECT_EQ(grv.X(2, 3), 3);
  EXPECT_EQ(grv.Titre_fichier[3], "integration_limits");
  EXPECT_EQ(grv.marker_type[3], 5);
  EXPECT_EQ(grv.marker_size[3], 2.0f);
  EXPECT_EQ(grv.pattern_style[3], 1);
  EXPECT_EQ(grv.analysis_state.nb_selected_points, 0) << "ready for the next pair";

  // Before the first point and beyond the last one the limits are the pattern's ends.
  click_at(grv, kMouseLeftClick, 0.5f, 5);
  click_at(grv, kMouseLeftClick, 15, 5);
  EXPECT_EQ(reported.back(), (std::pair<int, int>{1, 9}));

  ASSERT_TRUE(grv.units.open(shell::kIntegrationUnit, "PEAK.INT", platform::FileStatus::append));
  platform::WindowOptions report;
  report.title = "Integration";
  grv.plot_options.integration_window = platform::create_window(report);
  click_at(grv, kMouseLeftClick, 4.5f, 5);
  mouse(grv, kMouseRightClick, 0.5, 0.5);
  EXPECT_EQ(grv.analysis_state.integration_mode, 0);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);
  EXPECT_FALSE(grv.units.is_open(shell::kIntegrationUnit));
  EXPECT_FALSE(platform::window_is_open(grv.plot_options.integration_window));
  EXPECT_EQ(reported.size(), 2u) << "a single click reports nothing";
}

// The fit set-up on one pattern: background at X 2 (Y 10) and 18 (Y 20); peak 1 at X 6 (top
// Y 90, half height clicked at X 5); peak 2 at X 12 (top 80, half height at X 13.5).
TEST_F(MouseModes, FitSetUpFillsTheStartValuesAndWIsTheMeanFwhmSquared) {
  one_pattern();
  int fits = 0;
  grv.routines.start_profile_fitting = [&](grv_def&) {
    ++fits;
    return shell::command_outcome::done;
  };
  start_mode(&shell::analysis_state_record::fit_mode);
  const float clicks[][2] = {{2, 10}, {18, 20}, {6, 90}, {5, 55}, {12, 80}, {13.5f, 45}};
  for (const auto& c : clicks) click_at(grv, kMouseLeftClick, c[0], c[1]);
  const shell::fit_control_record& fit = grv.fit_control;
  const auto& v = grv.fit_parameters.value;
  EXPECT_EQ(fit.Nbac, 2);
  EXPECT_NEAR(fit.Ang_init, 2, kTolerance);
  EXPECT_NEAR(fit.Ang_fin, 18, kTolerance);
  EXPECT_NEAR(fit.background_positions[2], 18, kTolerance);
  EXPECT_NEAR(v[10], 10, kTolerance);
  EXPECT_NEAR(v[11], 20, kTolerance);
  EXPECT_NEAR(v[12], 6, kTolerance);
  EXPECT_NEAR(v[13], 90 - 12.5, kTolerance) << "above the background line";
  EXPECT_NEAR(v[14], 2, kTolerance);
  EXPECT_NEAR(v[16], 12, kTolerance);
  EXPECT_NEAR(v[17], 80 - 16.25, kTolerance);
  EXPECT_NEAR(v[18], 3, kTolerance) << "a half-height click right of the peak";
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 2);
  EXPECT_EQ(grv.analysis_state.fit_click_count, 6);
  EXPECT_EQ(platform::status_text(window(), 1), "Mouse: Left : select intensity / Right: cancel");
  // The half-height click's mirror point is marked on the other side of the peak.
  const auto [mirror_x, mirror_y] = window_point(grv, 10.5f, 45);
  bool mirror_marked = false;
  for (const call& c : only(calls_of(window()), "circle"))
    mirror_marked = mirror_marked || (std::fabs(c.values[0] - mirror_x) < 1e-4 &&
                                      std::fabs(c.values[1] - mirror_y) < 2e-3);
  EXPECT_TRUE(mirror_marked);

  mouse(grv, kMouseRightClick, 0.5, 0.5);
  EXPECT_NEAR(v[6], 2.5 * 2.5, kTolerance) << "W = (mean FWHM) squared";
  EXPECT_EQ(v[14], 0);
  EXPECT_EQ(v[18], 0);
  EXPECT_NEAR(v[13], 77.5 * 2, 1e-3) << "height times width";
  EXPECT_NEAR(v[17], 63.75 * 3, 1e-3);
  EXPECT_EQ(fits, 1);
}

TEST_F(MouseModes, FitSetUpRefusesASixteenthPeakAndEndsWithoutPeaks) {
  one_pattern();
  start_mode(&shell::analysis_state_record::fit_mode);
  grv.analysis_state.nb_fit_peaks = 15;
  platform::queue_script_line("message \"!! Maximum peaks number = 15 !!\" ok");
  click_at(grv, kMouseLeftClick, 5, 50);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_EQ(grv.analysis_state.fit_click_count, 0);

  // The FWHM is the same from either side of the peak.
  float fwhm[2] = {};
  for (int side = 0; side < 2; ++side) {
    grv.analysis_state.nb_fit_peaks = 0;
    grv.analysis_state.fit_click_count = 0;
    for (const auto& c : {std::pair<float, float>{2, 10}, {18, 10}, {10, 90}})
      click_at(grv, kMouseLeftClick, c.first, c.second);
    click_at(grv, kMouseLeftClick, side == 0 ? 8.5f : 11.5f, 50);
    fwhm[side] = grv.fit_parameters.picked_fwhm[1];
  }
  EXPECT_NEAR(fwhm[0], 3, kTolerance);
  EXPECT_NEAR(fwhm[0], fwhm[1], kTolerance);

  grv.analysis_state.nb_fit_peaks = 0;
  grv.analysis_state.fit_started = 1;
  mouse(grv, kMouseRightClick, 0.5, 0.5);
  EXPECT_EQ(grv.analysis_state.fit_mode, 0);
  EXPECT_EQ(grv.analysis_state.fit_started, 0);
  EXPECT_EQ(grv.status_items.status_item_count, 6);
}

// A peak picked with the mouse starts with nothing of what its parameters held (here 133.67 and
// refine flags set everywhere, as a peak search's background values would leave them): in the fit
// set-up its shifts are 0 and no flag is set; in the add mode of a peak list its shifts are 0
// and only its intensity is refined, as for the search's own peaks.
TEST_F(MouseModes, APickedPeakStartsWithNothingOfWhatItsParametersHeld) {
  struct way {
    const char* name;
    bool peak_list;
    std::array<int, 4> flags;  // of position, intensity, FWHM shift, eta shift
  };
  for (const way& w : {way{"fit set-up", false, {0, 0, 0, 0}}, way{"added peak", true, {0, 1, 0, 0}}}) {
    SCOPED_TRACE(w.name);
    SetUp();
    one_pattern();
    grv.routines.start_profile_fitting = [](grv_def&) { return shell::command_outcome::done; };
    shell::fit_parameters_record& p = grv.fit_parameters;
    p.value.fill(133.67f);
    p.refine_flag.fill(1);
    grv.fit_control.Nbac = 2;
    if (w.peak_list) {
      shell::link_curve(grv, add_pattern(grv, {{4, 8}, {50, 30}, "peaks", 0, 1, 0, 4, 1}), 1);
      grv.analysis_state.nb_peaks = 2;
      grv.peak_position = {0, 4, 8};
      grv.peak_intensity = {0, 50, 30};
      grv.peak_background = {0, 10, 20};
      start_mode(&shell::analysis_state_record::add_mode);
      click_at(grv, kMouseLeftClick, 6, 60);
    } else {
      start_mode(&shell::analysis_state_record::fit_mode);
      for (const auto& [X, Y] : {std::pair<float, float>{2, 10}, {18, 10}, {6, 90}})
        click_at(grv, kMouseLeftClick, X, Y);
    }
    EXPECT_NEAR(p.value[12], 6, kTolerance);
    EXPECT_EQ(p.value[14], 0) << "FWHM shift";
    EXPECT_EQ(p.value[15], 0) << "eta shift";
    for (int j = 0; j < 4; ++j) EXPECT_EQ(p.refine_flag[12 + j], w.flags[j]) << "flag " << j + 1;
    TearDown();
  }
}

// One pattern with an automatic peak list of three peaks in slot 2, the curve of its search.
class PeakListModes : public MouseModes {
 protected:
  void SetUp() override {
    MouseModes::SetUp();
    add_pattern(grv, {{0, 20}, {0, 100}, "data"});
    shell::link_curve(grv, add_pattern(grv, {{4, 8, 12}, {50, 30, 70}, "peaks", 0, 1, 0, 4, 1}), 1);
    grv.pattern_counters.current_pattern = 1;
    grv.pattern_counters.free_slot = 1;
    grv.analysis_state.nb_peaks = 3;
    grv.peak_position = {0, 4, 8, 12};
    grv.peak_intensity = {0, 50, 30, 70};
    grv.peak_background = {0, 10, 20, 30};
    grv.fit_control.Nbac = 2;
  }
};

TEST_F(PeakListModes, AddedPeaksJoinTheListInOrderOfPosition) {
  grv.program_paths.nb_edited_points = 0;
  start_mode(&shell::analysis_state_record::add_mode);
  grv.analysis_state.add_mode = 0;  // the command clears it after its redraw
  click_at(grv, kMouseLeftClick, 16, 40);
  click_at(grv, kMouseLeftClick, 6, 60);
  const auto& v = grv.fit_parameters.value;
  EXPECT_NEAR(v[12], 16, kTolerance);
  EXPECT_NEAR(v[13], 40, kTolerance);
  EXPECT_EQ(grv.fit_parameters.refine_flag[13], 1);
  EXPECT_NEAR(v[16], 6, kTolerance);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 2);
  EXPECT_EQ(grv.nombre_de_points[3], 2);
  EXPECT_EQ(grv.Titre_fichier[3], "_");
  EXPECT_EQ(grv.pattern_style[3], 4);

  mouse(grv, kMouseRightClick, 0.5, 0.5);
  ASSERT_EQ(grv.nombre_de_points[2], 5);
  std::vector<float> xs, ys;
  for (int i = 1; i <= 5; ++i) {
    xs.push_back(grv.X(i, 2));
    ys.push_back(grv.Y(i, 2));
  }
  expect_near_all(xs, {4, 6, 8, 12, 16});
  expect_near_all(ys, {50, 60, 30, 70, 40});
  EXPECT_EQ(grv.analysis_state.nb_peaks, 5);
  expect_near_all(grv.peak_position, {0, 4, 6, 8, 12, 16});
  EXPECT_EQ(grv.peak_background, (std::vector<float>{0, 10, 20, 30, 20, 20}))
      << "the mean background of the old peaks, the values keeping their places";
  EXPECT_EQ(grv.status_items.status_item_count, 6);
}

TEST_F(PeakListModes, AddingBeyondTheCapacityMergesNothing) {
  grv.nombre_de_points[2] = grv.X.points() - 1;
  start_mode(&shell::analysis_state_record::add_mode);
  click_at(grv, kMouseLeftClick, 16, 40);
  click_at(grv, kMouseLeftClick, 17, 40);
  mouse(grv, kMouseRightClick, 0.5, 0.5);
  EXPECT_EQ(grv.nombre_de_points[2], grv.X.points() - 1);
  EXPECT_EQ(grv.analysis_state.nb_peaks, 3);
  EXPECT_EQ(grv.analysis_state.add_mode, 0);
}

TEST_F(PeakListModes, RemovedPeaksLeaveTheListAndTheRestBecomeTheFitPeaks) {
  grv.main_window.plot_background_color = 12345;
  start_mode(&shell::analysis_state_record::remove_mode);
  click_at(grv, kMouseLeftClick, 8.1f, 90);  // near peak 2 in X, whatever the height
  EXPECT_EQ(grv.X(2, 2), -2e20f);
  EXPECT_EQ(grv.nombre_de_points[3], 1);
  EXPECT_EQ(grv.X(1, 3), 8);
  EXPECT_EQ(grv.pattern_color[3], 12345) << "rubbed out in the plot's background colour";
  EXPECT_EQ(grv.marker_type[3], 1);

  mouse(grv, kMouseRightClick, 0.5, 0.5);
  EXPECT_EQ(grv.nombre_de_points[2], 2);
  EXPECT_EQ(grv.X(2, 2), 12);
  EXPECT_EQ(grv.Y(2, 2), 70);
  EXPECT_EQ(grv.peak_position, (std::vector<float>{0, 4, 12}));
  EXPECT_EQ(grv.peak_background, (std::vector<float>{0, 10, 30}));
  EXPECT_EQ(grv.analysis_state.nb_peaks, 2);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 2);
  EXPECT_NEAR(grv.fit_parameters.value[16], 12, kTolerance);
  EXPECT_NEAR(grv.fit_parameters.value[17], 70, kTolerance);
  EXPECT_EQ(grv.fit_parameters.refine_flag[17], 1);
  EXPECT_EQ(grv.marker_type[2], 1);
  EXPECT_EQ(grv.pattern_style[2], 4);
  EXPECT_EQ(grv.pattern_color[2], 255);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);
  EXPECT_EQ(grv.analysis_state.remove_mode, 0);
}

// In d the abscissae fall with the point number and the list, converted with its pattern, runs
// the same way: the points added and those left after a removal keep it so, as it stands in 2theta
// (the same peaks there in increasing order).
TEST_F(PeakListModes, EditedListsOnFallingAbscissaeRunInTheDirectionOfTheData) {
  grv.X(1, 1) = 20;
  grv.X(2, 1) = 1;
  const float xs[] = {12, 8, 4}, ys[] = {70, 30, 50};
  for (int i = 1; i <= 3; ++i) {
    grv.X(i, 2) = xs[i - 1];
    grv.Y(i, 2) = ys[i - 1];
  }
  grv.peak_position = {0, 12, 8, 4};
  grv.peak_intensity = {0, 70, 30, 50};
  const auto list_of_slot = [&] {
    std::vector<float> list;
    for (int i = 1; i <= grv.nombre_de_points[2]; ++i) list.push_back(grv.X(i, 2));
    return list;
  };
  grv.program_paths.nb_edited_points = 0;
  start_mode(&shell::analysis_state_record::add_mode);
  click_at(grv, kMouseLeftClick, 16, 40);
  click_at(grv, kMouseLeftClick, 6, 60);
  mouse(grv, kMouseRightClick, 0.5, 0.5);
  expect_near_all(list_of_slot(), {16, 12, 8, 6, 4});
  expect_near_all(grv.peak_position, {0, 16, 12, 8, 6, 4});
  expect_near_all(grv.peak_intensity, {0, 40, 70, 30, 60, 50});

  start_mode(&shell::analysis_state_record::remove_mode);
  click_at(grv, kMouseLeftClick, 8, 50);
  mouse(grv, kMouseRightClick, 0.5, 0.5);
  expect_near_all(list_of_slot(), {16, 12, 6, 4});
  expect_near_all(grv.peak_position, {0, 16, 12, 6, 4});
  EXPECT_NEAR(grv.fit_parameters.value[12], 16, kTolerance) << "fit peak 1, the list's first";
}

// Removing every peak leaves an empty list: the search's curve goes with it, as after a search
// that finds no peak, and no point stays at X = -2e20. The three points stayed there, off the
// frame, as the list of three peaks: its extrema read 1e9 and -1e9, and Save peaks wrote them.
TEST_F(PeakListModes, RemovingEveryPeakLeavesAnEmptyList) {
  start_mode(&shell::analysis_state_record::remove_mode);
  for (const float x : {4.0f, 8.0f, 12.0f}) click_at(grv, kMouseLeftClick, x, 50);
  mouse(grv, kMouseRightClick, 0.5, 0.5);
  const shell::pattern_counters_record& c = grv.pattern_counters;
  EXPECT_EQ(c.pattern_count, 1) << "the search's curve is gone";
  EXPECT_EQ(c.extra_curves, 0) << "and so are the removal marks";
  EXPECT_EQ(grv.analysis_state.nb_peaks, 0);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 0);
  EXPECT_EQ(grv.peak_position.size(), 1u);
  EXPECT_EQ(edited_list_slot(grv), 0) << "no list left to edit";
  EXPECT_EQ(grv.analysis_state.remove_mode, 0);
}

}  // namespace
}  // namespace plotter::plot
