// The progress plot of a small job read back from the headless kit: frame and graduations, the
// observed, calculated and difference curves, Bragg ticks, titles, legend, and the questions
// between patterns and cycles.
#include "refine/output/progress_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/kit_backend.h"
#include "platform/program_main.h"
#include "platform/testing.h"
#include "refine/output/plot_drawing.h"
#include "refine/records/reflection_table.h"

namespace {

using platform::DrawCommand;

// Cu K-alpha1 (angstrom) and the cubic cells of silicon and rock salt (angstrom).
constexpr double kLambda = 1.5406;
constexpr double kSilicon = 5.4311;
constexpr double kRockSalt = 5.6402;

// Bragg's law for a cubic cell gives d = a / sqrt(h^2 + k^2 + l^2) and 2theta = 2 asin(lambda /
// 2d) in degrees. For silicon 111, d = 3.1356 and 2theta is about 28.44. The reflections listed
// below keep lambda / 2d under 1; silicon 531 comes out near 114 degrees.
double bragg_two_theta(double a, int h, int k, int l) {
  const double d = a / std::sqrt(double(h * h + k * k + l * l));
  return 2 * std::asin(kLambda / (2 * d)) * 180 / std::numbers::pi;
}

constexpr int kPoints = 221;  // 10 to 120 degrees in steps of 0.5
// The point at exactly 15 lies on the region's upper end; the observed-points test decides which
// points are plotted from this value.
constexpr float kExcludedHigh = 15;

// Silicon (phase 1) and rock salt (phase 2) on a sloping background; 10 to 15 degrees excluded.
// The calculated peaks are 5 % weaker than the observed ones.
refine::output::progress_plot_pattern silicon_and_salt_pattern(int p) {
  struct Reflection {
    int phase, h, k, l;
    float intensity;
  };
  // The reflections are in phase order, nine of silicon and then three of rock salt, to match
  // phase_reflection_count {9, 3}. The tick test relies on the first nine being phase 1.
  const Reflection reflections[] = {
      {1, 1, 1, 1, 1000}, {1, 2, 2, 0, 600}, {1, 3, 1, 1, 350}, {1, 4, 0, 0, 90},
      {1, 3, 3, 1, 130},  {1, 4, 2, 2, 160}, {1, 5, 1, 1, 80},  {1, 4, 4, 0, 50},
      {1, 5, 3, 1, 70},   {2, 2, 0, 0, 400}, {2, 2, 2, 0, 250}, {2, 2, 2, 2, 60},
  };
  refine::output::progress_plot_pattern pattern;
  pattern.Nex = 1;
  pattern.excluded_regions = {{10, kExcludedHigh}};
  pattern.phase_reflection_count = {9, 3};
  // The file name ends in blanks; the legend test expects it trimmed.
  pattern.data_file_name = "sinacl_" + std::to_string(p) + ".dat   ";
  for (const Reflection& r : reflections) {
    const double a = r.phase == 1 ? kSilicon : kRockSalt;
    pattern.reflection_position.push_back(float(bragg_two_theta(a, r.h, r.k, r.l)));
    pattern.reflection_code.push_back(
        refine::records::pack_reflection_code(r.h, r.k, r.l, r.phase, 1));
  }
  pattern.point_count = kPoints;
  // Each peak is a Gaussian of FWHM 0.8 degrees: at 0.4 from the centre, exp(-4 ln 2 x 0.25) =
  // 0.5. Yobs adds the background 120 - 0.2 x. Ycalc is 0.95 of the peaks alone, because the
  // background is stored on its own.
  for (int i = 0; i < kPoints; ++i) {
    const float x = 10 + 0.5f * float(i);
    float peaks = 0;
    for (std::size_t r = 0; r < std::size(reflections); ++r) {
      const float offset = (x - pattern.reflection_position[r]) / 0.8f;
      peaks += reflections[r].intensity * std::exp(-4 * std::log(2.0f) * offset * offset);
    }
    const float background = 120 - 0.2f * x;
    pattern.point_x.push_back(x);
    pattern.point_yobs.push_back(background + peaks);
    pattern.point_ycalc.push_back(0.95f * peaks);
    pattern.point_background.push_back(background);
  }
  return pattern;
}

// The title ends in blanks and is expected trimmed in the plot. All patterns are alike except for
// the number in their file names.
refine::output::progress_plot_data small_job(int patterns, int NCY = 3) {
  refine::output::progress_plot_data job;
  job.Nph = 2;
  job.NCY = NCY;
  job.job_title = "Si and NaCl, Cu Ka1   ";
  for (int p = 1; p <= patterns; ++p) job.patterns.push_back(silicon_and_salt_pattern(p));
  return job;
}

// The commands that follow one pen selection, up to the next.
struct PenRun {
  int colour;
  double width;
  std::vector<DrawCommand> commands;
};

// Splits a display list at each pen command, taking the colour from values[0] and the width from
// values[2]. Commands before the first pen are dropped.
std::vector<PenRun> pen_runs(const platform::DisplayList& list) {
  std::vector<PenRun> runs;
  for (const DrawCommand& c : list) {
    if (c.op == DrawCommand::kPen)
      runs.push_back({int(c.values[0]), c.values[2], {}});
    else if (!runs.empty())
      runs.back().commands.push_back(c);
  }
  return runs;
}

std::vector<DrawCommand> of_kind(const std::vector<DrawCommand>& commands, DrawCommand::Op op) {
  std::vector<DrawCommand> out;
  std::copy_if(commands.begin(), commands.end(), std::back_inserter(out),
               [op](const DrawCommand& c) { return c.op == op; });
  return out;
}

// Returns the first text command with exactly this text, or null if there is none.
const DrawCommand* find_text(const platform::DisplayList& list, const std::string& text) {
  for (const DrawCommand& c : list)
    if (c.op == DrawCommand::kText && c.text == text) return &c;
  return nullptr;
}

// Window x of an abscissa on the x axis that runs from 10 to 130 over the frame.
double frame_x(double two_theta) { return 0.15 + (two_theta - 10) * 0.7 / 120; }

// Every test uses the headless backend, which records drawing into display lists and answers
// dialogs from queued script lines. Scroll echo is turned off.
class ProgressPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
  }

  // Plots the job after cycle 1 and answers Yes to "Continue refinement ?".
  const platform::DisplayList& plot_once(const refine::output::progress_plot_data& job) {
    platform::queue_script_line(R"(dialog "Continue refinement ?" yes)");
    refine::output::plot_refinement_progress(job, state_, 1);
    // The single queued answer must be used up, so Continue refinement is the only question asked
    // after cycle 1 of a one-pattern job.
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    return platform::display_list(state_.plot_window);
  }

  refine::records::plot_state state_;
};

