// The PostScript and HP-GL writers: the page geometry of both orientations, the text escapes and
// colours, the markers, whole files against golden files (2theta data on a portrait page, a
// time-of-flight profile file on a landscape page, energy data with a fit result), the save
// command with its names and messages, and the pages rendered by Ghostscript and hp2xx with the
// curves where the screen's display list puts them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "plotter/plot/hpgl_writer.h"
#include "plotter/plot/plot_writers.h"
#include "plotter/plot/postscript_writer.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/page_rendering.h"
#include "plotter/plot/tests/plot_testing.h"

namespace plotter::plot {
namespace {

using namespace plotter::plot::testing;

// A fixed creation time passed to every postscript_text call, so the CreationDate line, and with
// it the golden files, come out the same on every run; the landscape check below reads it back as
// day-month-year and hour:minute:second.
const platform::DateTime kDate{2024, 3, 5, 14, 7, 9, 0};

// The golden files live in the source tree, not the scratch folder, and the tests compare whole
// texts with EXPECT_EQ, so a change of a single byte, blank or digit in a writer's output fails
// them.
std::string golden_text(const std::string& name) {
  return shell::testing::read_text(std::string(SUITE_SOURCE_DIR) +
                                   "/plotter/plot/tests/golden/" + name);
}

// Each test gets the PlotTest state `grv` and its own scratch folder, and builds its plot through
// the helpers below before calling the writers.
class PageWriters : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    // Writers and save commands that work relative to the working folder then stay inside the
    // scratch folder.
    grv.program_paths.working_folder = scratch.path();
  }
  // A fixed window with fixed graduations: X from x0 to x1 in nx steps, Y likewise.
  void window(float x0, float x1, int nx, float y0, float y1, int ny) {
    shell::plot_frame_record& f = grv.plot_frame;
    f.window_xmin = x0;
    f.window_xmax = x1;
    f.window_ymin = y0;
    f.window_ymax = y1;
    // Clearing both auto flags is what makes nx and ny the graduation counts; with them set, the
    // counts given here would not be used.
    f.x_graduations_auto = f.y_graduations_auto = 0;
    f.nb_x_graduations = nx;
    f.nb_y_graduations = ny;
    grv.plot_options.zoomed = 1;
  }
  // Five distinct text colours (1000 to 5000) show in the golden files which text was drawn with
  // which colour.
  void text_colors() {
    for (int k = 1; k <= 5; ++k) grv.plot_options.text_colors[k] = 1000 * k;
    grv.main_window.frame_color = 0;
    grv.main_window.plot_background_color = platform::kWhite;
    // 15780518 is the colour that the escapes test below splits into 0.65 0.79 0.94.
    grv.main_window.screen_background_color = 15780518;
  }

  // 2theta data: a red line with plus markers that leaves the frame at the top and the right,
  // and blue sticks with bars and error bars, one point in an excluded region.
  void two_theta_plot() {
    text_colors();
    grv.reflection_state.cw_data = 1;
    grv.plot_legends.x_legend = "2 Theta (deg.)";
    grv.plot_legends.y_legend = "Intensity (a.u.)";
    grv.plot_legends.main_title = "Ni (300 K)";
    // X runs from 10 to 50 in steps of 10 and Y from 0 to 1000 in steps of 200. The red point (60,
    // 5) lies beyond the right edge and (50, 1200) above the top, so the red line leaves the frame
    // on both sides.
    window(10, 50, 4, 0, 1000, 5);
    add_pattern(grv, {{10, 20, 30, 40, 50, 60}, {100, 400, 250, 800, 1200, 5}, "ni.dat", 255, 1, 2, 1, 2});
    // The name holds parentheses and a backslash, which the PostScript writer has to escape;
    // 16711680 is the colour that the rendering tests look for as pure blue.
    const int j = add_pattern(grv, {{15, 25, 35, 45}, {50, 150, 600, 200}, "cu (b)\\x.dat",
                                    16711680, 8, 1.5f, 4, 1});
    // The four sigmas go with the four blue points in order, and error_bars_on makes the writers
    // draw them.
    grv.sigma_pat[j] = 1;
    const float sigmas[] = {5, 10, 20, 8};
    for (int i = 1; i <= 4; ++i) grv.sig(i, 1) = sigmas[i - 1];
    grv.format_codes.error_bars_on = 1;
    // The single excluded region, 32 to 38, holds the blue stick at X = 35, whose height is 600.
    // The rendering tests look for its middle at (35, 300) and expect it to be missing from the
    // page.
    grv.analysis_state.nb_excluded = 1;
    grv.angle_min_zone_exclue[1] = 32;
    grv.angle_max_zone_exclue[1] = 38;
    grv.plot_options.plot_in_excluded_regions = 1;  // the screen draws them, the page does not
    grv.plot_options.write_section_legends = 1;
    redraw_plot(grv);
  }

