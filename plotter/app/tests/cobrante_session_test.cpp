// From a pattern to a solved cell: the peaks of a simulated pattern of a tetragonal cell with c
// doubled are picked in the point-selection mode, saved through the Cobrante command, and the
// search program, run on the file as a separate program, finds the doubled cell.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

class CobranteSession : public ProgramTest {
 protected:
  // The simulated pattern (Gaussian peaks on a flat background) as pattern 1 in a main window
  // across the whole screen.
  void start_with_pattern(const std::vector<line>& lines) {
    start();
    platform::destroy_window(grv.main_window.window);
    grv.main_window.window_x = grv.main_window.window_y = 0;
    grv.main_window.window_width = grv.main_window.window_height = 1;
    create_main_window(grv);
    const double sigma = kFwhm / (2 * std::sqrt(2 * std::log(2.0)));
    for (int i = 1; i <= kPoints; ++i) {
      const double x = kFirst + kStep * (i - 1);
      double y = 20;
      for (const line& l : lines)
        y += l.height * std::exp(-0.5 * std::pow((x - l.two_theta) / sigma, 2));
      grv.X(i, 1) = static_cast<float>(x);
      grv.Y(i, 1) = static_cast<float>(y);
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

}  // namespace
}  // namespace plotter::app