TEST_F(ProgressPlot, FrameAndGraduations) {
  platform::testing::ScratchFolder scratch;
  const platform::DisplayList& list = plot_once(small_job(1));
  // An 800 by 600 SVG rendering is written into the scratch folder. The checks below read the
  // display list, not this file.
  std::ofstream(scratch.path() + "progress_plot.svg") << platform::display_list_svg(platform::display_list(state_.plot_window), 800, 600);
  EXPECT_EQ(platform::window_title(state_.plot_window), "Veltrane Refinement for pattern #  1");

  const std::vector<PenRun> runs = pen_runs(list);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].colour, platform::kBlack);
  EXPECT_FLOAT_EQ(runs[0].width, 0.003);
  ASSERT_FALSE(runs[0].commands.empty());
  // The first command under the first pen (black, width 0.003) is the frame, running from 0.15 to
  // 0.85 in window coordinates on both axes.
  const DrawCommand& frame = runs[0].commands[0];
  ASSERT_EQ(frame.op, DrawCommand::kRectangle);
  EXPECT_EQ(frame.values, (std::vector<double>{0.15f, 0.15f, 0.85f, 0.85f}));

  // x axis: step 20 from 10 to 130, labels centred under their ticks, marks inside the frame.
  std::vector<DrawCommand> x_labels;
  // x labels are told apart from all other text by their y of 0.865.
  for (const DrawCommand& c : list)
    if (c.op == DrawCommand::kText && std::abs(c.values[1] - 0.865) < 1e-9) x_labels.push_back(c);
  ASSERT_EQ(x_labels.size(), 7u);
  std::vector<DrawCommand> marks;
  for (const PenRun& run : runs)
    if (run.width > 0)
      for (const DrawCommand& c : of_kind(run.commands, DrawCommand::kLine)) marks.push_back(c);
  // Seven ticks from 10 to 130 split the 0.7 frame width into six. Each label starts 0.005 per
  // character left of its tick, which centres a three-character label such as 130. Each inner tick
  // has two marks 0.01 long; the end ticks fall on the frame and get none.
  for (int i = 0; i <= 6; ++i) {
    const std::string label = std::to_string(10 + 20 * i);
    const double x = 0.15 + i * 0.7 / 6;
    SCOPED_TRACE(label);
    EXPECT_EQ(x_labels[std::size_t(i)].text, label);
    EXPECT_NEAR(x_labels[std::size_t(i)].values[0], x - 0.005 * double(label.size()), 1e-6);
    const auto at_x = std::count_if(marks.begin(), marks.end(), [&](const DrawCommand& c) {
      return std::abs(c.values[0] - x) < 1e-6 && std::abs(c.values[2] - x) < 1e-6 &&
             std::abs(std::abs(c.values[3] - c.values[1]) - 0.01) < 1e-6;
    });
    EXPECT_EQ(at_x, i == 0 || i == 6 ? 0 : 2);
  }

  // y axis: the room made below the profile reaches negative values, which get tick marks but
  // no label.
  const refine::records::axis_scale& y = state_.y_axis;
  // The lower end of the y axis is below zero. Only the ticks at or above zero are expected to
  // have labels.
  ASSERT_LT(y.first_tick, 0);
  ASSERT_EQ(y.tick_step, std::trunc(y.tick_step));
  std::vector<std::string> expected_labels;
  for (int i = 0; i <= y.tick_count; ++i) {
    const float value = y.first_tick + float(i) * y.tick_step;
    if (value >= 0) expected_labels.push_back(std::to_string(int(value)));
  }
  std::vector<std::string> y_labels;
  double leftmost = 1;
  // y labels are the unrotated texts left of the frame that are not on the x label row. Each one
  // ends at 0.13 and starts 0.01 per character to its left.
  for (const DrawCommand& c : list)
    if (c.op == DrawCommand::kText && c.values[0] < 0.15 && c.values[4] == 0 &&
        std::abs(c.values[1] - 0.865) > 1e-9) {
      y_labels.push_back(c.text);
      EXPECT_NEAR(c.values[0], 0.13 - 0.01 * double(c.text.size()), 1e-6) << c.text;
      leftmost = std::min(leftmost, c.values[0]);
    }
  EXPECT_EQ(y_labels, expected_labels);
  const auto horizontal_marks = std::count_if(marks.begin(), marks.end(), [](const DrawCommand& c) {
    return std::abs(c.values[1] - c.values[3]) < 1e-9;
  });
  // tick_count steps make tick_count + 1 ticks. Leaving out the two on the frame, each of the
  // other tick_count - 1 ticks has two horizontal marks.
  EXPECT_EQ(horizontal_marks, 2 * (y.tick_count - 1));

  const DrawCommand* y_title = find_text(list, "Intensity (a.u.)");
  ASSERT_NE(y_title, nullptr);
  // The y title is turned 90 degrees and placed 0.05 left of the widest label, so it moves with
  // the width of the labels.
  EXPECT_NEAR(y_title->values[0], leftmost - 0.05, 1e-6);
  EXPECT_EQ(y_title->values[4], 90);
}