  // A time-of-flight profile file: observed circles over filled parts, calculated and difference
  // lines, tick bars; grids; a negative Y graduation that is not written.
  void profile_plot() {
    text_colors();
    grv.reflection_state.tof_data = 1;
    grv.reflection_state.prf_loaded = 1;
    grv.file_names.prf_file_name = "pbso4.prf";
    grv.plot_legends.x_legend = "t.o.f. (microsec.)";
    grv.plot_legends.y_legend = "Counts";
    grv.plot_legends.main_title = "PbSO4";
    // From -200 to 800 in 5 steps puts a graduation at -200. write_negative_graduations = 0 leaves
    // that number unwritten, while the difference curve (-110 to -50) and the tick bars (-150)
    // still sit in the window.
    window(1000, 5000, 4, -200, 800, 5);
    grv.plot_frame.grid_x = grv.plot_frame.grid_y = 1;
    grv.plot_options.write_negative_graduations = 0;
    grv.plot_options.hidden_parts_shown = 0;
    grv.plot_options.write_section_legends = 1;
    // The four patterns are added in the order that the PRF arrays index them, 1 to 4, so
    // colours[k - 1] and the other tables line up with observed, calculated, difference and Bragg.
    add_pattern(grv, {{1500, 2500, 3500, 4500}, {300, 700, 200, 400}, "Yobs"});
    add_pattern(grv, {{1500, 2500, 3500, 4500}, {320, 650, 210, 380}, "Ycalc"});
    add_pattern(grv, {{1500, 2500, 3500, 4500}, {-80, -50, -110, -80}, "Yobs-Ycalc"});
    add_pattern(grv, {{2000, 3000, 4000}, {-150, -150, -150}, "Bragg_position"});
    const int colors[] = {255, 32768, 16711680, 0}, markers[] = {4, 0, 0, 8}, styles[] = {0, 1, 1, 0};
    const float sizes[] = {3, 0, 0, 4};
    for (int k = 1; k <= 4; ++k) {
      grv.PRF_pattern_color[k] = colors[k - 1];
      grv.PRF_marker_type[k] = markers[k - 1];
      grv.PRF_marker_size[k] = sizes[k - 1];
      grv.PRF_pattern_style[k] = styles[k - 1];
      // Only the calculated curve (k = 2) gets a pen width of 3, so the golden files record a
      // width change.
      grv.PRF_pattern_pen_width[k] = k == 2 ? 3 : 1;
    }
    // page_flag = 1 selects the landscape page, as the frame test below shows.
    grv.analysis_state.page_flag = 1;
    redraw_plot(grv);
  }

