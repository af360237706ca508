// The dialogs of the patterns' drawing options, answered by script lines: the choice of scope, the
// colour chooser, markers, styles and pen widths by the option source rule, their log lines, and
// the step of the 3D lines.
#include "plotter/plot/pattern_option_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/plot/tests/mouse_testing.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

class OptionDialogs : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    // Logging goes into the fixture's scratch folder, so log_lines_of reads only the lines written
    // by the dialogs of the current test.
    log_into(grv, folder.path());
    // Each pattern has two points; the order of the titles fixes the slot numbers that the
    // per-slot dialog titles show, from " 1- Yobs" to " 6- extra".
    for (const char* title : {"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position", "fit", "extra"})
      add_pattern(grv, {{0, 1}, {0, 1}, title});
  }
  // Queued lines are taken in order by the dialogs and messages that the code under test opens; a
  // pending_script_entries of 0 afterwards shows that every queued answer was used.
  void answer(const std::string& line) { platform::queue_script_line(line); }
  // The dialogs read this flag to choose between one dialog for all curves and one dialog per
  // slot, as the queued titles below show.
  void one_for_all(bool all) { grv.plot_options.same_option_for_all = all ? 1 : 0; }

  platform::testing::ScratchFolder folder;
};

TEST_F(OptionDialogs, ScopeDialogNamesTheOptionAsGiven) {
  // "pen_width" has 9 characters, so the title pads it with 3 spaces to 12; checking button 2
  // leaves same_option_for_all at 0.
  answer(R"(dialog "Select pen_width   " ok check 2=1)");
  choose_option_scope(grv, "pen_width");
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "titled with the option in 12 characters";
  EXPECT_EQ(grv.plot_options.option_scope_ok, 1);
  EXPECT_EQ(grv.plot_options.same_option_for_all, 0);
  // OK with no check leaves the buttons as they opened, which gives same_option_for_all 1.
  answer(R"(dialog "Select pen_width" ok)");
  choose_option_scope(grv, "pen_width");
  EXPECT_EQ(grv.plot_options.same_option_for_all, 1) << "the first button starts selected";
  // The check is ignored because the dialog is cancelled: option_scope_ok drops to 0 and the scope
  // stays as the previous call set it.
  answer(R"(dialog "Select style" cancel check 2=1)");
  choose_option_scope(grv, "style");
  EXPECT_EQ(grv.plot_options.option_scope_ok, 0);
  EXPECT_EQ(grv.plot_options.same_option_for_all, 1) << "Cancel keeps the choice";
}

TEST_F(OptionDialogs, ColoursFollowTheSourceRuleAndSkipSlotsNotPlotted) {
  // With both files loaded, the checks below show where each slot's colour goes: slots 1 to 4 use
  // the PRF arrays, slot 5 the TVX arrays and slot 6 its own pattern_color.
  grv.reflection_state.prf_loaded = 1;
  grv.reflection_state.tvx_loaded = 1;
  // Clearing trace_pattern marks slot 3 as not plotted, so its colour is saved and must come back
  // unchanged.
  grv.trace_pattern[3] = 0;
  const int third = grv.PRF_pattern_color[3];
  one_for_all(true);
  answer(R"(colour "Select color for all curves" 65280)");
  choose_curve_color(grv);
  EXPECT_EQ(grv.PRF_pattern_color[2], 65280);
  EXPECT_EQ(grv.pattern_color[2], 0) << "the profile file's curve, not the slot's own";
  EXPECT_EQ(grv.PRF_pattern_color[3], third) << "not plotted";
  EXPECT_EQ(grv.TVX_pattern_color[5], 65280) << "slot 5 by the fit-result arrays";
  EXPECT_EQ(grv.pattern_color[6], 65280);
  EXPECT_EQ(grv.plot_options.lines3d_color, 65280);
  EXPECT_EQ(grv.plot_options.color_changed, 1);

  one_for_all(false);
  answer(R"(colour " 1- Yobs" 255)");
  // The answer -1 is the Cancel; Yobs has already been given 255 by then.
  answer(R"(colour " 2- Ycalc" -1)");
  // The Cancel at Ycalc's chooser ends the series: Bragg_position's is not shown.
  EXPECT_EQ(choose_curve_color(grv), shell::command_outcome::cancelled);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_EQ(grv.PRF_pattern_color[1], 255);
  // Ycalc keeps the colour from the all-curves pass because its own chooser was cancelled.
  EXPECT_EQ(grv.PRF_pattern_color[2], 65280);
  // No chooser opens for slot 4 after the Cancel, so it keeps the earlier colour as well.
  EXPECT_EQ(grv.PRF_pattern_color[4], 65280);
  EXPECT_EQ(grv.plot_options.lines3d_color, 65280);
}