TEST_F(ProgressPlot, ObservedPointsCurvesAndBraggTicks) {
  const refine::output::progress_plot_data job = small_job(1);
  const refine::output::progress_plot_pattern& pattern = job.patterns[0];
  const std::vector<PenRun> runs = pen_runs(plot_once(job));
  std::vector<const PenRun*> thin;
  for (const PenRun& run : runs)
    if (run.width == 0) thin.push_back(&run);
  // The width-0 pens come in drawing order: observed points, calculated curve, difference curve
  // and Bragg ticks.
  ASSERT_EQ(thin.size(), 4u);  // observed, calculated, difference, Bragg positions
  EXPECT_EQ(thin[0]->colour, platform::kRed);
  EXPECT_EQ(thin[1]->colour, platform::kBlack);
  EXPECT_EQ(thin[2]->colour, platform::kBlack);
  // The tick pen's colour is the number 32768, which the legend test also expects for the Bragg
  // positions entry.
  EXPECT_EQ(thin[3]->colour, 32768);

  // One red circle of radius 0.003 per observed point outside the excluded region, including
  // the point at its upper limit.
  std::vector<float> plotted_x;
  // The expected abscissae are the points above kExcludedHigh, in point order.
  for (float x : pattern.point_x)
    if (x > kExcludedHigh) plotted_x.push_back(x);
  const auto circles = of_kind(thin[0]->commands, DrawCommand::kCircle);
  ASSERT_EQ(circles.size(), plotted_x.size());
  // The observed pen draws circles and nothing else.
  EXPECT_EQ(circles.size(), thin[0]->commands.size());
  for (std::size_t i = 0; i < circles.size(); ++i) {
    EXPECT_NEAR(circles[i].values[0], frame_x(plotted_x[i]), 1e-5) << plotted_x[i];
    EXPECT_GE(circles[i].values[1], 0.15);
    EXPECT_LE(circles[i].values[1], 0.85);
    EXPECT_NEAR(circles[i].values[2], 0.003, 1e-9);
  }

  // Calculated and difference curves: one line between each pair of neighbouring points.
  const auto calculated = of_kind(thin[1]->commands, DrawCommand::kLine);
  const auto difference = of_kind(thin[2]->commands, DrawCommand::kLine);
  ASSERT_EQ(calculated.size(), plotted_x.size() - 1);
  ASSERT_EQ(difference.size(), plotted_x.size() - 1);
  for (std::size_t i = 0; i < calculated.size(); ++i) {
    EXPECT_NEAR(calculated[i].values[0], frame_x(plotted_x[i]), 1e-5);
    EXPECT_NEAR(calculated[i].values[2], frame_x(plotted_x[i + 1]), 1e-5);
    if (i + 1 < calculated.size()) {  // each line starts where the previous one ended
      EXPECT_EQ(calculated[i].values[2], calculated[i + 1].values[0]);
      EXPECT_EQ(calculated[i].values[3], calculated[i + 1].values[1]);
    }
  }

  // Bragg ticks 0.02 high at each reflection's position, one row per phase, phase 1 highest;
  // the profile lies above the rows and the difference curve below them.
  const auto ticks = of_kind(thin[3]->commands, DrawCommand::kLine);
  // There is one tick per reflection, in table order; reflections 0 to 8 belong to phase 1.
  ASSERT_EQ(ticks.size(), 12u);
  std::vector<double> row_of_phase(3, 0);
  for (std::size_t r = 0; r < ticks.size(); ++r) {
    const DrawCommand& t = ticks[r];
    EXPECT_NEAR(t.values[0], frame_x(pattern.reflection_position[r]), 1e-5);
    EXPECT_EQ(t.values[0], t.values[2]);
    EXPECT_NEAR(t.values[3] - t.values[1], 0.02, 1e-6);
    const int phase = r < 9 ? 1 : 2;
    const double row = (t.values[1] + t.values[3]) / 2;
    if (row_of_phase[phase] == 0) row_of_phase[phase] = row;
    EXPECT_NEAR(row, row_of_phase[phase], 1e-6) << "reflection " << r + 1;
  }
  // Window y grows downward, so phase 1's row, which is the higher one, has the smaller y.
  EXPECT_LT(row_of_phase[1], row_of_phase[2]);
  // lowest_profile is the largest y of the calculated curve, its lowest point on screen.
  // highest_difference is the smallest y of the difference curve. Both must stay clear of the tick
  // rows.
  double lowest_profile = 0, highest_difference = 1;
  for (const DrawCommand& c : calculated) lowest_profile = std::max({lowest_profile, c.values[1], c.values[3]});
  for (const DrawCommand& c : difference) highest_difference = std::min({highest_difference, c.values[1], c.values[3]});
  EXPECT_LT(lowest_profile, row_of_phase[1]);
  EXPECT_GT(highest_difference, row_of_phase[2]);
}