  // Energy data with a fit result loaded: crosses, stars, squares, a dashed curve that gets its
  // markers only and a dotted one without markers that gets nothing; a narrow frame and no Y
  // numbers.
  void energy_plot() {
    text_colors();
    grv.reflection_state.energy_data = 1;
    grv.reflection_state.tvx_loaded = 1;
    grv.file_names.data_file_name = "fit.tvx";
    grv.plot_legends.x_legend = "Energy (Kev)";
    grv.plot_legends.y_legend = "Counts";
    // The title is longer than forty-eight characters, so the golden file records how the writers
    // handle a long title.
    grv.plot_legends.main_title = "An energy spectrum whose title is longer than forty-eight characters";
    window(5, 25, 4, 0, 100, 4);
    // frame_width agrees with left and right (0.75 - 0.25 = 0.5); the HP-GL writer reads the
    // width, as the frame test shows.
    grv.plot_frame.frame_width = 0.5f;
    grv.plot_frame.frame_left = 0.25f;
    grv.plot_frame.frame_right = 0.75f;
    grv.plot_frame.write_y_graduations = 0;
    grv.plot_options.write_section_legends = 1;
    const std::vector<float> x = {7.5f, 12.5f, 17.5f, 22.5f};
    add_pattern(grv, {x, {10, 90, 40, 60}, "Yobs"});
    add_pattern(grv, {x, {20, 80, 50, 50}, "Ycalc"});
    add_pattern(grv, {x, {30, 70, 60, 40}, "Yobs-Ycalc"});
    add_pattern(grv, {x, {40, 60, 70, 30}, "Background"});
    add_pattern(grv, {x, {50, 50, 80, 20}, "Bragg"});
    // By the markers test, types 2, 3, 6 and 7 are the cross, the star (plus and cross), the
    // square and the filled square. The fifth curve gets marker 0 and size 0, which draws no
    // marker.
    const int markers[] = {2, 3, 6, 7, 0}, styles[] = {1, 2, 0, 0, 3};
    for (int k = 1; k <= 5; ++k) {
      grv.TVX_pattern_color[k] = 40 * k;
      grv.TVX_marker_type[k] = markers[k - 1];
      grv.TVX_marker_size[k] = k == 5 ? 0 : 2;
      grv.TVX_pattern_style[k] = styles[k - 1];
      grv.TVX_pattern_pen_width[k] = 1;
    }
    redraw_plot(grv);
  }

  // Its path() ends with a separator, since the tests append bare file names to it.
  platform::testing::ScratchFolder scratch;
};

TEST_F(PageWriters, FrameOfBothOrientationsAndOfTheHpglPlotter) {
  add_pattern(grv, {{0, 10}, {0, 10}, "a"});
  redraw_plot(grv);
  // The first call gives the portrait frame, since page_flag is still 0.
  postscript_text(grv, kDate);
  const shell::plot_options_record& o = grv.plot_options;
  EXPECT_EQ(o.ps_frame_left, 130);
  EXPECT_EQ(o.ps_frame_right, 557);
  EXPECT_EQ(o.ps_frame_bottom, 456);
  EXPECT_EQ(o.ps_frame_top, 732);
  EXPECT_EQ(o.ps_frame_height, 277);
  grv.analysis_state.page_flag = 1;
  const std::string landscape = postscript_text(grv, kDate);
  EXPECT_EQ(o.ps_frame_left, 157);
  EXPECT_EQ(o.ps_frame_right, 710);
  EXPECT_EQ(o.ps_frame_bottom, 92);
  EXPECT_EQ(o.ps_frame_top, 520);
  // The bounding box is the whole 612 by 792 letter page in both orientations, its padding blanks
  // included.
  EXPECT_NE(landscape.find("%%BoundingBox: 0. 0. 612. 792.                 \n"
                           "%%EndComments\n"), std::string::npos);
  // Landscape turns the page with "90 rotate" and moves it back by the page width of 612, which is
  // why page_mapping::postscript maps a point (x, y) to column 612 - y.
  EXPECT_NE(landscape.find("%%landscape orientation\n90 rotate\n0.00 -612.00 translate\n"),
            std::string::npos);
  EXPECT_NE(landscape.find("%%CreationDate: 05-03-2024  at 14:07:09\n"), std::string::npos);
  // Without Y numbers the frame moves left by the room they took.
  grv.plot_frame.write_y_graduations = 0;
  postscript_text(grv, kDate);
  // The frame moves from 157-710 to 132-685: both edges shift by 25 and its width of 553 stays the
  // same.
  EXPECT_EQ(o.ps_frame_left, 132);
  EXPECT_EQ(o.ps_frame_right, 685);

  // The plotter's frame follows the screen's frame width; the page orientation changes nothing.
  const std::string plot = hpgl_text(grv);
  EXPECT_EQ(o.hpgl_frame_left, 1500);
  EXPECT_EQ(o.hpgl_frame_right, 10500);
  grv.analysis_state.page_flag = 0;
  // The HP-GL text is the same for both orientations, byte for byte.
  EXPECT_EQ(hpgl_text(grv), plot);
  // Each width scales the plotter frame by about 12857.14 units per unit of width, centred on
  // 6000. For 0.8 that is 10285.7 wide, with its left edge at 6000 - 5142.85 = 857.15.
  for (const auto& [width, frame] : std::vector<std::pair<float, float>>{{0.8f, 10285.7f}, {0.2f, 2571.4f}}) {
    grv.plot_frame.frame_width = width;
    hpgl_text(grv);
    EXPECT_NEAR(o.hpgl_frame_width, frame, 0.1) << width;
    EXPECT_NEAR(o.hpgl_frame_left, 6000 - frame / 2, 0.1) << width;
  }
}

