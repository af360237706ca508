// The plot view dialogs answered by script lines: the zoom and focus windows with their checks and
// log lines, the frame width, graduations, grid, graduation numbers and legends, shifts and
// offsets, excluded regions and the page orientation, a field that is not a number, and the
// fields of the plot's dialogs left as they opened.
#include "plotter/plot/plot_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/plot/analysis_dialogs.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/x_space_dialogs.h"
#include "plotter/plot/tests/mouse_testing.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

class PlotDialogs : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    // Analysis routines are installed before logging starts, so tests can replace single routines
    // such as calc_y_extrema_with_margins.
    install_analysis_stand_ins(grv);
    log_into(grv, folder.path());
    // X from 0 to 20, Y from 0 to 100.
    add_pattern(grv, {{0, 5, 10, 15, 20}, {0, 40, 100, 30, 10}, "data"});
  }
  void answer(const std::string& line) { platform::queue_script_line(line); }
  // Returns every line the dialogs have logged so far in this test, in order.
  std::vector<std::string> log() { return log_lines_of(grv); }

  platform::testing::ScratchFolder folder;
};

TEST_F(PlotDialogs, ZoomSetsTheWindowChecksItAndLogsIt) {
  // Edit fields 2, 4, 6 and 8 hold Xmin, Xmax, Ymin and Ymax, as the checks below show.
  answer(R"(dialog "Select plot extrema:" ok edit 2=2.5 edit 4=12 edit 6=10 edit 8=60)");
  set_plot_extrema(grv);
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_EQ(f.window_xmin, 2.5f);
  EXPECT_EQ(f.window_xmax, 12);
  EXPECT_EQ(f.window_ymin, 10);
  EXPECT_EQ(f.window_ymax, 60);
  EXPECT_EQ(grv.plot_options.zoomed, 1);
  // x_first following the new Xmin shows that the plot was redrawn on the window.
  EXPECT_EQ(f.x_first, 2.5f) << "redrawn on the window";
  // One line for each axis, with the minimum and the maximum written to four decimals.
  EXPECT_EQ(log(), (std::vector<std::string>{"                 X:    2.5000   12.0000",
                                             "                 Y:   10.0000   60.0000"}));

  // Every field blanked: 0 to 0 widened to -1 to 1 on X (0 lies in the data, at its edge) ...
  answer(R"(dialog "Select plot extrema:" ok edit 2= edit 4= edit 6= edit 8=)");
  set_plot_extrema(grv);
  EXPECT_EQ(f.window_xmin, -1);
  EXPECT_EQ(f.window_xmax, 1);
  // ... and Xmin equal to Xmax widened by one on each side.
  answer(R"(dialog "Select plot extrema:" ok edit 2=7 edit 4=7)");
  set_plot_extrema(grv);
  EXPECT_EQ(f.window_xmin, 6);
  EXPECT_EQ(f.window_xmax, 8);

  answer(R"(dialog "Select plot extrema:" cancel)");
  set_plot_extrema(grv);
  EXPECT_EQ(grv.plot_options.zoomed, 0);
  // Three OK calls with two lines each make 6; the cancelled call adds none.
  EXPECT_EQ(log().size(), 6u) << "Cancel logs nothing";
}

TEST_F(PlotDialogs, AZoomWindowWhollyOutsideTheDataReturnsToItsExtent) {
  // X from 30 to 40 lies wholly beyond the data's 0 to 20, so X returns to that extent, while Y
  // from 10 to 20 overlaps the data and is kept.
  answer(R"(dialog "Select plot extrema:" ok edit 2=30 edit 4=40 edit 6=10 edit 8=20)");
  set_plot_extrema(grv);
  EXPECT_EQ(grv.plot_frame.window_xmin, 0);
  EXPECT_EQ(grv.plot_frame.window_xmax, 20);
  EXPECT_EQ(grv.plot_frame.window_ymin, 10);
}

TEST_F(PlotDialogs, FocusTakesTheYWindowFromThePointsInsideAndReplacesTheProfileCurves) {
  add_pattern(grv, {{0, 20}, {0, 0}, "Ycalc"});
  grv.reflection_state.prf_loaded = 1;
  int margins = 0;
  // The routine is replaced by a counter, so the test can check that the margins are computed
  // exactly once.
  grv.routines.calc_y_extrema_with_margins = [&](grv_def&) { ++margins; };
  answer(R"(dialog "Select X plot extrema:" ok edit 2=3 edit 4=12)");
  set_x_extrema(grv);
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_EQ(f.window_xmin, 3);
  EXPECT_EQ(f.window_xmax, 12);
  // Inside 3 to 12 lie the points at X 5 and 10, with Y 40 and 100; Ycalc's points, at 0 and 20,
  // lie outside.
  EXPECT_EQ(f.window_ymin, 40) << "points 5 and 10 lie inside";
  EXPECT_EQ(f.window_ymax, 100);
  EXPECT_EQ(margins, 1);
  EXPECT_EQ(grv.plot_options.x_zoomed, 1);
  // Only X is logged, with one more leading space than the zoom's lines.
  EXPECT_EQ(log(), std::vector<std::string>{"                  X:    3.0000   12.0000"});
  answer(R"(dialog "Select X plot extrema:" cancel)");
  set_x_extrema(grv);
  EXPECT_EQ(grv.plot_options.x_zoomed, 0);
}

