// Axis graduation of the progress plot: tick steps and ranges, label decimals and formats.
#include "refine/output/plot_axes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Each case gives a data range and the tick step, first tick, tick count and last tick that
// calc_axis_scale must return. The tick count is the number of steps, not of ticks: for 10 .. 120
// the last tick is 10 + 6 x 20 = 130, and for -523.7 .. 12000 it is -1000 + 7 x 2000 = 13000. The
// last two checks hold for every case, so the ticks always bracket the range.
TEST(PlotAxes, TickStepFirstTickAndCountCoverTheRange) {
  const struct {
    float lo, hi, step, first;
    int count;
    float last;
  } cases[] = {
      {10, 120, 20, 10, 6, 130},
      {-523.7f, 12000, 2000, -1000, 7, 13000},
      {0, 0.5f, 0.1f, 0, 5, 0.5f},
      {0, 5, 1, 0, 5, 5},
      {16, 120, 20, 10, 6, 130},  // the first tick is a multiple of 10, not of the step
      {99, 101, 1, 99, 2, 101},  // s = 0.2 keeps the exponent 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
    const refine::records::axis_scale a = refine::output::calc_axis_scale(c.lo, c.hi);
    EXPECT_FLOAT_EQ(a.tick_step, c.step);
    EXPECT_FLOAT_EQ(a.first_tick, c.first);
    EXPECT_EQ(a.tick_count, c.count);
    // The last tick is compared relative to its size, with a floor of 1e-4: 13000 may be off by
    // 1.3, while 0.5 may be off by only 1e-4.
    EXPECT_NEAR(a.last_tick, c.last, 1e-4f * std::max(1.0f, std::fabs(c.last)));
    EXPECT_LE(a.first_tick, c.lo);
    EXPECT_GE(a.last_tick, c.hi);
  }
}

// An empty range, with lo equal to hi, is moved one unit apart each way, so 7 .. 7 becomes 6 .. 8.
// A range only 0.01 wide is returned unchanged.
TEST(PlotAxes, OnlyAFlatRangeIsWidened) {
  float lo = 7, hi = 7;
  refine::output::widen_flat_range(lo, hi);
  EXPECT_FLOAT_EQ(lo, 6);
  EXPECT_FLOAT_EQ(hi, 8);
  lo = 7, hi = 7.01f;
  refine::output::widen_flat_range(lo, hi);
  EXPECT_FLOAT_EQ(lo, 7);
  EXPECT_FLOAT_EQ(hi, 7.01f);
}

// 2.999996 needs 5 decimals, so a value close to an integer but not at it is not rounded down to 0
// decimals. The sign of -0.5 and -1000 does not change the count.
TEST(PlotAxes, TickDecimals) {
  const struct {
    float value;
    int decimals;
  } cases[] = {
      {3.0f, 0}, {0.25f, 2}, {12.125f, 3}, {0.00001f, 5}, {2.999996f, 5}, {-0.5f, 1}, {-1000, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refine::output::count_tick_decimals(c.value), c.decimals) << "value " << c.value;
}

// With 0 decimals the format is an integer descriptor as wide as the truncated integer part with
// its sign; otherwise it is a fixed descriptor such as F5.2 for 12.50. -0.4 truncates to 0, so I1
// shows no sign. The width stops at 16, and a value too wide for it prints as asterisks.
TEST(PlotAxes, LabelFormatIsTheWidthTheValueNeeds) {
  const struct {
    float value;
    int decimals;
    const char* format;
    const char* label;
  } cases[] = {
      {12.5f, 2, "(F5.2)", "12.50"},
      {150.0f, 0, "(I3)", "150"},
      {-7.9f, 0, "(I2)", "-7"},  // the integer part, truncated toward zero
      {-0.4f, 0, "(I1)", "0"},
      {-0.5f, 1, "(F4.1)", "-0.5"},
      {0.1f, 1, "(F3.1)", "0.1"},
      {1234567890.0f, 0, "(I10)", "1234567936"},  // the nearest single-precision value
      {1e20f, 0, "(I16)", "****************"},    // too wide for the 16-character label
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " with " << c.decimals << " decimals");
    const std::string format = refine::output::format_tick_label(c.value, c.decimals);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(refine::output::write_tick_label(c.value, format), c.label);
  }
}

}  // namespace