TEST_F(PageWriters, TextsAreEscapedAndColoursSplitIntoFractions) {
  ps_page page;
  // The blank goes to \040, the parentheses to \050 and \051 and the backslash to \134, and
  // trailing blanks are dropped. The five bytes above 127 come out as octal codes of their own.
  write_ps_text(page, "\xC5\xE9\xE8\xE0\xB0 (a)\\b   ");
  // With the flag set, the backslash sequence is kept as written (\353), while the blank and
  // parentheses around it are still escaped.
  write_ps_text(page, " (\\353)", true);
  // An empty text still writes a show line, with the single blank that every text opens with.
  write_ps_text(page, "");
  // The lowest byte is red: 15780518 is bytes 240, 202 and 166, and 166/255, 202/255 and 240/255
  // round to 0.65, 0.79 and 0.94.
  write_ps_color(page, 15780518);
  // The byte above blue is ignored: only the low 255 counts, which gives pure red.
  write_ps_color(page, (7 << 24) + 255);
  // The blank is removed from the font name and the size is scaled, 10 * 1.1 = 11.00.
  write_ps_setfont(page, "Times Roman", 10, 1.1f);
  EXPECT_EQ(page.text,
            "( \\301\\302\\303\\304\\353\\040\\050a\\051\\134b)  show\n"
            "( \\040\\050\\353\\051)  show\n"
            "( )  show\n"
            " 0.65 0.79 0.94  setrgbcolor\n"
            " 1.00 0.00 0.00  setrgbcolor\n"
            "/TimesRoman findfont 11.00 scalefont setfont\n");

  hpgl_plot plot;
  // Blanks at both ends and the newline are dropped, and the byte 3 inside the text is removed.
  // The label is then closed with byte 3, HP-GL's default label terminator, and a semicolon.
  write_hpgl_label(plot, "  a;b\x03" "c\n  ");
  EXPECT_EQ(plot.text, " LB a;bc\x03;\n");
}

