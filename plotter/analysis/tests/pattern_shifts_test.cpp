// Shifts and offsets of the plotted slots, and the layout of a profile file's difference curve
// and reflection ticks.
#include "plotter/analysis/pattern_shifts.h"

#include <gtest/gtest.h>

#include <vector>

#include "plotter/analysis/tests/analysis_testing.h"

namespace plotter::analysis {
namespace {

using testing::put_pattern;
using testing::slot_x;
using testing::slot_y;

class Shifts : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::start_up(grv);
    for (int slot = 1; slot <= 3; ++slot) put_pattern(grv, slot, {1.0f, 2.0f}, {10.0f, 20.0f});
  }
  grv_def grv;
};

// Slot j moves by (j - 1) times the shift whether the slots before it are plotted or not; a slot
// that is not plotted stays; the extra curve moves by n times the shift.
TEST_F(Shifts, StaircaseOfPlottedSlots) {
  grv.trace_pattern[2] = 0;
  put_pattern(grv, 4, {1.0f}, {10.0f});
  grv.pattern_counters.pattern_count = 3;
  grv.pattern_counters.extra_curves = 1;
  float x_shift = 0.5f, y_shift = -2.0f;
  apply_x_shift(grv, x_shift);
  apply_y_shift(grv, y_shift);
  EXPECT_EQ(slot_x(grv, 1), (std::vector<float>{1.0f, 2.0f}));
  EXPECT_EQ(slot_x(grv, 2), (std::vector<float>{1.0f, 2.0f})) << "hidden";
  EXPECT_EQ(slot_x(grv, 3), (std::vector<float>{2.0f, 3.0f}));
  EXPECT_EQ(slot_y(grv, 3), (std::vector<float>{6.0f, 16.0f}));
  EXPECT_EQ(slot_x(grv, 4), std::vector<float>{2.5f}) << "extra curve: n times the shift";

  // A shift and its opposite restore the values.
  x_shift = -0.5f;
  apply_x_shift(grv, x_shift);
  EXPECT_EQ(slot_x(grv, 3), (std::vector<float>{1.0f, 2.0f}));
}

TEST_F(Shifts, OffsetsMoveEveryPlottedSlot) {
  grv.trace_pattern[3] = 0;
  float x_offset = 3.0f, y_offset = 1.5f;
  apply_x_offset(grv, x_offset);
  apply_y_offset(grv, y_offset);
  EXPECT_EQ(slot_x(grv, 1), (std::vector<float>{4.0f, 5.0f}));
  EXPECT_EQ(slot_y(grv, 2), (std::vector<float>{11.5f, 21.5f}));
  EXPECT_EQ(slot_x(grv, 3), (std::vector<float>{1.0f, 2.0f})) << "not plotted";
}

// A profile file of three phases: Ymin and Ymax from the observed and calculated curves strictly
// inside the window and outside the excluded regions; the difference curve's zero 0.29 of the
// range below Ymin, the tick rows 0.05, 0.10 and 0.15 of it below Ymin.
TEST_F(Shifts, ProfileFileLayout) {
  grv.pattern_counters.pattern_count = 0;
  put_pattern(grv, 1, {1, 2, 3, 4, 5, 6}, {100, 50, 60, 70, 2000, 80});  // observed
  put_pattern(grv, 2, {1, 2, 3, 4, 5, 6}, {-500, 40, 65, 75, 3000, 90});  // calculated
  put_pattern(grv, 3, {1, 2, 3, 4, 5, 6}, {});
  put_pattern(grv, 4, {2.5f, 3.5f, 4.5f}, {});
  grv.num_phase[1] = 1;
  grv.num_phase[2] = 3;
  grv.num_phase[3] = 2;
  grv.analysis_state.prf_phase_count = 3;
  grv.plot_frame.window_xmin = 1.0f;  // points on the window ends do not count
  grv.plot_frame.window_xmax = 6.0f;
  grv.analysis_state.nb_excluded = 1;
  grv.angle_min_zone_exclue[1] = 4.5f;
  grv.angle_max_zone_exclue[1] = 5.5f;

  calc_y_extrema_with_margins(grv);
  const float ymin = 40, ymax = 75, range = ymax - ymin;
  const float baseline = ymin - 0.29f * range;
  EXPECT_FLOAT_EQ(grv.analysis_state.zero_line_level, baseline);
  const std::vector<float> difference = slot_y(grv, 3);
  const float observed[] = {100, 50, 60, 70, 2000, 80}, calculated[] = {-500, 40, 65, 75, 3000, 90};
  for (int i = 0; i < 6; ++i)
    EXPECT_FLOAT_EQ(difference[i], observed[i] - calculated[i] + baseline) << "point " << i + 1;
  const std::vector<float> ticks = slot_y(grv, 4);
  EXPECT_FLOAT_EQ(ticks[0], ymin - 0.05f * range);
  EXPECT_FLOAT_EQ(ticks[1], ymin - 0.15f * range);
  EXPECT_FLOAT_EQ(ticks[2], ymin - 0.10f * range);

  // A file of the reflection kind has no tick slot: slot 4 stays.
  grv.reflection_state.prf_single_crystal = 1;
  put_pattern(grv, 4, {2.5f}, {123.0f});
  calc_y_extrema_with_margins(grv);
  EXPECT_EQ(grv.Y(1, 4), 123.0f);

  // No point inside the window: the whole curves place the difference.
  grv.analysis_state.nb_excluded = 0;
  grv.analysis_state.prf_phase_count = 0;
  grv.plot_frame.window_xmin = 10.0f;
  grv.plot_frame.window_xmax = 20.0f;
  calc_y_extrema_with_margins(grv);
  EXPECT_FLOAT_EQ(grv.analysis_state.zero_line_level, -500.0f - 0.2f * 3500.0f);
  // The first point without abscissa in the X space shown (a time of flight of 0 in Q): the
  // curves place the difference as they do without it.
  grv.X(1, 1) = grv.X(1, 2) = shell::kNoAbscissa;
  calc_y_extrema_with_margins(grv);
  EXPECT_FLOAT_EQ(grv.analysis_state.zero_line_level, 40.0f - 0.2f * 2960.0f);
}

}  // namespace
}  // namespace plotter::analysis