TEST_F(PlotDialogs, AFieldThatIsNoNumberIsNamedAndTheValueKept) {
  // The redraw fills the window with the data's extent, so the dialog opens with Xmin at 0.
  redraw_plot(grv);
  answer(R"(dialog "Select plot extrema:" ok edit 2=abc edit 4=12)");
  // The message's title names the field that was refused.
  answer(R"(message "Xmin" ok)");
  set_plot_extrema(grv);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_EQ(grv.plot_frame.window_xmin, 0) << "the whole data's value that the dialog showed";
  EXPECT_EQ(grv.plot_frame.window_xmax, 12);
  const std::vector<std::string> lines = log();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], " => ! Xmin: \"abc\" is not a number: the value is kept !");

  // A slash ends the reading: nothing before it keeps the value without a message.
  answer(R"(dialog "Frame width" ok edit 2=/)");
  set_frame_width(grv);
  // The slash reads as if nothing were typed, so the width keeps the 0.7 it held.
  EXPECT_EQ(grv.plot_frame.frame_width, 0.7f);
}

// A field left as the dialog opened it keeps the value that the session holds, which its text
// shows with five decimals at most: OK changes nothing that was not typed. Each value was taken
// as its text rounds it (a wavelength of 1.540598 became 1.5406, an offset of 0.0000012 became 0).
TEST_F(PlotDialogs, AFieldLeftAsItOpenedKeepsTheSessionsValue) {
  // For each dialog: a name for the trace, an accessor to the session value, the value held, the
  // queued answer and the call that opens the dialog.
  struct field_case {
    const char* name;
    std::function<float&()> value;
    float held;
    const char* answer;
    std::function<void()> run;
  };
  shell::analysis_state_record& a = grv.analysis_state;
  shell::plot_options_record& o = grv.plot_options;
  int slot = 1;
  const field_case cases[] = {
      {"wavelength", [&]() -> float& { return grv.longueur_onde[1]; }, 1.540598f,
       R"(dialog "Enter wavelength" ok)", [&] { ask_wavelength(grv, slot); }},
      {"p1", [&]() -> float& { return grv.p1[1]; }, 0.0123456f, R"(dialog "Enter p1" ok)",
       [&] { ask_p1_coefficient(grv, slot); }},
      {"background threshold", [&]() -> float& { return a.background_threshold; }, 0.0345678f,
       R"(dialog "Background threshold" ok)", [&] { ask_background_threshold(grv); }},
      {"peak threshold", [&]() -> float& { return a.detection_threshold_1; }, 0.0234567f,
       R"(dialog "Peak threshold" ok)", [&] { set_peak_search_options(grv); }},
      {"shoulder threshold", [&]() -> float& { return a.detection_threshold_2; }, 2.345678f,
       R"(dialog "Peak threshold" ok)", [&] { set_peak_search_options(grv); }},
      {"excluded region", [&]() -> float& { return grv.angle_min_zone_exclue[1]; }, 10.123456f,
       R"(dialog "Enter excluded regions limits:" ok)",
       [&] { ask_excluded_region_limits(grv); }},
      {"X offset", [&]() -> float& { return o.x_offset; }, 0.0000012f,
       R"(dialog "Enter X and Y offset values:" ok)", [&] { set_xy_offset(grv); }},
  };
  // One excluded region with a maximum of 12 gives the limits dialog fields for region 1.
  a.nb_excluded = 1;
  grv.angle_max_zone_exclue[1] = 12;
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.name);
    float& value = c.value();
    // The offset dialog opens with the last increment, which the total, from 0, takes again.
    if (&value == &o.x_offset) {
      o.last_x_offset = c.held;
      value = 0;
    } else {
      value = c.held;
    }
    answer(c.answer);
    c.run();
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    // After OK on the untouched fields, the value must equal the held one exactly, with no
    // rounding.
    EXPECT_EQ(value, c.held);
  }
}