TEST_F(PageWriters, MarkersOfEveryType) {
  // Size 2 at (100, 200): the plus, the cross and the square reach 2 points from the centre, the
  // circle has radius 2, and the bar (type 8) reaches 4. Types 0 and 9 write nothing.
  const std::vector<std::string> ps = {
      "",
      "    98.00   200.00 moveto\n   102.00   200.00 lineto\nstroke\n"
      "   100.00   198.00 moveto\n   100.00   202.00 lineto\nstroke\n",
      "    98.00   198.00 moveto\n   102.00   202.00 lineto\nstroke\n"
      "    98.00   202.00 moveto\n   102.00   198.00 lineto\nstroke\n",
      "    98.00   200.00 moveto\n   102.00   200.00 lineto\nstroke\n"
      "   100.00   198.00 moveto\n   100.00   202.00 lineto\nstroke\n"
      "    98.00   198.00 moveto\n   102.00   202.00 lineto\nstroke\n"
      "    98.00   202.00 moveto\n   102.00   198.00 lineto\nstroke\n",
      "   100.00   200.00     2.00 0.00 360.00  arc stroke\n",
      "   100.00   200.00     2.00 0.00 360.00  arc fill\n",
      "    98.00   198.00 moveto\n     0.00     4.00 rlineto\n     4.00     0.00 rlineto\n"
      "     0.00    -4.00 rlineto\n    -4.00     0.00 rlineto\nstroke\n",
      "    98.00   198.00 moveto\n     0.00     4.00 rlineto\n     4.00     0.00 rlineto\n"
      "     0.00    -4.00 rlineto\n    -4.00     0.00 rlineto fill\n",
      "   100.00   196.00 moveto\n   100.00   204.00 lineto\nstroke\n",
      ""};
  // The same size 2 is 40 plotter units in HP-GL (20 per unit of size), so the bar reaches 80
  // units. Types 4 to 7 use the circle, wedge, edge-rectangle and filled-rectangle commands.
  const std::vector<std::string> hpgl = {
      "",
      " PU 2960., 3000.\n PD 3040., 3000.\n PU 3000., 2960.\n PD 3000., 3040.\n",
      " PU 2960., 2960.\n PD 3040., 3040.\n PU 2960., 3040.\n PD 3040., 2960.\n",
      " PU 2960., 3000.\n PD 3040., 3000.\n PU 3000., 2960.\n PD 3000., 3040.\n"
      " PU 2960., 2960.\n PD 3040., 3040.\n PU 2960., 3040.\n PD 3040., 2960.\n",
      " PU 3000., 3000.\n CI  40.00;\n",
      " PU 3000., 3000.\n WG  40.00, 0, 360; \n",
      " PU 2960., 2960.\n ER 80.00, 80.00\n",
      " PU 2960., 2960.\n RR 80.00, 80.00\n",
      " PU 3000., 2920.\n PD 3000., 3080.\n",
      ""};
  for (int type = 0; type <= 9; ++type) {
    ps_page page;
    write_ps_marker(page, type, 2, 100, 200);
    EXPECT_EQ(page.text, ps[static_cast<std::size_t>(type)]) << "PostScript marker " << type;
    hpgl_plot plot;
    write_hpgl_marker(plot, type, 2, 3000, 3000);
    EXPECT_EQ(plot.text, hpgl[static_cast<std::size_t>(type)]) << "HP-GL marker " << type;
  }
}

TEST_F(PageWriters, XLegendsWithGreekLetters) {
  add_pattern(grv, {{0, 10}, {0, 10}, "a"});
  grv.plot_options.write_section_legends = 0;
  redraw_plot(grv);
  // Theta, micro and lambda are written as the Symbol font's q, m and l between pieces in the
  // legend font. A legend that starts with a blank is written as a single piece with no
  // substitution, and trailing blanks are dropped.
  const std::vector<std::pair<std::string, std::string>> legends = {
      {"2 Theta (deg.)",
       "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n( 2)  show\n"
       "/Symbol findfont 15.00 scalefont setfont\n( q)  show\n"
       "/Times-Roman-Symbol findfont 15.00 scalefont setfont\n( \\040\\050\\353\\051)  show\n"},
      {"t.o.f. (microsec.)  ",
       "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n( t.o.f.\\040\\50)  show\n"
       "/Symbol findfont 15.00 scalefont setfont\n( m)  show\n"
       "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n( sec.\\51)  show\n"},
      {"sin Theta / lambda (\xC5-1)",
       "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n( sin)  show\n"
       "/Symbol findfont 15.00 scalefont setfont\n( q)  show\n"
       "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n( \\040/)  show\n"
       "/Symbol findfont 15.00 scalefont setfont\n( l)  show\n"
       "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n"
       "( \\040\\050\\301-1\\051)  show\n"},
      {" 2 Theta (deg.)",
       "/Times-Roman-Symbol-BoldItalic findfont 15.00 scalefont setfont\n"
       "( \\0402\\040Theta\\040\\050deg.\\051)  show\n"}};
  for (const auto& [legend, pieces] : legends) {
    grv.plot_legends.x_legend = legend;
    const std::string text = postscript_text(grv, kDate);
    // Every piece sequence must follow this move to the X legend's place, so the test also checks
    // that the legend position does not depend on the text.
    const std::string start = "   343.50   406.00 moveto\n";
    EXPECT_NE(text.find(start + pieces), std::string::npos) << legend << "\n" << text;
  }
}

