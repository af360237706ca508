// The writers of peaks, background points, selected points, curves and multicolumn files: their
// files and log copies written out by hand, a points file per X space and data kind against
// golden files worked out from the conversions, the questions and pending points, and what a
// failed write leaves.
#include "plotter/files/pattern_writers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "common/free_format.h"
#include "platform/planted_sets.h"
#include "platform/program_main.h"
#include "platform/system.h"
#include "platform/write_stream.h"
#include "plotter/files/data_loader.h"
#include "plotter/files/tests/writer_testing.h"
#include "plotter/shell/command_log.h"
#include "plotter/shell/pattern_coefficients.h"
#include "plotter/shell/shown_slots.h"

namespace plotter::files::testing {
namespace {

const std::string kDash64(64, '-');
const std::string kTen(10, ' ');

class PatternWriters : public WriterTest {
 protected:
  // Slot 1 a data pattern (the current one), slot 2 the points picked on it with the mouse in the
  // mode that the title names, shown after it, or the curve of a peak search on it (title
  // "peaks").
  void data_and_points(const std::vector<float>& x, const std::vector<float>& y,
                       const std::string& title) {
    fill(1, {10, 20}, {1, 2}, "ni.dat");
    fill(2, x, y, title);
    shell::pattern_counters_record& c = grv.pattern_counters;
    const bool peaks = title == "peaks";
    c.pattern_count = peaks ? 2 : 1;
    c.extra_curves = peaks ? 0 : 1;
    c.files_read = 1;
    c.current_pattern = 1;
    shell::link_curve(grv, 2, 1);
    grv.analysis_state.nb_peaks = peaks ? static_cast<int>(x.size()) : 0;
  }
};

TEST_F(PatternWriters, PeakFileGetsOneBlockPerSaveAndTheLogItsCopy) {
  data_and_points({12.5f, 44.123456f}, {1500.25f, 87.5f}, "peaks");
  log_on();
  const std::string path = scratch.path() + "peaks.APS";
  EXPECT_EQ(run({"save \"*\" " + path}, [&] { write_peak_file(grv); }), "");
  EXPECT_EQ(run({"save \"*\" " + path}, [&] { write_peak_file(grv); }), "");
  const std::string block =
      "! data file: ni.dat\n"
      "! Results of the automatic peaks search:  position   intensity \n"
      "!" + kDash64 + "\n"
      "      12.50000    1500.25000\n"
      "      44.12346      87.50000\n";
  EXPECT_EQ(read_text(path), block + block);
  const std::string copy = kTen + "! peaks.APS\n" + kTen +
                           "! Results of the automatic peaks search:    position   intensity \n" +
                           kTen + "!" + kDash64 + "\n" + kTen + "      12.50000    1500.25000\n" +
                           kTen + "      44.12346      87.50000\n";
  EXPECT_EQ(log(), copy + copy);
  EXPECT_EQ(grv.program_paths.working_folder, scratch.path());

  // Cancel writes nothing.
  EXPECT_EQ(run({"save \"*\" cancel"}, [&] { write_peak_file(grv); }), "");
  EXPECT_EQ(read_text(path), block + block);
}

TEST_F(PatternWriters, BackgroundPointsAreSavedOnYesKeptOnNoAndDroppedOnCancel) {
  data_and_points({20.25f, 60}, {10, 12.5f}, shell::kBackgroundPointsTitle);
  log_on();
  grv.analysis_state.nb_background_points = 2;
  const std::string path = scratch.path() + "bg.BGR";

  // No: nothing written, the points stay pending for the next request and the quit.
  EXPECT_EQ(run({"message \"Save background points ?\" no"}, [&] { write_background_file(grv); }),
            "[] Save background points ?\n");
  EXPECT_EQ(grv.analysis_state.nb_background_points, 2);
  EXPECT_EQ(grv.analysis_state.message_answer, platform::kAnswerNo);
  EXPECT_FALSE(platform::file_exists(path));

  write_text(path, "earlier\n");
  run({"message \"Save background points ?\" yes", "save \"*\" " + path},
      [&] { write_background_file(grv); });
  const std::string head = " background:  positions   intensity: ";
  const std::string rule(38, '-');
  EXPECT_EQ(read_text(path), "earlier\n" + head + "\n" + rule + "\n" +
                                 "      20.25000      10.00000\n"
                                 "      60.00000      12.50000\n");
  EXPECT_EQ(log(), kTen + " background file: bg.BGR\n" + kTen + head + "\n" + kTen + rule + "\n" +
                       "      20.25000      10.00000\n      60.00000      12.50000\n");
  EXPECT_EQ(grv.analysis_state.nb_background_points, 0);

  // Nothing pending: no question at all.
  EXPECT_EQ(run({}, [&] { write_background_file(grv); }), "");

  // Cancel in the save dialog drops the pending points.
  grv.analysis_state.nb_background_points = 1;
  run({"message \"Save background points ?\" yes", "save \"*\" cancel"},
      [&] { write_background_file(grv); });
  EXPECT_EQ(grv.analysis_state.nb_background_points, 0);
}

// One points file per X space, each block appended by one save: every data kind, with and
// without the wavelength or p1 that converts the abscissa.
TEST_F(PatternWriters, PointsFilesOfEveryXSpaceAndDataKindMatchTheGoldenFiles) {
  constexpr double pi = std::numbers::pi;
  struct block {
    int kind;  // 0 constant wavelength, 1 time of flight, 2 energy
    float v;   // wavelength or p1 of the reference pattern
    std::vector<float> x;
  };
  const std::vector<std::vector<block>> spaces = {
      {{0, 1.5406f, {20, 45.5f, 90}},
       {0, 0, {20, 45.5f, 90}},
       {1, 5000, {10000, 20000, 30000}},
       {1, 0, {10000, 20000, 30000}},
       {2, 6.19926f, {20, 30, 40}},
       {2, 0, {20, 30, 40}}},
      // Q: the second point at 4 pi / lambda reflects at 2theta 180; the third lies beyond, has
      // no 2theta and is left out.
      {{0, 1.5406f, {2, static_cast<float>(4 * pi / 1.5406), 9}},
       {1, 5000, {2, 3, 4}},
       {1, 0, {2, 3, 4}},
       {2, 6.19926f, {2, 3, 4}},
       {2, 0, {2, 3, 4}}},
      {{0, 1.5406f, {1, 2, 0.7703f}}, {1, 5000, {1, 2, 3}}, {1, 0, {1, 2, 3}}, {2, 6.19926f, {1, 2, 3}}},
      {{0, 1.5406f, {0.1f, 0.2f, 0.3f}},
       {1, 5000, {0.1f, 0.2f, 0.3f}},
       {1, 0, {0.1f, 0.2f, 0.3f}},
       {2, 6.19926f, {0.1f, 0.2f, 0.3f}}},
      {{0, 1.5406f, {0.5f, 1, 1.2f}},
       {1, 5000, {0.5f, 1, 1.2f}},
       {1, 0, {0.5f, 1, 1.2f}},
       {2, 6.19926f, {0.5f, 1, 1.2f}}}};
  for (std::size_t s = 0; s < spaces.size(); ++s) {
    const std::string name = "points_space" + std::to_string(s + 1) + ".PIC";
    for (const block& b : spaces[s]) {
      data_and_points(b.x, {100, 250.5f, 1234.25f}, shell::kSelectedPointsTitle);
      grv.pattern_counters.x_space = static_cast<int>(s) + 1;
      grv.reflection_state.cw_data = b.kind == 0;
      grv.reflection_state.tof_data = b.kind == 1;
      grv.reflection_state.energy_data = b.kind == 2;
      grv.longueur_onde[1] = b.kind == 0 ? b.v : 99;
      grv.p1[1] = b.kind == 0 ? 99 : b.v;
      grv.analysis_state.nb_selected_points = 3;
      run({"message \"Save selected points ?\" yes", "save \"*\" " + scratch.path() + name},
          [&] { write_points_file(grv); });
      EXPECT_EQ(grv.analysis_state.nb_selected_points, 0);
    }
    EXPECT_EQ(read_text(scratch.path() + name), read_text(golden_path(name))) << name;
  }
}

// Points next to 0 get the values of the exact relations in every column (a guard made every
// divisor up to 1e-6 give 0); a point that has no value in one of the columns (the d of a 2theta
// of 0, the Q of a d of 0, the 2theta of a d below half the wavelength) is left out of the points
// file, and one without a position in the data's own space out of the background file. Points
// none of which has a line are no file: the writer says why, asks nothing, writes nothing and
// keeps them pending (it wrote a file of the header alone, and said nothing).
TEST_F(PatternWriters, PointsNextToZeroGetTheirTrueValuesAndNoColumnIsWithoutOne) {
  constexpr double pi = std::numbers::pi, lambda = 1.5406, p1 = 5000;
  const auto sine = [&](double two_theta) { return std::sin(pi * two_theta / 360); };
  const char* const at_zero = "! The selected points have no d or no Q: they lie at 0 !";
  const char* const no_two_theta =
      "! The selected points have no 2Theta: their d-spacings lie below half the wavelength "
      "(0.7703 A) !";
  struct row {
    int space, kind;  // kind: 0 constant wavelength, 1 time of flight, 2 energy
    float x;
    std::vector<double> values;  // the columns after the point's number; none: left out
    const char* why = nullptr;   // then the message
  };
  const row rows[] = {
      // 2theta 5e-5 degree: d of 1.8e6 angstroms, Q = 4 pi sin(theta) / lambda.
      {1, 0, 5e-5f, {5e-5, lambda / (2 * sine(5e-5)), 4 * pi * sine(5e-5) / lambda, sine(5e-5) / lambda}},
      {1, 0, 0.0f, {}, at_zero},                               // no d
      {1, 2, 0.0f, {}, at_zero},                               // an energy of 0: no d
      {2, 1, 1e-7f, {1e-7, 2 * pi * 1e7, 1e-7 / (4 * pi), p1 * 2 * pi * 1e7}},
      {2, 1, 0.0f, {}, at_zero},                               // a Q of 0: no d, no t.o.f.
      {2, 0, 0.0f, {}, at_zero},                               // no d
      {3, 1, 5e-7f, {5e-7, 2 * pi / 5e-7, 1e6, p1 * 5e-7}},
      {3, 0, 5e-7f, {}, no_two_theta},                         // no 2theta for |d| <= 1e-6
      {3, 0, 0.5f, {}, no_two_theta},                          // d < lambda / 2: no 2theta
      {5, 1, 1e-7f, {1e-7, 2 * pi * 1e-7, 1e7, p1 * 1e7}},
  };
  // One point picked at x in the X space on data of the kind, saved by the writer to a new file
  // named so; the file's lines. With `why`, the writer refuses with that message and keeps the
  // point pending, and no file is made: no lines.
  const auto saved = [&](int kind, int space, float x, const std::string& title, int& pending,
                         shell::command_outcome (*writer)(shell::grv_def&), const std::string& name,
                         const char* why) {
    data_and_points({x}, {100}, title);
    grv.pattern_counters.x_space = space;
    grv.reflection_state.cw_data = kind == 0;
    grv.reflection_state.tof_data = kind == 1;
    grv.reflection_state.energy_data = kind == 2;
    grv.longueur_onde[1] = static_cast<float>(lambda);
    grv.p1[1] = static_cast<float>(p1);
    pending = 1;
    const std::string path = scratch.path() + name;
    std::filesystem::remove(path);
    if (why == nullptr) {
      run({"message \"*\" yes", "save \"*\" " + path}, [&] { writer(grv); });
      return platform::split_lines(read_text(path));
    }
    shell::command_outcome outcome = shell::command_outcome::done;
    const std::string shown = run({"message \"*\" ok"}, [&] { outcome = writer(grv); });
    EXPECT_NE(shown.find(why), std::string::npos) << shown;
    EXPECT_EQ(outcome, shell::command_outcome::refused);
    EXPECT_EQ(pending, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    return std::vector<std::string>{};
  };
  for (const row& r : rows) {
    const std::string where = "X space " + std::to_string(r.space) + ", kind " +
                              std::to_string(r.kind) + ", x " + std::to_string(r.x);
    SCOPED_TRACE(where);
    const std::vector<std::string> lines =
        saved(r.kind, r.space, r.x, shell::kSelectedPointsTitle,
              grv.analysis_state.nb_selected_points, write_points_file, "near_zero.PIC", r.why);
    if (r.values.empty()) continue;
    ASSERT_EQ(lines.size(), 3u);
    std::istringstream fields(lines[2]);
    int number = 0;
    fields >> number;
    EXPECT_EQ(number, 1) << where;
    for (const double expected : r.values) {
      double value = 0;
      ASSERT_TRUE(fields >> value) << where << ": " << lines[2];
      EXPECT_NEAR(value, expected, 5e-6 + 1e-6 * std::fabs(expected)) << where << ": " << lines[2];
    }
  }

  // Background points picked in Q on times of flight and in d on 2theta data: a Q of 1e-7 is
  // a time of flight of 2 pi p1 / Q (it was 0), a d of 0.5 below half the wavelength has no 2theta
  // (it was written at 0).
  const struct {
    int kind, space;
    float x;
    double raw;  // 0: left out
  } backgrounds[] = {{1, 2, 1e-7f, 2 * pi * p1 / 1e-7}, {0, 3, 0.5f, 0}};
  for (const auto& b : backgrounds) {
    const std::vector<std::string> lines = saved(
        b.kind, b.space, b.x, shell::kBackgroundPointsTitle,
        grv.analysis_state.nb_background_points, write_background_file, "near_zero.BGR",
        b.raw == 0 ? "! The background points have no 2Theta: their d-spacings lie below half the "
                     "wavelength (0.7703 A) !"
                   : nullptr);
    if (b.raw == 0) continue;
    ASSERT_EQ(lines.size(), 3u) << b.x;
    double x = 0, y = 0;
    std::istringstream(lines[2]) >> x >> y;
    EXPECT_NEAR(x, b.raw, 1e-6 * b.raw) << lines[2];
  }
}

TEST_F(PatternWriters, PointsAreConvertedWithThePatternThatIsPlottedFirst) {
  // Two data files read: the first plotted slot (2) gives the wavelength, not the current one.
  fill(1, {1}, {1});
  fill(2, {1}, {1});
  fill(3, {90}, {7}, shell::kSelectedPointsTitle);
  grv.trace_pattern[1] = 0;
  grv.longueur_onde[1] = 1.0f;
  grv.longueur_onde[2] = 2.0f;
  grv.pattern_counters.pattern_count = 2;
  grv.pattern_counters.extra_curves = 1;
  grv.pattern_counters.files_read = 2;
  grv.pattern_counters.current_pattern = 1;
  grv.pattern_counters.x_space = 1;
  grv.reflection_state.cw_data = 1;
  grv.analysis_state.nb_selected_points = 1;
  log_on();
  const std::string path = scratch.path() + "two.PIC";
  run({"message \"*\" yes", "save \"*\" " + path}, [&] { write_points_file(grv); });
  // d = 2 / (2 sin 45 deg) = sqrt(2).
  const std::string line = "   1     90.00000      1.41421      4.44288      0.35355      7.00000";
  EXPECT_NE(read_text(path).find(line), std::string::npos) << read_text(path);
  EXPECT_NE(log().find("! PIC file: two.PIC\n      2Theta(deg.)"), std::string::npos);
  EXPECT_NE(log().find(line), std::string::npos);
}

TEST_F(PatternWriters, CurveFileReplacesTheFileAndHoldsOnlyItsHeadWithoutPoints) {
  log_on();
  grv.format_codes.curve_description = "Sum of the patterns 1 to 2";
  fill(1, {}, {});
  const std::string path = scratch.path() + "sum.dat";
  write_text(path, "an older file\n");
  run({"save \"Select a file name to save the data:\" " + path}, [&] { write_curve_file(grv, 1); });
  const std::string description = shell::padded("Sum of the patterns 1 to 2", 128);
  EXPECT_EQ(read_text(path), "! " + description + "\n! " + std::string(80, '-') + "\n");
  EXPECT_EQ(log(), kTen + " Save data in sum.dat\n" + kTen + description + "\n");

  fill(1, {1.5f, 2.25f}, {-3, 40000.125f});
  run({"save \"*\" " + path}, [&] { write_curve_file(grv, 1); });
  EXPECT_EQ(read_text(path), "! " + description + "\n! " + std::string(80, '-') + "\n" +
                                 "                 1.50000      -3.00000\n"
                                 "                 2.25000   40000.12500\n");
}

// Values too wide for their fields, at the ends of the float range and far beyond the fixed
// forms, and one too small for them.
const std::vector<float> kWide = {-std::numeric_limits<float>::max(), -1.0e30f, -1.0e10f, 1.0e-30f,
                                  1.0e10f, 1.0e30f, std::numeric_limits<float>::max()};

// The number in the field, or NaN when the field is not a number apart from its neighbours
// (blank-filled or run into the text before it).
double field_value(const std::string& line, std::size_t first, std::size_t width) {
  if (first + width > line.size() || (first > 0 && line[first - 1] != ' ')) return std::nan("");
  double value = 0;
  common::read_free(line.substr(first, width), value);
  return value;
}

// A value back from its field: to the five decimals of the fixed form, and beyond it within the
// digits that 12 characters hold (6), or exactly (9 digits in 15 characters).
void expect_back(double back, float value, bool exact, const std::string& where) {
  if (exact && std::fabs(value) >= 1)
    EXPECT_EQ(static_cast<float>(back), value) << where;
  else
    EXPECT_NEAR(back, value, std::max(5e-6 * std::fabs(value), 5e-6)) << where;
}

// The curve and background lines (2X,F12.5,2X,F12.5 after their lead) and the points file
// (1X,I3 and 1X,F12.5 per value) keep every field in its columns, and the curve and background
// files load back by the data reader.
TEST_F(PatternWriters, LinesOfValuesTooWideForTheirFieldsKeepTheirColumnsAndLoadBack) {
  std::vector<float> y(kWide.rbegin(), kWide.rend());
  data_and_points(kWide, y, shell::kBackgroundPointsTitle);
  grv.pattern_counters.x_space = 1;
  grv.reflection_state.cw_data = 1;
  grv.analysis_state.nb_background_points = 1;
  grv.analysis_state.nb_selected_points = 1;
  const std::string curve = scratch.path() + "wide.xy", background = scratch.path() + "wide.BGR",
                    points = scratch.path() + "wide.PIC";
  run({"save \"*\" " + curve}, [&] { write_curve_file(grv, 2); });
  run({"message \"*\" yes", "save \"*\" " + background}, [&] { write_background_file(grv); });
  grv.Titre_fichier[2] = shell::kSelectedPointsTitle;  // the same points, picked as selected ones
  run({"message \"*\" yes", "save \"*\" " + points}, [&] { write_points_file(grv); });
  struct file {
    std::string path;
    std::size_t head, lead, between, length;
  };
  for (const file& f : {file{curve, 2, 12, 2, 38}, file{background, 2, 2, 2, 28},
                        file{points, 2, 5, 1, 30}}) {
    const std::vector<std::string> lines = platform::split_lines(read_text(f.path));
    ASSERT_EQ(lines.size(), f.head + kWide.size()) << f.path;
    for (std::size_t i = 0; i < kWide.size(); ++i) {
      const std::string& line = lines[f.head + i];
      EXPECT_EQ(line.size(), f.length) << line;
      expect_back(field_value(line, f.lead, 12), kWide[i], false, line);
      expect_back(field_value(line, f.lead + 12 + f.between, 12), y[i], false, line);
    }
  }
  for (const std::string& path : {curve, background}) {
    shell::grv_def back;
    shell::testing::start_up(back);
    back.file_names.current_file = path;
    back.format_codes.current_format = shell::kFormatXY;
    ::testing::internal::CaptureStdout();
    load_data_file(back);
    const std::string said = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(back.file_status.read_ok, 1) << said << read_text(path);
    ASSERT_EQ(back.nombre_de_points[1], static_cast<int>(kWide.size())) << path;
    for (std::size_t i = 0; i < kWide.size(); ++i) {
      expect_back(back.X(static_cast<int>(i) + 1, 1), kWide[i], false, path);
      expect_back(back.Y(static_cast<int>(i) + 1, 1), y[i], false, path);
    }
  }
}

class Multicolumn : public PatternWriters {
 protected:
  // Slots 1 and 3 plotted (3 and 2 points), slot 2 not; the column dialog takes X and Y of
  // slot 1 and Y of slot 3 unless told otherwise.
  void SetUp() override {
    PatternWriters::SetUp();
    fill(1, {10.5f, 11, 11.5f}, {100, 200, 300});
    fill(2, {1, 2, 3, 4}, {1, 2, 3, 4});
    fill(3, {10.5f, 11}, {5.25f, -6});
    grv.trace_pattern[2] = 0;
    grv.pattern_counters.pattern_count = 3;
    grv.routines.select_columns_to_save = [this](grv_def& g, std::vector<int>& x,
                                                 std::vector<int>& y) {
      dialog_slots = static_cast<int>(x.size()) - 1;
      x.assign(x.size(), 0);
      y.assign(y.size(), 0);
      x[1] = y[1] = y[3] = chosen ? 1 : 0;
      g.plot_options.dialog_confirmed = chosen ? 1 : 0;
    };
  }
  bool chosen = true;
  int dialog_slots = -1;
};

TEST_F(Multicolumn, ChosenColumnsSideBySideWithFillersUpToTheLongestPattern) {
  log_on();
  const std::string path = scratch.path() + "all.XYN";
  write_text(path, "old\n");
  EXPECT_EQ(run({"save \"Select a file name to save the data:\" " + path},
                [&] { write_multicolumn_file(grv); }),
            "[]  The multicolumns all.XYN file has been created\n");
  EXPECT_EQ(dialog_slots, 3);
  const auto line = [](const std::string& fields) { return shell::padded(fields, 1024) + "\n"; };
  EXPECT_EQ(read_text(path),
            "!           X_ 1            Y_ 1            Y_ 3\n"
            "!" + std::string(48, '-') + "\n" +
                line("        10.50000       100.00000         5.25000") +
                line("        11.00000       200.00000        -6.00000") +
                line("        11.50000       300.00000 000000000000000"));
  EXPECT_EQ(log(), kTen + " Save data in all.XYN\n");

  // No column chosen: the dialog says so itself, and nothing is asked or written.
  chosen = false;
  EXPECT_EQ(run({}, [&] { write_multicolumn_file(grv); }), "");
  EXPECT_EQ(log(), kTen + " Save data in all.XYN\n");
}

// Values too wide for the 16 characters of a multicolumn field stay in their columns under
// their right-aligned titles, and load back unchanged as a multi-column data file.
TEST_F(Multicolumn, ValuesTooWideForTheirFieldsStayInTheirColumnsAndLoadBack) {
  const std::vector<float> x = {1.0e-30f, 1.0e10f, 1.0e30f};
  fill(1, x, {-1.0e30f, 1.0e10f, std::numeric_limits<float>::max()});
  fill(2, x, {1.0e10f, -1.0e10f, 1.0e-30f});
  fill(3, x, {-std::numeric_limits<float>::max(), 1.0e30f, -1.0e30f});
  grv.routines.select_columns_to_save = [](grv_def& g, std::vector<int>& xs, std::vector<int>& ys) {
    xs.assign(xs.size(), 0);
    ys.assign(ys.size(), 1);
    xs[1] = 1;
    g.plot_options.dialog_confirmed = 1;
  };
  const std::string path = scratch.path() + "wide.XYN";
  run({"save \"*\" " + path}, [&] { write_multicolumn_file(grv); });
  const std::vector<std::string> lines = platform::split_lines(read_text(path));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "!           X_ 1            Y_ 1            Y_ 2            Y_ 3");
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::string& line = lines[2 + i];
    for (int column = 0; column < 4; ++column) {
      const float value = column == 0 ? x[i] : grv.Y(static_cast<int>(i) + 1, column);
      const std::size_t first = 16 * static_cast<std::size_t>(column) + 1;
      expect_back(field_value(line, first, 15), value, true, line);
    }
  }
  shell::grv_def back;
  shell::testing::start_up(back);
  back.file_names.current_file = path;
  back.format_codes.current_format = shell::kFormatXY;
  back.routines.select_files_to_plot = [](grv_def&) {};
  ::testing::internal::CaptureStdout();
  load_data_file(back);
  const std::string said = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(back.file_status.read_ok, 1) << said;
  ASSERT_EQ(back.pattern_counters.pattern_count, 3);
  for (int j = 1; j <= 3; ++j) {
    ASSERT_EQ(back.nombre_de_points[j], 3) << j;
    for (int i = 1; i <= 3; ++i) {
      expect_back(back.X(i, j), grv.X(i, 1), true, "X of slot " + std::to_string(j));
      expect_back(back.Y(i, j), grv.Y(i, j), true, "Y of slot " + std::to_string(j));
    }
  }
}

// Two programs save their points to one file. The first is held at every step of its addition
// (its open, its write-out, its take-back) while the second saves whole; the first saves whole
// too, or fails (its file may not grow) and takes its block back. The file then holds the earlier
// text, the second's block whole once and the first's whole once or not at all, nothing else. The
// first read the file whole, the second added its block, and the first put the file it had read,
// with its own block, in the file's place: the second's block was gone, and neither said so.
TEST_F(PatternWriters, AnotherProgramsBlockStaysInTheFileWhateverTheOrder) {
  using Held = platform::testing::HeldAtStep;
  namespace fs = std::filesystem;
  struct writer {
    const char* title;
    const char* name;
    int shell::analysis_state_record::*pending;
    shell::command_outcome (*write)(grv_def&);
    const char* question;
  };
  const writer writers[] = {
      {"peaks", "p.APS", nullptr, write_peak_file, nullptr},
      {shell::kBackgroundPointsTitle, "p.BGR", &shell::analysis_state_record::nb_background_points,
       write_background_file, "Save background points ?"},
      {shell::kSelectedPointsTitle, "p.PIC", &shell::analysis_state_record::nb_selected_points,
       write_points_file, "Save selected points ?"},
  };
  const std::string earlier = "an earlier block\n";
  for (const writer& w : writers) {
    const std::string path = scratch.path() + w.name;
    // The points of one program, a block of its own; what its save wrote.
    const auto save = [&](float y) {
      data_and_points({12.5f, 44.5f}, {y, y + 1}, w.title);
      if (w.pending != nullptr) grv.analysis_state.*w.pending = 2;
      if (w.question != nullptr)
        platform::queue_script_line("message \"" + std::string(w.question) + "\" yes");
      platform::queue_script_line("save \"*\" " + path);
      return w.write(grv);
    };
    const auto block_of = [&](float y) {
      fs::remove(path);
      platform::set_scroll_echo(false);
      save(y);
      platform::set_scroll_echo(true);
      return read_text(path);
    };
    const std::string first_block = block_of(1000), second_block = block_of(2000);
    for (const bool with_earlier : {false, true}) {
      for (const bool first_fails : {false, true}) {
        int steps = 0;
        for (int step = 1; steps == step - 1; ++step) {
          SCOPED_TRACE(std::string(w.name) + (with_earlier ? ", an earlier file" : ", none") +
                       (first_fails ? ", the first fails" : ", the first whole") +
                       ", the first held at its step " + std::to_string(step));
          ASSERT_LT(step, 20);
          fs::remove(path);
          if (with_earlier) write_text(path, earlier);
          Held first(
              step,
              [&] {
                platform::set_scroll_echo(false);
                platform::fail_refused_writes();
                platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
                if (first_fails) {
                  const rlim_t size = fs::exists(path) ? fs::file_size(path) : 0;
                  const rlimit limit{size, size};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                return save(1000) == shell::command_outcome::done ? 0 : 1;
              },
              Held::Steps::of_additions);
          if (!first.held()) {
            EXPECT_EQ(first.go_on(), first_fails ? 1 : 0);
            break;
          }
          steps = step;
          platform::set_scroll_echo(false);
          platform::set_lock_wait_for_testing(std::chrono::milliseconds(100));
          const bool second_whole = save(2000) == shell::command_outcome::done;
          platform::set_lock_wait_for_testing(platform::kLockWait);
          platform::set_scroll_echo(true);
          const bool first_whole = first.go_on() == 0;
          EXPECT_EQ(first_whole, !first_fails);
          const std::string text = fs::exists(path) ? read_text(path) : "";
          std::size_t held = 0;
          if (with_earlier) {
            EXPECT_TRUE(text.starts_with(earlier)) << text;
            held += earlier.size();
          }
          for (const auto& [block, whole] :
               {std::pair{first_block, first_whole}, std::pair{second_block, second_whole}}) {
            const std::size_t at = text.find(block);
            if (whole) {
              EXPECT_TRUE(at != std::string::npos && text.find(block, at + 1) == std::string::npos)
                  << block << "is not whole once in\n" << text;
            }
            if (at != std::string::npos) held += block.size();
          }
          EXPECT_EQ(text.size(), held) << text;
          // Only a first that holds the file locked, its write failed, keeps the second out.
          EXPECT_TRUE(second_whole || first_fails) << text;
        }
        EXPECT_GE(steps, first_fails ? 5 : 3) << "every step was reached";
      }
    }
  }
}

// A file that cannot be written gives "! Problem !" under its name and leaves everything as it
// was: no temporary file, the old contents, the points still pending.
TEST_F(PatternWriters, AFailedWriteIsReportedAndLeavesTheFileAndThePendingPoints) {
  data_and_points({1, 2}, {3, 4}, shell::kSelectedPointsTitle);
  grv.analysis_state.nb_selected_points = 2;
  const std::string missing = scratch.path() + "no_such_folder/points.PIC";
  const std::string shown = run({"message \"*\" yes", "save \"*\" " + missing}, [&] { write_points_file(grv); });
  EXPECT_NE(shown.find("[" + missing + "] ! Problem !"), std::string::npos) << shown;
  EXPECT_EQ(grv.analysis_state.nb_selected_points, 2);
  EXPECT_EQ(grv.file_status.read_ok, 0);

  // A folder in place of the file: the folder stays as it was.
  std::filesystem::create_directory(scratch.path() + "taken.dat");
  write_text(scratch.path() + "taken.dat/inside", "x");
  run({"save \"*\" " + scratch.path() + "taken.dat"}, [&] { write_curve_file(grv, 2); });
  EXPECT_EQ(read_text(scratch.path() + "taken.dat/inside"), "x");
  EXPECT_TRUE(files_ending("~").empty());
}

}  // namespace
}  // namespace plotter::files::testing