// Each chooser opens at its curve's colour, so OK without a pick keeps it; the chooser for all
// curves opens at the first plotted curve's colour.
TEST_F(OptionDialogs, ColourChoosersLeftWithOkKeepTheCurvesColours) {
  grv.reflection_state.prf_loaded = 1;
  grv.PRF_pattern_color[1] = 255;
  grv.PRF_pattern_color[2] = 128;
  grv.pattern_color[6] = 8421504;
  // With slot 1 not plotted, no chooser opens for Yobs, so the queued answers start at Ycalc and
  // five answers cover slots 2 to 6.
  grv.trace_pattern[1] = 0;
  one_for_all(false);
  for (const char* title : {" 2- Ycalc", " 3- Yobs-Ycalc", " 4- Bragg_position", " 5- fit", " 6- extra"})
    answer(std::string("colour \"") + title + "\" ok");
  // Taken before the call, so the comparison shows that OK without a pick writes back the colour
  // each chooser opened with.
  const std::vector<int> before = {grv.PRF_pattern_color[2], grv.PRF_pattern_color[3],
                                   grv.PRF_pattern_color[4], grv.pattern_color[5], grv.pattern_color[6]};
  choose_curve_color(grv);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_EQ((std::vector<int>{grv.PRF_pattern_color[2], grv.PRF_pattern_color[3], grv.PRF_pattern_color[4],
                              grv.pattern_color[5], grv.pattern_color[6]}),
            before);

  one_for_all(true);
  answer(R"(colour "Select color for all curves" ok)");
  choose_curve_color(grv);
  // Slot 1 is skipped, so Ycalc's 128 is the colour the chooser for all curves opens at, and OK
  // spreads it to every plotted curve.
  EXPECT_EQ(grv.plot_options.lines3d_color, 128) << "the first plotted curve's colour, Ycalc's";
  EXPECT_EQ(grv.pattern_color[6], 128);
  EXPECT_EQ(grv.PRF_pattern_color[1], 255) << "not plotted";
}

TEST_F(OptionDialogs, MarkersAreStoredByTheSourceRuleAndLogged) {
  grv.reflection_state.prf_loaded = 1;
  grv.PRF_marker_size[2] = 2.7f;
  grv.PRF_marker_type[2] = 4;
  one_for_all(false);
  // Item 12 is the size list; entry k is the size k - 1.
  answer(R"(dialog " 2- Ycalc" ok check 7=1 select 12=6)");
  int slot = 2;
  choose_marker(grv, slot);
  EXPECT_EQ(grv.PRF_marker_type[2], 6);
  EXPECT_EQ(grv.PRF_marker_size[2], 5.0f);
  // Because the profile file is loaded, slot 2 writes to the PRF arrays and leaves marker_type
  // alone.
  EXPECT_EQ(grv.marker_type[2], 0) << "the slot's own marker stays";
  EXPECT_EQ(grv.plot_options.marker_changed, 1);
  const std::vector<std::string> lines = log_lines_of(grv);
  ASSERT_EQ(lines.size(), 6u) << "one line per slot";
  // Each log line gives the slot number, the title, the marker's name and the size.
  EXPECT_EQ(lines[1], "          2 Ycalc                   Square               5.");
  slot = 6;
  answer(R"(dialog " 6- extra" ok check 9=1)");
  choose_marker(grv, slot);
  // By the same k - 1 rule, item 9 gives type 8, stored in slot 6's own marker_type.
  EXPECT_EQ(grv.marker_type[6], 8);

  one_for_all(true);
  grv.trace_pattern[5] = 0;
  const int fifth = grv.TVX_marker_type[5];
  // Item 2 gives type 1, and list entry 0 is blank.
  answer(R"(dialog "Same marker for all curves" ok check 2=1 select 12=0)");
  choose_marker(grv, slot);
  EXPECT_EQ(grv.PRF_marker_type[1], 1);
  EXPECT_EQ(grv.PRF_marker_size[1], 0) << "a blank size is 0";
  EXPECT_EQ(grv.marker_type[6], 1);
  EXPECT_EQ(grv.TVX_marker_type[5], fifth) << "not plotted";
  // The slot is passed by reference, so after the all-curves pass it holds the last slot the loop
  // visited.
  EXPECT_EQ(slot, 6) << "moved along to the last slot visited";
  answer(R"(dialog "Same marker for all curves" cancel)");
  choose_marker(grv, slot);
  EXPECT_EQ(grv.plot_options.marker_changed, 0);
}

