// From a pattern to a solved cell: the peaks of a simulated pattern of a tetragonal cell with c
// doubled are picked in the point-selection mode, saved through the Cobrante command, and the
// search program, run on the file as a separate program, finds the doubled cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/plot/redraw.h"
#include "plotter/plot/tests/mouse_testing.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

constexpr double kA = 3.9, kC = 5.6, kLambda = 1.5406;  // basic cell and wavelength
constexpr double kFirst = 20.0, kStep = 0.01;
constexpr int kPoints = 3001;  // 20 to 50 degrees 2theta
constexpr double kFwhm = 0.08;

// The superstructure lines of the cell with c doubled (l odd on the doubled axis) between 20
// and 50 degrees, with falling intensities.
struct line {
  double two_theta, height;
};
std::vector<line> superstructure_lines() {
  std::vector<line> lines;
  const double pi = std::acos(-1.0);
  for (int h = 0; h <= 4; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 1; l <= 11; l += 2) {
        const double dstar2 = (h * h + k * k) / (kA * kA) + l * l / (4 * kC * kC);
        const double s = kLambda * std::sqrt(dstar2) / 2;
        if (s >= 1) continue;
        const double two_theta = 2 * std::asin(s) * 180 / pi;
        if (two_theta > kFirst + 0.5 && two_theta < kFirst + kStep * (kPoints - 1) - 0.5)
          lines.push_back({two_theta, 1000.0 / (1 + h + k + l)});
      }
  return lines;
}

// The simulated pattern at point i: Gaussian peaks on a flat background.
double simulated_x(int i) { return kFirst + kStep * (i - 1); }
double simulated_y(const std::vector<line>& lines, int i) {
  const double sigma = kFwhm / (2 * std::sqrt(2 * std::log(2.0)));
  double y = 20;
  for (const line& l : lines)
    y += l.height * std::exp(-0.5 * std::pow((simulated_x(i) - l.two_theta) / sigma, 2));
  return y;
}

class CobranteSession : public ProgramTest {
 protected:
  // The main window across the whole screen.
  void start_on_whole_screen() {
    start();
    platform::destroy_window(grv.main_window.window);
    grv.main_window.window_x = grv.main_window.window_y = 0;
    grv.main_window.window_width = grv.main_window.window_height = 1;
    create_main_window(grv);
  }

  // The simulated pattern as pattern 1 in a main window across the whole screen.
  void start_with_pattern(const std::vector<line>& lines) {
    start_on_whole_screen();
    for (int i = 1; i <= kPoints; ++i) {
      grv.X(i, 1) = static_cast<float>(simulated_x(i));
      grv.Y(i, 1) = static_cast<float>(simulated_y(lines, i));
    }
    grv.nombre_de_points[1] = kPoints;
    grv.Titre_fichier[1] = "tetragonal.dat";
    grv.trace_pattern[1] = 1;
    grv.longueur_onde[1] = static_cast<float>(kLambda);
    grv.reflection_state.cw_data = 1;
    shell::pattern_counters_record& c = grv.pattern_counters;
    c.pattern_count = c.files_read = c.current_pattern = c.free_slot = 1;
    c.x_space = 1;
    grv.analysis_state.data_loaded = 1;
    plot::redraw_plot(grv);
  }

  // The tops of the peaks: points higher than their five neighbours on each side and well above
  // the background.
  std::vector<int> peak_tops() const {
    std::vector<int> tops;
    for (int i = 6; i <= kPoints - 5; ++i) {
      bool top = grv.Y(i, 1) > 60;
      for (int j = i - 5; j <= i + 5 && top; ++j) top = j == i || grv.Y(j, 1) < grv.Y(i, 1);
      if (top) tops.push_back(i);
    }
    return tops;
  }
};

TEST_F(CobranteSession, PeaksPickedOnTheDoubledCellPatternAreSolvedByCobrante) {
  const std::vector<line> lines = superstructure_lines();
  start_with_pattern(lines);
  const std::vector<int> tops = peak_tops();
  ASSERT_EQ(tops.size(), lines.size()) << "every line is resolved";

  command(46);
  using plot::testing::click_at;
  for (const int i : tops) click_at(grv, platform::kMouseLeftClick, grv.X(i, 1), grv.Y(i, 1));
  click_at(grv, platform::kMouseRightClick, 35, 100);
  ASSERT_EQ(grv.analysis_state.nb_selected_points, static_cast<int>(tops.size()));
  for (int k = 1; k <= grv.analysis_state.nb_selected_points; ++k)
    EXPECT_NEAR(grv.X(k, 2), grv.X(tops[static_cast<std::size_t>(k - 1)], 1), 0.03)
        << "a pixel of the plot";

  const std::string sat = scratch.path() + "tetragonal.sat";
  answered(410, {"dialog \"Input parameters for Cobrante\" ok edit 2=\"Tetragonal, c doubled\" "
                 "edit 7=0.06 check 16=1 edit 22=3.9 edit 24=3.9 edit 26=5.6",
                 "dialog \"Input parameters for Cobrante\" ok edit 4=2 edit 6=2 edit 8=3",
                 "save \"Save as Cobrante input file\" " + sat,
                 "message \"tetragonal.sat has been created\" ok"});
  ASSERT_TRUE(platform::file_exists(sat));

  // The search program as the user runs it: its name and the file's base name, the final
  // Enter typed from its script.
  write_text(scratch.path() + "enter.script", "line \n");
  platform::testing::SavedEnvironment saved({"KIT_SCRIPT"});
  platform::set_environment("KIT_SCRIPT", scratch.path() + "enter.script");
  const platform::ProgramRun run =
      platform::run_program({COBRANTE_PATH, "tetragonal"}, scratch.path());
  ASSERT_EQ(run.exit_status, 0) << run.message;

  const std::vector<std::string> result =
      platform::split_lines(read_text(scratch.path() + "tetragonal.cbr"));
  std::size_t at = 0;
  while (at < result.size() && result[at].rfind(" => Best solution for  F.O.M", 0) != 0) ++at;
  ASSERT_LT(at + 2, result.size()) << "no best solution";
  EXPECT_EQ(result[at + 1],
            " => The basic cell is:    3.9000    3.9000    5.6000   90.0000   90.0000   90.0000");
  EXPECT_EQ(result[at + 2].rfind(" => The best cell is: 1a x 1b x 2c", 0), 0u) << result[at + 2];
}

