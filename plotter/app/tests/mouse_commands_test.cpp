// The commands that start a mouse mode, through the program's dispatcher and the plot's handlers:
// the clicks that follow land in the mode the command started, and the right click ends it.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/kit_script.h"
#include "platform/planted_sets.h"
#include "platform/testing.h"
#include "platform/write_stream.h"
#include "plotter/app/tests/app_testing.h"
#include "plotter/app/tests/kept_state.h"
#include "plotter/files/tests/prf_testing.h"
#include "plotter/plot/redraw.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

class MouseCommands : public ProgramTest {
 protected:
  // One pattern, X from 0 to 20 and Y from 0 to 100, in a main window of 800 x 600 pixels.
  void start_with_pattern() {
    start();
    platform::destroy_window(grv.main_window.window);
    grv.main_window.window_width = 800.0f / 1280;
    grv.main_window.window_height = 600.0f / 1024;
    create_main_window(grv);
    const float x[] = {0, 5, 10, 15, 20}, y[] = {0, 40, 100, 30, 10};
    for (int i = 1; i <= 5; ++i) {
      grv.X(i, 1) = x[i - 1];
      grv.Y(i, 1) = y[i - 1];
    }
    grv.nombre_de_points[1] = 5;
    grv.Titre_fichier[1] = "data";
    grv.Format_fichier[1] = 1;
    grv.trace_pattern[1] = 1;
    shell::pattern_counters_record& c = grv.pattern_counters;
    c.pattern_count = c.files_read = c.current_pattern = c.free_slot = 1;
    grv.analysis_state.data_loaded = 1;
    plot::redraw_plot(grv);
  }
  void click(int kind, float X, float Y) { click_at(grv, kind, X, Y); }

  // The X and Y columns of a data file, its comment lines passed over.
  static std::vector<std::pair<double, double>> columns(const std::string& text) {
    std::vector<std::pair<double, double>> points;
    for (const std::string& line : platform::split_lines(text)) {
      double x = 0, y = 0;
      if (line.find('!') == std::string::npos && std::sscanf(line.c_str(), "%lf %lf", &x, &y) == 2)
        points.emplace_back(x, y);
    }
    return points;
  }
  // The PbSO4 X-ray pattern of the examples saved as pbso4x.xy, and its counts halved as b.xy, in
  // the scratch folder; the session then reset. Returns pbso4x.xy's points.
  std::vector<std::pair<double, double>> save_pbso4x_and_half() {
    const std::string w = scratch.path();
    const std::string gsas = std::string(SUITE_SOURCE_DIR) + "/examples/pbso4/PBSO4.XRA";
    answered(11, {"dialog \"Format of the data file\" ok check 15=1",
                  "open \"Select a data file:\" " + gsas, "dialog \"Type of GSAS data\" ok"});
    answered(19, {"save \"Select a file name to save the data:\" " + w + "pbso4x.xy"});
    const std::vector<std::pair<double, double>> pbso4x = columns(read_text(w + "pbso4x.xy"));
    EXPECT_EQ(pbso4x.size(), 6001u);
    std::string half;
    for (const auto& [x, y] : pbso4x) half += std::to_string(x) + " " + std::to_string(y / 2) + "\n";
    write_text(w + "b.xy", half);
    command(18);
    return pbso4x;
  }
  // A file of the scratch folder opened as X, Y data.
  void open_xy(const std::string& name) {
    answered(11, {"dialog \"Format of the data file\" ok check 3=1",
                  "open \"Select a data file:\" " + scratch.path() + name});
  }
  // The PbSO4 pattern saved and opened alone, shown in an X space (the command of the space: 53
  // d, 55 1/d) with the wavelength 1.5406 and the X window from xmin to xmax.
  void pbso4x_shown_in(int space, const std::string& xmin, const std::string& xmax) {
    start();
    save_pbso4x_and_half();
    open_xy("pbso4x.xy");
    answered(space, {"dialog \"Enter wavelength\" ok edit 2=1.5406"});
    answered(21, {"dialog \"Select X plot extrema:\" ok edit 2=" + xmin + " edit 4=" + xmax});
  }
  // Points picked in the selected-points mode at these X, the right click at X = end.
  void pick_points(std::initializer_list<float> X, float end) {
    command(46);
    for (const float x : X) click(platform::kMouseLeftClick, x, 100);
    click(platform::kMouseRightClick, end, 100);
    ASSERT_EQ(grv.analysis_state.nb_selected_points, static_cast<int>(X.size()));
  }
};

// What every file of points picked at d below half the wavelength 1.5406 says.
constexpr const char* kNoTwoTheta =
    "! The selected points have no 2Theta: their d-spacings lie below half the wavelength "
    "(0.7703 A) !";

// The peak and background lists of the searches, edited with the mouse.
class PeakListCommands : public ProgramTest {
 protected:
  // A session of its own for each case of a test: the two peaks loaded, as the current pattern.
  void start_with_two_peaks() {
    SetUp();
    start();
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
  }
};

TEST_F(MouseCommands, BackgroundPointsFromTheCommandToTheRightClick) {
  start_with_pattern();
  command(44);
  EXPECT_EQ(platform::mouse_mask(grv.main_window.window), 6656);
  click(platform::kMouseMove, 10, 50);
  EXPECT_EQ(platform::status_text(grv.main_window.window, 1),
            "Mouse: Left : select point / Right: exit");
  EXPECT_EQ(platform::status_text(grv.main_window.window, 2), "X =     10.00000");
  click(platform::kMouseLeftClick, 5, 20);
  click(platform::kMouseLeftClick, 15, 10);
  EXPECT_EQ(grv.analysis_state.nb_background_points, 2);
  EXPECT_EQ(grv.Titre_fichier[2], "background_points");
  click(platform::kMouseRightClick, 10, 50);
  EXPECT_EQ(grv.analysis_state.background_mode, 0);
  EXPECT_EQ(platform::mouse_mask(grv.main_window.window), 39424);
  EXPECT_EQ(platform::status_items(grv.main_window.window).size(), 6u);
  // The points wait to be saved: the next mode's command offers them to the writer.
  answered(46, {"message \"Save background points ?\" no"});
}

// The integration results that cannot all go out when the right click closes their file (a full
// disk; the close failing as a test's stream fails it) are named with the reason, and the mode
// ends as always: the program goes on, where the close used to end it.
TEST_F(MouseCommands, IntegrationsThatTheirFileCannotTakeAreNamedAtTheRightClick) {
  start_with_pattern();
  command(68);
  ASSERT_TRUE(grv.units.is_open(shell::kIntegrationUnit));
  const std::string file = grv.units.file_name(shell::kIntegrationUnit);
  click(platform::kMouseLeftClick, 5, 0);
  click(platform::kMouseLeftClick, 15, 0);
  grv.units.fail_next_write_out_for_testing(file, ENOSPC);
  const std::string said =
      shell::testing::messages_shown([this] { click(platform::kMouseRightClick, 10, 50); });
  EXPECT_NE(said.find("[" + file + "] ! Problem !\nCannot write (" + std::strerror(ENOSPC) +
                      "): not every integration is in it.\n"),
            std::string::npos)
      << said;
  EXPECT_FALSE(grv.units.is_open(shell::kIntegrationUnit));
  EXPECT_EQ(grv.analysis_state.integration_mode, 0);
}

// An integration shown is written: Integration given again while its mode is on, when its file
// cannot be opened (a folder now stands at its name), says so and the mode goes on with its
// earlier file; an integration whose file cannot be opened for its line says so and shows
// nothing, and once the file can be written again the next one goes to it: a file made anew
// starts with the header line, as the first integration's file does, and one that holds lines
// takes no second header. The mode came back with its file closed: the next integration was shown
// but not written, without a word; later, a file opened anew had no header line.
TEST_F(MouseCommands, AnIntegrationShownIsAlwaysWritten) {
  start_with_pattern();
  command(68);
  const std::string file = grv.units.file_name(shell::kIntegrationUnit);
  const auto integrate = [&] {
    click(platform::kMouseLeftClick, 4, 20);
    click(platform::kMouseLeftClick, 16, 20);
  };
  integrate();
  ASSERT_EQ(platform::split_lines(read_text(file)).size(), 2u);
  const std::string written = read_text(file);
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  platform::queue_script_line("message \"the integration mode goes on with its earlier file\" ok");
  command(68);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_EQ(grv.analysis_state.integration_mode, 1);
  const platform::Window shown = grv.plot_options.integration_window;
  const std::string report = platform::dump_display_list(shown);
  platform::queue_script_line("message \"the integration is not shown\" ok");
  integrate();
  EXPECT_EQ(platform::pending_script_entries(), 0u) << "the integration not written is named";
  EXPECT_EQ(grv.plot_options.integration_window, shown) << "and not shown";
  EXPECT_TRUE(platform::window_is_open(shown));
  EXPECT_EQ(platform::dump_display_list(shown), report);
  EXPECT_EQ(grv.analysis_state.integration_mode, 1);
  // The failed click is put back: the first limit stands, and the second is clicked again.
  std::filesystem::remove(file);
  click(platform::kMouseLeftClick, 16, 20);
  EXPECT_EQ(read_text(file), written) << "the next integration goes to a new file, with its header";
  // A full disk closes the file (the line that went out before the failure is taken back); the
  // second limit clicked again opens it again and adds its line alone.
  grv.units.fail_next_write_out_for_testing(file, ENOSPC);
  platform::queue_script_line("message \"the integration is not shown\" ok");
  integrate();
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  click(platform::kMouseLeftClick, 16, 20);
  const std::vector<std::string> lines = platform::split_lines(read_text(file));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), platform::split_lines(written).front()), 1)
      << read_text(file);
  EXPECT_EQ(lines.back(), platform::split_lines(written).back());
  click(platform::kMouseRightClick, 10, 50);
}

