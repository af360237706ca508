// What a slot owns stays its own through the commands a user gives: its abscissae and wavelength
// through the changes of X space while it is hidden, a new file's slot without the values of the
// pattern that stood there, the curves made on a profile file with the wavelength it is reloaded
// with, a point at X = 0 where the data run through it, and no file written with a point that
// has no abscissa in the X space shown. A file of several intensity columns, which takes every
// slot from the first, comes the same over anything loaded before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "platform/kit_script.h"
#include "plotter/app/tests/app_testing.h"

namespace plotter::app {
namespace {

using namespace plotter::app::testing;

constexpr double kCopper = 1.5406;  // angstrom

double bragg_d(double two_theta, double lambda) {
  return lambda / (2 * std::sin(two_theta * std::numbers::pi / 360));
}
double bragg_q(double two_theta, double lambda) {
  return 2 * std::numbers::pi / bragg_d(two_theta, lambda);
}

// Lines of X and Y for the abscissae first, first + step, ..., last (each written from a whole
// number of steps, so that 0 is written 0.0000).
std::string xy_text(int first_step, int last_step, double step) {
  std::string text;
  char line[64];
  for (int i = first_step; i <= last_step; ++i) {
    const double x = i * step;
    std::snprintf(line, sizeof line, "%.4f %.3f\n", x, 100 + 50 * std::exp(-x * x / 0.01));
    text += line;
  }
  return text;
}

// A profile file in the compact layout of 41 points from 20 to 40 degrees, three reflections at
// 25, 30.2 and 36 degrees, of the wavelength given.
const std::vector<float> kTicks = {25.0f, 30.2f, 36.0f};
std::string profile_text(double lambda) {
  using common::fmt;
  std::vector<float> yobs, ycalc;
  for (int i = 0; i <= 40; ++i) {
    const double x = 20 + 0.5 * i;
    double y = 100;
    for (const float t : kTicks) y += 900 * std::exp(-(x - t) * (x - t) / 0.5);
    yobs.push_back(static_cast<float>(std::round(y)));
    ycalc.push_back(static_cast<float>(std::round(y * 0.97)));
  }
  const auto code = [](int h, int k, int l) {
    return 9 * (1 << 24) + (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
  };
  return " A profile file\n3111   1.0000   0.0500\n" +
         fmt("(2F8.3,F8.5,2I8)", 40.0, 20.0, 0.5, 8, 0) + "\n" +
         fmt("(I3,I7,5F10.5)", 1, 41, lambda, lambda, 0.0, 0.0, 0.0) + "\n" +
         fmt("(8I5,8I3)", 3, 0) + "\n" + fmt("(8(F7.0,1X))", yobs) + "\n" +
         fmt("(8(F7.0,1X))", ycalc) + "\n" +
         fmt("(8I10)", code(1, 1, 0), code(1, 1, 1), code(2, 0, 0)) + "\n" +
         fmt("(10F8.3)", kTicks) + "\n" + fmt("(I8)", 0) + "\n";
}

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What opening the file of three columns leaves, as a user sees it.
struct left_by_columns {
  std::string opening;  // "" when the file was opened and its columns asked for, else what was not
  std::vector<std::string> file_infos;
  std::string plot_file;  // the plot saved then
  std::string drawing;    // the main window
  std::string toolbar;    // the groups of buttons shown
  std::string reload;     // "" when Reload data file read the file again, else what went wrong
};

class SlotValues;

// One row of the table: a name and what a user does, with what must come of it.
struct row {
  const char* name;
  void (*run)(SlotValues& t);
};
void PrintTo(const row& r, std::ostream* os) { *os << r.name; }

class SlotValues : public ProgramTest, public ::testing::WithParamInterface<row> {
 public:
  using ProgramTest::answered;
  using ProgramTest::command;
  using ProgramTest::grv;

  std::string path(const std::string& name) { return scratch.path() + name; }

  // Two patterns of 2theta 10 to 160 degrees, the second hidden with Select files.
  void two_patterns_the_second_hidden() {
    load_pattern_text(grv, path("a.xy"), xy_text(20, 320, 0.5));
    load_pattern_text(grv, path("b.xy"), xy_text(20, 320, 0.5));
    answered(14, {"dialog \"Select files to plot -\" ok check 2=0"});
    ASSERT_EQ(grv.trace_pattern[2], 0);
  }
  // The text loaded as times of flight or as energies, and shown in Q with the p1 answered.
  void in_q_with_p1(const std::string& name, const std::string& text, bool time_of_flight,
                    const std::string& p1) {
    load_pattern_text(grv, path(name), text);
    grv.reflection_state.cw_data = 0;
    (time_of_flight ? grv.reflection_state.tof_data : grv.reflection_state.energy_data) = 1;
    answered(52, {"dialog \"Enter p1 coefficient\" ok edit 2=" + p1});
  }
  // The answer to the question for a wavelength.
  static std::string answer(double lambda) {
    return "dialog \"Enter wavelength\" ok edit 2=" + std::to_string(lambda);
  }
  // Every point of slot j against f of the abscissa of its file.
  void expect_points(int j, const std::function<double(double)>& f, const std::string& what) {
    ASSERT_EQ(grv.nombre_de_points[j], 301) << what;
    for (int i = 1; i <= 301; ++i) {
      const double expected = f(0.5 * (19 + i));
      ASSERT_NEAR(grv.X(i, j), expected, 2e-6 * std::fabs(expected)) << what << ", point " << i;
    }
  }

  // The one data file loaded saved as X and Y columns (save Zuz file) under the name: the text
  // written.
  std::string saved(const std::string& name) {
    answered(19, {"save \"Select a file name to save the data:\" " + path(name)});
    return read_text(path(name));
  }
  // The file saved before and after it goes from the raw space through Q to each other space
  // and back (the coefficient answered at the first question): "" when every text is the first.
  std::string through_every_space_and_back(const std::string& coefficient_answer) {
    const std::string before = saved("before.xy");
    if (platform::split_lines(before).size() < 2) return "nothing saved";
    answered(52, {coefficient_answer});
    for (int space : {52, 53, 54, 55}) {
      if (space != 52) answered(52, {});
      answered(space, {});
      answered(51, {});
      const std::string name = "after_" + std::to_string(space) + ".xy";
      const std::string wrong = first_difference(saved(name), before);
      if (!wrong.empty()) return "back from X space " + std::to_string(space - 50) + ", " + wrong;
    }
    return "";
  }

  // The command with the answers queued: "" when it asked them all, else what went wrong.
  std::string run(int id, const std::vector<std::string>& answers) {
    for (const std::string& line : answers) platform::queue_script_line(line);
    std::string wrong;
    try {
      command(id);
    } catch (const platform::FatalStop& stop) {
      wrong = stop.what();
    }
    const std::size_t left = platform::pending_script_entries();
    platform::kit_script().reset();
    if (wrong.empty() && left != 0) wrong = std::to_string(left) + " answers not asked";
    return wrong;
  }

  // Open data file with the format, the file taken from the scratch folder.
  void open(const std::string& name, int format) {
    answered(11, {"dialog \"Format of the data file\" ok check " + std::to_string(format + 2) + "=1",
                  "open \"Select a data file:\" " + path(name)});
  }

  // Opens the file of three columns (2theta 10 to 160 degrees, three intensities a point) and
  // notes what it leaves.
  left_by_columns open_columns() {
    return open_every_slot("columns.xy", shell::kFormatXY, {"dialog \"Select columns to plot -\" ok"});
  }
  // Opens the counter file (70 counters) and notes what it leaves.
  left_by_columns open_counters() { return open_every_slot("counters.mcd", shell::kFormatCounterFile); }
  // The file that the test opens over each set-up: the counter file, else the file of columns.
  bool counters = false;
  left_by_columns open_the_file() { return counters ? open_counters() : open_columns(); }

  // Opens a file that takes every slot from the first, of the format, the questions after the
  // file chooser answered, and notes what it leaves.
  left_by_columns open_every_slot(const std::string& name, int format,
                                  const std::vector<std::string>& then = {}) {
    left_by_columns left;
    std::vector<std::string> answers = {
        "dialog \"Format of the data file\" ok check " + std::to_string(format + 2) + "=1",
        "open \"Select a data file:\" " + path(name)};
    answers.insert(answers.end(), then.begin(), then.end());
    left.opening = run(11, answers);
    command(17);
    left.file_infos = platform::scroll_lines(grv.text_windows.file_info_window);
    const std::string plot = path(name + ".grv");
    std::filesystem::remove(plot);
    answered(111, {"save \"*\" " + plot, "message \"file has been created\" ok"});
    left.plot_file = read_text(plot);
    left.drawing = platform::dump_display_list(grv.main_window.window);
    const shell::plot_frame_record& f = grv.plot_frame;
    left.toolbar = "navigation " + std::to_string(f.navigation_buttons_shown) + ", reflections " +
                   std::to_string(f.hkl_buttons_shown) + ", profile files " +
                   std::to_string(f.prf_buttons_shown);
    left.reload = run(610, then);
    if (left.reload.empty() && grv.Nom_fichier[1] != path(name))
      left.reload = "slot 1 holds " + grv.Nom_fichier[1];
    return left;
  }
  // The main window's drawing.
  std::string drawing() { return platform::dump_display_list(grv.main_window.window); }

  // The file of the test opened after the set-up of the row leaves what it leaves alone.
  void expect_the_same_over_the_row(const left_by_columns& alone) {
    command(18);
    GetParam().run(*this);
    const left_by_columns over = open_the_file();
    EXPECT_EQ(over.opening, "");
    EXPECT_EQ(over.file_infos, alone.file_infos);
    EXPECT_EQ(first_difference(over.plot_file, alone.plot_file), "") << "the plot file";
    EXPECT_EQ(first_difference(over.drawing, alone.drawing), "") << "the drawing";
    EXPECT_EQ(over.toolbar, alone.toolbar);
    EXPECT_EQ(over.reload, "");
  }
};

const row kRows[] = {
    // Hidden while the X space changes, it is asked its own wavelength and converted: shown
    // again in d it stands in d, and back in 2theta it is at its file's angles. It stayed in
    // 2theta, and back in 2theta was asked a wavelength and taken as d.
    {"a hidden pattern through d and back",
     [](SlotValues& t) {
       t.two_patterns_the_second_hidden();
       t.answered(53, {SlotValues::answer(kCopper), SlotValues::answer(kCopper)});
       t.answered(14, {"dialog \"Select files to plot -\" ok check 2=1"});
       t.expect_points(2, [](double x) { return bragg_d(x, kCopper); }, "shown again in d");
       t.answered(51, {});
       t.expect_points(2, [](double x) { return x; }, "back in 2theta");
     }},
    // File infos lists the hidden pattern's own range, not 1e9 and -1e9.
    {"File infos of a hidden pattern",
     [](SlotValues& t) {
       t.two_patterns_the_second_hidden();
       t.answered(17, {});
       const std::vector<std::string> lines =
           platform::scroll_lines(t.grv.text_windows.file_info_window);
       ASSERT_EQ(lines.size(), 4u);
       std::istringstream fields(lines[3].substr(lines[3].size() - 68));
       double ymin = 0, ymax = 0, xmin = 0, xmax = 0;
       fields >> ymin >> ymax >> xmin >> xmax;
       EXPECT_DOUBLE_EQ(xmin, 10.0) << lines[3];
       EXPECT_DOUBLE_EQ(xmax, 160.0) << lines[3];
       EXPECT_NEAR(ymin, 100.0, 1e-3) << lines[3];
     }},
    // A file of three intensity columns opened over a pattern whose wavelength was given:
    // each column is asked its own. The first column took the pattern's.
    {"a multicolumn file over a pattern with a wavelength",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5));
       t.answered(53, {SlotValues::answer(kCopper)});
       t.answered(51, {});
       std::string text;
       for (int i = 20; i <= 320; ++i) text += std::to_string(0.5 * i) + " 10 20 30\n";
       write_text(t.path("columns.xy"), text);
       t.answered(11, {"dialog \"Format of the data file\" ok check 3=1",
                       "open \"Select a data file:\" " + t.path("columns.xy"),
                       "dialog \"Select columns to plot -\" ok"});
       ASSERT_EQ(t.grv.pattern_counters.pattern_count, 3);
       t.answered(53, {SlotValues::answer(1.0), SlotValues::answer(1.2), SlotValues::answer(1.4)});
       const double lambdas[] = {1.0, 1.2, 1.4};
       for (int j = 1; j <= 3; ++j)
         t.expect_points(j, [&](double x) { return bragg_d(x, lambdas[j - 1]); },
                         "column " + std::to_string(j));
     }},
    // The sum of two patterns hidden with Select files, then a file opened: it takes the slot
    // of the sum, and comes shown as a file opened does. It came hidden.
    {"a file opened where a hidden sum stood",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5));
       load_pattern_text(t.grv, t.path("b.xy"), xy_text(20, 320, 0.5));
       t.command(61);
       ASSERT_EQ(t.grv.pattern_counters.extra_curves, 1);
       t.answered(14, {"dialog \"Select files to plot -\" ok check 3=0"});
       write_text(t.path("c.xy"), xy_text(20, 320, 0.5));
       t.open("c.xy", shell::kFormatXY);
       ASSERT_EQ(t.grv.pattern_counters.pattern_count, 3);
       EXPECT_EQ(t.grv.Titre_fichier[3], "c.xy");
       EXPECT_EQ(t.grv.trace_pattern[3], 1);
     }},
    // Four patterns drawn with a marker, size and colour chosen for all, then a file of three
    // intensity columns, and a file opened after it in the slot of the fourth pattern: each
    // takes its own drawing style, and the plot is that of the two files opened after Reset.
    // The columns and the file took the filled circles of size 3 and the red of the patterns
    // that stood in their slots.
    {"files opened where patterns of a style chosen stood",
     [](SlotValues& t) {
       std::string text;
       for (int i = 20; i <= 320; ++i) text += std::to_string(0.5 * i) + " 10 20 30\n";
       write_text(t.path("columns.xy"), text);
       write_text(t.path("d.xy"), xy_text(20, 320, 0.5));
       const auto columns_then_a_file = [&] {
         t.answered(11, {"dialog \"Format of the data file\" ok check 3=1",
                         "open \"Select a data file:\" " + t.path("columns.xy"),
                         "dialog \"Select columns to plot -\" ok"});
         t.open("d.xy", shell::kFormatXY);
         ASSERT_EQ(t.grv.pattern_counters.pattern_count, 4);
       };
       columns_then_a_file();
       const std::string after_reset = t.drawing();
       t.command(18);
       for (const char* name : {"a.xy", "b.xy", "c.xy", "e.xy"})
         load_pattern_text(t.grv, t.path(name), xy_text(20, 320, 0.5));
       t.answered(34, {"dialog \"Select marker\" ok",
                       "dialog \"Same marker for all curves\" ok check 6=1 select 12=4"});
       t.answered(33, {"dialog \"Select color\" ok", "colour \"Select color for all curves\" 255"});
       ASSERT_EQ(t.grv.marker_type[4], 5);
       columns_then_a_file();
       EXPECT_EQ(first_difference(t.drawing(), after_reset), "");
     }},
    // Points every 0.01 degree from -1 to 1: a first click at -0.005 takes the point before
    // it, -0.01 (guide 6.8), a second at 0.495 the point after it, 0.5. The point at 0 was
    // passed over: the first limit was 0.00.
    {"an integration through 0",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("zero.xy"), xy_text(-100, 100, 0.01));
       t.command(68);
       click_at(t.grv, platform::kMouseLeftClick, -0.005f, 110);
       click_at(t.grv, platform::kMouseLeftClick, 0.495f, 110);
       const std::vector<std::string> lines = platform::split_lines(read_text(t.path("zero.INT")));
       ASSERT_EQ(lines.size(), 2u);
       double low = 0, high = 0;
       ASSERT_EQ(std::sscanf(lines[1].c_str(), "%lf %lf", &low, &high), 2) << lines[1];
       EXPECT_DOUBLE_EQ(low, -0.01) << lines[1];
       EXPECT_DOUBLE_EQ(high, 0.5) << lines[1];
       click_at(t.grv, platform::kMouseRightClick, 0, 110);
     }},
    // The reflection at 30.2 degrees picked in Q, the file reloaded with another wavelength:
    // the point stands at the Q of 30.2 degrees with it, as the file's own curves do, and
    // back in 2theta at 30.2. It stayed at the Q of the first wavelength.
    {"a point picked on a profile file reloaded with another wavelength",
     [](SlotValues& t) {
       write_text(t.path("job.prf"), profile_text(kCopper));
       t.answered(11, {"dialog \"Format of the data file\" ok check 13=1",
                       "open \"Select a data file:\" " + t.path("job.prf")});
       t.answered(52, {});
       click_at(t.grv, platform::kMouseLeftClick, t.grv.X(2, 4), t.grv.Y(2, 4));
       ASSERT_EQ(t.grv.pattern_counters.extra_curves, 1);
       ASSERT_NEAR(t.grv.X(1, 5), bragg_q(30.2, kCopper), 1e-5);
       write_text(t.path("job.prf"), profile_text(0.7093));
       t.answered(73, {});
       EXPECT_NEAR(t.grv.X(2, 4), bragg_q(30.2, 0.7093), 1e-5) << "the file's own tick";
       EXPECT_NEAR(t.grv.X(1, 5), bragg_q(30.2, 0.7093), 1e-5) << "the point picked on it";
       t.answered(51, {});
       EXPECT_NEAR(t.grv.X(1, 5), 30.2, 1e-4) << "back in 2theta";
     }},
    // Points every 0.01 degree from -1 to 1, to d and back: each comes back at its file's
    // angle. The 21 points from -0.10 to 0.10 came back at 0.89162 (d was 99 there), and the
    // multicolumn file in d wrote them at 99: it writes each at its own d and leaves out the
    // angle 0, which has none.
    {"2theta through 0 to d and back",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("zero.xy"), xy_text(-100, 100, 0.01));
       t.answered(53, {SlotValues::answer(kCopper)});
       EXPECT_TRUE(std::isnan(t.grv.X(101, 1)));
       t.answered(110, {"dialog \"Select X and Y columns to save:\" ok",
                        "save \"*\" " + t.path("columns.xyn"), "message \"The multicolumns\" ok"});
       const std::vector<std::string> lines =
           platform::split_lines(read_text(t.path("columns.xyn")));
       ASSERT_EQ(lines.size(), 202u);
       double x = 0, y = 0;
       ASSERT_EQ(std::sscanf(lines[101].c_str(), "%lf %lf", &x, &y), 2) << lines[101];
       EXPECT_NEAR(x, bragg_d(-0.01, kCopper), 1e-3) << lines[101];
       ASSERT_EQ(std::sscanf(lines[102].c_str(), "%lf %lf", &x, &y), 2) << lines[102];
       EXPECT_NEAR(x, bragg_d(0.01, kCopper), 1e-3) << lines[102];
       t.answered(51, {});
       for (int i = 1; i <= 201; ++i)
         ASSERT_NEAR(t.grv.X(i, 1), 0.01 * (i - 101), 1e-6) << "point " << i;
       EXPECT_EQ(t.grv.X(101, 1), 0.0f);
     }},
    // Times of flight from t = 0 to Q and back: the point at 0 comes back at 0. It stayed
    // without abscissa for the rest of the session.
    {"times of flight from 0 to Q and back",
     [](SlotValues& t) {
       t.in_q_with_p1("tof.xy", "0 50\n1000 60\n2000 70\n", true, "5000");
       t.answered(51, {});
       EXPECT_EQ(t.grv.X(1, 1), 0.0f);
       EXPECT_EQ(t.grv.X(3, 1), 2000.0f);
     }},
    // Energies from 0 keV, through Q then d, and back: the point at 0 comes back at 0. It came
    // back at 0.30303 keV (p1 / 99).
    {"energies from 0 through Q and d and back",
     [](SlotValues& t) {
       t.in_q_with_p1("energy.xy", "0 50\n0.5 60\n1 70\n1.5 80\n", false, "30");
       t.answered(53, {});
       EXPECT_TRUE(std::isnan(t.grv.X(1, 1))) << "an energy of 0 has no d";
       t.answered(51, {});
       EXPECT_EQ(t.grv.X(1, 1), 0.0f);
       EXPECT_NEAR(t.grv.X(4, 1), 1.5f, 1e-6f);
     }},
    // Times of flight from 0 shown in Q: the point at t = 0 has no Q, and the multicolumn file
    // leaves it out. It wrote "NaN 50.00000", and then a line of fillers, a point at 0.
    {"a multicolumn file of a point with no abscissa",
     [](SlotValues& t) {
       t.in_q_with_p1("tof.xy", "0 50\n1000 60\n2000 70\n", true, "5000");
       ASSERT_TRUE(std::isnan(t.grv.X(1, 1)));
       t.answered(110, {"dialog \"Select X and Y columns to save:\" ok",
                        "save \"*\" " + t.path("columns.xyn"), "message \"The multicolumns\" ok"});
       const std::vector<std::string> lines =
           platform::split_lines(read_text(t.path("columns.xyn")));
       ASSERT_EQ(lines.size(), 4u);
       EXPECT_EQ(lower_case(read_text(t.path("columns.xyn"))).find("nan"), std::string::npos);
       double x = 0, y = 0;
       ASSERT_EQ(std::sscanf(lines[2].c_str(), "%lf %lf", &x, &y), 2) << lines[2];
       EXPECT_NEAR(x, 2 * std::numbers::pi * 5000 / 1000, 1e-3) << lines[3];
     }},
    // The values of a file come back to its digits from every X space, and every space is one
    // conversion from them (guide 5). A time-of-flight grid written after Q and back showed
    // 2011.99988 for 2012.00 in 503 of 4,501 lines.
    {"times of flight 2000 to 20000 by 4 through every space and back",
     [](SlotValues& t) {
       std::string text;
       char line[64];
       for (int i = 0; i <= 4500; ++i) {
         std::snprintf(line, sizeof line, "%.2f %d\n", 2000.0 + 4 * i, 100 + i % 17);
         text += line;
       }
       load_pattern_text(t.grv, t.path("tof.xy"), text);
       t.grv.reflection_state.cw_data = 0;
       t.grv.reflection_state.tof_data = 1;
       EXPECT_EQ(t.through_every_space_and_back("dialog \"Enter p1 coefficient\" ok edit 2=5000"), "");
     }},
    // 2theta 170 to 180 with a wavelength of 1.909: 170.00 came back as 170.00003 (947 of 1,001
    // values), 179.99 as 179.98375.
    {"2theta 170 to 180 through every space and back",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("high.xy"), xy_text(17000, 18000, 0.01));
       EXPECT_EQ(t.through_every_space_and_back(SlotValues::answer(1.909)), "");
       EXPECT_EQ(t.grv.X(1, 1), 170.0f);
       EXPECT_EQ(t.grv.X(1000, 1), 179.99f);
     }},
    // The PbSO4 X-ray pattern (GSAS) through d and back changed 1,149 of 6,001 abscissae in the
    // fifth decimal.
    {"the PbSO4 X-ray pattern through every space and back",
     [](SlotValues& t) {
       t.answered(11, {"dialog \"Format of the data file\" ok check 15=1",
                       "open \"Select a data file:\" " + std::string(SUITE_SOURCE_DIR) +
                           "/examples/pbso4/PBSO4.XRA",
                       "dialog \"Type of GSAS data\" ok"});
       ASSERT_EQ(t.grv.nombre_de_points[1], 6001);
       EXPECT_EQ(t.through_every_space_and_back(SlotValues::answer(1.5406)), "");
     }},
};

