// A point without abscissa in the X space shown (a 2theta or an energy of 0 in d, a time of flight
// of 0 in Q, sin(theta)/lambda and 1/d) adds nothing: every command that reads abscissae gives,
// with such a point, what the same data without it give. A table over the three kinds of data
// with a 0 (2theta through 0, times of flight and energies from 0) and the five X spaces runs the
// same commands on the data with the point and without it, as a user gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit_script.h"
#include "plotter/app/tests/app_testing.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;
using shell::testing::messages_shown;

enum class kind { two_theta, time_of_flight, energy };

struct row {
  kind data;
  int space;  // 1 raw, 2 Q, 3 d, 4 sin(theta)/lambda, 5 1/d
};

const char* const kSpaceNames[] = {"", "raw", "Q", "d", "sin(theta)/lambda", "1/d"};

std::ostream& operator<<(std::ostream& os, const row& r) {
  const char* data = r.data == kind::two_theta        ? "2theta through 0"
                     : r.data == kind::time_of_flight ? "times of flight from 0"
                                                      : "energies from 0";
  return os << data << " in " << kSpaceNames[r.space];
}
void PrintTo(const row& r, std::ostream* os) { *os << r; }

// Whether the point at 0 has no value in the row's X space.
bool without_value(const row& r) {
  return r.data == kind::time_of_flight ? r.space >= 2 && r.space != 3 : r.space == 3;
}

// The data of the row: a peak over a background and a broad hump near 0, as lines of X and Y;
// the point at 0 left out on request. Each abscissa is written from a whole number of steps.
std::string data_text(kind data, bool with_point) {
  const struct {
    int first, last;
    double step, peak, width;
  } grid = data == kind::two_theta        ? decltype(grid){-50, 300, 0.01, 1.5, 0.05}
           : data == kind::time_of_flight ? decltype(grid){0, 200, 100, 10000, 300}
                                          : decltype(grid){0, 200, 0.2, 20, 0.6};
  std::string text;
  char line[64];
  for (int i = grid.first; i <= grid.last; ++i) {
    if (i == 0 && !with_point) continue;
    const double x = i * grid.step, u = (x - grid.peak) / grid.width, v = i / 20.0;
    std::snprintf(line, sizeof line, "%.4f %.3f\n", x,
                  100 + 500 * std::exp(-0.5 * u * u) + 50 * std::exp(-v * v));
    text += line;
  }
  return text;
}

// What each command left, by name, as a user sees it: its messages and report windows, and the
// files it wrote.
using outcomes = std::vector<std::pair<std::string, std::string>>;

class PointWithoutAbscissa : public ProgramTest, public ::testing::WithParamInterface<row> {
 protected:
  std::string path(const std::string& name) { return scratch.path() + name; }

  // The text of the file, which goes, so that the next session writes it afresh.
  std::string taken(const std::string& name) {
    std::string text = read_text(path(name));
    std::filesystem::remove(path(name));
    return text;
  }

  // The data loaded alone and shown in the row's X space.
  void load(const row& r, bool with_point) {
    load_pattern_text(grv, path("pattern.xy"), data_text(r.data, with_point));
    if (r.data != kind::two_theta) {
      grv.reflection_state.cw_data = 0;
      (r.data == kind::time_of_flight ? grv.reflection_state.tof_data
                                      : grv.reflection_state.energy_data) = 1;
    }
    if (r.space == 1) return;
    answered(50 + r.space, {r.data == kind::two_theta
                                ? "dialog \"Enter wavelength\" ok edit 2=1.5406"
                                : r.data == kind::time_of_flight
                                      ? "dialog \"Enter p1 coefficient\" ok edit 2=5000"
                                      : "dialog \"Enter p1 coefficient\" ok edit 2=30"});
  }

  // A click at the fractions of the frame's width and height.
  void click(int button, double across, double up) {
    const shell::plot_frame_record& f = grv.plot_frame;
    click_at(grv, button, static_cast<float>(f.x_first + across * (f.x_last - f.x_first)),
             static_cast<float>(f.y_first + up * (f.y_last - f.y_first)));
  }