// An integration results file that cannot take the header or an integration's line whole (a
// file-size limit, as under `ulimit -f`, in a child) is left as it stood, and the failure named:
// no file where there was none (a limit of 0), an earlier file as it was, however much the limit
// let through. The first left an empty file, the second the first bytes of the header.
TEST_F(MouseCommands, AnIntegrationFileThatCannotTakeItsLinesWholeIsLeftAsItStood) {
  struct Case {
    const char* name;
    std::string earlier;  // none when empty
    rlim_t limit;
  };
  const std::string earlier = std::string(1000, 'x') + "\n";
  for (const Case& c : {Case{"no earlier file, a limit of 0", "", 0},
                        Case{"an earlier file, a limit within the header", earlier, 1010}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    start_with_pattern();
    const std::string file = scratch.path() + "data.INT";
    std::filesystem::remove(file);
    if (!c.earlier.empty()) write_text(file, c.earlier);
    const std::optional<std::string> said =
        platform::testing::in_child_with_file_size_limit(c.limit, [&] {
          grv.program_paths.log_switch = 0;  // the log would meet the limit too
          return shell::testing::messages_shown_through_pipe([&] {
            command(68);
            click(platform::kMouseLeftClick, 4, 20);
            click(platform::kMouseLeftClick, 16, 20);
            click(platform::kMouseRightClick, 10, 50);
          });
        });
    ASSERT_TRUE(said.has_value());
    EXPECT_NE(said->find("] ! Problem !\nCannot write (" + std::string(std::strerror(EFBIG)) +
                         "): the integration"),
              std::string::npos)
        << *said;
    if (c.earlier.empty()) {
      EXPECT_FALSE(std::filesystem::exists(file));
    } else {
      EXPECT_EQ(read_text(file), c.earlier);
    }
    TearDown();
  }
}

// Two programs integrate one pattern into its results file. The first cannot write its results
// (no file may grow past the file's size as it begins: it fails at the header of a file that holds
// nothing, else at its line) and takes them back; it is held at every step of its additions while
// the second runs whole, or is held itself at its file's open. The file then holds what the second
// alone would have made of it: its header and its line after an earlier text or none. The first,
// having made the file and held before its first write, took the second's text for its own and
// removed the file with it; the second, held at its open, wrote into the file that the first's
// take-back had removed, leaving none.
TEST_F(MouseCommands, TheIntegrationsOfAnotherProgramLandInTheFileAtItsName) {
  namespace fs = std::filesystem;
  using Held = platform::testing::HeldAtStep;
  start_with_pattern();
  grv.program_paths.log_switch = 0;
  const std::string file = scratch.path() + "data.INT";
  const std::string earlier = "an earlier integration\n";
  const auto integrate = [&] {
    return shell::testing::messages_shown_through_pipe([&] {
      command(68);
      click(platform::kMouseLeftClick, 4, 20);
      click(platform::kMouseLeftClick, 16, 20);
      click(platform::kMouseRightClick, 10, 50);
    });
  };
  const auto alone = [&](const std::string& before) {
    fs::remove(file);
    if (!before.empty()) write_text(file, before);
    integrate();
    return read_text(file);
  };
  const std::string from_none = alone(""), after_earlier = alone(earlier);
  ASSERT_EQ(after_earlier.substr(0, earlier.size()), earlier);
  // The first: no file may grow past the size of the file as it begins.
  const auto failing = [&] {
    platform::fail_refused_writes();
    platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
    const rlim_t size = fs::exists(file) ? fs::file_size(file) : 0;
    const rlimit limit{size, size};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    integrate();
    return 0;
  };
  for (const bool with_earlier : {false, true}) {
    for (const bool second_held : {false, true}) {
      SCOPED_TRACE(std::string(with_earlier ? "an earlier file" : "no file before") +
                   (second_held ? ", the second held at its open" : ", the second whole"));
      int steps = 0;
      for (int step = 1; steps == step - 1; ++step) {
        SCOPED_TRACE("the first held at its step " + std::to_string(step));
        ASSERT_LT(step, 30);
        fs::remove(file);
        if (with_earlier) write_text(file, earlier);
        Held first(step, failing, Held::Steps::of_additions);
        if (!first.held()) {
          EXPECT_EQ(first.go_on(), 0);
          break;
        }
        steps = step;
        if (second_held) {
          Held second(
              1,
              [&] {
                integrate();
                return 0;
              },
              Held::Steps::of_additions);
          ASSERT_TRUE(second.held());
          EXPECT_EQ(first.go_on(), 0);
          EXPECT_EQ(second.go_on(), 0);
          ASSERT_TRUE(fs::exists(file));
          EXPECT_EQ(read_text(file), with_earlier ? after_earlier : from_none);
        } else {
          // Where the first holds the file locked (its write failed, before its take-back), the
          // second gives up, saying so, and writes nothing.
          platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
          const bool locked =
              integrate().find("another program holds it locked") != std::string::npos;
          platform::set_lock_wait_for_testing(platform::kLockWait);
          EXPECT_EQ(first.go_on(), 0);
          if (locked) {
            EXPECT_EQ(fs::exists(file) ? read_text(file) : "(none)",
                      with_earlier ? earlier : "(none)");
          } else {
            ASSERT_TRUE(fs::exists(file));
            EXPECT_EQ(read_text(file), with_earlier ? after_earlier : from_none);
          }
        }
      }
      EXPECT_GE(steps, 3) << "every step was reached";
    }
  }
}

// The second limit of an integration goes with the first while that stands in the slot after the
// pattern: once a calculated curve took the slot, the next click is a first limit again. It paired
// with the curve's first point, whose value was taken as the background at the first limit.
TEST_F(MouseCommands, AnIntegrationLimitTakenByACurveStartsThePairAgain) {
  start_with_pattern();
  command(68);
  const std::string file = grv.units.file_name(shell::kIntegrationUnit);
  click(platform::kMouseLeftClick, 4, 20);
  command(65);
  ASSERT_EQ(grv.Titre_fichier[2], "derivative_curve");
  for (const float X : {4.0f, 16.0f}) click(platform::kMouseLeftClick, X, 20);
  click(platform::kMouseRightClick, 10, 50);
  // The header and one integration from 0 to 20 above the clicked level 20: the trapezoids of
  // 0, 50, 45 and 0 over steps of 5.
  const std::vector<std::string> lines = platform::split_lines(read_text(file));
  ASSERT_EQ(lines.size(), 2u) << read_text(file);
  double low = 0, high = 0, centroid = 0, left = 0, right = 0, integral = 0;
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "%lf %lf %lf %lf %lf %lf", &low, &high, &centroid, &left,
                        &right, &integral),
            6)
      << lines[1];
  EXPECT_DOUBLE_EQ(low, 0);
  EXPECT_DOUBLE_EQ(high, 20);
  EXPECT_NEAR(integral, 475, 0.01);
}

// Integration in d, where the abscissae fall with the point number: clicks at the places of 18.51
// and 21.49 degrees, in either order, take the points there, as in 2theta, and the result is the
// trapezoid sum in point order over d = lambda / (2 sin theta) of the file's own numbers, above
// the line through the two clicked levels: negative for the peak at 20 degrees.
TEST_F(MouseCommands, IntegrationInDTakesThePointsAtTheClicksAndGivesTheTrapezoidSum) {
  start();
  constexpr double kLambda = 1.540598;
  const auto d_of = [&](double two_theta) {
    return kLambda / (2 * std::sin(two_theta * std::numbers::pi / 360));
  };
  const auto background = [](double two_theta) { return 100 + 2 * two_theta; };
  // 2001 points from 10 to 50 degrees: peaks at 20, 30 and 40 on a sloping background.
  std::string text;
  char line[64];
  for (int i = 0; i <= 2000; ++i) {
    const double x = 10 + 0.02 * i;
    double y = background(x);
    for (const auto& [position, height] : {std::pair{20.0, 1000.0}, {30.0, 600.0}, {40.0, 400.0}})
      y += height * std::exp(-0.5 * std::pow((x - position) / 0.1, 2));
    std::snprintf(line, sizeof line, "%.2f %.3f\n", x, y);
    text += line;
  }
  load_pattern_text(grv, scratch.path() + "syn.xy", text);
  answered(53, {"dialog \"Enter wavelength\" ok edit 2=1.540598"});
  command(68);

  // The file's numbers, with d in double precision.
  std::vector<double> two_theta, d, y;
  for (const std::string& l : platform::split_lines(text)) {
    double x = 0, v = 0;
    if (std::sscanf(l.c_str(), "%lf %lf", &x, &v) != 2) continue;
    two_theta.push_back(x);
    d.push_back(d_of(x));
    y.push_back(v);
  }
  // The point of the file at an abscissa of the extra slot (within a pixel, 0.05 degree here).
  const auto point_at = [&](float X) {
    const auto k = std::min_element(d.begin(), d.end(), [X](double a, double b) {
      return std::fabs(a - X) < std::fabs(b - X);
    });
    EXPECT_NEAR(*k, X, 1e-5 * X) << "a point of the file";
    return static_cast<std::size_t>(k - d.begin());
  };

  // The two places clicked in the order of the data (right to left across the d axis), then the
  // other way round. Each time the limits are the points of the file at the clicks, in point
  // order, and the line runs through each clicked level at its own limit.
  std::vector<std::array<double, 8>> expected;
  for (const auto& [first, second] : {std::pair{18.51, 21.49}, std::pair{21.49, 18.51}}) {
    SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
    for (const double place : {first, second})
      click(platform::kMouseLeftClick, static_cast<float>(d_of(place)),
            static_cast<float>(background(place)));
    std::size_t low = point_at(grv.X(1, 2)), high = point_at(grv.X(2, 2));
    double level_low = grv.Y(1, 2), level_high = grv.Y(2, 2);
    if (low > high) {
      std::swap(low, high);
      std::swap(level_low, level_high);
    }
    EXPECT_NEAR(two_theta[low], 18.51, 0.1);
    EXPECT_NEAR(two_theta[high], 21.49, 0.1);
    const auto line_at = [&](double x) {
      return level_low + (level_high - level_low) * (x - d[low]) / (d[high] - d[low]);
    };
    double integral = 0, positive = 0, negative = 0, net = 0, moment = 0;
    for (std::size_t i = low; i <= high; ++i) {
      net += y[i] - line_at(d[i]);
      moment += d[i] * (y[i] - line_at(d[i]));
    }
    for (std::size_t i = low + 1; i <= high; ++i) {
      const double area = (d[i] - d[i - 1]) *
                          ((y[i] + y[i - 1]) / 2 - (line_at(d[i]) + line_at(d[i - 1])) / 2);
      integral += area;
      (area >= 0 ? positive : negative) += area;
    }
    EXPECT_LT(integral, -40) << "the peak above its background, over falling abscissae";
    expected.push_back({d[low], d[high], moment / net, y[low], y[high], integral, positive,
                        negative});
  }
  click(platform::kMouseRightClick, 5, 50);

  const std::vector<std::string> lines = platform::split_lines(read_text("syn.INT"));
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t n = 0; n < expected.size(); ++n) {
    double got[8] = {};
    ASSERT_EQ(std::sscanf(lines[n + 1].c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &got[0],
                          &got[1], &got[2], &got[3], &got[4], &got[5], &got[6], &got[7]),
              8)
        << lines[n + 1];
    for (int k = 0; k < 8; ++k)
      EXPECT_NEAR(got[k], expected[n][k], 0.006) << "column " << k + 1 << " of result " << n + 1;
  }
}

// An energy spectrum shown in d (d = p1 / E), once from 0.05 keV and once with a first point at
// 0 keV, which d shows at 0: either way the data fall with the point number, so that two clicks
// in a window of 0.25 to 0.8 angstrom take the points at the clicks, and both spectra write the
// same result line, at once. With the 0 keV point the data were read as rising: the limits
// became 0.00 and the largest d of the spectrum, and the integral that of all of it.
TEST_F(MouseCommands, IntegrationInDOfAnEnergySpectrumFromZeroKeVTakesThePointsAtTheClicks) {
  start();
  constexpr double kP1 = 6.19921;  // keV angstrom
  std::vector<std::string> results;
  for (const bool from_zero : {false, true}) {
    SCOPED_TRACE(from_zero ? "from 0 keV" : "from 0.05 keV");
    command(18);  // a fresh session
    // 800 or 801 points, 0.05 keV apart: a peak at d 0.5 (12.4 keV) on a sloping background.
    std::string text;
    char line[64];
    for (int i = from_zero ? 0 : 1; i <= 800; ++i) {
      const double energy = 0.05 * i;
      const double y = 50 + 2 * energy + 800 * std::exp(-0.5 * std::pow((energy - 12.4) / 0.15, 2));
      std::snprintf(line, sizeof line, "%.2f %.3f\n", energy, y);
      text += line;
    }
    const std::string name = from_zero ? "zero.xy" : "spectrum.xy";
    load_pattern_text(grv, scratch.path() + name, text);
    grv.reflection_state.cw_data = 0;
    grv.reflection_state.energy_data = 1;
    grv.p1[1] = static_cast<float>(kP1);
    grv.plot_options.p1_given = 1;
    command(53);
    ASSERT_EQ(grv.pattern_counters.x_space, 3);
    grv.analysis_state.extrema_flag = 1;
    grv.plot_frame.window_xmin = 0.25f;
    grv.plot_frame.window_xmax = 0.8f;
    plot::redraw_plot(grv);
    command(68);
    // The clicks at the background on either side of the peak, at d 0.45 and 0.55.
    for (const double energy : {kP1 / 0.45, kP1 / 0.55})
      click(platform::kMouseLeftClick, static_cast<float>(kP1 / energy),
            static_cast<float>(50 + 2 * energy));
    // On disk before the mode ends.
    const std::vector<std::string> lines =
        platform::split_lines(read_text(name.substr(0, name.size() - 3) + ".INT"));
    ASSERT_EQ(lines.size(), 2u);
    double low = 0, high = 0, centroid = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "%lf %lf %lf", &low, &high, &centroid), 3) << lines[1];
    EXPECT_NEAR(low, 0.55, 0.01) << lines[1];
    EXPECT_NEAR(high, 0.45, 0.01) << lines[1];
    EXPECT_NEAR(centroid, 0.5, 0.01) << lines[1];
    results.push_back(lines[1]);
    click(platform::kMouseRightClick, 0.5f, 50);
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(MouseCommands, TheAddModeLastsThroughRedrawsUntilItsRightClick) {
  start_with_pattern();
  // The curve of a peak search on the pattern, its peak at 10: the list that the mode edits.
  grv.X(1, 2) = 10;
  grv.Y(1, 2) = 100;
  grv.nombre_de_points[2] = 1;
  grv.Titre_fichier[2] = "peaks";
  shell::link_curve(grv, 2, 1);
  grv.pattern_counters.pattern_count = 2;
  grv.analysis_state.nb_peaks = 1;
  grv.peak_position = {0, 10};
  grv.peak_intensity = {0, 100};
  grv.peak_background = {0, 0};
  command(411);
  click(platform::kMouseLeftClick, 12, 60);
  EXPECT_EQ(grv.program_paths.nb_edited_points, 1) << "the add handler took the click";
  plot::redraw_plot(grv);
  click(platform::kMouseLeftClick, 14, 60);
  EXPECT_EQ(grv.program_paths.nb_edited_points, 2) << "a redraw keeps the mode";
  click(platform::kMouseRightClick, 14, 60);
  EXPECT_EQ(grv.analysis_state.add_mode, 0);
  EXPECT_EQ(grv.analysis_state.nb_peaks, 3) << "both peaks added to the list";
}