TEST_P(SlotValues, AreTheSlotsOwn) {
  start();
  GetParam().run(*this);
}

// The test's name from the row's: its words joined, each with a capital.
std::string row_name(const ::testing::TestParamInfo<row>& info) {
  return test_name_of(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Rows, SlotValues, ::testing::ValuesIn(kRows), row_name);

// ---- A file of several intensity columns over anything

const row kSetups[] = {
    {"Reset", [](SlotValues&) {}},
    {"a pattern",
     [](SlotValues& t) { load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5)); }},
    {"two patterns, the second hidden",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5));
       load_pattern_text(t.grv, t.path("b.xy"), xy_text(20, 320, 0.5));
       t.answered(14, {"dialog \"Select files to plot -\" ok check 2=0"});
     }},
    {"a time-of-flight pattern",
     [](SlotValues& t) { load_two_peak_pattern(t.grv, t.path("tof.xy"), 200); }},
    {"a profile file of a job of two",
     [](SlotValues& t) {
       write_text(t.path("job_1.prf"), profile_text(kCopper));
       t.open("job_1.prf", shell::kFormatProfileFile);
       shell::reflection_state_record& r = t.grv.reflection_state;
       r.prf_multi_pattern = 1;
       r.prf_count = 2;
       r.prf_index = 1;
       plot::redraw_plot(t.grv);
     }},
    {"a profile file with an excluded region",
     [](SlotValues& t) {
       std::string text = profile_text(kCopper);
       text.replace(text.rfind("       0\n"), 9, "       1\n   25.00   27.00\n");
       write_text(t.path("job.prf"), text);
       t.open("job.prf", shell::kFormatProfileFile);
       ASSERT_EQ(t.grv.analysis_state.nb_excluded, 1);
     }},
    {"a fit result",
     [](SlotValues& t) {
       write_text(t.path("fit.tvx"), read_text(std::string(SUITE_SOURCE_DIR) +
                                               "/plotter/files/tests/fixtures/format12.tvx"));
       t.open("fit.tvx", shell::kFormatFitResult);
     }},
    {"a counter file, one section shown",
     [](SlotValues& t) {
       write_text(t.path("counters.mcd"), read_text(std::string(SUITE_SOURCE_DIR) +
                                                    "/plotter/files/tests/fixtures/format14.mcd"));
       t.open("counters.mcd", shell::kFormatCounterFile);
       t.answered(15, {"dialog \"*\" ok check 2=0 check 3=0 check 4=0 check 5=0 check 6=0 "
                       "check 7=0"});
     }},
    {"a plot file",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5));
       t.answered(111, {"save \"*\" " + t.path("a.grv"), "message \"file has been created\" ok"});
       t.command(18);
       t.answered(13, {"open \"*\" " + t.path("a.grv")});
       // Its window, which the view keeps as a zoom, is left for the whole data.
       t.grv.plot_options.zoomed = 0;
       plot::redraw_plot(t.grv);
     }},
    {"the same file", [](SlotValues& t) { t.open_the_file(); }},
    {"a pattern of a marker, size and colour chosen",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5));
       t.answered(34, {"dialog \"*\" ok check 6=1 select 12=4"});
       t.answered(33, {"colour \"*\" 255"});
     }},
    {"a peak search",
     [](SlotValues& t) {
       load_two_peak_pattern(t.grv, t.path("two.xy"));
       t.answered(41, {"dialog \"\" ok edit 2=0.5 edit 6=0.3", "message \"peaks have been found\" ok"});
     }},
    {"a zoom",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5));
       t.answered(22, {"dialog \"Select plot extrema:\" ok edit 2=30 edit 4=60 edit 6=0 edit 8=120"});
     }},
    {"a focus",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5));
       t.answered(21, {"dialog \"Select X plot extrema:\" ok edit 2=30 edit 4=60"});
     }},
    {"shifts and offsets",
     [](SlotValues& t) {
       load_pattern_text(t.grv, t.path("a.xy"), xy_text(20, 320, 0.5));
       load_pattern_text(t.grv, t.path("b.xy"), xy_text(20, 320, 0.5));
       t.answered(23, {"dialog \"Enter X and Y shift values:\" ok edit 2=1 edit 4=40"});
       t.answered(24, {"dialog \"Enter X and Y offset values:\" ok edit 2=0.5 edit 4=10"});
     }},
};