TEST_F(ProgressPlot, TitlesAndLegend) {
  const platform::DisplayList& list = plot_once(small_job(1));
  const DrawCommand* x_title = find_text(list, "2 Theta (deg.)");
  ASSERT_NE(x_title, nullptr);
  EXPECT_NEAR(x_title->values[0], 0.6, 1e-9);
  EXPECT_NEAR(x_title->values[1], 0.925, 1e-9);
  const DrawCommand* title = find_text(list, "Si and NaCl, Cu Ka1");
  ASSERT_NE(title, nullptr);
  // values[5] of 1 asks the kit to centre the text, so its x is not checked.
  EXPECT_EQ(title->values[5], 1);  // centred by the kit
  EXPECT_NEAR(title->values[1], 0.05, 1e-9);
  // The font command must come directly before the title text in the display list, because this
  // pointer steps back one command.
  const DrawCommand* title_font = title - 1;
  ASSERT_EQ(title_font->op, DrawCommand::kFont);
  EXPECT_EQ(title_font->text, "Times New Roman");
  EXPECT_EQ(title_font->values[0], 14);

  // Legend lines sit at x 0.7, 0.035 apart starting at y 0.2. Each is drawn in its curve's colour
  // (values[2]) with values[3] white. The data file name appears without its trailing blanks.
  const struct {
    const char* text;
    double y;
    int colour;
  } legend[] = {
      {"sinacl_1.dat", 0.2, platform::kRed},         {"Yobs", 0.235, platform::kRed},
      {"Ycalc", 0.27, platform::kBlack},             {"Yobs-Ycalc", 0.305, platform::kBlack},
      {"Bragg positions", 0.34, 32768},
  };
  for (const auto& line : legend) {
    SCOPED_TRACE(line.text);
    const DrawCommand* c = find_text(list, line.text);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->values[0], 0.7, 1e-9);
    EXPECT_NEAR(c->values[1], line.y, 1e-9);
    EXPECT_EQ(c->values[2], line.colour);
    EXPECT_EQ(c->values[3], platform::kWhite);
  }
}

