// The text windows and the navigation over the reflections: the reflection list "bragg.hkl"
// and its window, stepping over groups of equal positions within the frame, the marker slot, the
// data-file information window, and the warning that no data is on screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/testing.h"
#include "plotter/shell/grv_def.h"
#include "plotter/shell/module_arrays.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/tests/shell_testing.h"
#include "plotter/shell/text_windows.h"

namespace plotter::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::read_text;

struct tick {
  float x;
  const char* hkl;
  int phase, vector;
};

class TextWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    testing::start_up(grv);
    grv.routines.is_in_excluded_region = [](grv_def& g, int& i, int& j, int& flag) {
      for (int r = 1; r <= g.analysis_state.nb_excluded; ++r)
        if (g.angle_min_zone_exclue[r] <= g.X(i, j) && g.X(i, j) <= g.angle_max_zone_exclue[r])
          flag = 1;
    };
    grv.routines.draw_plot = [this](grv_def&, platform::Paint) { ++drawings; };
    grv.plot_frame.x_first = 10.0f;
    grv.plot_frame.x_last = 20.0f;
  }

  // A profile file in slots 1 to 4 with these ticks (the level of each phase below the curves),
  // and the marker slot 5 free with a reflection marked at `marker`.
  void load_ticks(const std::vector<tick>& ticks, float marker) {
    grv.reflection_state.prf_loaded = 1;
    grv.pattern_counters.pattern_count = 4;
    grv.pattern_counters.free_slot = 1;
    grv.longueur_onde[1] = 1.5406f;
    for (int j = 2; j <= 4; ++j) link_curve(grv, j, 1);  // the curves of the observed pattern
    grv.nombre_de_points[4] = static_cast<int>(ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      const int r = static_cast<int>(i) + 1;
      grv.X(r, 4) = ticks[i].x;
      grv.Y(r, 4) = -10.0f * static_cast<float>(ticks[i].phase);
      grv.hkl[r] = ticks[i].hkl;
      grv.num_phase[r] = ticks[i].phase;
      grv.indice_Vk[r] = ticks[i].vector;
    }
    grv.vecteur_k[2][1] = "[   0.50000   0.00000   0.50000]";
    grv.nombre_de_points[5] = 1;
    grv.X(1, 5) = marker;
    grv.Titre_fichier[5] = kSelectedHklTitle;
  }

  std::vector<std::string> reflection_lines() const {
    if (grv.text_windows.hkl_window == 0) return {};
    return platform::scroll_lines(grv.text_windows.hkl_window);
  }

  platform::testing::ScratchFolder scratch;
  grv_def grv;
  int drawings = 0;
};

// The reflection line of the navigation: indices without their trailing blanks.
std::string line_of(int r, float x, const std::string& hkl, int phase, const std::string& vector = "") {
  return common::fmt("(1X,I4,1X,F12.4,3X,A,1X,I2,4X,A32)", r, x, hkl, phase, vector);
}