// The set-up's right click hands its peaks to the profile fit, whose dialog of starting values
// comes; Cancel there ends the set-up, as its user ends it: the prompt, the marks of the clicks and
// the cross cursor go, and the values of the clicks stay as the clicks left them (the right click's
// W and peak areas go back). The set-up went on with "Right: cancel" in the status bar, and every
// right click brought the same dialog back.
TEST_F(MouseCommands, CancelAtTheFitSetUpsDialogEndsTheSetUp) {
  start_with_pattern();
  const kept_state plain = kept_state_of(grv);
  command(69);
  for (const auto& [X, Y] :
       std::vector<std::pair<float, float>>{{2, 10}, {18, 20}, {6, 90}, {5, 55}})
    click(platform::kMouseLeftClick, X, Y);
  EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 1);
  const auto clicked = grv.fit_parameters.value;
  platform::queue_script_line("dialog \"Starting parameters for profile fitting\" cancel");
  click(platform::kMouseRightClick, 10, 50);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_EQ(grv.analysis_state.fit_mode, 0);
  EXPECT_EQ(grv.analysis_state.fit_started, 0);
  const kept_state ended = kept_state_of(grv);
  for (const char* entry : {"drawn picture", "status bar", "mouse capture"})
    EXPECT_EQ(ended.entries.at(entry), plain.entries.at(entry)) << entry;
  EXPECT_TRUE(grv.fit_parameters.value == clicked) << "the values as the clicks left them";
  // A right click is the default mode's now: no dialog comes back.
  click(platform::kMouseRightClick, 10, 50);
  EXPECT_EQ(grv.analysis_state.fit_mode, 0);
}

// The status bar's X and Y belong to the patterns shown: Reset clears them, and the next file
// shows none until the pointer moves over it.
TEST_F(MouseCommands, ResetClearsThePointersXAndYOfTheStatusBar) {
  start_with_pattern();
  const platform::Window w = grv.main_window.window;
  click(platform::kMouseMove, 10, 50);
  ASSERT_EQ(platform::status_text(w, 5), "X =     10.00000");
  ASSERT_EQ(platform::status_text(w, 6), "Y =  0.50000E+02");
  command(18);
  EXPECT_EQ(platform::status_text(w, 5), " ");
  EXPECT_EQ(platform::status_text(w, 6), " ");
  load_two_peak_pattern(grv, scratch.path() + "next.xy");
  EXPECT_EQ(platform::status_text(w, 5), " ");
  EXPECT_EQ(platform::status_text(w, 6), " ");
  click(platform::kMouseMove, 30, 1000);
  EXPECT_EQ(platform::status_text(w, 5).substr(0, 11), "X =     30.") << "the new pattern's";
}

// Background points picked in Q, d, sin(theta)/lambda or 1/d and saved (44, 45) are written in
// the data's own space, 2theta or time of flight, so that the file reads back as the data it is
// (format 1 takes its abscissae as 2theta or t.o.f.). They were written as shown: d of 2.6 under
// " background:  positions   intensity: ", read back as 2theta 2.6.
TEST_F(MouseCommands, BackgroundPointsSavedInAnotherXSpaceAreWrittenInTheDataSpace) {
  constexpr double kLambda = 1.5406, kP1 = 5000;
  struct saved_in {
    const char* name;
    int space;
    bool tof;
    std::string question;
  };
  const saved_in cases[] = {
      {"Q", 2, false, "dialog \"Enter wavelength\" ok edit 2=1.5406"},
      {"d", 3, false, "dialog \"Enter wavelength\" ok edit 2=1.5406"},
      {"sin(theta)/lambda", 4, false, "dialog \"Enter wavelength\" ok edit 2=1.5406"},
      {"1/d", 5, false, "dialog \"Enter wavelength\" ok edit 2=1.5406"},
      {"d of t.o.f.", 3, true, "dialog \"Enter p1 coefficient\" ok edit 2=5000"},
  };
  start();
  for (const saved_in& c : cases) {
    SCOPED_TRACE(c.name);
    command(18);
    const double factor = c.tof ? 200 : 1;  // t.o.f. of 5800 to 6400
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy", factor);
    answered(50 + c.space, {c.question});
    ASSERT_EQ(grv.pattern_counters.x_space, c.space);
    // Where 2theta 29.5 and 31.5 (t.o.f. 5900 and 6300) are shown.
    const auto shown = [&](double raw) {
      const double d = c.tof ? raw / kP1 : kLambda / (2 * std::sin(raw * std::numbers::pi / 360));
      switch (c.space) {
        case 2: return 2 * std::numbers::pi / d;
        case 4: return 1 / (2 * d);
        case 5: return 1 / d;
        default: return d;
      }
    };
    command(44);
    const std::vector<double> raw = {29.5 * factor, 31.5 * factor};
    for (const double r : raw) click(platform::kMouseLeftClick, static_cast<float>(shown(r)), 150);
    click(platform::kMouseRightClick, static_cast<float>(shown(raw[0])), 150);
    const std::string file = scratch.path() + "points.bgr";
    std::filesystem::remove(file);
    answered(45, {"message \"Save background points\" yes", "save \"*\" " + file});
    const std::vector<std::string> lines = platform::split_lines(read_text(file));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " background:  positions   intensity: ");
    for (std::size_t k = 0; k < raw.size(); ++k) {
      double x = 0, y = 0;
      ASSERT_EQ(std::sscanf(lines[k + 2].c_str(), "%lf %lf", &x, &y), 2) << lines[k + 2];
      EXPECT_NEAR(x, raw[k], 0.01 * factor) << lines[k + 2];
      EXPECT_NEAR(y, 150, 5);
    }
  }
}

// Add and remove peaks/background points (411, 412) edit the list of the last search, shown as
// its curve (with a fit of the search's peaks, the fitted peaks), and nothing else; where no
// search left a list (a calculated curve, picked points, a fit set up with the mouse, a pattern
// alone) the command says so and changes nothing. They edited slot 2 whatever it held: after a
// sum of two patterns one added point left the second pattern without a point, a search on the
// first of two patterns had the second pattern edited in place of its peaks, and after a
// background search and a peak search the peaks were written over the background curve; after
// points picked on a fit result an added peak went to the background list, which was then copied
// over the fitted peaks (one added point left them without a point).
TEST_F(PeakListCommands, AddAndRemoveEditTheSearchListAndNothingElse) {
  // Which count follows the list: the peaks of the search, its background points, or neither
  // (the fitted peaks of a fit result alone).
  enum class counted { peaks, background, neither };
  struct session {
    const char* name;
    std::function<void()> make;
    int list;  // the slot of the list; 0 for none
    counted count;
  };
  const std::string second = scratch.path() + "second.xy";
  const auto fit_the_search = [&] {
    search_two_peaks();
    answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
    ASSERT_EQ(grv.reflection_state.tvx_loaded, 1);
  };
  const auto pick = [&](int id) {
    command(id);
    for (const float X : {29.5f, 31.5f}) click_at(grv, platform::kMouseLeftClick, X, 1000);
    click_at(grv, platform::kMouseRightClick, 31, 500);
  };
  const std::vector<session> sessions = {
      {"the peaks of a search", [&] { search_two_peaks(); }, 2, counted::peaks},
      {"the points of a background search", [&] { answered(43, {"dialog \"\" ok"}); }, 2,
       counted::background},
      {"a background search, then a peak search",
       [&] {
         answered(43, {"dialog \"\" ok"});
         search_two_peaks();
       },
       3, counted::peaks},
      {"the peaks of a search on the first of two patterns, the second hidden",
       [&] {
         load_pattern_text(grv, second, two_peak_pattern_text(1, 0.5));
         answered(14, {"dialog \"Select files to plot\" ok check 2=0"});
         search_two_peaks();
       },
       3, counted::peaks},
      {"a fit of the search's peaks", fit_the_search, 5, counted::peaks},
      {"points picked on the fit of the search's peaks",
       [&] {
         fit_the_search();
         pick(46);
       },
       5, counted::neither},
      {"a sum of two patterns",
       [&] {
         load_pattern_text(grv, second, two_peak_pattern_text(1, 0.5));
         command(61);
       },
       0, counted::neither},
      {"background points picked on two patterns",
       [&] {
         load_pattern_text(grv, second, two_peak_pattern_text(1, 0.5));
         pick(44);
       },
       0, counted::neither},
      {"a fit set up with the mouse", [&] { fit_one_peak_with_the_mouse(); }, 0,
       counted::neither},
      {"a pattern alone", [] {}, 0, counted::neither},
  };
  // The counts, and each slot with its title and points: the loaded patterns, and the extra
  // curve shown after them unless the modes' own points took its place.
  struct slot_view {
    std::string title;
    std::vector<std::pair<float, float>> points;
  };
  const auto view = [&](bool with_extra) {
    const shell::pattern_counters_record& c = grv.pattern_counters;
    const int extra = with_extra ? c.extra_curves : 0;
    std::vector<slot_view> v = {{std::to_string(c.pattern_count) + " patterns, " +
                                     std::to_string(extra) + " extra, " +
                                     std::to_string(c.files_read) + " read",
                                 {}}};
    for (int j = 1; j <= c.pattern_count + extra; ++j) {
      v.push_back({grv.Titre_fichier[j], {}});
      for (int i = 1; i <= grv.nombre_de_points[j]; ++i)
        v.back().points.emplace_back(grv.X(i, j), grv.Y(i, j));
    }
    return v;
  };
  // The slots but the list as they were, point for point.
  const auto expect_unchanged = [](const std::vector<slot_view>& was,
                                   const std::vector<slot_view>& is, int list) {
    EXPECT_EQ(is.front().title, was.front().title);
    for (std::size_t j = 1; j < std::min(is.size(), was.size()); ++j) {
      if (static_cast<int>(j) == list) continue;
      EXPECT_EQ(is[j].title, was[j].title) << "slot " << j;
      EXPECT_EQ(is[j].points.size(), was[j].points.size()) << "slot " << j << ", points";
      const auto [i, k] = std::mismatch(is[j].points.begin(), is[j].points.end(),
                                        was[j].points.begin(), was[j].points.end());
      if (i != is[j].points.end() && k != was[j].points.end())
        ADD_FAILURE() << "slot " << j << ", point " << (i - is[j].points.begin()) + 1 << ": "
                      << i->first << "," << i->second << " was " << k->first << "," << k->second;
    }
  };
  const auto nearest = [&](int j, float X) {
    float d = 1e30f;
    for (int i = 1; i <= grv.nombre_de_points[j]; ++i) d = std::min(d, std::fabs(grv.X(i, j) - X));
    return d;
  };
  for (const session& s : sessions) {
    for (const int id : {411, 412}) {
      SCOPED_TRACE(std::string(s.name) + ", command " + std::to_string(id));
      start_with_two_peaks();
      s.make();
      plot::redraw_plot(grv);
      const std::vector<slot_view> was = view(s.list == 0);
      const int peaks = grv.analysis_state.nb_peaks;
      const int background = grv.analysis_state.nb_background_found;
      const int listed = s.list != 0 ? grv.nombre_de_points[s.list] : 0;
      // Added where no point stands; removed at the list's first point, or where slot 2 (else
      // slot 1) has one.
      const shell::plot_frame_record& f = grv.plot_frame;
      const float Y = 0.5f * (f.y_first + f.y_last);
      const int hit = s.list != 0 ? s.list : grv.nombre_de_points[2] > 0 ? 2 : 1;
      const float X = id == 411 ? f.x_first + 0.8f * (f.x_last - f.x_first)
                                : grv.X(s.list != 0 ? 1 : grv.nombre_de_points[hit] / 2, hit);
      if (s.list == 0)
        platform::queue_script_line("message \"!No automatic peaks/background points list !\" ok");
      command(id);
      click_at(grv, platform::kMouseLeftClick, X, Y);
      click_at(grv, platform::kMouseRightClick, X, Y);
      EXPECT_EQ(platform::pending_script_entries(), 0u) << "the message that there is no list";
      expect_unchanged(was, view(s.list == 0), s.list);
      const int step = s.list == 0 ? 0 : id == 411 ? 1 : -1;
      if (s.list != 0) {
        EXPECT_EQ(grv.nombre_de_points[s.list], listed + step);
        if (id == 411) {
          EXPECT_LT(nearest(s.list, X), 0.02f) << "the point added";
        } else {
          EXPECT_GT(nearest(s.list, X), 0.02f) << "the point removed";
        }
      }
      EXPECT_EQ(grv.analysis_state.nb_peaks, peaks + (s.count == counted::peaks ? step : 0));
      EXPECT_EQ(grv.analysis_state.nb_background_found,
                background + (s.count == counted::background ? step : 0));
      TearDown();
    }
  }
}