// Any negative Job gives the time-of-flight axis title, while 0 and 2 give the 2theta title. Each
// plot reuses the fixture's window and state.
TEST_F(ProgressPlot, TimeOfFlightTitleFollowsTheSignOfJob) {
  for (const int job_kind : {-1, 0, 2}) {
    refine::output::progress_plot_data job = small_job(1);
    job.patterns[0].Job = job_kind;
    const platform::DisplayList& list = plot_once(job);
    EXPECT_NE(find_text(list, job_kind < 0 ? "Time of flight (microsec.)" : "2 Theta (deg.)"),
              nullptr)
        << "Job " << job_kind;
  }
}

// Three points worked by hand: y from 10 to 30 and differences from -2 to 5 give, with two
// phases, the room T = 0.2 x 20 x 1.3 = 5.2 and the lower limit 10 - (7 + 5.2) - 2 = -4.2.
TEST_F(ProgressPlot, RangesLeaveRoomBelowTheProfileForDifferenceAndTicks) {
  refine::output::progress_plot_data job = small_job(1);
  refine::output::progress_plot_pattern& pattern = job.patterns[0];
  pattern.point_count = 4;
  // The point at 12 is in the excluded region 10 .. 15, so its Yobs of -500 must not lower any
  // minimum.
  pattern.point_x = {12, 20, 21, 22};  // the first point is excluded
  pattern.point_yobs = {-500, 10, 30, 20};
  pattern.point_ycalc = {0, 2, 15, 10};
  pattern.point_background = {0, 10, 10, 10};
  // Fonts are created before the ranges are found, and nothing is drawn.
  refine::output::create_plot_fonts(state_);
  refine::output::find_plot_ranges(job, state_, 1);
  EXPECT_FLOAT_EQ(state_.x_minimum, 20);
  EXPECT_FLOAT_EQ(state_.x_maximum, 22);
  EXPECT_FLOAT_EQ(state_.profile_minimum, 10);
  EXPECT_FLOAT_EQ(state_.y_maximum, 30);
  // The differences are Yobs - Ycalc - background: 10 - 12 = -2, 30 - 25 = 5 and 20 - 20 = 0.
  EXPECT_FLOAT_EQ(state_.difference_minimum, -2);
  EXPECT_FLOAT_EQ(state_.difference_maximum, 5);
  // The shift is -(7 + 5.2), the difference range plus the room T. With profile_minimum 10 and
  // difference_minimum -2 it gives y_minimum = 10 - 12.2 - 2 = -4.2.
  EXPECT_FLOAT_EQ(state_.difference_shift, -12.2f);
  EXPECT_FLOAT_EQ(state_.y_minimum, -4.2f);
}