  // The curve after the patterns saved, or nothing when the command made none.
  std::string saved_curve(const char* title) {
    const shell::pattern_counters_record& c = grv.pattern_counters;
    if (c.extra_curves != 1 || grv.Titre_fichier[c.pattern_count + 1] != title) return "none";
    answered(19, {"save \"*\" " + path("curve.xy")});
    return taken("curve.xy");
  }

  // One session: the data loaded, the commands given, what they left; Reset at its end.
  outcomes session(const row& r, bool with_point) {
    load(r, with_point);
    outcomes left;
    // File infos: the pattern's extrema (its number of points is its file's).
    command(17);
    const std::vector<std::string> infos = platform::scroll_lines(grv.text_windows.file_info_window);
    left.emplace_back("File infos", infos.size() > 2 ? infos[2].substr(infos[2].size() - 68) : "");
    left.emplace_back("Centroid", messages_shown([&] { command(67); }));
    std::string integration = messages_shown([&] {
      command(68);
      click(platform::kMouseLeftClick, 0.02, 0.05);
      click(platform::kMouseLeftClick, 0.98, 0.05);
      click(platform::kMouseRightClick, 0.5, 0.5);
    });
    left.emplace_back("Integration", integration + taken("pattern.INT"));
    left.emplace_back("Smoothed curve", messages_shown([&] {
                        answered(66, {"dialog \"Number of iterations\" ok edit 2=3"});
                      }) + saved_curve("smoothed_curve"));
    left.emplace_back("Derivative",
                      messages_shown([&] { command(65); }) + saved_curve("derivative_curve"));
    // Refused where the abscissae fall, else cancelled at their dialogs.
    left.emplace_back("Peak search", messages_shown([&] { command(41); }));
    left.emplace_back("Background search", messages_shown([&] { command(43); }));
    answered(110, {"dialog \"Select X and Y columns to save:\" ok", "save \"*\" " + path("all.xyn"),
                   "message \"The multicolumns\" ok"});
    left.emplace_back("Multicolumn file", taken("all.xyn"));
    command(18);
    return left;
  }
};

TEST_P(PointWithoutAbscissa, AddsNothing) {
  const row r = GetParam();
  start("", false);
  const outcomes with = session(r, true), without = session(r, false);
  ASSERT_EQ(with.size(), without.size());
  if (!without_value(r)) {
    // The point has a value (0): it counts where it stands, and the files hold it.
    EXPECT_EQ(platform::split_lines(with.back().second).size(),
              platform::split_lines(without.back().second).size() + 1);
    return;
  }
  for (std::size_t k = 0; k < with.size(); ++k)
    EXPECT_EQ(first_difference(with[k].second, without[k].second), "") << with[k].first;
  // The searches need abscissae that rise from point to point: they are refused before their
  // dialogs, naming a space where the data rise.
  const std::string space = r.data == kind::time_of_flight ? "t.o.f. or d"
                            : r.data == kind::energy       ? "Energy"
                                                           : "2Theta";
  for (const auto& [name, left] : with) {
    if (name.find("search") == std::string::npos) continue;
    EXPECT_NE(left.find("plot in " + space + " !"), std::string::npos) << name << ": " << left;
  }
}

std::vector<row> all_rows() {
  std::vector<row> rows;
  for (const kind data : {kind::two_theta, kind::time_of_flight, kind::energy})
    for (int space = 1; space <= 5; ++space) rows.push_back({data, space});
  return rows;
}

std::string row_name(const ::testing::TestParamInfo<row>& info) {
  const char* data = info.param.data == kind::two_theta        ? "TwoTheta"
                     : info.param.data == kind::time_of_flight ? "TimeOfFlight"
                                                               : "Energy";
  const char* spaces[] = {"", "Raw", "Q", "D", "SinThetaOverLambda", "InverseD"};
  return std::string(data) + "In" + spaces[info.param.space];
}

INSTANTIATE_TEST_SUITE_P(KindsAndSpaces, PointWithoutAbscissa, ::testing::ValuesIn(all_rows()),
                         row_name);

}  // namespace
}  // namespace plotter::app