TEST_F(PlotDialogs, FrameWidthIsTakenBetweenTwoAndEightTenths) {
  struct typed {
    const char* text;
    float width, left, right;
  };
  // 0.81 and 0.19 lie outside 0.2 to 0.8, and the blank field gives no value, so each of them
  // leaves 0.8; 0.5 centres the frame, with margins (1 - 0.5) / 2 = 0.25 on each side.
  for (const typed& t : {typed{"0.8", 0.8f, 0.1f, 0.9f}, typed{"0.81", 0.8f, 0.1f, 0.9f},
                         typed{"0.19", 0.8f, 0.1f, 0.9f}, typed{"", 0.8f, 0.1f, 0.9f},
                         typed{"0.5", 0.5f, 0.25f, 0.75f}}) {
    answer(std::string("dialog \"*\" ok edit 2=") + t.text);
    set_frame_width(grv);
    EXPECT_FLOAT_EQ(grv.plot_frame.frame_width, t.width) << t.text;
    EXPECT_FLOAT_EQ(grv.plot_frame.frame_left, t.left) << t.text;
    EXPECT_FLOAT_EQ(grv.plot_frame.frame_right, t.right) << t.text;
  }
  // Checked after the last width, 0.5.
  EXPECT_FLOAT_EQ(grv.plot_frame.frame_width_unit, 0.005f) << "the mouse tolerance follows";
}

TEST_F(PlotDialogs, GraduationCountsAndSwitchDialogsKeepWhatTheUserLeft) {
  // A count of 0 for Y sets that axis to automatic graduations.
  answer(R"(dialog "Select numbers of X and Y graduations:" ok edit 2=4 edit 4=0)");
  set_graduation_counts(grv);
  const shell::plot_frame_record& f = grv.plot_frame;
  EXPECT_EQ(f.nb_x_graduations, 4);
  EXPECT_EQ(f.x_graduations_auto, 0);
  // The window runs from 0 to 20, and 20 / 4 gives a step of 5.
  EXPECT_EQ(f.x_step, 5) << "four equal steps of the window";
  EXPECT_EQ(f.y_graduations_auto, 1);
  // No answer is queued, so the dialog ends as a Cancel; the memory of the kept dialog still holds
  // the "4" typed in field 1.
  set_graduation_counts(grv);  // no answer: Cancel
  EXPECT_EQ(grv.dialog_memory.kept_dialogs["set_graduation_counts"][1].text, "4")
      << "reopened with the text last typed";

  // A count outside 0 to 50 is named and refused; the axis keeps its count.
  answer(R"(dialog "Select numbers of X and Y graduations:" ok edit 2=100000000 edit 4=2147483647)");
  answer(R"(message "Number of X graduations: 100000000 is not from 0 to 50" ok)");
  answer(R"(message "Number of Y graduations: 2147483647 is not from 0 to 50" ok)");
  set_graduation_counts(grv);
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "both refusals shown";
  EXPECT_EQ(f.nb_x_graduations, 4);
  EXPECT_EQ(f.x_graduations_auto, 0);
  EXPECT_EQ(f.y_graduations_auto, 1);

  // Checking box 2 turns on only the Y grid.
  answer(R"(dialog "- Plot Grid - " ok check 2=1)");
  set_plot_grid(grv);
  EXPECT_EQ(f.grid_x, 0);
  EXPECT_EQ(f.grid_y, 1);
  // Box 2 is not touched by this answer, so it stays checked from the previous call.
  answer(R"(dialog "- Plot Grid - " ok check 1=1)");
  set_plot_grid(grv);
  EXPECT_EQ(f.grid_x, 1);
  EXPECT_EQ(f.grid_y, 1) << "the box stays as the user left it";

  // Cleared beforehand to show that the dialog does not open at the stored value.
  grv.plot_frame.write_x_graduations = 0;
  answer(R"(dialog "- Write graduations - " ok check 2=0)");
  set_write_graduations(grv);
  EXPECT_EQ(f.write_x_graduations, 1) << "the box starts checked";
  EXPECT_EQ(f.write_y_graduations, 0);
}

TEST_F(PlotDialogs, LegendsTypedAreKeptAndLogged) {
  answer(
      R"x(dialog "Enter plot legend:" ok edit 2="2 Theta (deg.)  " edit 4=Counts edit 6="Run 7")x");
  set_plot_legends(grv);
  EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
  EXPECT_EQ(grv.plot_legends.main_title, "Run 7");
  EXPECT_EQ(grv.plot_options.user_legends, 1);
  const std::vector<std::string> lines = log();
  ASSERT_EQ(lines.size(), 3u);
  // "2 Theta (deg.)" has 14 characters, so 242 spaces pad the legend to 256.
  EXPECT_EQ(lines[0], "          . legend on X: 2 Theta (deg.)" + std::string(256 - 14, ' '));
  EXPECT_EQ(lines[2].substr(0, 30), "          . main legend: Run 7");
  // Cancel clears user_legends but keeps the legends already stored.
  answer(R"(dialog "Enter plot legend:" cancel)");
  set_plot_legends(grv);
  EXPECT_EQ(grv.plot_options.user_legends, 0);
  EXPECT_EQ(grv.plot_legends.y_legend, "Counts") << "the legends stay";
}