// Add and Remove peaks last through the other commands, as every mouse mode does: a command given
// during the edit finds the list as edited so far (the points added are in it, those marked are
// gone from it) and the mode goes on from there, while one that does not finish gives the edit
// back as it was. A command that leaves no list (here a derivative, which ends the peak list)
// ends the edit and says so; one that starts another mouse mode ends it, that mode's prompt
// showing. Focus ended the edit without a word.
TEST_F(PeakListCommands, TheListEditLastsThroughCommandsThatLeaveItAList) {
  for (const bool add : {true, false}) {
    SCOPED_TRACE(add ? "Add peaks" : "Remove peaks");
    start_with_two_peaks();
    search_two_peaks();
    const shell::analysis_state_record& a = grv.analysis_state;
    const int peaks = a.nb_peaks, list = grv.pattern_counters.pattern_count;
    ASSERT_GT(peaks, 1);
    const int step = add ? 1 : -1;
    // A point added where none stands, or the list's first point removed.
    const auto edit = [&](float X) {
      click_at(grv, platform::kMouseLeftClick, add ? X : grv.X(1, list), 2000);
    };
    command(add ? 411 : 412);
    edit(31.5f);
    answered(21, {"dialog \"Select X plot extrema:\" cancel"});
    EXPECT_EQ(a.nb_peaks, peaks) << "the edit pending as it was";
    EXPECT_EQ(grv.program_paths.nb_edited_points, 1);
    answered(21, {"dialog \"Select X plot extrema:\" ok edit 2=29.5 edit 4=31.9"});
    EXPECT_EQ(a.add_mode + a.remove_mode, 1) << "Focus keeps the mode";
    EXPECT_EQ(a.nb_peaks, peaks + step) << "the edit is in the list";
    for (int i = 1; i <= grv.nombre_de_points[list]; ++i)
      EXPECT_GT(grv.X(i, list), 29.0f) << "point " << i;
    edit(31.8f);
    click_at(grv, platform::kMouseRightClick, 31, 500);
    EXPECT_EQ(a.nb_peaks, peaks + 2 * step) << "the edit after Focus";
    EXPECT_EQ(a.add_mode + a.remove_mode, 0);

    // Again from the two peaks found.
    command(18);
    load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
    search_two_peaks();
    command(add ? 411 : 412);
    command(68);
    EXPECT_EQ(a.integration_mode, 1);
    EXPECT_EQ(a.add_mode + a.remove_mode, 0);
    click_at(grv, platform::kMouseRightClick, 31, 500);
    EXPECT_EQ(platform::mouse_mask(grv.main_window.window), 39424) << "the edit does not come back";

    command(add ? 411 : 412);
    platform::queue_script_line(std::string("message \"") + (add ? "! Add" : "! Remove") +
                                " peaks/background points ended: no list left to edit !\" ok");
    command(65);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "the end of the edit said";
    EXPECT_EQ(a.add_mode + a.remove_mode, 0);
    EXPECT_EQ(platform::mouse_mask(grv.main_window.window), 39424);
    TearDown();
  }
}

// Add and Remove peaks edit one list. A new search of its kind gives the mode its new list, and the
// mode goes on: the next point added goes into it, the next point marked leaves it. A search of
// the other kind, or the fit of the list, ends the mode and says which took the place of its list;
// the clicks after it add or remove nothing. The mode went on over the other kind's list without
// a word: after a background search the next click of Add peaks went into the background points.
// The fit's result was said to be "a peak search".
TEST_F(PeakListCommands, ASearchOfTheOtherKindEndsTheListEditAndSaysSo) {
  struct search_case {
    int first, then;
    const char* word;  // the end said, or nullptr: the mode goes on
  };
  const search_case cases[] = {
      {41, 43, "a background search took the place of the list it edited"},
      {43, 41, "a peak search took the place of the list it edited"},
      {41, 41, nullptr},
      {43, 43, nullptr},
      // The fit of the peak list, whose result shows the fitted peaks.
      {41, 69, "a fit result took the place of the list it edited"},
  };
  const auto search = [&](int id, const std::string& word) {
    std::vector<std::string> answers =
        id == 41   ? std::vector<std::string>{"dialog \"\" ok edit 2=0.5 edit 6=0.3",
                                              "message \"peaks have been found\" ok"}
        : id == 69 ? std::vector<std::string>{"dialog \"Select your diffractometer\" ok check 3=1",
                                              "message \"Convergence Reached\" ok"}
                   : std::vector<std::string>{"dialog \"\" ok"};
    if (!word.empty()) answers.push_back("message \"" + word + "\" ok");
    for (const std::string& line : answers) platform::queue_script_line(line);
    command(id);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "command " << id;
  };
  for (const bool add : {true, false}) {
    for (const search_case& c : cases) {
      SCOPED_TRACE(std::string(add ? "Add" : "Remove") + " over the list of " +
                   std::to_string(c.first) + ", then " + std::to_string(c.then));
      start_with_two_peaks();
      search(c.first, "");
      command(add ? 411 : 412);
      const std::string word = c.word == nullptr
                                   ? std::string()
                                   : std::string(add ? "! Add" : "! Remove") +
                                         " peaks/background points ended: " + c.word + " !";
      search(c.then, word);
      const shell::analysis_state_record& a = grv.analysis_state;
      EXPECT_EQ(a.add_mode + a.remove_mode, c.word == nullptr ? 1 : 0);
      const int list = grv.pattern_counters.pattern_count;
      const int count = grv.nombre_de_points[list];
      ASSERT_GT(count, 1);
      click_at(grv, platform::kMouseLeftClick, add ? 31.5f : grv.X(1, list), 2000);
      click_at(grv, platform::kMouseRightClick, 31, 500);
      EXPECT_EQ(grv.nombre_de_points[list], c.word != nullptr ? count : count + (add ? 1 : -1));
      EXPECT_EQ(a.nb_peaks + a.nb_background_found, grv.nombre_de_points[list]);
      TearDown();
    }
  }
}

// The modes that work on the data shown (background points, selected points, the integration
// and the fit set-up) last, or end and say so, by whether their data stay: each file that takes
// the slots from the first ends them, whatever its kind, and so does the previous or next profile
// file of a job; a file opened into the next slot and the profile file read again leave them on.
// An ended mode's prompt, cross and handler go, and so does the integration's file: the next
// integration goes to no file of the data gone. A file of several columns and the next profile
// file left every mode on (the integration went on into the earlier data's file); a profile file,
// a fit result, a buffer or plot file, the data file reloaded or a fit's result ended them
// without a word.
TEST_F(PeakListCommands, AModeEndsAndSaysSoWithTheDataItWorksOn) {
  const std::string w = scratch.path();
  const std::string format = "dialog \"Format of the data file\" ok check ";
  const std::string open = "open \"Select a data file:\" ";
  std::string columns;
  for (int i = 0; i <= 300; ++i)
    columns += std::to_string(29.0 + 0.01 * i) + " 100 " + std::to_string(100 + i) + " 50\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"second.xy", two_peak_pattern_text(1, 0.5)},
      {"columns.xy", columns},
      {"two.buf", "pattern.xy\nsecond.xy\n"},
      {"job.pik", kTwoPeakJob},
      {"job_1.prf", files::testing::compact_profile_file()},
      {"job_2.prf", files::testing::compact_profile_file()},
      {"fit.tvx", read_text(std::string(SUITE_SOURCE_DIR) +
                            "/plotter/files/tests/fixtures/format12.tvx")},
      {"counters.mcd", read_text(std::string(SUITE_SOURCE_DIR) +
                                 "/plotter/files/tests/fixtures/format14.mcd")},
  };
  struct file_row {
    const char* name;
    bool on_profile;  // the mode starts on job_1.prf of a job of two, else on the two peaks
    int id;
    std::vector<std::string> answers;
    bool lasts;
    std::string settings = "";
  };
  const std::vector<file_row> rows = {
      {"a data file into the next slot", false, 11, {format + "3=1", open + w + "second.xy"}, true},
      {"a file of several columns", false, 11,
       {format + "3=1", open + w + "columns.xy", "dialog \"Select columns to plot -\" ok"}, false},
      {"a counter file", false, 11, {format + "16=1", open + w + "counters.mcd"}, false},
      {"a counter file, the arrays large enough", false, 11,
       {format + "16=1", open + w + "counters.mcd"}, false,
       "! DIMENSIONS OF ARRAYS:\n Max_Patterns = 75\n Max_Points = 2500\n Max_Refl = 2000\n"},
      {"a profile file", false, 11, {format + "13=1", open + w + "job_1.prf"}, false},
      {"a fit result", false, 11, {format + "14=1", open + w + "fit.tvx"}, false},
      {"a buffer file", false, 12, {"open \"*\" " + w + "two.buf", format + "3=1"}, false},
      {"a plot file", false, 13, {"open \"*\" " + w + "plot.grv"}, false},
      {"the data file reloaded", false, 610, {}, false},
      {"the result of a fit of a .PIK file", false, 611,
       {"open \"Select Profile fitting input file\" " + w + "job.pik", open + w + "pattern.xy",
        "message \"Convergence Reached\" ok"},
       false},
      {"the profile file read again", true, 73, {}, true},
      {"the next profile file of the job", true, 2016, {}, false},
  };
  using state = shell::analysis_state_record;
  struct mode_start {
    int id;
    int state::*flag;
    const char* word;
    float X, Y;  // the click that the mode takes before the file
  };
  const mode_start modes[] = {
      {44, &state::background_mode,
       "! Select background points ended: the data it worked on are gone !", 30.5f, 1500},
      {46, &state::points_mode, "! Select points ended: the data it worked on are gone !", 30.5f,
       1500},
      {68, &state::integration_mode, "! Integration ended: the data it worked on are gone !", 30.5f,
       1500},
      {69, &state::fit_mode, "! Profile fitting set-up ended: the data it worked on are gone !",
       30.4f, 100},
  };
  const auto modes_on = [&] {
    const state& a = grv.analysis_state;
    return a.background_mode + a.points_mode + a.integration_mode + a.fit_mode + a.add_mode +
           a.remove_mode;
  };
  for (const file_row& r : rows) {
    for (const mode_start& m : modes) {
      if (r.on_profile && m.id == 69) continue;  // a profile file is fitted by kaltrix
      SCOPED_TRACE(std::string(r.name) + ", mode of command " + std::to_string(m.id));
      SetUp();
      start(r.settings);
      for (const auto& [name, text] : files) write_text(w + name, text);
      if (r.on_profile) {
        answered(11, {format + "13=1", open + w + "job_1.prf"});
        grv.reflection_state.prf_count = 2;
        grv.reflection_state.prf_index = 1;
      } else {
        load_two_peak_pattern(grv, w + "pattern.xy");
        answered(111, {"save \"*\" " + w + "plot.grv", "message \"file has been created\" ok"});
      }
      const float X = r.on_profile ? 20.2f : m.X, Y = r.on_profile ? 150 : m.Y;
      command(m.id);
      click_at(grv, platform::kMouseLeftClick, X, Y);
      ASSERT_EQ(grv.analysis_state.*m.flag, 1);
      const std::string integration_file = grv.units.file_name(shell::kIntegrationUnit);

      std::vector<std::string> answers = r.answers;
      if (!r.lasts) answers.push_back(std::string("message \"") + m.word + "\" ok");
      for (const std::string& line : answers) platform::queue_script_line(line);
      try {
        command(r.id);
      } catch (const platform::FatalStop& stop) {
        ADD_FAILURE() << stop.what();
      }
      EXPECT_EQ(platform::pending_script_entries(), 0u) << "every answer taken, the word too";
      platform::kit_script().reset();

      const platform::Window window = grv.main_window.window;
      if (r.lasts) {
        EXPECT_EQ(grv.analysis_state.*m.flag, 1);
        EXPECT_EQ(platform::mouse_mask(window), 6656);
        if (m.id == 68) {
          EXPECT_TRUE(grv.units.is_open(shell::kIntegrationUnit));
          EXPECT_EQ(grv.units.file_name(shell::kIntegrationUnit), integration_file);
        }
      } else {
        EXPECT_EQ(modes_on(), 0);
        EXPECT_EQ(platform::mouse_mask(window), 39424);
        EXPECT_EQ(platform::status_items(window).size(), 6u) << "the mode's prompt gone";
        EXPECT_FALSE(grv.units.is_open(shell::kIntegrationUnit));
        EXPECT_NE(log().find(std::string(" => ") + m.word), std::string::npos);
      }
      TearDown();
    }
  }
}

// Add and Remove peaks edit the list of a search only while it is shown: over the list hidden in
// Select files, each says so, starts no mode and changes nothing; shown again, the list takes a
// peak. The mode started on the hidden list, and its clicks went into it.
TEST_F(PeakListCommands, AddAndRemovePeaksRefuseAListThatIsHidden) {
  const std::string w = scratch.path();
  start();
  load_pattern_text(grv, w + "pbso4x.xy", two_peak_pattern_text());
  search_two_peaks();
  ASSERT_EQ(grv.pattern_counters.pattern_count, 2);
  answered(14, {"dialog \"Select files to plot\" ok check 1=1 check 2=0"});
  const kept_state before = kept_state_of(grv);
  for (const int id : {411, 412}) {
    SCOPED_TRACE(id);
    answered(id, {"message \"! The list to edit is hidden: tick it in Select files !\" ok"});
    EXPECT_TRUE(grv.last_outcome == shell::command_outcome::refused);
    EXPECT_EQ(grv.analysis_state.add_mode + grv.analysis_state.remove_mode, 0);
    click_at(grv, platform::kMouseLeftClick, 31.2f, 100);
    const kept_state after = kept_state_of(grv);
    EXPECT_EQ(before, after) << difference(before, after);
  }
  answered(14, {"dialog \"Select files to plot\" ok check 1=1 check 2=1"});
  const int listed = grv.nombre_de_points[2];
  command(411);
  EXPECT_EQ(grv.analysis_state.add_mode, 1);
  click_at(grv, platform::kMouseLeftClick, 31.2f, 100);
  click_at(grv, platform::kMouseRightClick, 31.2f, 100);
  EXPECT_EQ(grv.nombre_de_points[2], listed + 1);
}

