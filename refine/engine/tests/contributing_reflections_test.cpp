// Contributing-reflection ranges: windows of Wdt FWHM, excluded regions, two phases sorted by
// position, and the stops for excessive overlap and for no reflection at all.
#include "refine/engine/contributing_reflections.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

using namespace refine::records;
using namespace refine::engine;

namespace {

// The ranges by their definition: every reflection in turn writes itself as the last of each point
// its window reaches, and as the first where no reflection did before.
std::vector<std::array<int, 2>> ranges_by_definition(const std::vector<std::array<int, 2>>& windows,
                                                     int npts) {
  std::vector<std::array<int, 2>> ranges(npts + 1, {0, 0});
  for (std::size_t j = 1; j <= windows.size(); ++j) {
    for (int i = std::max(windows[j - 1][0], 1); i <= std::min(windows[j - 1][1], npts); ++i) {
      ranges[i][1] = static_cast<int>(j);
      if (ranges[i][0] == 0) ranges[i][0] = static_cast<int>(j);
    }
  }
  return ranges;
}

// Unsorted windows of every width from empty to the whole pattern, nesting and crossing, some
// reaching past either end or wholly outside it.
std::vector<std::array<int, 2>> random_windows(std::mt19937& rng, int count, int npts) {
  std::uniform_int_distribution<int> centre(-20, npts + 20), kind(0, 9);
  std::vector<std::array<int, 2>> windows;
  for (int j = 0; j < count; ++j) {
    const int c = centre(rng);
    const int k = kind(rng);
    const int half = k == 0 ? npts : k <= 2 ? std::uniform_int_distribution<int>(0, npts / 4)(rng)
                                            : std::uniform_int_distribution<int>(0, 6)(rng);
    if (k == 9) windows.push_back({c + 1, c - std::uniform_int_distribution<int>(0, 3)(rng)});
    else windows.push_back({c - half, c + half + (k % 2)});
  }
  return windows;
}

TEST(ContributingReflections, RangesMatchTheirDefinitionForUnsortedWindows) {
  std::mt19937 rng(20261213);
  for (const auto& [count, npts] : {std::pair{0, 10}, {1, 1}, {5, 1}, {40, 12}, {300, 500},
                                    {600, 3000}, {300, 40}}) {
    for (int trial = 0; trial < 4; ++trial) {
      const auto windows = random_windows(rng, count, npts);
      std::vector<std::array<int, 2>> ranges(npts + 1, {-7, -7});  // overwritten in full
      fill_contributing_ranges(windows, npts, ranges);
      const auto want = ranges_by_definition(windows, npts);
      for (int i = 1; i <= npts; ++i) {
        ASSERT_EQ(ranges[i], want[i]) << count << " windows, " << npts << " points, trial "
                                      << trial << ", point " << i;
      }
    }
  }
}

// The marks of points first..last of ranges made by their definition.
contributing_range_marks marks_by_definition(const std::vector<std::array<int, 2>>& ranges,
                                             int first, int last, int span_limit) {
  contributing_range_marks marks;
  for (int i = first; i <= last; ++i) {
    if (ranges[i][0] == 0) continue;
    if (marks.first_reached == 0) marks.first_reached = i;
    if (marks.first_over_limit == 0 && ranges[i][1] - ranges[i][0] + 1 > span_limit)
      marks.first_over_limit = i;
  }
  return marks;
}

// The points reached by each block of `block` windows: the lowest first and the highest last of
// its windows that are not empty, {1, 0} where all are.
std::vector<std::array<int, 2>> block_reach_of(const std::vector<std::array<int, 2>>& windows,
                                               int block) {
  std::vector<std::array<int, 2>> reach((windows.size() + block - 1) / block, {1, 0});
  for (std::size_t j = 0; j < windows.size(); ++j) {
    const auto& w = windows[j];
    auto& r = reach[j / block];
    if (w[0] > w[1]) continue;
    r = r[0] > r[1] ? w : std::array<int, 2>{std::min(r[0], w[0]), std::max(r[1], w[1])};
  }
  return reach;
}

// Fills points 1..npts in `stretches` stretches, each on its own, with the blocks' reach when
// block > 0, and checks each stretch's ranges and marks against their definition.
void expect_stretches_match(const std::vector<std::array<int, 2>>& windows, int npts,
                            int stretches, int block, const std::string& what) {
  const auto want = ranges_by_definition(windows, npts);
  const auto reach = block > 0 ? block_reach_of(windows, block) : std::vector<std::array<int, 2>>{};
  std::vector<std::array<int, 2>> ranges(npts + 1, {-7, -7});  // overwritten in full
  for (int s = 0; s < stretches; ++s) {
    const int first = 1 + npts * s / stretches, last = npts * (s + 1) / stretches;
    const contributing_range_marks marks =
        fill_contributing_ranges(windows, npts, ranges, 2, first, last, reach, block);
    const contributing_range_marks want_marks = marks_by_definition(want, first, last, 2);
    EXPECT_EQ(marks.first_reached, want_marks.first_reached) << what << ", stretch " << s;
    EXPECT_EQ(marks.first_over_limit, want_marks.first_over_limit) << what << ", stretch " << s;
  }
  for (int i = 1; i <= npts; ++i) {
    ASSERT_EQ(ranges[i], want[i]) << what << ", " << stretches << " stretches, blocks of " << block
                                  << ", point " << i;
  }
}

TEST(ContributingReflections, StretchesOfAwkwardWindowsMatchTheDefinition) {
  // Windows of 12 points: empty, out of order, nested either way, identical, reaching past
  // either end or wholly outside, ending just before or beginning just after a stretch's edge,
  // and points in the middle that no window reaches.
  const std::vector<std::pair<std::string, std::vector<std::array<int, 2>>>> cases = {
      {"no windows", {}},
      {"empty windows only", {{5, 4}, {13, 1}, {1, 0}}},
      {"descending", {{10, 12}, {7, 9}, {4, 8}, {1, 3}}},
      {"wide window first, narrow inside", {{1, 12}, {3, 4}, {6, 6}, {11, 12}}},
      {"narrow windows first, wide last", {{3, 4}, {6, 6}, {11, 12}, {2, 11}}},
      {"nested both ways", {{5, 6}, {1, 12}, {4, 8}, {6, 6}, {3, 9}}},
      {"identical", {{4, 7}, {4, 7}, {4, 7}}},
      {"past the ends", {{-5, 2}, {11, 40}, {-9, -2}, {13, 20}, {0, 0}, {12, 12}}},
      {"a gap no window reaches", {{1, 3}, {9, 12}, {2, 4}}},
      {"edges of stretches", {{4, 4}, {5, 5}, {6, 6}, {3, 4}, {7, 9}, {1, 1}, {12, 12}, {6, 7}}},
      {"over the span limit", {{2, 2}, {5, 5}, {3, 3}, {2, 9}, {8, 12}, {1, 0}, {10, 11}}},
      {"empty between reaching", {{6, 8}, {9, 1}, {20, 3}, {7, 7}}},
  };
  for (const auto& [what, windows] : cases) {
    for (int stretches : {1, 2, 3, 5, 12}) {
      for (int block : {0, 1, 2, 3}) expect_stretches_match(windows, 12, stretches, block, what);
    }
  }
  std::mt19937 rng(5);
  for (int trial = 0; trial < 6; ++trial) {
    const auto windows = random_windows(rng, 200, 700);
    for (int stretches : {1, 4, 9}) expect_stretches_match(windows, 700, stretches, 16, "random");
  }
}

// Points 10, 11, ..., 10 + points - 1 (constant step 1), Wdt 2, one phase of the given peaks
// (position, FWHM) unless a peak names phase 2.
struct range_job {
  std::unique_ptr<refinement_job> job = fresh_job_with_window();
  struct peak {
    float position, fwhm;
    int phase = 1;
  };
  range_job(int points, const std::vector<peak>& peaks) {
    refinement_job& j = *job;
    EXPECT_TRUE(j.units.open(listing_unit, "ranges.out", platform::FileStatus::replace));
    pattern_control_record& pc = j.pattern_control[1];
    pc.Thmin = 10.0f;
    pc.Step = 1.0f;
    pc.constant_step = 1;
    pc.Wdt = 2.0f;
    pc.AsyLim = 0.0f;
    j.points.point_count[1] = points;
    for (int i = 1; i <= points + 1; ++i) j.points.point_x[1][i] = 9.0f + static_cast<float>(i);
    for (std::size_t r = 0; r < peaks.size(); ++r) {
      j.reflections[1].reflection_code[r] = pack_reflection_code(1, 0, 0, peaks[r].phase, 1);
      j.reflections[1].reflection_peak[r] = {peaks[r].fwhm, peaks[r].position, 1.0f};
      ++j.phase_pattern_control[peaks[r].phase].phase_reflection_count[1];
      j.run_control.Nph = std::max(j.run_control.Nph, peaks[r].phase);
    }
  }
  std::array<int, 2> range(int i) const { return job->points.point_reflection_range[1][i]; }
  std::string order() {
    try {
      order_contributing_reflections(*job, 1, job->points.point_count[1]);
    } catch (const platform::FatalStop& stop) {
      return stop.what();
    }
    return "";
  }
};

TEST(ContributingReflections, WindowsExclusionAndEmptyPoints) {
  platform::testing::ScratchFolder scratch;
  // Reflection 1 at 12 reaches 11..13 (+-2 x 0.5); 2 at 15 reaches 13..17 (+-2 x 1); 3 lies
  // wholly below the first point and 4 wholly above the last.
  range_job t(12, {{5.0f, 0.5f}, {12.0f, 0.5f}, {15.0f, 1.0f}, {40.0f, 0.5f}});
  t.job->pattern_control[1].Nex = 1;
  t.job->excluded_regions[1].low[1] = 16.6f;  // points 8 and 9 (16.6 -> 8, 18.4 -> 9)
  t.job->excluded_regions[1].high[1] = 18.4f;
  EXPECT_EQ(t.order(), "");
  const std::array<int, 2> none{0, 0}, excluded{0, 1};
  const std::array<std::array<int, 2>, 13> want = {
      none, none, {2, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 3}, {3, 3}, excluded, excluded, none, none, none};
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(t.range(i), want[i]) << "point " << i;
}

TEST(ContributingReflections, UnsortedReflectionsOfOnePhaseMatchTheDefinition) {
  platform::testing::ScratchFolder scratch;
  // One phase is not sorted: a few hundred peaks in random order, positions on a quarter-step
  // grid and widths in eighths (exact floats), so each window is x +- 2 FWHM rounded to points.
  for (const int npts : {400, 6000}) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> quarter(-40, 4 * (npts + 20)), eighth(1, 120);
    std::vector<range_job::peak> peaks;
    std::vector<std::array<int, 2>> windows;
    for (int j = 0; j < 300; ++j) {
      const float x = 10.0f + 0.25f * static_cast<float>(quarter(rng));
      const float fwhm = 0.125f * static_cast<float>(j % 10 == 0 ? 8 * eighth(rng) : eighth(rng));
      peaks.push_back({x, fwhm});
      auto point = [](float at) { return static_cast<int>(at - 10.0f + 1.5f); };
      windows.push_back({point(x - 2.0f * fwhm), point(x + 2.0f * fwhm)});
    }
    const auto want = ranges_by_definition(windows, npts);
    // The windows are found in blocks of reflections, and the ranges in stretches of points, on
    // one thread or several.
    for (int threads : {1, 4}) {
      range_job t(npts, peaks);
      t.job->cycle_work.thread_count = threads;
      EXPECT_EQ(t.order(), "");
      for (int i = 1; i <= npts; ++i) {
        ASSERT_EQ(t.range(i), want[i])
            << "point " << i << " of " << npts << ", " << threads << " threads";
      }
    }
  }
}