TEST_F(PageWriters, TwoThetaPortraitPageMatchesItsGoldenFiles) {
  two_theta_plot();
  // The HP-GL comparison uses the same plot, so both writers are checked against a single redraw.
  EXPECT_EQ(postscript_text(grv, kDate), golden_text("ps_2theta_portrait.eps"));
  EXPECT_EQ(hpgl_text(grv), golden_text("hgl_2theta.hgl"));
}

TEST_F(PageWriters, TimeOfFlightProfileLandscapePageMatchesItsGoldenFiles) {
  profile_plot();
  EXPECT_EQ(postscript_text(grv, kDate), golden_text("ps_tof_landscape.eps"));
  EXPECT_EQ(hpgl_text(grv), golden_text("hgl_tof.hgl"));
}

TEST_F(PageWriters, EnergyFitResultPageMatchesItsGoldenFiles) {
  energy_plot();
  EXPECT_EQ(postscript_text(grv, kDate), golden_text("ps_energy_portrait.eps"));
  EXPECT_EQ(hpgl_text(grv), golden_text("hgl_energy.hgl"));
}

TEST_F(PageWriters, SaveCommandsNameTheirFilesAndSayWhatTheyWrote) {
  add_pattern(grv, {{0, 10}, {0, 10}, "ni.dat"});
  redraw_plot(grv);
  // The log is switched on so that the end of the test can check the lines that each save command
  // adds.
  grv.program_paths.log_switch = 1;
  grv.pattern_counters.log_file_name = scratch.path() + "graventa.log";
  const std::string loaded = grv.file_names.current_file;
  // The answers are queued before the command runs, and the message boxes are captured from
  // standard output. Every queued answer must have been used, so a dialog that is never asked for
  // also fails.
  const auto run = [&](const std::string& answers, auto command) {
    platform::queue_script_text(answers);
    platform::set_scroll_echo(true);  // the message boxes to standard output
    ::testing::internal::CaptureStdout();
    command(grv);
    const std::string shown = ::testing::internal::GetCapturedStdout();
    platform::set_scroll_echo(false);
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    return shown;
  };

  // A name without a dot gets the extension; the folder becomes the working folder.
  EXPECT_EQ(run("save \"Select a file name to save as PostScript file:\" " + scratch.path() + "nickel\n",
                write_postscript),
            "[] PostScript nickel.EPS file has been created\n");
  // Only the size is compared, since the written file and a fresh postscript_text call, each made
  // with its own creation time, need not match byte for byte.
  EXPECT_EQ(postscript_text(grv, kDate).size(),
            shell::testing::read_text(scratch.path() + "nickel.EPS").size());
  // Only the bare name is kept, with the uppercase extension added, because the name given had no
  // dot.
  EXPECT_EQ(grv.file_names.ps_file_name, "nickel.EPS");
  EXPECT_EQ(grv.file_names.current_file, loaded) << "the file the loader opens next, not the page";
  EXPECT_EQ(run("save \"Select a file name to save as .HGL file:\" " + scratch.path() + "nickel\n",
                write_hpgl),
            "[] HPGL nickel.HGL file has been created\n");
  EXPECT_EQ(shell::testing::read_text(scratch.path() + "nickel.HGL"), hpgl_text(grv));
  // Each save adds a blank line and a "> Save current plot" line to the log, in the order the
  // commands ran.
  EXPECT_EQ(shell::testing::read_text(grv.pattern_counters.log_file_name),
            " \n > Save current plot as a PostScript file: nickel.EPS\n"
            " \n > Save current plot as a HPGL file: nickel.HGL\n");

  // A completed name that exists is replaced only on Yes; cancel writes nothing.
  shell::testing::write_text(scratch.path() + "old.EPS", "old\n");
  // Answering no to the "already exists" message leaves the old contents in place.
  run("save \"*\" " + scratch.path() + "old\nmessage \"already exists\" no\n", write_postscript);
  EXPECT_EQ(shell::testing::read_text(scratch.path() + "old.EPS"), "old\n");
  // A cancelled dialog shows no message.
  EXPECT_EQ(run("save \"*\" cancel\n", write_hpgl), "");

  // A file that cannot be opened: the file named with the reason, in the box and the log.
  EXPECT_EQ(run("save \"*\" " + scratch.path() + "none/plot.eps\n", write_postscript),
            "[" + scratch.path() + "none/plot.eps] ! Problem !\nCannot open (" +
                std::strerror(ENOENT) + "): it is left as it was.\n");
  // The reason is taken from strerror for ENOENT, so the expected text follows the platform's
  // wording.
  EXPECT_NE(shell::testing::read_text(grv.pattern_counters.log_file_name)
                .find(" => Cannot open (" + std::string(std::strerror(ENOENT)) + ")"),
            std::string::npos);
}

