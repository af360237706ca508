// Hard limits of refined parameters: clamping, parameters sharing one number, and the warning list.
#include "refine/engine/parameter_shifts.h"

#include <gtest/gtest.h>

#include "refine/engine/tests/results_fixture.h"

namespace {

using refine::engine::apply_parameter_shift;
using ParameterShifts = refine::testing::ResultsJob;

// Marks parameter n as having a limit line and stores its two bounds; has_limit, low and high are
// all indexed by parameter number.
void set_limits(refine::records::refinement_job& job, int n, float low, float high) {
  job.parameter_limits.has_limit[n] = 1;
  job.parameter_limits.low[n] = low;
  job.parameter_limits.high[n] = high;
}

TEST_F(ParameterShifts, SingleParameterAgainstItsLimits) {
  struct Case {
    const char* name;
    bool limited;
    float value, shift, expected;
    int hit;  // the entry recorded, 0 none
  };
  // With limits 0 and 1 on parameter 2, a value pushed below 0 is clamped to 0 and recorded as -2,
  // and one pushed above 1 is clamped to 1 and recorded as +2, so the sign tells which bound was
  // hit. Landing exactly on a bound clamps nothing and records nothing.
  const Case cases[] = {
      {"no limit line", false, 0.5f, 10.0f, 10.5f, 0},
      {"inside", true, 0.5f, 0.25f, 0.75f, 0},
      {"below the low limit", true, 0.5f, -1.0f, 0.0f, -2},
      {"above the high limit", true, 0.5f, 1.0f, 1.0f, 2},
      {"exactly on the low limit", true, 0.5f, -0.5f, 0.0f, 0},
      {"exactly on the high limit", true, 0.5f, 0.5f, 1.0f, 0},
      {"final pass, zero shift", true, 0.5f, 0.0f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& lim = job().parameter_limits;
    // Clearing the whole limit record for each case drops the previous case's limits and reached
    // list, so a hit always lands in entry 1.
    lim = {};
    if (c.limited) set_limits(job(), 2, 0.0f, 1.0f);
    float value = c.value;
    int hits = 0;
    // After the shift come the multiplier 1 and parameter number 2; hits goes up by one with each
    // recorded entry.
    apply_parameter_shift(job(), value, c.shift, 1.0f, 2, hits);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(hits, c.hit != 0 ? 1 : 0);
    if (c.hit != 0) {
      EXPECT_EQ(lim.reached_list[1], c.hit);
    }
  }
}

// Codewords 21 and -21: both driven by parameter 2 with multipliers +1 and -1.
TEST_F(ParameterShifts, SecondParameterFollowsTheChangeActuallyMade) {
  set_limits(job(), 2, 0.3f, 5.0f);
  float first = 0.5f, second = 0.5f;
  int hits = 0;
  const float solved = -0.5f;
  // 0.5 - 0.5 = 0 falls below 0.3, so the first value is clamped and the change actually made is
  // -0.2. The second, with multiplier -1, then moves by +0.2 to 0.7 rather than by its own +0.5 to
  // 1.0, and adds no second entry.
  apply_parameter_shift(job(), first, solved * 1.0f, 1.0f, 2, hits);
  apply_parameter_shift(job(), second, solved * -1.0f, -1.0f, 2, hits);
  EXPECT_EQ(first, 0.3f);
  EXPECT_FLOAT_EQ(second, 0.7f);  // minus the same distance (0.2), not +0.5
  ASSERT_EQ(hits, 1);             // recorded once
  EXPECT_EQ(job().parameter_limits.reached_list[1], -2);

  // The next cycle starts afresh: the first application decides again.
  refine::engine::clear_applied_parameters(job(), 2);
  hits = 0;
  // Both steps stay inside 0.3 to 5, so 0.3 becomes 0.4, 0.7 becomes 0.6, and nothing is recorded.
  apply_parameter_shift(job(), first, 0.1f, 1.0f, 2, hits);
  apply_parameter_shift(job(), second, -0.1f, -1.0f, 2, hits);
  EXPECT_FLOAT_EQ(first, 0.4f);
  EXPECT_FLOAT_EQ(second, 0.6f);
  EXPECT_EQ(hits, 0);
}

TEST_F(ParameterShifts, WarningListNamesEachLimitInHitOrder) {
  set_limits(job(), 4, -1.5f, 2.0f);
  set_limits(job(), 7, 0.0f, 3.25f);
  set_limits(job(), 12, 0.125f, 9.0f);
  auto& list = job().parameter_limits.reached_list;
  list[1] = -4;
  list[2] = 7;
  list[3] = -12;
  // A negative entry prints the parameter's low limit and a positive one its high limit. The first
  // argument asks for the summary copy and the second is the number of entries.
  refine::engine::write_limit_warnings(job(), 1, 3, 12);
  const std::vector<std::string> expected{
      "",
      " => WARNING!! the following parameters have gone out of limits!",
      "",
      "  -> Parameter no.:   4 Fixed to:    -1.5000",
      "  -> Parameter no.:   7 Fixed to:     3.2500",
      "  -> Parameter no.:  12 Fixed to:     0.1250",
      " "};
  EXPECT_EQ(listing(), expected);
  EXPECT_EQ(summary(), expected);
}

TEST_F(ParameterShifts, WarningListStaysOutOfTheSummaryWhenNotAsked) {
  set_limits(job(), 3, 0.0f, 1.0f);
  job().parameter_limits.reached_list[1] = 3;
  refine::engine::write_limit_warnings(job(), 0, 1, 3);
  // A blank line, the heading, a blank line, the one entry and the closing line.
  EXPECT_EQ(listing().size(), 5u);
  EXPECT_TRUE(summary().empty());
}

// The shift rule: through the limits only with limit lines and a refined parameter number.
TEST_F(ParameterShifts, ShiftRuleUsesLimitsOnlyForRefinedNumbers) {
  job().run_control.refined_count = 2;
  solve(2, 4.0f, -0.25f);  // a negative variance gives the root of its absolute value
  set_limits(job(), 2, 0.0f, 1.0f);
  float value = 0.5f;
  int hits = 0;
  // With Nre still 0, the limit line on parameter 2 is ignored and the full shift of -1 takes the
  // value from 0.5 to -0.5.
  auto s = refine::engine::shift_model_parameter(job(), value, 2, -0.5f, 0.5f, hits);
  EXPECT_EQ(s.shift, -1.0f);
  EXPECT_EQ(s.sigma, 0.5f);
  EXPECT_EQ(value, -0.5f);  // Nre = 0: no limits
  job().run_control.Nre = 1;
  value = 0.5f;
  // With Nre = 1 the same shift stops at the low limit 0 and is counted as a hit.
  refine::engine::shift_model_parameter(job(), value, 2, -0.5f, 0.5f, hits);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(hits, 1);
  // Parameter number 0 gives a zero shift and a zero sigma, whatever the other arguments are.
  s = refine::engine::shift_model_parameter(job(), value, 0, 1.0f, 1.0f, hits);
  EXPECT_EQ(s.shift, 0.0f);
  EXPECT_EQ(s.sigma, 0.0f);
}

}  // namespace