TEST(ContributingReflections, TwoPhasesRangeOverEveryReflectionBetween) {
  platform::testing::ScratchFolder scratch;
  // Sorted by position across the phases: 12 (phase 2), 13 (phase 1), 14 (phase 2).
  range_job t(10, {{13.0f, 0.2f, 1}, {12.0f, 1.0f, 2}, {14.0f, 1.0f, 2}});
  EXPECT_EQ(t.order(), "");
  EXPECT_EQ(unpack_reflection_code(t.job->reflections[1].reflection_code[0]).phase, 2);
  EXPECT_EQ(t.job->reflections[1].reflection_peak[1][1], 13.0f);
  EXPECT_EQ(t.range(2), (std::array<int, 2>{1, 1}));
  // x = 12: reached by 12 and 14; the range takes 13 in between, whose window misses it.
  EXPECT_EQ(t.range(3), (std::array<int, 2>{1, 3}));
  EXPECT_EQ(t.range(8), (std::array<int, 2>{0, 0}));
}

TEST(ContributingReflections, OverlapLimitAndNoReflections) {
  platform::testing::ScratchFolder scratch;
  for (const int count : {NOV, NOV + 1}) {
    range_job t(5, std::vector<range_job::peak>(count, {12.0f, 1.0f}));
    EXPECT_EQ(t.order(), count > NOV ? " Excessive peak overlap" : "") << count;
    if (count > NOV) {
      t.job->units.close(listing_unit);
      const auto listing = file_lines("ranges.out");
      EXPECT_NE(std::find(listing.begin(), listing.end(),
                          "    at the     1th step there are  1537 reflections"),
                listing.end());
    }
  }
  range_job empty(5, {{40.0f, 1.0f}});
  EXPECT_EQ(empty.order(), " NO REFLECTIONS FOUND -> Check your input data");
}

