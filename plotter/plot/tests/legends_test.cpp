// Plot legends: the X legend with its Greek letters, the Y legend and the main title, and the
// pattern legend's rows with the option source rule.
#include "plotter/plot/legends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/plot_testing.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

// The frame bottom and the Y labels' left edge fixed here set the places the expected calls below
// hold exactly. Each legend gets its own colour (title 1, X legend 2, Y legend 3), so the third
// value of a text call shows which legend drew it.
class Legends : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    grv.plot_frame.frame_bottom = 0.85f;
    grv.plot_frame.y_labels_left = 0.1f;
    grv.plot_options.text_colors[shell::kMainTitle] = 1;
    grv.plot_options.text_colors[shell::kXLegend] = 2;
    grv.plot_options.text_colors[shell::kYLegend] = 3;
  }
  // Records every paint call that draw_axis_legends makes, so a test can compare the whole
  // sequence of font and text calls.
  std::vector<call> axis_legends() {
    return record([&](platform::Paint p) { draw_axis_legends(grv, p); });
  }
  std::vector<call> pattern_legend() {
    // The legend's rows follow the plot order, so that order is set before each recording.
    set_plot_order(grv);
    return record([&](platform::Paint p) { draw_pattern_legend(grv, p); });
  }
};

TEST_F(Legends, UsualAbscissaeAreDrawnWithGreekLettersAndOthersAsTheyStand) {
  struct example {
    std::string legend;
    std::string expected;  // font faces and texts with their places
  };
  // Each usual abscissa splits into Times pieces at y 0.95 and Symbol letters set 0.005 lower, at
  // 0.945. A leading blank or a lower-case "theta" leaves the legend as it stands. Trailing blanks
  // are dropped, and an all-blank legend draws nothing, not even a font call.
  const example examples[] = {
      {"2 Theta (deg.)   ",
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.6 0.95 2 -1 0 0 \"2\"\n"
       "font 14 1 1 0 \"Symbol\"\ntext 0.615 0.945 2 -1 0 0 \"q \"\n"
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.635 0.95 2 -1 0 0 \"(\xB0)\""},
      {"t.o.f. (microsec.)",
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.6 0.95 2 -1 0 0 \"t.o.f. (\"\n"
       "font 14 1 1 0 \"Symbol\"\ntext 0.66 0.945 2 -1 0 0 \"m \"\n"
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.68 0.95 2 -1 0 0 \"sec.)\""},
      {"sin Theta / lambda (\xC5-1)",
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.6 0.95 2 -1 0 0 \"sin\"\n"
       "font 14 1 1 0 \"Symbol\"\ntext 0.63 0.945 2 -1 0 0 \"q \"\n"
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.66 0.95 2 -1 0 0 \"/\"\n"
       "font 14 1 1 0 \"Symbol\"\ntext 0.68 0.945 2 -1 0 0 \"l\"\n"
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.7 0.95 2 -1 0 0 \"(\xC5-1)\""},
      {" 2 Theta (deg.)",
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.6 0.95 2 -1 0 0 \" 2 Theta (deg.)\""},
      {"2 theta (deg.)",
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.6 0.95 2 -1 0 0 \"2 theta (deg.)\""},
      {"d-spacing (\xC5)",
       "font 14 1 1 0 \"Times new Roman\"\ntext 0.6 0.95 2 -1 0 0 \"d-spacing (\xC5)\""},
      {"   ", ""},
  };
  for (const example& e : examples) {
    grv.plot_legends.x_legend = e.legend;
    // The brackets around the legend make its leading and trailing blanks visible in a failure
    // message.
    EXPECT_TRUE(same_calls(parse_calls(e.expected), axis_legends())) << "[" << e.legend << "]";
  }
}

TEST_F(Legends, YLegendReadsUpwardsBesideTheNumbersAndTheTitleIsCentred) {
  grv.plot_legends.y_legend = "Counts  ";
  grv.plot_legends.main_title = "PbSO4 at 1.909 A";
  const std::vector<call> drawn = axis_legends();
  // Four calls: the Y legend's font turned 90 degrees and its trimmed text, then the title's font
  // and text.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_TRUE(same_calls(parse_calls("font 14 1 1 90 \"Times new Roman\"\n"
                                     "text 0.05 0.5 3 -1 90 0 \"Counts\"\n"
                                     "font 16 0 0 0 \"Times new Roman\""),
                         {drawn.begin(), drawn.begin() + 3}));
  const call& title = drawn[3];
  EXPECT_EQ(title.text, "PbSO4 at 1.909 A");
  EXPECT_DOUBLE_EQ(title.values[1], 0.05);
  EXPECT_EQ(title.values[2], 1);
  EXPECT_EQ(title.values[5], 1) << "centred across the window";
  const double width = platform::GET_TEXT_EXTENT(grv.main_window.window, title.text).first;
  // The title's left edge is 0.5 minus half its width as the window measures it, so the check
  // holds whatever extent the headless kit gives.
  EXPECT_NEAR(title.values[0], 0.5 - width / 2, 1e-9);
}