// A mode works on one pattern, the current one when it started (its points, its integrations and
// results file, its fit set-up), or on one list, and only while it is shown: Select files that
// hides it, or that makes another pattern the current one, ends the mode and says why, and the
// next click takes nothing; another pattern shown beside it leaves the mode on, on its own
// pattern. The mode went on over the pattern then current: with pbso4x.xy and b.xy (half its
// counts), pbso4x.INT got an integration of b.xy from pbso4x's first limit, and with the only
// pattern hidden a line of no width; points and a fit set-up went on over another pattern, and
// Remove peaks over a list not shown.
TEST_F(PeakListCommands, AModeEndsAndSaysSoWhenItsPatternOrListIsHiddenOrNoLongerCurrent) {
  const std::string w = scratch.path();
  using state = shell::analysis_state_record;
  struct mode_start {
    int id;
    const char* name;
    int state::*count;  // what its second click adds to (the integration writes a line instead)
  };
  const mode_start pattern_modes[] = {
      {44, "Select background points", &state::nb_background_points},
      {46, "Select points", &state::nb_selected_points},
      {68, "Integration", nullptr},
      {69, "Profile fitting set-up", &state::fit_click_count},
  };
  const mode_start list_modes[] = {{411, "Add peaks/background points", nullptr},
                                   {412, "Remove peaks/background points", nullptr}};
  struct selection {
    const char* name;
    const char* before;  // the boxes of Select files before the mode starts, and after
    const char* after;
    const char* reason;  // why the mode ends; nullptr: it goes on
  };
  const selection pattern_rows[] = {
      {"the other pattern shown in its place", "check 1=1 check 2=0", "check 1=0 check 2=1",
       "the pattern it worked on is hidden"},
      {"its pattern, the only one shown, hidden", "check 1=1 check 2=0", "check 1=0 check 2=0",
       "the pattern it worked on is hidden"},
      {"the other pattern shown before it", "check 1=0 check 2=1", "check 1=1 check 2=1",
       "the pattern it worked on is no longer the current one"},
      {"the other pattern shown after it", "check 1=1 check 2=0", "check 1=1 check 2=1", nullptr},
  };
  // The list of a peak search on pbso4x.xy, in slot 3.
  const selection list_rows[] = {
      {"the list hidden", "", "check 1=1 check 2=0 check 3=0", "the list it edited is hidden"},
      {"the other pattern shown", "", "check 1=1 check 2=1 check 3=1", nullptr},
  };
  const auto select = [&](const std::string& boxes) {
    answered(14, {"dialog \"Select files to plot\" ok " + boxes});
  };
  // pbso4x.xy in slot 1 and b.xy, half its counts, in slot 2.
  const auto load_both = [&] {
    SetUp();
    start();
    for (const char* name : {"pbso4x.INT", "b.INT"}) std::filesystem::remove(w + name);
    load_pattern_text(grv, w + "pbso4x.xy", two_peak_pattern_text());
    load_pattern_text(grv, w + "b.xy", two_peak_pattern_text(1, 0.5));
  };
  // The integration of pbso4x.xy alone between the limits that every case clicks.
  load_both();
  select(pattern_rows[0].before);
  command(68);
  for (const float X : {29.8f, 31.2f}) click_at(grv, platform::kMouseLeftClick, X, 100);
  click_at(grv, platform::kMouseRightClick, 31, 500);
  const std::vector<std::string> alone = platform::split_lines(read_text(w + "pbso4x.INT"));
  ASSERT_EQ(alone.size(), 2u);
  TearDown();

  const auto run = [&](const mode_start& m, const selection& r, bool list) {
    SCOPED_TRACE(std::string(m.name) + ", " + r.name);
    load_both();
    if (list) {
      select("check 1=1 check 2=0");
      search_two_peaks();
      ASSERT_EQ(grv.pattern_counters.pattern_count, 3);
    } else {
      select(r.before);
    }
    const state& a = grv.analysis_state;
    const auto modes_on = [&] {
      return a.background_mode + a.points_mode + a.integration_mode + a.fit_mode + a.add_mode +
             a.remove_mode;
    };
    const int list_points = list ? grv.nombre_de_points[3] : 0;
    command(m.id);
    ASSERT_EQ(modes_on(), 1);
    // The results file of an integration: that of the pattern current at its start.
    const std::string results = m.id == 68 ? grv.units.file_name(shell::kIntegrationUnit) : "";
    if (!list) click_at(grv, platform::kMouseLeftClick, 29.8f, 100);
    const std::string word = r.reason == nullptr
                                 ? std::string()
                                 : "! " + std::string(m.name) + " ended: " + r.reason + " !";
    platform::queue_script_line(std::string("dialog \"Select files to plot\" ok ") + r.after);
    if (!word.empty()) platform::queue_script_line("message \"" + word + "\" ok");
    command(14);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "the end said";
    // The next click: a second limit, point or background level, or a point of the list added or
    // removed.
    const float X = list && m.id == 412 ? grv.X(1, 3) : 31.2f;
    click_at(grv, platform::kMouseLeftClick, X, 100);
    const bool lasts = r.reason == nullptr;
    const platform::Window window = grv.main_window.window;
    if (lasts) {
      EXPECT_EQ(modes_on(), 1);
      EXPECT_EQ(platform::mouse_mask(window), 6656);
    } else {
      EXPECT_EQ(modes_on(), 0);
      EXPECT_EQ(platform::mouse_mask(window), 39424);
      EXPECT_EQ(platform::status_items(window).size(), 6u) << "the mode's prompt gone";
      EXPECT_NE(log().find(" => " + word), std::string::npos);
    }
    if (m.count != nullptr) {
      EXPECT_EQ(a.*m.count, lasts ? 2 : 1) << "the second click";
    }
    if (m.id == 68) {
      // The integration of its own pattern, or none: its limits and its own intensities there
      // (the background levels clicked move with the frame of the patterns shown).
      const std::vector<std::string> lines = platform::split_lines(read_text(results));
      ASSERT_EQ(lines.size(), lasts ? 2u : 1u);
      EXPECT_EQ(lines.front(), alone.front());
      if (lasts) {
        EXPECT_EQ(lines.back().substr(0, 50), alone.back().substr(0, 50));
      }
      EXPECT_EQ(grv.units.is_open(shell::kIntegrationUnit), lasts);
    }
    if (list) {
      click_at(grv, platform::kMouseRightClick, 31, 500);
      EXPECT_EQ(grv.nombre_de_points[3], list_points + (lasts ? (m.id == 411 ? 1 : -1) : 0));
    }
    TearDown();
  };
  for (const mode_start& m : pattern_modes)
    for (const selection& r : pattern_rows) run(m, r, false);
  for (const mode_start& m : list_modes)
    for (const selection& r : list_rows) run(m, r, true);
}

// The commands of one pattern act on a shown one: the PbSO4 X-ray pattern saved as pbso4x.xy,
// hidden with Select files, and b.xy (its counts halved) opened then: b.xy is the current pattern,
// as the first file ticked would be, and Save data (19), the integration (68), the peak search
// (41) and Reload data file (610) act on it. The hidden pbso4x.xy stayed current: the first three
// wrote and searched its counts without a word, and the reload brought it back.
TEST_F(MouseCommands, AFileOpenedWhileEveryPatternIsHiddenIsTheCurrentOne) {
  start();
  const std::string w = scratch.path();
  const std::vector<std::pair<double, double>> pbso4x = save_pbso4x_and_half();
  ASSERT_EQ(pbso4x.size(), 6001u);
  open_xy("pbso4x.xy");
  answered(14, {"dialog \"Select files to plot\" ok check 1=0"});
  open_xy("b.xy");
  const shell::pattern_counters_record& c = grv.pattern_counters;
  ASSERT_EQ(c.pattern_count, 2);
  EXPECT_EQ(grv.trace_pattern[1], 0);
  EXPECT_EQ(c.current_pattern, 2);

  // Save data: b.xy's points.
  answered(19, {"save \"Select a file name to save the data:\" " + w + "saved.xy"});
  const std::vector<std::pair<double, double>> saved = columns(read_text(w + "saved.xy"));
  ASSERT_EQ(saved.size(), pbso4x.size());
  std::size_t others = 0;
  for (std::size_t i = 0; i < saved.size(); ++i)
    if (std::fabs(saved[i].second - pbso4x[i].second / 2) > 1e-3) ++others;
  EXPECT_EQ(others, 0u) << "counts that are not b.xy's";

  // The integration: b.INT, with b.xy's intensities at the limits (the fourth and fifth
  // columns), half of pbso4x.xy's.
  command(68);
  for (const float X : {20.6f, 21.2f}) click(platform::kMouseLeftClick, X, 100);
  click(platform::kMouseRightClick, 21, 100);
  EXPECT_FALSE(std::filesystem::exists(w + "pbso4x.INT"));
  const std::vector<std::string> integration = platform::split_lines(read_text(w + "b.INT"));
  double low = 0, high = 0, left = 0, right = 0;
  EXPECT_TRUE(integration.size() == 2 &&
              std::sscanf(integration[1].c_str(), "%lf %lf %*f %lf %lf", &low, &high, &left,
                          &right) == 4)
      << "one integration in b.INT";
  const auto count_at = [&](double x) {
    for (const auto& [px, py] : pbso4x)
      if (std::fabs(px - x) < 0.005) return py;
    return -1.0;
  };
  EXPECT_NEAR(left, count_at(low) / 2, 0.01);
  EXPECT_NEAR(right, count_at(high) / 2, 0.01);

  // The peak search: on b.xy, its curve made on it.
  answered(41, {"dialog \"\" ok", "message \"peaks have been found\" ok"});
  const int found = shell::found_peaks_curve(grv);
  ASSERT_NE(found, 0);
  EXPECT_EQ(grv.search_pattern[static_cast<std::size_t>(found)], 2);

  // Reload data file: b.xy's file.
  answered(610, {});
  EXPECT_EQ(grv.Nom_fichier[1], w + "b.xy");
}

// The commands that act on the current pattern (Save data acts on it while no calculated curve
// stands after the loaded patterns).
constexpr int kCommandsOfTheCurrentPattern[] = {19, 41, 43, 44, 46, 48, 49,
                                                 65, 66, 67, 68, 69, 610};

// Every command that acts on the current pattern refuses while no pattern of counts is shown, with
// one message, and changes and writes nothing: pbso4x.xy and b.xy opened and both unticked in
// Select files; pbso4x.xy's peak list left shown alone; the points picked on pbso4x.xy left shown
// alone. With both unticked, the integration started on the hidden pbso4x.xy, and its two clicks
// wrote a line of 10.00 160.00 ... to pbso4x.INT; Select points took a click on the empty plot,
// which Save selected points wrote to the .PIC; six others refused, each in words of its own. The
// peak list, which Select files made the current pattern, was searched: its 70 sticks gave 7
// peaks, rewriting peak.aps and backgrd.xy; DICVOL and TREOR wrote peaks.dic and peaks.inp from
// it, the integration a file named INT. Once a pattern is ticked again, the integration acts on it.
TEST_F(MouseCommands, EveryCommandOfTheCurrentPatternRefusesWhileNoPatternOfCountsIsShown) {
  start();
  const std::string w = scratch.path();
  save_pbso4x_and_half();
  const std::string refusal = "message \"" + std::string(shell::kNoPatternShown) + "\" ok";
  const auto refuses_every_command = [&](std::initializer_list<int> passed_over) {
    const kept_state files = kept_files(w);
    for (const int id : kCommandsOfTheCurrentPattern) {
      if (std::ranges::find(passed_over, id) != passed_over.end()) continue;
      SCOPED_TRACE("command " + std::to_string(id));
      const kept_state before = kept_state_of(grv);
      EXPECT_EQ(answered(id, {refusal}), 1);
      EXPECT_EQ(grv.last_outcome, shell::command_outcome::refused);
      const kept_state after = kept_state_of(grv);
      EXPECT_TRUE(after == before) << "the session changed:\n" << difference(before, after);
      const std::string said = log();
      EXPECT_TRUE(said.ends_with(" => " + std::string(shell::kNoPatternShown) + "\n \n"))
          << said.substr(said.size() - std::min<std::size_t>(said.size(), 300));
    }
    const kept_state files_at_end = kept_files(w);
    EXPECT_TRUE(files_at_end == files) << "files written:\n" << difference(files, files_at_end);
  };

  {
    SCOPED_TRACE("both files unticked");
    open_xy("pbso4x.xy");
    open_xy("b.xy");
    answered(14, {"dialog \"Select files to plot\" ok check 1=0 check 2=0"});
    ASSERT_EQ(grv.pattern_counters.pattern_count, 2);
    ASSERT_TRUE(grv.trace_pattern[1] == 0 && grv.trace_pattern[2] == 0);
    const kept_state files = kept_files(w);
    // The testers' sequences, the clicks as the user gives them.
    answered(68, {refusal});
    for (const float X : {20.6f, 21.2f}) click(platform::kMouseLeftClick, X, 100);
    click(platform::kMouseRightClick, 21, 100);
    answered(46, {refusal});
    click(platform::kMouseLeftClick, 20.6f, 100);
    click(platform::kMouseRightClick, 21, 100);
    answered(47, {"message \"!No selected points !\" ok"});
    const kept_state files_after = kept_files(w);
    EXPECT_TRUE(files_after == files) << "files written:\n" << difference(files, files_after);
    refuses_every_command({});

    // pbso4x.xy ticked again: the integration acts on it.
    answered(14, {"dialog \"Select files to plot\" ok check 1=1"});
    command(68);
    EXPECT_EQ(grv.analysis_state.integration_mode, 1);
    EXPECT_TRUE(std::filesystem::exists(w + "pbso4x.INT"));
    click(platform::kMouseRightClick, 21, 100);
  }
  {
    SCOPED_TRACE("the peak list alone");
    command(18);
    open_xy("pbso4x.xy");
    answered(41, {"dialog \"\" ok", "message \"peaks have been found\" ok"});
    ASSERT_EQ(shell::found_peaks_curve(grv), 2);
    answered(14, {"dialog \"Select files to plot\" ok check 1=0"});
    ASSERT_TRUE(grv.trace_pattern[1] == 0 && grv.trace_pattern[2] == 1);
    refuses_every_command({});
    // Save peaks names the pattern searched, which stays the current one: it named the list.
    answered(42, {"save \"*\" " + w + "list.aps"});
    EXPECT_TRUE(read_text(w + "list.aps").starts_with("! data file: pbso4x.xy\n"))
        << read_text(w + "list.aps").substr(0, 80);
  }
  {
    // The points stand where a calculated curve would, after the loaded pattern; Save data writes
    // them there, as it writes every curve that stands after the loaded patterns.
    SCOPED_TRACE("the points picked alone");
    command(18);
    open_xy("pbso4x.xy");
    pick_points({20.6f, 21.2f}, 21);
    answered(14, {"dialog \"Select files to plot\" ok check 1=0"});
    ASSERT_NE(shell::picked_curve(grv, shell::kSelectedPointsTitle), 0);
    refuses_every_command({19});
  }
}