// All Yobs and Ycalc + background equal to 50: the y axis runs over 49 .. 51.
TEST_F(ProgressPlot, FlatPatternIsScaledOverOneUnitEachSide) {
  refine::output::progress_plot_data job = small_job(1);
  refine::output::progress_plot_pattern& pattern = job.patterns[0];
  std::fill(pattern.point_yobs.begin(), pattern.point_yobs.end(), 50.0f);
  std::fill(pattern.point_ycalc.begin(), pattern.point_ycalc.end(), 20.0f);
  std::fill(pattern.point_background.begin(), pattern.point_background.end(), 30.0f);
  refine::output::create_plot_fonts(state_);
  refine::output::find_plot_ranges(job, state_, 1);
  EXPECT_FLOAT_EQ(state_.y_minimum, 49);
  EXPECT_FLOAT_EQ(state_.y_maximum, 51);
}

// A region from 0 to 200 covers every point. Not a circle or thin line is drawn, not even the
// Bragg ticks, and the x axis ticks run from -1 to 1.
TEST_F(ProgressPlot, PatternWithEveryPointExcludedShowsAnEmptyFrame) {
  refine::output::progress_plot_data job = small_job(1);
  job.patterns[0].excluded_regions[0] = {0, 200};
  const std::vector<PenRun> runs = pen_runs(plot_once(job));
  std::size_t circles = 0, thin_lines = 0;
  for (const PenRun& run : runs)
    if (run.width == 0) {
      circles += of_kind(run.commands, DrawCommand::kCircle).size();
      thin_lines += of_kind(run.commands, DrawCommand::kLine).size();
    }
  EXPECT_EQ(circles, 0u);
  EXPECT_EQ(thin_lines, 0u);
  EXPECT_EQ(state_.x_axis.first_tick, -1);
  EXPECT_EQ(state_.x_axis.last_tick, 1);
}