class ColumnsOverAnything : public SlotValues {};

// Opened alone, the file asks which columns to plot and names them by their numbers, all shown,
// under the legends of 2theta data and no main title; opened again after each set-up, it leaves
// the same. Over a profile file or a fit result it asked nothing, took their curves' names, the
// profile file's title and excluded regions and the fit's drawing style, and Reload data file took
// it for a fit result; over a hidden pattern its column came hidden; over time-of-flight data it
// was refused; over a zoom, a focus, shifts or offsets it came in the window and with the totals
// of the data before; over curves drawn in a style of their own (a pattern's chosen, the peaks of
// a search) it took their style.
TEST_P(ColumnsOverAnything, LeaveTheSame) {
  start();
  std::string text;
  for (int i = 20; i <= 320; ++i)
    text += common::fmt("(F8.2,3F9.1)", 0.5 * i, 10.0 + i, 20.0 + i, 30.0 + i) + "\n";
  write_text(path("columns.xy"), text);
  const left_by_columns alone = open_columns();
  ASSERT_EQ(alone.opening, "");
  ASSERT_EQ(alone.reload, "");
  ASSERT_EQ(alone.file_infos.size(), 5u);
  for (int j = 1; j <= 3; ++j)
    EXPECT_NE(alone.file_infos[static_cast<std::size_t>(j + 1)].find(
                  "column " + common::fmt("(I2)", j + 1)),
              std::string::npos)
        << alone.file_infos[static_cast<std::size_t>(j + 1)];
  EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
  EXPECT_EQ(common::trim(grv.plot_legends.main_title), "");
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(grv.trace_pattern[static_cast<std::size_t>(j)], 1);
  expect_the_same_over_the_row(alone);
}