// Select files with nothing ticked draws the plot again: it left both patterns drawn, and the
// box of the next command of the current pattern, "No pattern is shown", stood over them.
TEST_F(MouseCommands, SelectFilesWithNothingTickedDrawsNoPattern) {
  start();
  save_pbso4x_and_half();
  open_xy("pbso4x.xy");
  open_xy("b.xy");
  // The segments drawn: a pattern of 6001 points draws thousands, the frame and its graduations a
  // few tens.
  const auto segments = [&] {
    std::size_t count = 0;
    for (const platform::DrawCommand& d : platform::display_list(grv.main_window.window))
      count += d.op == platform::DrawCommand::kLine;
    return count;
  };
  ASSERT_GT(segments(), 2000u);
  answered(14, {"dialog \"Select files to plot\" ok check 2=0"});
  ASSERT_GT(segments(), 2000u) << "pbso4x.xy shown alone";
  answered(14, {"dialog \"Select files to plot\" ok check 1=0"});
  EXPECT_LT(segments(), 200u) << "nothing ticked: the patterns are still drawn";
}

// A calculated curve left shown alone is the current pattern, and every command of the current
// pattern acts on it: pbso4x.xy smoothed, then unticked in Select files. Every one of them said
// "! No pattern is shown ..." while the curve stood on the screen (the profile fit refuses it in
// its own words, as it refuses every curve that is no data file's). The commands that put a curve
// of their own after the loaded patterns (the searches, the points picked, the integration's
// limits, the derivative and smoothed curves) put it after the calculated curve, which stays.
TEST_F(MouseCommands, EveryCommandOfTheCurrentPatternActsOnACalculatedCurveShownAlone) {
  start();
  const std::string w = scratch.path();
  save_pbso4x_and_half();
  struct row {
    int id;
    std::vector<std::string> answers;
    std::function<void()> before;  // none when empty
    std::function<void()> check;
  };
  const shell::pattern_counters_record& c = grv.pattern_counters;
  std::vector<float> smoothed;  // the counts of the calculated curve
  // The calculated curve stands shown in its slot, as made.
  const auto curve_stays = [&](int slot) {
    const std::size_t s = static_cast<std::size_t>(slot);
    EXPECT_EQ(grv.Titre_fichier[s], "smoothed_curve");
    EXPECT_EQ(grv.trace_pattern[s], 1);
    EXPECT_EQ(c.current_pattern, slot);
    ASSERT_EQ(grv.nombre_de_points[s], static_cast<int>(smoothed.size()));
    for (int i = 1; i <= grv.nombre_de_points[s]; ++i)
      if (grv.Y(i, slot) != smoothed[static_cast<std::size_t>(i - 1)]) {
        ADD_FAILURE() << "point " << i << " of the calculated curve changed";
        break;
      }
  };
  // The curve that the command put after the calculated curve, made on it.
  const auto curve_after = [&](const char* title) {
    const int after = shell::last_slot(grv);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(grv.Titre_fichier[static_cast<std::size_t>(after)], title);
    curve_stays(2);
  };
  const auto clicks = [&] {
    for (const float X : {20.6f, 21.2f}) click(platform::kMouseLeftClick, X, 100);
  };
  const std::string search = "message \"peaks have been found\" ok";
  const row rows[] = {
      {19, {"save \"Select a file name to save the data:\" " + w + "smoothed.xy"}, {},
       [&] {
         const std::vector<std::pair<double, double>> saved = columns(read_text(w + "smoothed.xy"));
         ASSERT_EQ(saved.size(), smoothed.size());
         EXPECT_NEAR(saved[3000].second, smoothed[3000], 0.01);
       }},
      {41, {"dialog \"\" ok", search},
       [&] {
         // A search called off leaves the calculated curve where it stood.
         answered(41, {"dialog \"\" cancel"});
         EXPECT_TRUE(c.pattern_count == 1 && c.extra_curves == 1) << "the curve stays extra";
       },
       [&] {
         EXPECT_EQ(shell::found_peaks_curve(grv), 3);
         curve_after(shell::kPeakSearchTitle);
         EXPECT_TRUE(std::filesystem::exists(w + "peak.aps"));
       }},
      {43, {"dialog \"\" ok"}, {},
       [&] {
         EXPECT_EQ(shell::found_background_curve(grv), 3);
         curve_after(shell::kBackgroundSearchTitle);
       }},
      {44, {}, {},
       [&] {
         clicks();
         curve_after(shell::kBackgroundPointsTitle);
         EXPECT_EQ(grv.analysis_state.nb_background_points, 2);
       }},
      {46, {}, {},
       [&] {
         clicks();
         curve_after(shell::kSelectedPointsTitle);
         EXPECT_EQ(grv.analysis_state.nb_selected_points, 2);
       }},
      {48,
       {"dialog \"Input parameters for DICVOL\" ok", "message \"file has been created\" ok"},
       [&] { answered(41, {"dialog \"\" ok", search}); },
       [&] {
         EXPECT_TRUE(
             read_text(w + "smoothed_curve.dic").starts_with("! DATA FILE: smoothed_curve"));
       }},
      {49,
       {"dialog \"Input parameters for TREOR\" ok", "message \"file has been created\" ok"},
       [&] { answered(41, {"dialog \"\" ok", search}); },
       [&] { EXPECT_TRUE(std::filesystem::exists(w + "smoothed_curve.inp")); }},
      {65, {}, {}, [&] { curve_after("derivative_curve"); }},
      {66, {"dialog \"\" ok edit 2=3"}, {}, [&] { curve_after("smoothed_curve"); }},
      {67, {}, {},
       [&] {
         EXPECT_NE(log().find("=> CENTROID:"), std::string::npos);
         curve_stays(2);
       }},
      {68, {}, {},
       [&] {
         clicks();
         curve_after(shell::kIntegrationLimitsTitle);
         // Its results go to the file named after it, as its DICVOL input is.
         const std::vector<std::string> lines =
             platform::split_lines(read_text(w + "smoothed_curve.INT"));
         EXPECT_EQ(lines.size(), 2u) << "the header and one integration";
         EXPECT_FALSE(std::filesystem::exists(w + "INT"));
         click(platform::kMouseRightClick, 21, 100);
       }},
      {610, {"message \"! The pattern to reload is a calculated curve\" ok"}, {},
       [&] {
         EXPECT_EQ(grv.last_outcome, shell::command_outcome::refused);
         curve_stays(2);
       }},
      {69, {"message \"! The pattern to fit is no data file's\" ok"}, {},
       [&] {
         EXPECT_EQ(grv.last_outcome, shell::command_outcome::refused);
         curve_stays(2);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("command " + std::to_string(r.id));
    command(18);
    for (const char* name : {"peak.aps", "smoothed_curve.INT", "smoothed.xy"}) std::filesystem::remove(w + name);
    open_xy("pbso4x.xy");
    answered(66, {"dialog \"\" ok edit 2=3"});
    answered(14, {"dialog \"Select files to plot\" ok check 1=0"});
    ASSERT_EQ(c.pattern_count + c.extra_curves, 2);
    smoothed.assign(&grv.Y(1, 2), &grv.Y(1, 2) + grv.nombre_de_points[2]);
    curve_stays(2);
    if (r.before) r.before();
    const std::size_t logged = log().size();
    for (const std::string& line : r.answers) platform::queue_script_line(line);
    command(r.id);
    EXPECT_EQ(platform::pending_script_entries(), 0u) << "answers left unused";
    EXPECT_EQ(log().find(shell::kNoPatternShown, logged), std::string::npos) << "refused";
    r.check();
  }
}

// The patterns are counted one way, whether or not Select files has passed over the plot: a
// calculated curve shown beside the loaded pattern it was made on, and a peak list beside it, are
// no second pattern (a calculated curve shown alone is the one pattern). pbso4x.xy smoothed, or
// searched, then Select files answered OK with every box as it stood: the peak search and the
// smoothing said "one pattern loaded alone" of the plot that they had just acted on, and the
// difference went past its own refusal to say "needs two patterns shown".
TEST_F(MouseCommands, SelectFilesCountsThePatternsShownAsTheCommandsDo) {
  start();
  save_pbso4x_and_half();
  const std::string search = "message \"peaks have been found\" ok";
  const std::string smoothing = "dialog \"\" ok edit 2=3";
  const std::string two = "message \"! The difference curve needs two patterns loaded !\" ok";
  struct row {
    const char* plot;
    std::string made;  // the answer of the command that made the curve shown beside the pattern
    int made_by, id;
    std::vector<std::string> answers;
    shell::command_outcome outcome;
  };
  const row rows[] = {
      {"a smoothed curve", smoothing, 66, 41, {"dialog \"\" ok", search},
       shell::command_outcome::done},
      {"a smoothed curve", smoothing, 66, 66, {smoothing}, shell::command_outcome::done},
      {"a smoothed curve", smoothing, 66, 62, {two}, shell::command_outcome::refused},
      {"a peak list", "dialog \"\" ok", 41, 66, {smoothing}, shell::command_outcome::done},
      {"a peak list", "dialog \"\" ok", 41, 62, {two}, shell::command_outcome::refused},
  };
  for (const row& r : rows)
    for (const bool selected : {false, true}) {
      SCOPED_TRACE(std::string(r.plot) + ", command " + std::to_string(r.id) +
                   (selected ? " after Select files" : ""));
      command(18);
      open_xy("pbso4x.xy");
      if (r.made_by == 41)
        answered(41, {r.made, search});
      else
        answered(r.made_by, {r.made});
      if (selected) answered(14, {"dialog \"Select files to plot\" ok"});
      EXPECT_EQ(grv.pattern_counters.files_read, 1);
      for (const std::string& line : r.answers) platform::queue_script_line(line);
      command(r.id);
      EXPECT_EQ(platform::pending_script_entries(), 0u) << "answers left unused";
      EXPECT_EQ(grv.last_outcome, r.outcome);
    }
}

// Points picked in d below half the wavelength (0.7703 for 1.5406) have no 2theta: DICVOL, TREOR
// and Save selected points say so, in one message, and write nothing; the offer of Reset says so
// and passes them over. DICVOL and TREOR said "!No selected peaks !" though two points were picked,
// and Save selected points wrote a .PIC of its header alone without a word.
TEST_F(MouseCommands, PointsPickedWithoutA2ThetaAreSaidSoAndNoFileIsWritten) {
  pbso4x_shown_in(53, "0.5", "3");
  const std::string w = scratch.path();
  const std::string why = kNoTwoTheta;
  pick_points({0.6f, 0.7f}, 2);
  const kept_state files = kept_files(w);
  for (const int id : {48, 49, 47}) {
    SCOPED_TRACE("command " + std::to_string(id));
    answered(id, {"message \"" + why + "\" ok"});
    EXPECT_EQ(grv.last_outcome, shell::command_outcome::refused);
  }
  const kept_state files_after = kept_files(w);
  EXPECT_TRUE(files_after == files) << "files written:\n" << difference(files, files_after);
  EXPECT_FALSE(std::filesystem::exists("pbso4x.dic") || std::filesystem::exists("pbso4x.inp"));
  const std::string warned = " => WARNING: " + why + "\n \n";
  std::size_t count = 0;
  for (std::size_t at = log().find(warned); at != std::string::npos; at = log().find(warned, at + 1))
    ++count;
  EXPECT_EQ(count, 3u) << log();
  EXPECT_EQ(grv.analysis_state.nb_selected_points, 2) << "the points stay pending";
  // Reset offers them: it says so, asks nothing, and resets.
  answered(18, {"message \"" + why + "\" ok"});
  EXPECT_EQ(grv.pattern_counters.pattern_count, 0);
}

// In 1/d, the Cobrante input holds the points that the .PIC of the same points holds: a point of
// 2theta and one below half the wavelength picked, each file lists the first alone, and the search
// program reads it back. The Cobrante input listed both (1/d 1.4, whose d of 0.714 has no 2theta).
TEST_F(MouseCommands, TheCobranteInputAndThePointsFileHoldTheSamePoints) {
  pbso4x_shown_in(55, "0.2", "1.6");
  const std::string w = scratch.path();
  pick_points({0.5f, 1.4f}, 1);

  answered(410, {"dialog \"Input parameters for Cobrante\" ok",
                 "dialog \"Input parameters for Cobrante\" ok",
                 "save \"Save as Cobrante input file\" " + w + "points.sat",
                 "message \"points.sat has been created\" ok"});
  const std::vector<std::string> sat = platform::split_lines(read_text(w + "points.sat"));
  ASSERT_GE(sat.size(), 7u);
  const float picked = grv.X(1, 2);  // the first point, where the click put it
  ASSERT_NEAR(picked, 0.5f, 0.002f);
  EXPECT_EQ(sat[2].substr(0, 5), "    1") << "NOBS: " << sat[2];
  EXPECT_EQ(sat[5], "! 1/d (A-1)");
  EXPECT_EQ(sat[6], common::fmt("(F9.5)", picked));
  EXPECT_EQ(sat[7][0], '!') << "one observed line";
  // The search program reads the file, the point with it.
  write_text(w + "enter.script", "line \n");
  {
    platform::testing::SavedEnvironment saved({"KIT_SCRIPT"});
    platform::set_environment("KIT_SCRIPT", w + "enter.script");
    ASSERT_EQ(platform::run_program({COBRANTE_PATH, "points"}, w).exit_status, 0);
  }
  const std::vector<std::string> result = platform::split_lines(read_text(w + "points.cbr"));
  const std::string echoed = common::fmt("(F6.4)", picked);
  EXPECT_TRUE(std::any_of(result.begin(), result.end(), [&](const std::string& l) {
    return l.rfind("     ", 0) == 0 && l.compare(16, echoed.size(), echoed) == 0;
  })) << read_text(w + "points.cbr");

  answered(47, {"message \"Save selected points ?\" yes", "save \"*\" " + w + "points.PIC"});
  const std::vector<std::string> pic = platform::split_lines(read_text(w + "points.PIC"));
  ASSERT_EQ(pic.size(), 3u) << read_text(w + "points.PIC");
  EXPECT_NEAR(std::stod(pic[2].substr(5)), picked, 1e-5) << pic[2];

  // The point below half the wavelength alone: the input says so, as the .PIC does, and the file
  // stays as it was.
  pick_points({1.4f}, 1);
  const std::string sat_before = read_text(w + "points.sat");
  const std::string why = kNoTwoTheta;
  answered(410, {"message \"" + why + "\" ok"});
  EXPECT_EQ(grv.last_outcome, shell::command_outcome::refused);
  answered(47, {"message \"" + why + "\" ok"});
  EXPECT_EQ(read_text(w + "points.sat"), sat_before);
  EXPECT_EQ(platform::split_lines(read_text(w + "points.PIC")).size(), 3u);
}

// Removing every point of the list, ended by the right click or by a command that finishes,
// leaves an empty list: a search's curve goes with its list (Save peaks and Save background
// points then say there is none), the fitted peaks of a fit result keep their curve without a
// point, and no point stands at X = -2e20. Every point stayed there: File infos showed the curve's
// extrema as 1e9 and -1e9, and Save peaks wrote the points as -.200000E+21.
TEST_F(PeakListCommands, RemovingEveryPointLeavesAnEmptyList) {
  struct session {
    const char* name;
    std::function<void()> make;
    int list;
    int save;             // the command that saves the list
    const char* nothing;  // what it says once the list is empty ("" for a fit result's peaks)
  };
  const std::vector<session> sessions = {
      {"the peaks of a search", [&] { search_two_peaks(); }, 2, 42, "!No automatic peaks list !"},
      {"the points of a background search", [&] { answered(43, {"dialog \"\" ok"}); }, 2, 45,
       "!No selected background points !"},
      {"a fit of the search's peaks",
       [&] {
         search_two_peaks();
         answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
       },
       5, 0, ""},
  };
  for (const session& s : sessions)
    for (const bool by_command : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (by_command ? ", ended by a command" : ", right click"));
      start_with_two_peaks();
      s.make();
      const int patterns = grv.pattern_counters.pattern_count;
      ASSERT_GT(grv.nombre_de_points[s.list], 0);
      command(412);
      const shell::plot_frame_record& f = grv.plot_frame;
      for (int clicks = 0; clicks < 100; ++clicks) {
        int i = 1;
        while (i <= grv.nombre_de_points[s.list] && grv.X(i, s.list) < -1e20f) ++i;
        if (i > grv.nombre_de_points[s.list]) break;
        click_at(grv, platform::kMouseLeftClick, grv.X(i, s.list), 0.5f * (f.y_first + f.y_last));
      }
      const bool list_goes = s.save != 0;
      if (by_command) {
        platform::queue_script_line("dialog \"*\" ok");
        if (list_goes)
          platform::queue_script_line(
              "message \"! Remove peaks/background points ended: no list left to edit !\" ok");
        command(28);
        EXPECT_EQ(platform::pending_script_entries(), 0u);
        if (!list_goes) click_at(grv, platform::kMouseRightClick, 31, 500);
      } else {
        click_at(grv, platform::kMouseRightClick, 31, 500);
      }
      EXPECT_EQ(grv.analysis_state.remove_mode, 0);
      const shell::pattern_counters_record& c = grv.pattern_counters;
      EXPECT_EQ(c.pattern_count, list_goes ? patterns - 1 : patterns);
      for (int j = 1; j <= c.pattern_count + c.extra_curves; ++j)
        for (int i = 1; i <= grv.nombre_de_points[j]; ++i)
          EXPECT_GT(grv.X(i, j), -1e20f) << "slot " << j << ", point " << i;
      EXPECT_EQ(grv.analysis_state.nb_peaks, 0);
      EXPECT_EQ(grv.analysis_state.nb_background_found, 0);
      EXPECT_EQ(grv.analysis_state.nb_fit_peaks, 0);
      if (list_goes)
        answered(s.save, {std::string("message \"") + s.nothing + "\" ok"});
      else
        EXPECT_EQ(grv.nombre_de_points[s.list], 0);
      // No extrema of a slot without points (1e9 and -1e9) in File infos.
      command(17);
      for (const std::string& line : platform::scroll_lines(grv.text_windows.file_info_window))
        EXPECT_EQ(line.find("1000000000"), std::string::npos) << line;
      TearDown();
    }
}

// Add or Remove peaks ended by its right click without a point added or removed leaves the curve
// shown after the patterns as it was: a sum made on a fit result, the first limit of an
// integration, points picked. Remove peaks dropped it.
TEST_F(PeakListCommands, AnEditEndedWithoutAPointKeepsTheCurveAfterThePatterns) {
  struct session {
    const char* name;
    std::function<void()> make;
    const char* title;  // of the curve after the patterns
  };
  const std::vector<session> sessions = {
      {"a sum made on a fit result",
       [&] {
         search_two_peaks();
         answered(69, {"dialog \"Select your diffractometer\" ok check 3=1"});
         command(61);
       },
       "summed_curve"},
      {"the first limit of an integration",
       [&] {
         search_two_peaks();
         command(68);
         click_at(grv, platform::kMouseLeftClick, 30.4f, 1500);
       },
       "integration_limits"},
      {"points picked beside a background search",
       [&] {
         answered(43, {"dialog \"\" ok"});
         command(46);
         for (const float X : {29.5f, 31.5f}) click_at(grv, platform::kMouseLeftClick, X, 1000);
         click_at(grv, platform::kMouseRightClick, 31, 500);
       },
       "selected_points"},
  };
  for (const session& s : sessions)
    for (const int id : {411, 412}) {
      SCOPED_TRACE(std::string(s.name) + ", command " + std::to_string(id));
      start_with_two_peaks();
      s.make();
      const shell::pattern_counters_record& c = grv.pattern_counters;
      const int e = c.pattern_count + 1;
      ASSERT_EQ(c.extra_curves, 1);
      ASSERT_EQ(grv.Titre_fichier[e], s.title);
      std::vector<std::pair<float, float>> points;
      for (int i = 1; i <= grv.nombre_de_points[e]; ++i) points.emplace_back(grv.X(i, e), grv.Y(i, e));
      command(id);
      click_at(grv, platform::kMouseRightClick, 31, 500);
      EXPECT_EQ(grv.analysis_state.add_mode + grv.analysis_state.remove_mode, 0);
      EXPECT_EQ(c.pattern_count + 1, e);
      EXPECT_EQ(c.extra_curves, 1);
      EXPECT_EQ(grv.Titre_fichier[e], s.title);
      std::vector<std::pair<float, float>> now;
      for (int i = 1; i <= grv.nombre_de_points[e]; ++i) now.emplace_back(grv.X(i, e), grv.Y(i, e));
      EXPECT_EQ(now, points);
      TearDown();
    }
}

// Points picked go on the series that the slot after the loaded patterns shows; once another
// curve took that slot (a sum, the curve of a background search), the next point starts a new
// series from 1. They went on from the old count: the new point was stored after that many points
// of the sum (or of whatever the slot held), which were then shown and saved as picked points.
TEST_F(PeakListCommands, APickAfterACurveTookTheSlotStartsANewSeries) {
  const std::string second = scratch.path() + "second.xy";
  struct session {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<session> sessions = {
      {"points picked on two patterns, then their sum",
       [&] {
         load_pattern_text(grv, second, two_peak_pattern_text(1, 0.5));
         command(44);
         for (const float X : {29.5f, 31.5f}) click_at(grv, platform::kMouseLeftClick, X, 1000);
         click_at(grv, platform::kMouseRightClick, 31, 1000);
         command(61);
         ASSERT_EQ(grv.Titre_fichier[3], "summed_curve");
       }},
      {"a background search", [&] { answered(43, {"dialog \"\" ok"}); }},
  };
  for (const session& s : sessions) {
    SCOPED_TRACE(s.name);
    start_with_two_peaks();
    s.make();
    const int e = grv.pattern_counters.pattern_count + 1;
    command(44);
    click_at(grv, platform::kMouseLeftClick, 30.4f, 1200);
    click_at(grv, platform::kMouseRightClick, 31, 1000);
    EXPECT_EQ(grv.analysis_state.nb_background_points, 1);
    EXPECT_EQ(grv.Titre_fichier[e], "background_points");
    ASSERT_EQ(grv.nombre_de_points[e], 1);
    EXPECT_NEAR(grv.X(1, e), 30.4f, 0.01f);
    EXPECT_NEAR(grv.Y(1, e), 1200, 10);
    const platform::Window listed = grv.text_windows.background_points_window;
    ASSERT_TRUE(platform::window_is_open(listed));
    const std::vector<std::string> lines = platform::scroll_lines(listed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 4), "   1");
    TearDown();
  }
}

// A new curve after a background search leaves its list to Add and Remove (the count that the
// new curve sets is 1): a point added goes beside every point of the list, in the X space shown.
// One added point after a derivative left the background curve with 2 of its points; in d, the
// list went back to its 2theta values beside the point added in d.
TEST_F(PeakListCommands, APointAddedToTheBackgroundListAfterANewCurveKeepsEveryPoint) {
  struct session {
    const char* name;
    int x_space;
    const char* question;  // of the change of X space
  };
  const session sessions[] = {
      {"a derivative in 2theta", 1, ""},
      {"a derivative in d", 3, "dialog \"Enter wavelength\" ok edit 2=1.5406"},
  };
  for (const session& s : sessions) {
    SCOPED_TRACE(s.name);
    start_with_two_peaks();
    answered(43, {"dialog \"\" ok"});
    if (s.x_space != 1) answered(50 + s.x_space, {s.question});
    std::vector<float> list;
    for (int i = 1; i <= grv.nombre_de_points[2]; ++i) list.push_back(grv.X(i, 2));
    ASSERT_GT(list.size(), 4u);
    command(65);
    ASSERT_EQ(grv.pattern_counters.extra_curves, 1);
    const shell::plot_frame_record& f = grv.plot_frame;
    const float X = 0.5f * (grv.X(1, 2) + grv.X(2, 2)), Y = 0.5f * (f.y_first + f.y_last);
    command(411);
    click_at(grv, platform::kMouseLeftClick, X, Y);
    click_at(grv, platform::kMouseRightClick, X, Y);
    list.push_back(X);
    std::vector<float> shown;
    for (int i = 1; i <= grv.nombre_de_points[2]; ++i) shown.push_back(grv.X(i, 2));
    ASSERT_EQ(shown.size(), list.size());
    std::sort(list.begin(), list.end());
    std::sort(shown.begin(), shown.end());
    for (std::size_t k = 0; k < list.size(); ++k)
      EXPECT_NEAR(shown[k], list[k], 0.002f * std::fabs(list[k])) << "point " << k + 1;
    EXPECT_EQ(grv.analysis_state.nb_background_found, static_cast<int>(list.size()));
    TearDown();
  }
}

// The commands that save or write the points picked with the mouse, the peaks or the background
// points of a search (42 Save peaks, 45 Save background points, 47 Save selected points, 48 and 49
// the DICVOL and TREOR input, 410 the Cobrante input), and the offers to save pending points (on
// Reset, on Select background points and Select points, on quitting), take those points by what
// they are: the curve that the pick mode made, or the search's list. They took the slot after the
// loaded patterns (or the last slot) whatever it held: after two points picked on two patterns and
// their sum, the sum's 601 points were written as the selected or background points, and the
// input files of DICVOL, TREOR and Cobrante took the sum's abscissae; after a peak search and the
// first limit of an integration the limit was saved as the peaks. Where the points are no longer
// there, or there are none, the commands say so (the offers ask nothing), write nothing and leave
// the slots and the counts as they were.
TEST_F(PeakListCommands, SavedPointsAreThePicksOrTheSearchListAndNothingElse) {
  struct session {
    const char* name;
    std::function<void()> make;
    // The slot of the points each command takes; 0 for none.
    int peaks;       // 42, and 48 and 49 (the automatic list)
    int background;  // 45, and the offers of background points
    int points;      // 47, 410, the offers of selected points, and 48 and 49 without a list
  };
  const std::string second = scratch.path() + "second.xy";
  const auto pick = [&](int id) {
    command(id);
    const shell::plot_frame_record& f = grv.plot_frame;
    const float Y = 0.5f * (f.y_first + f.y_last);
    for (const float X : {29.5f, 31.5f}) click_at(grv, platform::kMouseLeftClick, X, Y);
    click_at(grv, platform::kMouseRightClick, 31, Y);
  };
  const auto load_second = [&] { load_pattern_text(grv, second, two_peak_pattern_text(1, 0.5)); };
  const std::vector<session> sessions = {
      {"points picked", [&] { pick(46); }, 0, 0, 2},
      {"background points picked", [&] { pick(44); }, 0, 2, 0},
      {"a peak search", [&] { search_two_peaks(); }, 2, 0, 0},
      {"a background search", [&] { answered(43, {"dialog \"\" ok"}); }, 0, 2, 0},
      {"points picked on two patterns, then their sum",
       [&] {
         load_second();
         pick(46);
         command(61);
       },
       0, 0, 0},
      {"points picked on two patterns, then their difference",
       [&] {
         load_second();
         pick(46);
         answered(62, {"dialog \"- Difference curve -\" ok"});
       },
       0, 0, 0},
      {"points picked, then a derivative",
       [&] {
         pick(46);
         command(65);
       },
       0, 0, 0},
      {"background points picked on two patterns, then their sum",
       [&] {
         load_second();
         pick(44);
         command(61);
       },
       0, 0, 0},
      {"a peak search, then a derivative",
       [&] {
         search_two_peaks();
         command(65);
       },
       0, 0, 0},
      {"a background search, then a derivative",
       [&] {
         answered(43, {"dialog \"\" ok"});
         command(65);
       },
       0, 2, 0},
      {"a peak search, then the first limit of an integration",
       [&] {
         search_two_peaks();
         command(68);
         click_at(grv, platform::kMouseLeftClick, 30.5f, 500);
       },
       2, 0, 0},
      {"points picked with no slot free for them",
       [&] {
         grv.pattern_counters.free_slot = 0;
         pick(46);
       },
       0, 0, 0},
  };

  // Each slot shown, with its title and points.
  struct slot_view {
    std::string title;
    std::vector<std::pair<float, float>> points;
    bool operator==(const slot_view&) const = default;
  };
  const auto view = [&] {
    const shell::pattern_counters_record& c = grv.pattern_counters;
    std::vector<slot_view> v;
    for (int j = 1; j <= c.pattern_count + c.extra_curves; ++j) {
      v.push_back({grv.Titre_fichier[j], {}});
      for (int i = 1; i <= grv.nombre_de_points[j]; ++i)
        v.back().points.emplace_back(grv.X(i, j), grv.Y(i, j));
    }
    return v;
  };
  // The numbers of the lines of a file from line `first` (from 0) up to a blank line, field
  // `field` of each (from 0; -1 the last).
  const auto column = [](const std::string& path, std::size_t first, int field) {
    std::vector<double> values;
    const std::vector<std::string> lines = platform::split_lines(read_text(path));
    for (std::size_t k = first; k < lines.size(); ++k) {
      std::vector<double> numbers;
      double x = 0;
      int used = 0;
      for (const char* at = lines[k].c_str(); std::sscanf(at, "%lf%n", &x, &used) == 1; at += used)
        numbers.push_back(x);
      if (numbers.empty()) break;
      values.push_back(field < 0 ? numbers.back() : numbers.at(static_cast<std::size_t>(field)));
    }
    return values;
  };
  const auto expect_values = [](const std::vector<double>& got, const std::vector<float>& want,
                                const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], want[i], 2e-4 + 1e-6 * std::fabs(want[i])) << what << ", point " << i + 1;
  };

  const std::string aps = scratch.path() + "peaks.aps", bgr = scratch.path() + "points.bgr",
                    pic = scratch.path() + "points.pic", sat = scratch.path() + "points.sat",
                    dic = scratch.path() + "pattern.dic", inp = scratch.path() + "pattern.inp";
  // The commands; the offers run from a command, or from the close request.
  const std::vector<int> commands = {42, 45, 47, 48, 49, 410, 18, 44, 46, 0};
  for (const session& s : sessions) {
    for (const int id : commands) {
      SCOPED_TRACE(std::string(s.name) + ", " + (id != 0 ? "command " + std::to_string(id) : "quit"));
      SetUp();
      start();
      for (const std::string& file : {aps, bgr, pic, sat, dic, inp}) std::filesystem::remove(file);
      load_two_peak_pattern(grv, scratch.path() + "pattern.xy");
      s.make();
      plot::redraw_plot(grv);
      ASSERT_EQ(platform::pending_script_entries(), 0u);
      const std::vector<slot_view> was = view();
      const shell::analysis_state_record before = grv.analysis_state;
      // What each slot taken holds.
      const auto xs = [&](int j) {
        std::vector<float> x;
        for (int i = 1; i <= grv.nombre_de_points[j]; ++i) x.push_back(grv.X(i, j));
        return x;
      };
      const auto ys = [&](int j) {
        std::vector<float> y;
        for (int i = 1; i <= grv.nombre_de_points[j]; ++i) y.push_back(grv.Y(i, j));
        return y;
      };
      const std::vector<float> peak_x = s.peaks != 0 ? xs(s.peaks) : std::vector<float>{};
      const std::vector<float> peak_y = s.peaks != 0 ? ys(s.peaks) : std::vector<float>{};
      const std::vector<float> background_x =
          s.background != 0 ? xs(s.background) : std::vector<float>{};
      const std::vector<float> background_y =
          s.background != 0 ? ys(s.background) : std::vector<float>{};
      const std::vector<float> point_x = s.points != 0 ? xs(s.points) : std::vector<float>{};
      const std::vector<float> point_y = s.points != 0 ? ys(s.points) : std::vector<float>{};
      const std::vector<float>& listed = s.peaks != 0 ? peak_x : point_x;

      // The answers: the questions each case asks, then a last entry that nothing must take.
      const auto offer_background = [&] {
        if (s.background == 0) return;
        platform::queue_script_line("message \"Save background points ?\" yes");
        platform::queue_script_line("save \"*\" " + bgr);
      };
      const auto offer_points = [&] {
        if (s.points == 0) return;
        platform::queue_script_line("message \"Save selected points ?\" yes");
        platform::queue_script_line("save \"*\" " + pic);
      };
      bool nothing = false;  // the command says there is nothing to save, or does nothing
      switch (id) {
        case 42:
          if (s.peaks != 0) platform::queue_script_line("save \"*\" " + aps);
          else platform::queue_script_line("message \"!No automatic peaks list !\" ok");
          nothing = s.peaks == 0;
          break;
        case 45:
          offer_background();
          if (s.background == 0)
            platform::queue_script_line("message \"!No selected background points !\" ok");
          nothing = s.background == 0;
          break;
        case 47:
          offer_points();
          if (s.points == 0) platform::queue_script_line("message \"!No selected points !\" ok");
          nothing = s.points == 0;
          break;
        case 48:
        case 49:
          if (listed.empty()) {
            platform::queue_script_line("message \"!No selected peaks !\" ok");
          } else {
            platform::queue_script_line(id == 48 ? "dialog \"Input parameters for DICVOL\" ok"
                                                 : "dialog \"Input parameters for TREOR\" ok");
            platform::queue_script_line(std::string("message \"pattern.") +
                                        (id == 48 ? "dic" : "inp") + " file has been created\" ok");
          }
          nothing = listed.empty();
          break;
        case 410:
          if (s.points == 0) {
            platform::queue_script_line("message \"!No selected points !\" ok");
          } else {
            platform::queue_script_line("dialog \"Input parameters for Cobrante\" ok check 11=1");
            platform::queue_script_line("dialog \"Input parameters for Cobrante\" ok");
            platform::queue_script_line("save \"Save as Cobrante input file\" " + sat);
            platform::queue_script_line("message \"points.sat has been created\" ok");
          }
          nothing = s.points == 0;
          break;
        case 18:
          offer_background();
          offer_points();
          // Reset takes away the data of a mouse mode in force, which ends and says so.
          if (grv.analysis_state.integration_mode != 0)
            platform::queue_script_line("message \"! Integration ended\" ok");
          break;
        case 44:
          offer_points();
          break;
        case 46:
          offer_background();
          break;
        default:
          platform::queue_script_line("message \"Do you really want to quit Graventa?\" yes");
          offer_background();
          offer_points();
          break;
      }
      platform::queue_script_line("message \"nothing more is asked\" ok");
      try {
        if (id != 0)
          command(id);
        else
          EXPECT_EQ(confirm_quit(grv, grv.main_window.window), 1);
      } catch (const platform::FatalStop& e) {
        ADD_FAILURE() << e.what();
      }
      EXPECT_EQ(platform::pending_script_entries(), 1u) << "every answer taken, nothing more asked";

      // What was written, and what was not.
      const bool offers_background = id == 45 || id == 18 || id == 46 || id == 0;
      const bool offers_points = id == 47 || id == 18 || id == 44 || id == 0;
      if (id == 42 && s.peaks != 0) {
        expect_values(column(aps, 3, 0), peak_x, "the peak positions");
        expect_values(column(aps, 3, 1), peak_y, "the peak intensities");
      } else {
        EXPECT_FALSE(std::filesystem::exists(aps));
      }
      if (offers_background && s.background != 0) {
        expect_values(column(bgr, 2, 0), background_x, "the background positions");
        expect_values(column(bgr, 2, 1), background_y, "the background intensities");
      } else {
        EXPECT_FALSE(std::filesystem::exists(bgr));
      }
      if (offers_points && s.points != 0) {
        expect_values(column(pic, 2, 1), point_x, "the selected positions");
        expect_values(column(pic, 2, -1), point_y, "the selected intensities");
      } else {
        EXPECT_FALSE(std::filesystem::exists(pic));
      }
      if (id == 48 && !listed.empty()) {
        expect_values(column(dic, 7, 0), listed, "the DICVOL positions");
      } else {
        EXPECT_FALSE(std::filesystem::exists(dic));
      }
      if (id == 49 && !listed.empty()) {
        expect_values(column(inp, 1, 0), listed, "the TREOR positions");
      } else {
        EXPECT_FALSE(std::filesystem::exists(inp));
      }
      if (id == 410 && s.points != 0) {
        expect_values(column(sat, 6, 0), point_x, "the Cobrante positions");
      } else {
        EXPECT_FALSE(std::filesystem::exists(sat));
      }

      // The slots as they were (Reset empties them); where nothing was to be saved, the counts too.
      if (id != 18) {
        EXPECT_TRUE(view() == was) << "the slots changed";
      }
      if (nothing) {
        const shell::analysis_state_record& a = grv.analysis_state;
        EXPECT_EQ(a.nb_background_points, before.nb_background_points);
        EXPECT_EQ(a.nb_selected_points, before.nb_selected_points);
        EXPECT_EQ(a.nb_peaks, before.nb_peaks);
        EXPECT_EQ(a.nb_background_found, before.nb_background_found);
      }
      TearDown();
    }
  }
}

}  // namespace
}  // namespace plotter::app