TEST_F(PageWriters, FilterOfOneDataFileIsNamedAfterItsTitle) {
  add_pattern(grv, {{0, 10}, {0, 10}, "ni.dat"});
  grv.pattern_counters.current_pattern = 1;
  // With a single data file loaded, the filter becomes its name without the extension, plus the
  // given extension.
  EXPECT_EQ(detail::page_file_pattern(grv, "*.PS;*.EPS", "EPS"), "ni.EPS");
  grv.Titre_fichier[1] = "nickel";
  // A title set for the file replaces the file name.
  EXPECT_EQ(detail::page_file_pattern(grv, "*.HGL", "HGL"), "nickel.HGL");
  add_pattern(grv, {{0, 10}, {0, 10}, "cu.dat"});
  // With two files loaded, the filter comes back unchanged.
  EXPECT_EQ(detail::page_file_pattern(grv, "*.PS;*.EPS", "EPS"), "*.PS;*.EPS");
}

// The pages rendered: Ghostscript draws the PostScript page and hp2xx the HP-GL plot, and the
// curves stand where the screen's display list has them, within a pixel or two.
TEST_F(PageWriters, GhostscriptDrawsTheCurvesWhereTheScreenHasThem) {
  if (!testing::have_program("gs")) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  // Both orientations are rendered; the second pass changes only page_flag.
  for (const int flag : {0, 1}) {
    grv.analysis_state.page_flag = flag;
    // The plot is built only on the first pass, because calling two_theta_plot again would add its
    // two patterns a second time.
    if (grv.pattern_counters.pattern_count == 0) two_theta_plot();
    const std::string eps = scratch.path() + (flag ? "landscape.eps" : "portrait.eps");
    shell::testing::write_text(eps, postscript_text(grv, kDate));
    // Ghostscript renders at 72 pixels per inch, one pixel per point, so the writer's frame in
    // points maps straight to pixels.
    const testing::page_image image = testing::render_postscript(eps, scratch.path() + "page");
    ASSERT_TRUE(image.loaded()) << image.error;
    testing::keep_for_viewing(eps, flag ? "landscape" : "portrait");
    // The mapping takes the screen frame to the PostScript frame that the last postscript_text
    // call stored, so it must come after that call.
    const testing::page_mapping map = testing::page_mapping::postscript(grv, flag == 1);
    // Only segments drawn before the first text or font command are taken, so the legend samples
    // in the same colours are left out.
    const std::vector<testing::screen_segment> red = testing::segments_in(grv, 255);
    const std::vector<testing::screen_segment> blue = testing::segments_in(grv, 16711680);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    // The tolerance is 2 pixels around the segment's middle, and a colour within 63 of each
    // channel.
    for (const testing::screen_segment& s : red)
      EXPECT_TRUE(image.has_colour_near(map.at(s.middle()), 255, 0, 0, 2))
          << "red curve at " << s.describe() << " (page " << flag << ")";
    for (const testing::screen_segment& s : blue) {
      const float x = testing::data_x(grv, s.middle());
      // Only the vertical sticks are checked, and not those between 32 and 38, which the page
      // leaves out.
      if (s.vertical() && !(x >= 32 && x <= 38)) {
        EXPECT_TRUE(image.has_colour_near(map.at(s.middle()), 0, 0, 255, 2))
            << "blue stick at " << s.describe() << " (page " << flag << ")";
      }
    }
    // The stick in the excluded region is drawn on the screen and left out of the page.
    EXPECT_FALSE(image.has_colour_near(map.at(testing::data_point(grv, 35, 300)), 0, 0, 255, 2));
  }
}