INSTANTIATE_TEST_SUITE_P(Setups, ColumnsOverAnything, ::testing::ValuesIn(kSetups), row_name);

class CountersOverAnything : public SlotValues {};

// The counter file takes every slot from the first as a file of several columns does (the
// program set up for 75 patterns, so that the arrays stay as they are): opened after each set-up
// it leaves what it leaves after Reset, its 70 counters in 2theta. Over time-of-flight data it
// was refused as constant wavelength data beside times of flight before its file was chosen;
// over a zoom, a focus, shifts or offsets it came in the window and with the totals of the data
// before; over curves drawn in a style of their own it took their style.
TEST_P(CountersOverAnything, LeaveTheSame) {
  start("! DIMENSIONS OF ARRAYS:\n Max_Patterns =    75\n Max_Points   = 15000\n"
        " Max_Refl     =  6000\n");
  counters = true;
  write_text(path("counters.mcd"), read_text(std::string(SUITE_SOURCE_DIR) +
                                             "/plotter/files/tests/fixtures/format14.mcd"));
  const left_by_columns alone = open_counters();
  ASSERT_EQ(alone.opening, "");
  ASSERT_EQ(alone.reload, "");
  ASSERT_EQ(grv.pattern_counters.pattern_count, 70);
  EXPECT_EQ(grv.X.slots(), 75) << "the arrays as the settings make them";
  EXPECT_EQ(grv.plot_legends.x_legend, "2 Theta (deg.)");
  expect_the_same_over_the_row(alone);
}

INSTANTIATE_TEST_SUITE_P(Setups, CountersOverAnything, ::testing::ValuesIn(kSetups), row_name);

}  // namespace
}  // namespace plotter::app