// The points picked stand in the X space shown, and the Cobrante input types them so: the file
// of a pattern just opened in 2theta (no change of X space made yet) says IDAT 1 and the file in
// 1/d IDAT 2, each read back by the search program with the positions picked; in Q, in d and in
// the raw space of times of flight and of energies the command is refused before its dialog and
// the file written before stays as it was. The pattern in 2theta had no IDAT ticked (OK gave
// IDAT 0, refused after both dialogs), and in Q, d and the raw spaces of the other kinds OK took
// the IDAT remembered: the Q values went to the file under "! 2*theta (deg.)".
TEST_F(CobranteSession, TheInputTypesThePointsOfTheSpaceShownOrIsRefusedBeforeItsDialog) {
  const std::vector<line> lines = superstructure_lines();
  start_on_whole_screen();
  const std::string w = scratch.path();
  const std::string format = "dialog \"Format of the data file\" ok check 3=1";
  const auto open = [&](const std::string& name, const std::string& text) {
    write_text(w + name, text);
    answered(11, {format, "open \"Select a data file:\" " + w + name});
  };
  // Three points picked at the pattern's tops (or where its points are, for another kind).
  const auto pick = [&](const std::vector<int>& at) {
    command(46);
    for (const int i : at) plot::testing::click_at(grv, platform::kMouseLeftClick, grv.X(i, 1),
                                                   grv.Y(i, 1));
    plot::testing::click_at(grv, platform::kMouseRightClick, grv.X(at.front(), 1), grv.Y(1, 1));
    ASSERT_EQ(grv.analysis_state.nb_selected_points, static_cast<int>(at.size()));
  };
  const std::string sat = w + "doubled.sat";
  const auto written = [&](int idat) {
    SCOPED_TRACE("IDAT " + std::to_string(idat));
    answered(410, {"dialog \"Input parameters for Cobrante\" ok",
                   "dialog \"Input parameters for Cobrante\" ok",
                   "save \"Save as Cobrante input file\" " + sat,
                   "message \"doubled.sat has been created\" ok"});
    const std::vector<std::string> file = platform::split_lines(read_text(sat));
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(file[5], idat == 1 ? "! 2*theta (deg.)" : "! 1/d (A-1)");
    // The search program reads the positions back as that type.
    write_text(w + "enter.script", "line \n");
    platform::testing::SavedEnvironment saved({"KIT_SCRIPT"});
    platform::set_environment("KIT_SCRIPT", w + "enter.script");
    ASSERT_EQ(platform::run_program({COBRANTE_PATH, "doubled"}, w).exit_status, 0);
    const std::vector<std::string> result = platform::split_lines(read_text(w + "doubled.cbr"));
    const auto holds = [&](const std::string& start) {
      return std::any_of(result.begin(), result.end(),
                         [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(holds(idat == 1 ? " => Angular tolerance" : " => Tolerance in 1/d"));
    // The echo of each observed line: 2theta (F6.2) from column 5, d* (F6.4) from column 16.
    for (int k = 1; k <= 3; ++k) {
      const std::string value = common::fmt(idat == 1 ? "(F6.2)" : "(F6.4)", grv.X(k, 2));
      const std::size_t column = idat == 1 ? 5 : 16;
      EXPECT_TRUE(std::any_of(result.begin(), result.end(), [&](const std::string& l) {
        return l.rfind("     ", 0) == 0 && l.compare(column, value.size(), value) == 0;
      })) << value;
    }
  };
  const auto refused = [&](const std::string& shown, const std::string& to_plot) {
    SCOPED_TRACE(shown);
    const std::string before = read_text(sat);
    answered(410, {"message \"! The positions in " + shown + " have no IDAT type: plot in " +
                   to_plot + " space !\" ok"});
    EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);
    EXPECT_EQ(read_text(sat), before);
  };

  std::string text;
  for (int i = 1; i <= kPoints; ++i)
    text += common::fmt("(F9.3,F12.3)", simulated_x(i), simulated_y(lines, i)) + "\n";
  open("doubled.xy", text);
  const std::vector<int> tops = peak_tops();
  ASSERT_GE(tops.size(), 3u);
  pick({tops[0], tops[1], tops[2]});
  written(1);
  answered(52, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
  refused("Q", "2Theta or 1/d");
  answered(53, {});
  refused("d", "2Theta or 1/d");
  answered(55, {});
  written(2);

  // Times of flight (a first abscissa above 180) and energies (named in the X data space dialog).
  command(18);
  open("tof.xy", two_peak_pattern_text(200));
  pick({100, 200, 300});
  refused("t.o.f.", "1/d");
  command(18);
  open("energies.xy", two_peak_pattern_text());
  answered(51, {"dialog \"Select the X data space:\" ok check 3=1"});
  pick({100, 200, 300});
  refused("energy", "1/d");
}

}  // namespace
}  // namespace plotter::app