TEST_F(OptionDialogs, MarkerSizeListStartsAtTheWholePartOfTheSize) {
  // The list opens at the entry for 2, which is entry 3 by the k - 1 rule, so the .7 is lost when
  // OK is pressed untouched.
  grv.marker_size[1] = 2.7f;
  one_for_all(false);
  int slot = 1;
  // OK without touching the list: the size becomes that of the entry shown, "2".
  answer(R"(dialog " 1- Yobs" ok)");
  choose_marker(grv, slot);
  EXPECT_EQ(grv.marker_size[1], 2.0f);
}

TEST_F(OptionDialogs, StylesAreKeptInTheDialogAndLoggedRightAdjusted) {
  one_for_all(false);
  int slot = 1;
  // Item 6 gives style 4, logged as Histogram.
  answer(R"(dialog " 1- Yobs" ok check 6=1)");
  choose_pattern_style(grv, slot);
  EXPECT_EQ(grv.pattern_style[1], 4) << "Histogram";
  EXPECT_EQ(log_lines_of(grv)[0], "          1 Yobs                                   Histogram");
  slot = 2;
  // The radio buttons keep their state between calls, so OK alone repeats the previous choice for
  // a new slot.
  answer(R"(dialog " 2- Ycalc" ok)");
  choose_pattern_style(grv, slot);
  EXPECT_EQ(grv.pattern_style[2], 4) << "the buttons as the previous use left them";
  answer(R"(dialog " 2- Ycalc" ok check 2=1)");
  choose_pattern_style(grv, slot);
  EXPECT_EQ(grv.pattern_style[2], 0) << "Non-continuous line";
}

TEST_F(OptionDialogs, PenWidthPerPatternCancelStillAsksForARedraw) {
  one_for_all(false);
  int slot = 3;
  answer(R"(dialog " 3- Yobs-Ycalc" ok select 1=4)");
  choose_pen_width(grv, slot);
  EXPECT_EQ(grv.pattern_pen_width[3], 4);
  // The flag is cleared so that the next check shows the cancelled call setting it again.
  grv.plot_options.pen_width_changed = 0;
  // Because of the Cancel, the selected 7 is not stored.
  answer(R"(dialog " 3- Yobs-Ycalc" cancel select 1=7)");
  choose_pen_width(grv, slot);
  EXPECT_EQ(grv.pattern_pen_width[3], 4);
  EXPECT_EQ(grv.plot_options.pen_width_changed, 1);
  const std::vector<std::string> lines = log_lines_of(grv);
  // The cancelled call logs a line too: one line for each of the two calls.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 23), "            3Yobs-Ycalc");
  // 10 spaces, then the slot number in 3 columns, then the title padded to 256, then the width in
  // 3 columns.
  EXPECT_EQ(lines[0].size(), 10u + 3 + 256 + 3);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "  4");

  one_for_all(true);
  answer(R"(dialog "Select pen width for all curves" ok select 1=2)");
  choose_pen_width(grv, slot);
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(grv.pattern_pen_width[std::size_t(j)], 2) << j;
  // The all-curves pass adds one line for each of the six slots.
  EXPECT_EQ(log_lines_of(grv).size(), 2u + 6);
}

TEST_F(OptionDialogs, ThreeDStepSwitchesTheLinesOnAndOff) {
  // A step above 0 switches the 3D lines on.
  answer(R"(dialog "Enter the step to plot the 3Dlines:" ok edit 1=3)");
  ask_3dlines_step(grv);
  EXPECT_EQ(grv.plot_options.lines3d_step, 3);
  EXPECT_EQ(grv.plot_options.lines3d_on, 1);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 1);
  // A blank field reads as 0, which switches the 3D lines off.
  answer(R"(dialog "Enter the step to plot the 3Dlines:" ok edit 1=)");
  ask_3dlines_step(grv);
  EXPECT_EQ(grv.plot_options.lines3d_on, 0) << "a blank field is 0";
  // 2.5 is not a whole number, so the message is shown and the step keeps the 0 from the previous
  // call.
  answer(R"(dialog "Enter the step to plot the 3Dlines:" ok edit 1=2.5)");
  answer(R"(message "not a number" ok)");
  ask_3dlines_step(grv);
  EXPECT_EQ(grv.plot_options.lines3d_step, 0) << "kept";
  // Cancel ignores the typed 4 and clears dialog_confirmed.
  answer(R"(dialog "Enter the step to plot the 3Dlines:" cancel edit 1=4)");
  ask_3dlines_step(grv);
  EXPECT_EQ(grv.plot_options.dialog_confirmed, 0);
  EXPECT_EQ(grv.plot_options.lines3d_step, 0);
}

}  // namespace
}  // namespace plotter::plot