// Only the golden files are rendered here, so this test catches files that Ghostscript or hp2xx
// reject even where the writers' own output still matches them.
TEST_F(PageWriters, EveryGoldenPageConvertsWithoutAnError) {
  const std::string folder = std::string(SUITE_SOURCE_DIR) + "/plotter/plot/tests/golden/";
  if (testing::have_program("gs")) {
    for (const char* name : {"ps_2theta_portrait.eps", "ps_tof_landscape.eps", "ps_energy_portrait.eps"})
      EXPECT_TRUE(testing::render_postscript(folder + name, scratch.path() + name).loaded()) << name;
  }
  // Each converter is tried only when it is installed; with neither, the test passes without
  // checking anything.
  if (testing::have_program("hp2xx")) {
    for (const char* name : {"hgl_2theta.hgl", "hgl_tof.hgl", "hgl_energy.hgl"})
      EXPECT_TRUE(testing::render_hpgl(folder + name, scratch.path() + name).loaded()) << name;
  }
}

TEST_F(PageWriters, Hp2xxDrawsTheCurvesWhereTheScreenHasThem) {
  // The PBM picture is black and white, so every curve is looked for as black rather than in its
  // colour.
  if (!testing::have_program("hp2xx")) GTEST_SKIP() << "hp2xx is not installed";
  two_theta_plot();
  const std::string hgl = scratch.path() + "plot.hgl";
  shell::testing::write_text(hgl, hpgl_text(grv));
  const testing::page_image image = testing::render_hpgl(hgl, scratch.path() + "plot");
  ASSERT_TRUE(image.loaded()) << image.error;
  testing::keep_for_viewing(hgl, "hpgl");
  // hp2xx scales the plot to its picture: the frame, the longest lines of the picture, gives the
  // mapping.
  const testing::page_mapping map = testing::page_mapping::from_frame(grv, image);
  // from_frame returns an empty mapping when no black run of at least 50 pixels exists in a row
  // and in a column, and valid() then fails.
  ASSERT_TRUE(map.valid()) << "no frame found in the picture";
  const std::vector<testing::screen_segment> red = testing::segments_in(grv, 255);
  ASSERT_FALSE(red.empty());
  for (const testing::screen_segment& s : red)
    EXPECT_TRUE(image.has_colour_near(map.at(s.middle()), 0, 0, 0, 2))
        << "curve at " << s.describe();
  // The blue sticks are checked the same way as on the PostScript page, with the same exclusion of
  // 32 to 38.
  for (const testing::screen_segment& s : testing::segments_in(grv, 16711680)) {
    const float x = testing::data_x(grv, s.middle());
    if (s.vertical() && !(x >= 32 && x <= 38)) {
      EXPECT_TRUE(image.has_colour_near(map.at(s.middle()), 0, 0, 0, 2))
          << "stick at " << s.describe();
    }
  }
  // In black and white the frame and other lines could also match, but the middle of the excluded
  // stick at (35, 300) lies clear of them, so any black found there would be the stick.
  EXPECT_FALSE(image.has_colour_near(map.at(testing::data_point(grv, 35, 300)), 0, 0, 0, 2));
}

}  // namespace
}  // namespace plotter::plot