TEST(ContributingReflections, OverlapAndNoReflectionsPastExcludedPointsOnAnyThreads) {
  platform::testing::ScratchFolder scratch;
  // 6000 points, points 1001..1003 excluded (x = 1010..1012): too many reflections reach them
  // and points 4501..4503, or a single reflection reaches them alone.
  auto cluster = [](std::vector<range_job::peak>& peaks, float at, int count) {
    for (int j = 0; j < count; ++j) peaks.push_back({at, 0.5f});  // at - 1 .. at + 1
  };
  std::vector<range_job::peak> crowded, excluded_only;
  cluster(crowded, 1011.0f, NOV + 1);
  cluster(crowded, 4511.0f, NOV + 2);
  cluster(excluded_only, 1011.0f, 1);
  for (int threads : {1, 4}) {
    for (const auto* peaks : {&crowded, &excluded_only}) {
      range_job t(6000, *peaks);
      t.job->cycle_work.thread_count = threads;
      t.job->pattern_control[1].Nex = 1;
      t.job->excluded_regions[1].low[1] = 1010.0f;
      t.job->excluded_regions[1].high[1] = 1012.0f;
      if (peaks == &excluded_only) {
        EXPECT_EQ(t.order(), " NO REFLECTIONS FOUND -> Check your input data") << threads;
        continue;
      }
      EXPECT_EQ(t.order(), " Excessive peak overlap") << threads << " threads";
      t.job->units.close(listing_unit);
      const auto listing = file_lines("ranges.out");
      EXPECT_NE(std::find(listing.begin(), listing.end(),
                          "    at the  4501th step there are  1538 reflections"),
                listing.end())
          << threads << " threads";
    }
  }
}