TEST_F(Legends, RowsFollowThePlotOrderAndTheOptionSourceRule) {
  grv.main_window.plot_background_color = 9;
  for (int j = 1; j <= 6; ++j)
    add_pattern(grv, {{0}, {0}, "slot " + std::to_string(j), 10 + j, 0, 0, 0, 1});
  grv.Titre_fichier[2] = "_   ";
  grv.trace_pattern[3] = 0;
  // With a profile file loaded, slots 1 to 4 take these colours in the legend; slots 5 and 6 keep
  // their own.
  for (int k = 1; k <= 4; ++k) grv.PRF_pattern_color[k] = 20 + k;
  grv.reflection_state.prf_loaded = 1;
  grv.file_names.prf_file_name = "pbso4.prf";
  std::vector<std::string> rows;
  for (const call& c : only(pattern_legend(), "text"))
    rows.push_back(c.text + " " + std::to_string(int(c.values[2])) + " at " +
                   std::to_string(c.values[1]).substr(0, 5) + " on " +
                   std::to_string(int(c.values[3])));
  // Rows step by 0.035 from the file's row at 0.215. Slot 2 still uses the row at 0.285 but draws
  // no text, and slot 3 takes no row, so slot 4 lands at 0.320.
  EXPECT_EQ(rows, (std::vector<std::string>{"pbso4.prf: 0 at 0.215 on 9", "slot 1 21 at 0.250 on 9",
                                            "slot 4 24 at 0.320 on 9", "slot 5 15 at 0.355 on 9",
                                            "slot 6 16 at 0.390 on 9"}))
      << "the row of \"_\" stays empty and a slot not plotted takes none";

  grv.reflection_state.prf_loaded = 0;
  grv.reflection_state.tvx_loaded = 1;
  grv.file_names.data_file_name = "fit.tvx";
  for (int k = 1; k <= 5; ++k) grv.TVX_pattern_color[k] = 30 + k;
  // Plot order 0 lists the slots from last to first, and the fit-result colours 31 to 35 still
  // replace those of slots 1 to 5.
  grv.plot_options.plot_order = 0;
  rows.clear();
  for (const call& c : only(pattern_legend(), "text"))
    rows.push_back(c.text + " " + std::to_string(int(c.values[2])));
  EXPECT_EQ(rows, (std::vector<std::string>{"fit.tvx: 0", "slot 6 16", "slot 5 35", "slot 4 34",
                                            "slot 1 31"}))
      << "the legend keeps the fit-result options in either order";
}

TEST_F(Legends, SamplesShowTheMarkerAndTheLineStyle) {
  add_pattern(grv, {{0}, {0}, "solid", 11, 1, 2.5f, 1, 3});
  add_pattern(grv, {{0}, {0}, "dotted", 12, 0, 0, 3, 2});
  add_pattern(grv, {{0}, {0}, "sticks", 13, 8, 1, 4, 1});
  const std::vector<call> drawn = pattern_legend();
  std::vector<call> samples;
  for (const call& c : drawn)
    if (c.op != "text" && c.op != "font") samples.push_back(c);
  // Each sample is centred at x 0.66, one row per pattern 0.035 apart. The first draws a cross and
  // a line, the second a dotted line in a width-1 pen, and the third only a short stick.
  EXPECT_TRUE(same_calls(parse_calls("pen 11 0 3\n"
                                     "line 0.66 0.26 0.66 0.27\nline 0.655 0.265 0.665 0.265\n"
                                     "line 0.645 0.265 0.675 0.265\n"
                                     "pen 12 0 2\npen 12 2 1\nline 0.645 0.3 0.675 0.3\n"
                                     "pen 13 0 1\nline 0.66 0.331 0.66 0.339"),
                         samples));
}

}  // namespace
}  // namespace plotter::plot