TEST_F(PlotDialogs, ShiftsAndOffsetsAreIncrementsOfThePlottedPatterns) {
  add_pattern(grv, {{0, 20}, {0, 10}, "b"});
  add_pattern(grv, {{0, 20}, {0, 10}, "c"});
  // A blank Y field reads as 0.
  answer(R"(dialog "Enter X and Y shift values:" ok edit 2=1.0 edit 4=)");
  set_xy_shift(grv);
  // Slot k moves by k - 1 times the shift: slot 2 by 1, slot 3 by 2.
  EXPECT_EQ(grv.X(1, 1), 0) << "slot 1 never moves";
  EXPECT_EQ(grv.X(1, 2), 1);
  EXPECT_EQ(grv.X(1, 3), 2);
  EXPECT_EQ(grv.Y(1, 3), 0);
  answer(R"(dialog "Enter X and Y shift values:" ok edit 2=1 edit 4=0)");
  // The total X shift becomes 2, so slot 3 moves to 2 times 2 = 4; last_x_shift keeps the
  // increment, 1.
  set_xy_shift(grv);
  EXPECT_EQ(grv.plot_options.x_shift, 2) << "the same shift twice doubles the total";
  EXPECT_EQ(grv.X(1, 3), 4);
  EXPECT_EQ(grv.plot_options.last_x_shift, 1);

  answer(R"(dialog "Enter X and Y offset values:" ok edit 2=0 edit 4=-2.5)");
  // The offset moves every slot, slot 1 included: 0 becomes -2.5 and 10 becomes 7.5.
  set_xy_offset(grv);
  EXPECT_EQ(grv.Y(1, 1), -2.5f);
  EXPECT_EQ(grv.Y(2, 3), 7.5f);
  EXPECT_EQ(grv.plot_options.y_offset, -2.5f);
  // Each call logs its increment, not the running total, so the X shift of 1 appears twice.
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "                  X:    1.0000", "                  Y:    0.0000",
                       "                  X:    1.0000", "                  Y:    0.0000",
                       "                  X:    0.0000", "                  Y:   -2.5000"}));
}

TEST_F(PlotDialogs, ExcludedRegionsAreCountedToTenAndOrdered) {
  // 12 is more than the 10 allowed, so the count becomes 10.
  answer(R"(dialog "*" ok edit 2=12)");
  ask_excluded_region_count(grv);
  EXPECT_EQ(grv.analysis_state.nb_excluded, 10);
  answer(R"(dialog "*" ok edit 2=-3)");
  ask_excluded_region_count(grv);
  EXPECT_EQ(grv.analysis_state.nb_excluded, 0) << "a negative count is no region";

  grv.analysis_state.nb_excluded = 3;
  // Region 3's old lower limit, 50, must be replaced by the typed values.
  grv.angle_min_zone_exclue[3] = 50;
  answer(
      R"(dialog "Enter excluded regions limits:" ok edit 4=40 edit 5=30 edit 7=5 edit 8= edit 10=-2 edit 11=)");
  ask_excluded_region_limits(grv);
  EXPECT_EQ(grv.angle_min_zone_exclue[1], 30);
  EXPECT_EQ(grv.angle_max_zone_exclue[1], 40);
  EXPECT_EQ(grv.angle_min_zone_exclue[2], 0) << "a blank upper limit is 0, then exchanged";
  EXPECT_EQ(grv.angle_max_zone_exclue[2], 5);
  EXPECT_EQ(grv.angle_min_zone_exclue[3], -2);
  EXPECT_EQ(grv.angle_max_zone_exclue[3], 0);
  // The typed 99 is ignored because of the Cancel.
  answer(R"(dialog "Enter excluded regions limits:" cancel edit 4=99)");
  ask_excluded_region_limits(grv);
  EXPECT_EQ(grv.angle_min_zone_exclue[1], 30) << "Cancel keeps the limits";
}

TEST_F(PlotDialogs, PageOrientationHasNoCancel) {
  // Checking box 1 sets page_flag to 1; box 2 sets it to 0.
  answer(R"(dialog "Orientation" ok check 1=1)");
  choose_page_orientation(grv);
  EXPECT_EQ(grv.analysis_state.page_flag, 1);
  answer(R"(dialog "Orientation" ok check 2=1)");
  choose_page_orientation(grv);
  EXPECT_EQ(grv.analysis_state.page_flag, 0);
  answer(R"(dialog "Orientation" 2)");  // closed otherwise
  // Set after the answer is queued, to show that closing the dialog this way leaves the flag
  // untouched.
  grv.analysis_state.page_flag = 1;
  choose_page_orientation(grv);
  EXPECT_EQ(grv.analysis_state.page_flag, 1);
}

}  // namespace
}  // namespace plotter::plot