TEST(ContributingReflections, ReflectionAndPointListings) {
  platform::testing::ScratchFolder scratch;
  range_job t(3, {{11.0f, 0.5f}});
  t.job->pattern_control[1].Ls3 = 1;
  t.job->pattern_control[1].Ls2 = 1;
  t.job->pattern_control[1].Thmax = 12.0f;
  t.job->pattern_control[1].Nba = 2;  // a stored background
  t.job->points.point_background[1][2] = 4.0f;
  t.job->points.point_yobs[1][2] = 10.0f;
  t.job->points.point_variance[1][2] = 10.0f;
  EXPECT_EQ(t.order(), "");
  t.job->units.close(listing_unit);
  const std::vector<std::string> want = {
      "1No.  Code    H   K   L  Phase  Hw       2THETA            ",
      "",
      "    1   1      1   0   0     1   0.500  11.000",
      "",
      " Pattern from       10.000 to      12.000 in steps of    1.000   2theta  ",
      "     2theta         Ytotal         Backg         Ynet      Variance  K11  K21",
      "       10.000          0.00          0.00          0.00       0.000    1    1",
      "       11.000         10.00          4.00          6.00      10.000    1    1",
      "       12.000          0.00          0.00          0.00       0.000    1    1"};
  EXPECT_EQ(file_lines("ranges.out"), want);
}

}  // namespace
}  // namespace refine::testing