TEST_F(TextWindows, BraggListHoldsTheReflectionsOfTheFrameOutsideExcludedRegions) {
  load_ticks({{9.99f, "(  1  0  0)", 1, 0},
              {10.0f, "(  1  1  0)", 1, 0},   // at the left edge: listed
              {14.0f, "(  1  1  1)", 2, 1},
              {15.0f, "(  2  0  0)", 1, 0},   // in the excluded region
              {20.0f, "( 12-10  3)", 2, 0},   // at the right edge: listed
              {20.01f, "(  2  2  0)", 1, 0}},
             10.0f);
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = 14.5f;
  grv.angle_max_zone_exclue[1] = 15.5f;
  grv.program_paths.log_switch = 1;
  grv.pattern_counters.log_file_name = "graventa.log";
  write_hkl_list(grv);

  const std::vector<std::string> expected = {
      "    2      10.0000   (  1  1  0)       1                                    ",
      "    3      14.0000   (  1  1  1)       2    [   0.50000   0.00000   0.50000]",
      "    5      20.0000   ( 12-10  3)       2                                    "};
  EXPECT_EQ(read_text("bragg.hkl"), expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\n");
  EXPECT_EQ(read_text("graventa.log"), read_text("bragg.hkl"));
  const platform::Window window = grv.text_windows.reflection_list_window;
  ASSERT_TRUE(platform::window_is_open(window));
  EXPECT_EQ(platform::window_title(window),
            "number  Bragg position     ( h k l)             phase    kx  ky  kz");  // trimmed
  EXPECT_THAT(platform::scroll_lines(window), ElementsAreArray(expected));
  EXPECT_THAT(grv.text_windows.reflection_list_files,
              ElementsAre(platform::current_folder() + "bragg.hkl"));

  // Written again for another range and another X space: the old window goes, the new one shows
  // the new list under the header of d.
  grv.plot_frame.x_first = 30.0f;
  grv.plot_frame.x_last = 40.0f;
  grv.pattern_counters.x_space = 3;
  write_hkl_list(grv);
  EXPECT_FALSE(platform::window_is_open(window));
  EXPECT_EQ(read_text("bragg.hkl"), "");
  EXPECT_EQ(platform::window_title(grv.text_windows.reflection_list_window),
            "number  d (\xC5)              ( h k l)             phase    kx  ky  kz");
  EXPECT_TRUE(platform::scroll_lines(grv.text_windows.reflection_list_window).empty());
  EXPECT_EQ(grv.text_windows.reflection_list_files.size(), 1u);
}

// A reflection list that cannot be written (a FIFO that no program reads) is named, and its
// window is closed, so that the redraws do not try again; the program goes on, where it used to
// end with the error.
TEST_F(TextWindows, ABraggListThatCannotBeWrittenIsNamedAndItsWindowCloses) {
  load_ticks({{14.0f, "(  1  1  1)", 2, 1}}, 10.0f);
  write_hkl_list(grv);
  const platform::Window window = grv.text_windows.reflection_list_window;
  ASSERT_TRUE(platform::window_is_open(window));
  std::filesystem::remove("bragg.hkl");
  ASSERT_EQ(::mkfifo("bragg.hkl", 0600), 0);
  EXPECT_EQ(testing::messages_shown([&] { write_hkl_list(grv); }),
            "[bragg.hkl] ! Problem !\nCannot write (no program reads the FIFO): the list is not "
            "shown.\n");
  EXPECT_FALSE(platform::window_is_open(window));
  EXPECT_EQ(grv.text_windows.reflection_list_window, 0);
}

// A reflection list that a program reads through a FIFO gets the list, and the window shows the
// lines written, not read back: the window used to open the FIFO again to read it and waited for
// ever for a writer.
TEST_F(TextWindows, ABraggListThatAProgramReadsThroughAFifoIsShownWithoutWaiting) {
  load_ticks({{12.0f, "(  1  1  0)", 1, 0}, {14.0f, "(  1  1  1)", 2, 1}}, 10.0f);
  platform::testing::FifoReaderToTheEnd reader("bragg.hkl");
  ASSERT_TRUE(reader.ready());
  write_hkl_list(grv);
  const std::vector<std::string> expected = {
      "    1      12.0000   (  1  1  0)       1                                    ",
      "    2      14.0000   (  1  1  1)       2    [   0.50000   0.00000   0.50000]"};
  EXPECT_EQ(reader.text(), expected[0] + "\n" + expected[1] + "\n");
  const platform::Window window = grv.text_windows.reflection_list_window;
  ASSERT_TRUE(platform::window_is_open(window));
  EXPECT_THAT(platform::scroll_lines(window), ElementsAreArray(expected));
  EXPECT_TRUE(std::filesystem::is_fifo("bragg.hkl"));
}

// A reflection number beyond I4 and a phase number beyond I2 are widened, each behind a blank.
TEST_F(TextWindows, NumbersTooWideForTheirFieldsAreWidened) {
  grv.program_paths.Max_Refl = 10000;
  allocate_reflection_arrays(grv);
  std::vector<tick> ticks(10000, tick{5.0f, "(  1  0  0)", 1, 0});
  ticks.back() = tick{12.0f, "(  1  0  0)", 100, 0};
  load_ticks(ticks, 10.0f);
  write_hkl_list(grv);
  EXPECT_EQ(read_text("bragg.hkl"),
            "  10000      12.0000   (  1  0  0)       100                                    \n");
}

// Next and previous go to the adjacent reflection at a greater or smaller X, with the reflections
// in increasing X (2theta) and in decreasing X (d, where the ticks come in decreasing d): "next"
// used to take the first reflection of the list past the marker, in d the largest d of the frame.
TEST_F(TextWindows, NavigationStepsOverGroupsOfEqualPositionsWithinTheFrame) {
  const std::vector<tick> rising = {{10.5f, "(  1  0  0)", 1, 0},
                                    {12.0f, "(  1  1  0)", 1, 0},
                                    {12.0f, "(  0  0  3)", 2, 1},
                                    {13.5f, "(  1  1  1)", 1, 0},
                                    {20.0f, "(  2  0  0)", 1, 0}};
  for (const bool falling : {false, true}) {
    SCOPED_TRACE(falling ? "ticks in decreasing X" : "ticks in increasing X");
    std::vector<tick> ticks = rising;
    if (falling) std::reverse(ticks.begin(), ticks.end());
    load_ticks(ticks, 11.0f);
    // The number of reflection r of the increasing list in the list loaded.
    auto n = [&](int r) { return falling ? 6 - r : r; };
    auto step = [&](bool next) {
      const std::size_t before = reflection_lines().size();
      if (next)
        show_next_reflection(grv);
      else
        show_previous_reflection(grv);
      const std::vector<std::string> all = reflection_lines();
      return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    };
    const std::string vector = "[   0.50000   0.00000   0.50000]";
    // The two reflections at 12, by increasing X or going back.
    auto group_at_12 = [&](bool forward) {
      const std::vector<std::string> in_order = {
          line_of(n(2), 12.0f, "(  1  1  0)", 1),
          line_of(n(3), 12.0f, "(  0  0  3)", 2, vector)};
      return forward ? in_order : std::vector<std::string>(in_order.rbegin(), in_order.rend());
    };

    // Next: both reflections at 12 in one press, the marker on the last of them.
    EXPECT_THAT(step(true), ElementsAreArray(group_at_12(true)));
    EXPECT_FLOAT_EQ(grv.X(1, 5), 12.0f);
    EXPECT_FLOAT_EQ(grv.Y(1, 5), -20.0f);
    EXPECT_THAT(step(true), ElementsAre(line_of(n(4), 13.5f, "(  1  1  1)", 1)));
    // The reflection at the right edge is never reached: no line, the marker on the last one.
    EXPECT_TRUE(step(true).empty());
    EXPECT_FLOAT_EQ(grv.X(1, 5), 20.0f);
    // Previous is the mirror: the group at 12 listed from its other end.
    EXPECT_THAT(step(false), ElementsAre(line_of(n(4), 13.5f, "(  1  1  1)", 1)));
    EXPECT_THAT(step(false), ElementsAreArray(group_at_12(false)));
    EXPECT_FLOAT_EQ(grv.Y(1, 5), -10.0f);
    EXPECT_THAT(step(false), ElementsAre(line_of(n(1), 10.5f, "(  1  0  0)", 1)));
    EXPECT_TRUE(step(false).empty());
    EXPECT_FLOAT_EQ(grv.X(1, 5), 10.5f);

    EXPECT_EQ(platform::window_title(grv.text_windows.hkl_window),
              "number  Bragg position     ( h k l)             phase    kx  ky  kz");  // trimmed
    EXPECT_EQ(grv.nombre_de_points[5], 1);
    EXPECT_EQ(grv.Titre_fichier[5], "selected_(hkl)");
    EXPECT_EQ(grv.trace_pattern[5], 1);
    EXPECT_EQ(grv.pattern_style[5], 0);
    EXPECT_EQ(grv.pattern_counters.extra_curves, 1);
    EXPECT_FLOAT_EQ(grv.longueur_onde[5], 1.5406f);
    EXPECT_EQ(drawings, 0);  // no main window to draw in
    platform::destroy_window(grv.text_windows.hkl_window);
    grv.text_windows.hkl_window = 0;
  }
}

TEST_F(TextWindows, NavigationStopsInExcludedRegionsOnlyWhileTheyArePlotted) {
  load_ticks({{12.0f, "(  1  0  0)", 1, 0}, {14.0f, "(  1  1  0)", 1, 0}, {16.0f, "(  1  1  1)", 1, 0}},
             13.0f);
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = 13.5f;
  grv.angle_max_zone_exclue[1] = 14.5f;
  show_next_reflection(grv);
  EXPECT_FLOAT_EQ(grv.X(1, 5), 16.0f);
  grv.X(1, 5) = 13.0f;
  grv.plot_options.plot_in_excluded_regions = 1;
  show_next_reflection(grv);
  EXPECT_FLOAT_EQ(grv.X(1, 5), 14.0f);
}

// Past the last reflection the marker stays on the last one that has an abscissa in the X space
// shown: a tick without one (at a time of flight of 0, shown in Q) lies nowhere.
TEST_F(TextWindows, NavigationPastTheLastReflectionPassesOverOneWithoutAbscissa) {
  load_ticks({{12.0f, "(  1  0  0)", 1, 0}, {14.0f, "(  1  1  0)", 1, 0}, {kNoAbscissa, "(  1  1  1)", 1, 0}},
             13.0f);
  show_next_reflection(grv);
  show_next_reflection(grv);
  EXPECT_FLOAT_EQ(grv.X(1, 5), 14.0f);
}

TEST_F(TextWindows, MarkerTakesTheTickOptionsInRedUnlessTheTicksAreRed) {
  load_ticks({{12.0f, "(  1  0  0)", 1, 0}}, 11.0f);
  grv.PRF_marker_type[4] = 8;
  grv.PRF_marker_size[4] = 3.5f;
  grv.PRF_pattern_color[4] = 16711680;
  grv.pattern_color[5] = 777;
  show_next_reflection(grv);
  EXPECT_EQ(grv.marker_type[5], 8);
  EXPECT_FLOAT_EQ(grv.marker_size[5], 3.5f);
  EXPECT_EQ(grv.pattern_color[5], 255);

  grv.PRF_pattern_color[4] = 255;
  grv.pattern_color[5] = 777;
  grv.X(1, 5) = 11.0f;
  show_next_reflection(grv);
  EXPECT_EQ(grv.pattern_color[5], 777);
}

TEST_F(TextWindows, NavigationRedrawsInTheMainWindowWithoutRescaling) {
  platform::WindowOptions options;
  options.title = "Graventa";
  grv.main_window.window = platform::create_window(options);
  load_ticks({{12.0f, "(  1  0  0)", 1, 0}}, 11.0f);
  grv.plot_frame.window_xmin = 1.0f;
  show_next_reflection(grv);
  EXPECT_EQ(drawings, 1);
  EXPECT_FLOAT_EQ(grv.plot_frame.window_xmin, 1.0f);
}

TEST_F(TextWindows, NavigationOverFittedPeaksWritesPeakLines) {
  grv.reflection_state.tvx_loaded = 1;
  grv.pattern_counters.pattern_count = 5;
  grv.pattern_counters.free_slot = 1;
  grv.nombre_de_points[5] = 2;
  grv.X(1, 5) = 12.0f;
  grv.X(2, 5) = 12.0f;
  allocate_list(grv.fit_peak_intensity, 2);
  allocate_list(grv.fit_peak_fwhm, 2);
  allocate_list(grv.fit_peak_eta, 2);
  grv.fit_peak_intensity[1] = 1234.5f;
  grv.fit_peak_fwhm[1] = 0.125f;
  grv.fit_peak_eta[1] = 0.5f;
  grv.nombre_de_points[6] = 1;
  grv.X(1, 6) = 11.0f;
  grv.Titre_fichier[6] = kSelectedHklTitle;
  show_next_reflection(grv);
  ASSERT_TRUE(platform::window_is_open(grv.text_windows.fitted_peaks_window));
  EXPECT_EQ(platform::window_title(grv.text_windows.fitted_peaks_window),
            "number  Bragg position     Integr_int.     FWHM(\xB0)       Eta");  // trimmed
  // One line: fitted peaks at equal positions are stepped one at a time.
  EXPECT_THAT(platform::scroll_lines(grv.text_windows.fitted_peaks_window),
              ElementsAre("    1    12.0000      1234.50  0.1250  0.5000"));
  EXPECT_EQ(grv.Titre_fichier[6], "selected_(hkl)");
}

TEST_F(TextWindows, NavigationWithoutMarkerSlotOrTicksDoesNothing) {
  load_ticks({{12.0f, "(  1  0  0)", 1, 0}}, 11.0f);
  grv.pattern_counters.free_slot = 0;
  show_next_reflection(grv);
  grv.pattern_counters.free_slot = 1;
  grv.nombre_de_points[5] = 0;
  show_previous_reflection(grv);
  grv.reflection_state.prf_single_crystal = 1;
  grv.nombre_de_points[5] = 1;
  show_next_reflection(grv);
  EXPECT_EQ(grv.pattern_counters.extra_curves, 0);
  EXPECT_TRUE(reflection_lines().empty());
}

// The search starts at the marked reflection, and at nothing else: once a calculated curve took
// the marker slot, the buttons do nothing. They started at the curve's last abscissa and put the
// mark over it.
TEST_F(TextWindows, NavigationAfterACurveTookTheMarkerSlotDoesNothing) {
  load_ticks({{12.0f, "(  1  0  0)", 1, 0}, {14.0f, "(  1  1  0)", 1, 0}}, 13.0f);
  grv.X(1, 5) = 19.0f;
  grv.X(2, 5) = 11.0f;
  grv.nombre_de_points[5] = 2;
  grv.Titre_fichier[5] = "derivative_curve";
  grv.pattern_counters.extra_curves = 1;
  for (const bool next : {true, false}) {
    if (next)
      show_next_reflection(grv);
    else
      show_previous_reflection(grv);
    EXPECT_TRUE(reflection_lines().empty());
    EXPECT_EQ(grv.Titre_fichier[5], "derivative_curve");
    EXPECT_EQ(grv.nombre_de_points[5], 2);
    EXPECT_FLOAT_EQ(grv.X(1, 5), 19.0f);
  }
}

TEST_F(TextWindows, ReflectionWindowOpensAgainEmptyAfterItWasClosed) {
  open_reflection_window(grv, "first");
  open_reflection_window(grv, "second");
  const platform::Window window = grv.text_windows.hkl_window;
  EXPECT_THAT(platform::scroll_lines(window), ElementsAre("first", "second"));
  platform::destroy_window(window);
  open_reflection_window(grv, std::string(130, 'x'));
  EXPECT_THAT(platform::scroll_lines(grv.text_windows.hkl_window), ElementsAre(std::string(128, 'x')));
}

TEST_F(TextWindows, FileInfosTitleFollowsTheDataKindAndTheXSpace) {
  for (int space = 1; space <= 5; ++space) {
    grv.pattern_counters.x_space = space;
    grv.reflection_state = {};
    EXPECT_EQ(file_infos_title(grv), "Data file infos:");
  }
  grv.reflection_state.energy_data = 1;
  grv.pattern_counters.x_space = 1;
  EXPECT_EQ(file_infos_title(grv), "Energy dispersive data: plot in energy (KeV) space:");
  grv.reflection_state.tof_data = 1;  // time of flight is tried before energy
  grv.pattern_counters.x_space = 4;
  EXPECT_EQ(file_infos_title(grv), "Time of flight data: plot in sinTheta/lambda (A-1) space");
  grv.reflection_state.cw_data = 1;
  grv.pattern_counters.x_space = 2;
  EXPECT_EQ(file_infos_title(grv), "Constant wavelength data: plot in Q(A-1) space");
  grv.pattern_counters.x_space = 5;
  EXPECT_EQ(file_infos_title(grv), "Constant wavelength data: plot in 1/d (A-1) space");
}

TEST_F(TextWindows, FileInfosListEveryLoadedPattern) {
  grv.pattern_counters.pattern_count = 2;
  grv.Titre_fichier[1] = "abcdefghijklmnop.dat";
  grv.Format_fichier[1] = 1;
  grv.nombre_de_points[1] = 5001;
  grv.Ymin[1] = 12.5f;
  grv.Ymax[1] = 98765.4321f;
  grv.Xmin[1] = 20.0f;
  grv.Xmax[1] = 120.0f;
  grv.Titre_fichier[2] = "b.xy";
  grv.Format_fichier[2] = 11;
  grv.trace_pattern[2] = 0;  // not plotted: listed all the same
  // A point whose abscissa has no value in the X space shown (a time of flight of 0 in Q): no
  // extrema, as the drawing leaves them.
  grv.pattern_counters.pattern_count = 3;
  grv.Titre_fichier[3] = "t0.xy";
  grv.Format_fichier[3] = 1;
  grv.nombre_de_points[3] = 1;
  grv.Xmin[3] = grv.Ymin[3] = 1e9f;
  grv.Xmax[3] = grv.Ymax[3] = -1e9f;
  grv.reflection_state.cw_data = 1;
  show_file_infos(grv);
  const platform::Window first = grv.text_windows.file_info_window;
  EXPECT_EQ(platform::window_title(first), "Constant wavelength data: plot in 2theta (deg.) space:");
  const std::vector<std::string> lines = platform::scroll_lines(first);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "   3  t0.xy         X,Y data + INSTRM=10         1");
  EXPECT_EQ(lines[0].size(), 116u);
  EXPECT_EQ(lines[0], "      File_name     data_format             points           Ymin             Ymax             Xmin             Xmax");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2],
            "   1  abcdefghijkl  X,Y data + INSTRM=10      5001         12.50000      98765.42969"
            "         20.00000        120.00000");
  EXPECT_EQ(lines[3].substr(0, 50), "   2  b.xy          PRF files                    0");
  // Shown again: a new window in place of the old one.
  show_file_infos(grv);
  EXPECT_FALSE(platform::window_is_open(first));
  EXPECT_TRUE(platform::window_is_open(grv.text_windows.file_info_window));
}