TEST_F(ProgressPlot, MarkersDrawTheirShapesAroundTheCurrentPoint) {
  platform::WindowOptions options;
  options.title = "Markers";
  const platform::Window window = platform::create_window(options);
  state_.current_x = 0.5f;
  state_.current_y = 0.4f;
  const double h = 0.002 * 2.5;
  using Op = DrawCommand::Op;
  const struct {
    int type;
    std::vector<Op> ops;
  } cases[] = {
      {1, {Op::kLine, Op::kLine}},
      {2, {Op::kLine, Op::kLine}},
      {3, {Op::kLine, Op::kLine, Op::kLine, Op::kLine}},
      {4, {Op::kCircle}},
      {5, {Op::kBrush, Op::kCircle}},
      {6, {Op::kRectangle}},
      {7, {Op::kBrush, Op::kRectangle}},
      {8, {Op::kLine}},
      {9, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    // The display list must hold only the current marker's commands, since the ops are compared
    // with the whole list; each marker is drawn in a paint of its own.
    const platform::Paint target = platform::START_AUTOPAINT(window);
    refine::output::draw_plot_marker(target, state_, c.type, 2.5f, platform::kBlue);
    platform::END_AUTOPAINT(target);
    const platform::DisplayList& list = platform::display_list(window);
    std::vector<Op> ops;
    for (const DrawCommand& d : list) ops.push_back(d.op);
    EXPECT_EQ(ops, c.ops);
    for (const DrawCommand& d : list) {
      if (d.op == Op::kBrush) {
        EXPECT_EQ(d.values[0], platform::kBlue);
      } else if (d.op == Op::kCircle) {
        EXPECT_NEAR(d.values[2], h, 1e-7);
      } else if (d.op == Op::kRectangle) {
        EXPECT_NEAR(d.values[2] - d.values[0], 2 * h, 1e-6);
      } else if (d.op == Op::kLine) {  // every line is centred on the current point
        EXPECT_NEAR((d.values[0] + d.values[2]) / 2, 0.5, 1e-6);
        EXPECT_NEAR((d.values[1] + d.values[3]) / 2, 0.4, 1e-6);
      }
    }
    if (c.type == 8) {
      EXPECT_NEAR(list[0].values[3] - list[0].values[1], 4 * h, 1e-6);
    }
  }
}

// ---- Questions

// Yes to "Next Pattern ?" destroys the pattern's window and plots the next one; No goes straight
// to "Continue refinement ?". Either way only the last pattern plotted keeps its window.
TEST_F(ProgressPlot, ScriptedAnswersDecideWhichPatternStaysOnScreen) {
  const struct {
    const char* script;
    int last_pattern;
  } cases[] = {
      {"dialog \"Pattern:  1\" yes\ndialog \"Pattern:  2\" yes\ndialog \"Cycle:  1\" yes\n", 3},
      {"dialog \"Next Pattern ?\" no\ndialog \"Continue refinement ?\" yes\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    platform::use_headless_backend();
    platform::set_scroll_echo(false);
    // Backend and plot state are reset for each case, so windows left by the previous case are not
    // counted.
    state_ = refine::records::plot_state{};
    platform::queue_script_text(c.script);
    refine::output::plot_refinement_progress(small_job(3), state_, 1);
    EXPECT_EQ(platform::pending_script_entries(), 0u);
    const std::string p = std::to_string(c.last_pattern);
    EXPECT_EQ(platform::window_title(state_.plot_window), "Veltrane Refinement for pattern #  " + p);
    EXPECT_NE(find_text(platform::display_list(state_.plot_window), "sinacl_" + p + ".dat"), nullptr);
    EXPECT_EQ(platform::open_windows(), std::vector<platform::Window>{state_.plot_window});
  }
}

TEST_F(ProgressPlot, OnePatternIsRedrawnInTheSameWindowUntilTheUserClosesIt) {
  const refine::output::progress_plot_data job = small_job(1);
  const std::size_t commands = plot_once(job).size();
  const platform::Window first = state_.plot_window;
  plot_once(job);
  EXPECT_EQ(state_.plot_window, first);
  EXPECT_EQ(platform::display_list(first).size(), commands);  // replaced, not appended

  platform::destroy_window(first);  // closed by the user between cycles
  plot_once(job);
  EXPECT_NE(state_.plot_window, first);
  EXPECT_TRUE(platform::window_is_open(state_.plot_window));
}

// At cycle 3 of NCY 3 the Continue refinement question is not asked. After Next Pattern, only the
// Refinement finished message is answered with OK, and the last window stays open.
TEST_F(ProgressPlot, AfterTheLastCycleOnlyRefinementFinishedIsShown) {
  const refine::output::progress_plot_data job = small_job(2, 3);
  platform::queue_script_text(
      "dialog \"Next Pattern ?\" yes\n"
      "dialog \"Refinement finished!\" ok\n");
  refine::output::plot_refinement_progress(job, state_, 3);
  EXPECT_EQ(platform::pending_script_entries(), 0u);
  EXPECT_TRUE(platform::window_is_open(state_.plot_window));
}

// No to the cycle question shows the stop box and throws FatalStop with a nonzero exit code. Run
// under run_main, the same answer makes it return nonzero.
TEST_F(ProgressPlot, NoToContinueRefinementStopsTheProgramWithTheStopBox) {
  const refine::output::progress_plot_data job = small_job(1);
  platform::queue_script_text(
      "dialog \"Cycle:  2\" no\n"
      "message \"Stop/Warning Box\" ok\n");
  try {
    refine::output::plot_refinement_progress(job, state_, 2);
    FAIL() << "the refinement went on";
  } catch (const platform::FatalStop& stop) {
    EXPECT_STREQ(stop.what(), "Veltrane stopped!");
    EXPECT_NE(stop.exit_code(), 0);
  }
  EXPECT_EQ(platform::pending_script_entries(), 0u);

  platform::queue_script_line("dialog \"Continue refinement ?\" no");
  char name[] = "kaltrix";
  // The argument vector holds only a program name.
  char* argv[] = {name};
  EXPECT_NE(platform::run_main(1, argv,
                               [&] { refine::output::plot_refinement_progress(job, state_, 2); }),
            0);
}

// Records every dialog with its owner window and answers from a list.
class RecordingBackend : public platform::Backend {
 public:
  struct Question {
    std::string title;
    platform::Dialog items;
    platform::WindowOptions owner;
    bool owner_open = false;
  };
  std::vector<Question>* asked = nullptr;
  std::deque<int>* answers = nullptr;

  int dialog_box(platform::Dialog& dialog, const std::string& title, platform::Window owner, int) override {
    asked->push_back({title, dialog, platform::window_options(owner), platform::window_is_open(owner)});
    const int answer = answers->front();
    answers->pop_front();
    return answer;
  }
  void scroll_line(platform::Window, const std::string&, bool) override {}
  platform::TypedLine read_scroll_line(platform::Window) override { return {}; }
  int message_box(const std::string&, const std::string&, int) override { return platform::kAnswerOk; }
  std::optional<std::string> open_file(const std::string&, const std::string&,
                                       const std::vector<platform::FileFilter>&,
                                       const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> save_file(const std::string&, const std::string&, const std::string&,
                                       const std::vector<platform::FileFilter>&, bool) override {
    return std::nullopt;
  }
  int choose_colour(const std::string&, int) override { return -1; }
  void run_event_loop(platform::Window) override {}
};

TEST_F(ProgressPlot, QuestionsHaveFourItemsAndAHiddenOwnerOfTheirOwn) {
  std::vector<RecordingBackend::Question> asked;
  std::deque<int> answers{platform::kAnswerYes, platform::kAnswerYes, platform::kAnswerOk};
  auto backend = std::make_unique<RecordingBackend>();
  backend->asked = &asked;
  backend->answers = &answers;
  platform::use_backend(std::move(backend));

  // Two patterns after cycle 1 ask Next Pattern and then Continue refinement.
  // ask_continue_refinement(3, 3), at the last cycle, asks only the finished question, for three
  // questions in all.
  refine::output::plot_refinement_progress(small_job(2), state_, 1);
  refine::output::ask_continue_refinement(3, 3);
  ASSERT_EQ(asked.size(), 3u);

  using platform::kItemLabel, platform::kItemYes, platform::kItemNo, platform::kItemOk;
  const struct {
    const char* title;
    std::vector<int> kinds;
    const char* text;
  } expected[] = {
      {"Pattern:  1", {kItemLabel, kItemLabel, kItemYes, kItemNo}, "Next Pattern ?"},
      {"Cycle:  1", {kItemLabel, kItemLabel, kItemYes, kItemNo}, "Continue refinement ?"},
      {"Veltrane Refinement", {kItemLabel, kItemLabel, kItemOk, kItemLabel}, "Refinement finished!"},
  };
  for (std::size_t q = 0; q < asked.size(); ++q) {
    const RecordingBackend::Question& question = asked[q];
    SCOPED_TRACE(expected[q].title);
    EXPECT_EQ(question.title, expected[q].title);
    std::vector<int> kinds;
    for (const platform::DialogItem& item : question.items) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, expected[q].kinds);
    ASSERT_EQ(question.items.size(), 4u);
    EXPECT_EQ(question.items[0].caption, expected[q].text);
    EXPECT_EQ(question.items[1].caption, "");
    // Each owner is open while its question is asked, hidden, of zero size, placed at 0.8, 0.5,
    // and titled with the test program's name.
    EXPECT_TRUE(question.owner_open);
    EXPECT_FALSE(question.owner.shown);
    EXPECT_EQ(question.owner.title, "refine_output_tests") << "untitled: the program's name";
    EXPECT_EQ(question.owner.width, 0);
    EXPECT_EQ(question.owner.height, 0);
    EXPECT_DOUBLE_EQ(question.owner.x, 0.8);
    EXPECT_DOUBLE_EQ(question.owner.y, 0.5);
  }
  EXPECT_EQ(platform::open_windows().size(), 1u);  // the owners are gone, the plot window stays
}

TEST_F(ProgressPlot, TablesShorterThanTheirCountsAreRefused) {
  refine::output::progress_plot_data job = small_job(2);
  // Pattern 2 keeps 5 reflection codes against its count of 9 + 3 = 12.
  job.patterns[1].reflection_code.resize(5);
  try {
    refine::output::plot_refinement_progress(job, state_, 1);
    FAIL() << "a short reflection table was read";
  } catch (const platform::FatalStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("pattern 2"), std::string::npos) << stop.what();
  }
  // The refusal is a FatalStop naming pattern 2. Afterwards not a window is left open, including
  // pattern 1's.
  EXPECT_EQ(platform::open_windows().size(), 0u);
}

}  // namespace