// Counts of 1.5E+09 and more (a simulated pattern, a profile file of large counts) are widened
// with a blank before them instead of filling their F15.5 fields with asterisks, and read back.
TEST_F(TextWindows, FileInfosWidenValuesTooWideForTheirFields) {
  grv.pattern_counters.pattern_count = 1;
  grv.Titre_fichier[1] = "big.sim";
  grv.Format_fichier[1] = 2;
  grv.nombre_de_points[1] = 25;
  grv.Ymin[1] = -1.5e9f;
  grv.Ymax[1] = 3.0e9f;
  grv.Xmin[1] = 10.0f;
  grv.Xmax[1] = 12.4f;
  show_file_infos(grv);
  const std::vector<std::string> lines = platform::scroll_lines(grv.text_windows.file_info_window);
  ASSERT_EQ(lines.size(), 3u);
  const std::string values = lines[2].substr(50);
  EXPECT_EQ(values, "   -1500000000.00000   3000000000.00000         10.00000         12.40000");
  std::istringstream in(values);
  double ymin = 0, ymax = 0;
  ASSERT_TRUE(in >> ymin >> ymax);
  EXPECT_EQ(ymin, -1.5e9);
  EXPECT_EQ(ymax, 3.0e9);
}

TEST_F(TextWindows, NoDataWarningGoesToTheScreenAndTheLog) {
  grv.program_paths.log_switch = 1;
  grv.pattern_counters.log_file_name = "graventa.log";
  platform::set_scroll_echo(true);
  ::testing::internal::CaptureStdout();
  warn_no_data(grv);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[WARNING !] ! No data on screen!\n");
  EXPECT_EQ(read_text("graventa.log"), " => WARNING: ! No data on screen!\n \n");
}

}  // namespace
}  // namespace plotter::shell
