// The commensurate search: metric against the direct-space metric, reflection lists, trial
// cells, capacities and candidates.
#include "rurivaded/commensurate_search.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <set>
#include <tuple>

#include "platform/testing.h"
#include "rurivaded/input_reader.h"
#include "rurivaded/tests/cobrante_testing.h"

namespace rurivaded {
namespace {

using namespace rurivaded::testing;

// d* from the inverse of the direct metric tensor, in double precision.
double reference_dstar(const std::array<float, 6>& cell, int h, int k, int l) {
  const double pi = std::acos(-1.0);
  const double a = cell[0], b = cell[1], c = cell[2];
  const double ca = std::cos(cell[3] * pi / 180), cb = std::cos(cell[4] * pi / 180),
               cg = std::cos(cell[5] * pi / 180);
  const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  double inv[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      inv[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  const int v[3] = {h, k, l};
  double d2 = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d2 += v[i] * inv[i][j] * v[j];
  return std::sqrt(d2);
}

TEST(CellMetrics, RhombohedralCellTextbookValues) {
  // a = 5, alpha = 60: V = a^3 / sqrt(2) = 88.388 A^3, a* = b c sin(alpha) / V = 0.2449 1/A.
  const cell_metric m = calc_cell_metrics({5, 5, 5, 60, 60, 60});
  EXPECT_NEAR(m.astar, 25 * std::sin(std::acos(-1.0) / 3) / 88.388, 1e-5);
  EXPECT_NEAR(m.astar, 0.2449, 5e-5);
  EXPECT_NEAR(m.bstar, 0.2449, 5e-5);
  EXPECT_NEAR(m.cstar, 0.2449, 5e-5);
}

TEST(CellMetrics, DstarAgreesWithInverseDirectMetric) {
  const std::array<float, 6> cells[] = {
      {5, 5, 5, 60, 60, 60}, {7.1f, 9.3f, 5.2f, 90, 104.5f, 90}, {5.43f, 6.1f, 8.7f, 81.2f, 95.7f, 112.4f},
      {3.9f, 3.9f, 12.6f, 90, 90, 120}};
  for (const auto& cell : cells) {
    const cell_metric m = calc_cell_metrics(cell);
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l) {
          const double expected = reference_dstar(cell, h, k, l);
          EXPECT_NEAR(calc_dstar(m, h, k, l), expected, 2e-6 * (1 + expected))
              << cell[0] << " " << cell[5] << " hkl " << h << k << l;
        }
  }
}

TEST(ReflectionList, IndexRangesLimitAndCompleteness) {
  const std::array<float, 6> cell = {5.43f, 6.1f, 8.7f, 81.2f, 95.7f, 112.4f};
  const cell_metric m = calc_cell_metrics(cell);
  const float limit = calc_dstar(m, 0, 0, 2);  // a reflection exactly at the limit is kept
  for (int Ind : {1, 2, 3}) {
    std::vector<reflection> list;
    generate_reflection_list(m, limit, Ind, list);
    std::set<std::tuple<int, int, int>> seen;
    for (const reflection& r : list) {
      EXPECT_LE(r.dstar, limit);
      EXPECT_GE(r.h, 0);
      if (Ind >= 2) {
        EXPECT_GE(r.k, 0);
      }
      if (Ind == 3) {
        EXPECT_GE(r.l, 0);
      }
      EXPECT_FALSE(r.h == 0 && r.k == 0 && r.l == 0);
      EXPECT_FALSE(seen.count({-r.h, -r.k, -r.l})) << "both of a Friedel pair";
      seen.insert({r.h, r.k, r.l});
    }
    EXPECT_TRUE(seen.count({0, 0, 2})) << "Ind " << Ind;
    if (Ind == 1) {
      // Every reflection inside the limit, up to its Friedel mate, is listed.
      for (int h = -6; h <= 6; ++h)
        for (int k = -6; k <= 6; ++k)
          for (int l = -6; l <= 6; ++l)
            if ((h || k || l) && calc_dstar(m, h, k, l) <= limit) {
              EXPECT_TRUE(seen.count({h, k, l}) || seen.count({-h, -k, -l})) << h << k << l;
            }
    }
  }
}

TEST(CommensurateSearch, RandomHexagonalTrialCellsRepeatFromRunToRun) {
  // No observed line: every trial rurivaded is a solution with R = 0 and no reflection.
  platform::testing::ScratchFolder scratch;
  const std::string text =
      "Trials\n0 0.002 5 2 3 0\n3.0 3.0 5.0 90 90 120 1.5406\n1 1 1\n3 6\n0.2 0.2 0.3 0 0 0\n";
  std::vector<std::array<float, 6>> first;
  for (int run = 0; run < 2; ++run) {
    cobrante_job job;
    platform::seed_random(kTrialCellSeed);
    read_job_input(job, text);
    ASSERT_TRUE(search_rurivadeds(job));
    const auto& solutions = job.rurivadeds.rurivaded_solutions;
    ASSERT_EQ(solutions.size(), 3u);
    for (std::size_t s = 0; s < solutions.size(); ++s) {
      const auto& c = solutions[s].basic_cell;
      EXPECT_EQ(c[0], c[1]);
      EXPECT_GE(c[0], 2.8f);
      EXPECT_LE(c[0], 3.2f);
      EXPECT_GE(c[2], 4.7f);
      EXPECT_LE(c[2], 5.3f);
      EXPECT_EQ(c[3], 90.0f);
      EXPECT_EQ(c[4], 90.0f);
      EXPECT_EQ(c[5], 120.0f);
      EXPECT_EQ(solutions[s].R, 0.0f);
      EXPECT_EQ(solutions[s].nref, 0);
      if (run == 0)
        first.push_back(c);
      else
        EXPECT_EQ(c, first[s]);
    }
    EXPECT_NE(first[0], first[1]);
    // Equal keys: the first solution stays the best by both criteria.
    EXPECT_EQ(job.rurivadeds.best_r_solution, 1);
    EXPECT_EQ(job.rurivadeds.best_fom_solution, 1);
    const std::vector<std::string> lines = result_lines(job);
    EXPECT_TRUE(has_line(lines, "   N    Cell indices       R_factor   No.of Reflections   F.O.M.      Basic Cell"));
  }
}

TEST(ReflectionList, DegenerateTrialCellHasNoReflections) {
  std::vector<reflection> list = {{0.1f, 1, 0, 0}};
  for (const std::array<float, 6>& cell : {std::array<float, 6>{5, 5, 5, 0, 90, 90},
                                           std::array<float, 6>{-5, 5, 5, 90, 90, 90}}) {
    generate_reflection_list(calc_cell_metrics(cell), 0.5f, 1, list);
    EXPECT_TRUE(list.empty()) << cell[0] << " " << cell[3];
  }
}

TEST(CommensurateSearch, SolutionTableCapacityStopsTheSearchWithAMessage) {
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  read_job_input(job, "Many\n0 0.002 5 2 3 0\n3.0 3.0 5.0 90 90 90 1.5406\n19 19 19\n");
  ASSERT_TRUE(search_rurivadeds(job));
  EXPECT_EQ(job.rurivadeds.rurivaded_solutions.size(), static_cast<std::size_t>(kMaxSolutions));
  EXPECT_TRUE(has_line(platform::scroll_lines(job.window), " => Too many solutions!, the maximum is: 6000"));
  const std::vector<std::string> lines = result_lines(job);
  EXPECT_TRUE(has_line(lines, " => The best   5 solutions are:"));
  // R = 0 has no finite figure of merit: its field reads Infinity.
  EXPECT_TRUE(has_line(lines, "   1 (    1    1    1 )      0.0000              0      Infinity"));
}

// Lines at 2theta near 0 with a wide tolerance: the only solution's R (the sum of |Sobs - Scal| /
// Sobs) is above the best R's starting value. It is still the best one, and the listing names its
// cell (the best entry stayed unset and the listing read the entry before the table).
TEST(CommensurateSearch, TheFirstSolutionIsTheBestWhateverItsR) {
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  read_job_input(job, "Wide\n5 179 1 1 1 0\n4 4 4 90 90 90 1.5406\n1E-5\n1E-5\n1E-5\n1E-5\n1E-5\n1 1 1\n");
  ASSERT_TRUE(search_rurivadeds(job));
  const rurivaded_tables& t = job.rurivadeds;
  ASSERT_EQ(t.rurivaded_solutions.size(), 1u);
  EXPECT_GT(t.rurivaded_solutions[0].R, 9999999.0f);
  EXPECT_EQ(t.best_r_solution, 1);
  EXPECT_EQ(t.best_fom_solution, 1);
  const std::vector<std::string> window = platform::scroll_lines(job.window);
  const auto best = std::find_if(window.begin(), window.end(), [](const std::string& line) {
    return line.rfind(" => The best cell is: 1a x 1b x 1c", 0) == 0;
  });
  EXPECT_NE(best, window.end());
}

TEST(CommensurateSearch, LineKeepsOnlyItsFirst24Candidates) {
  // A 20 A cubic cell has far more than 24 reflections within 0.01 1/A of d* = 0.3.
  platform::testing::ScratchFolder scratch;
  cobrante_job job;
  read_job_input(job, "Crowded\n1 0.01 1 2 1 0\n20 20 20 90 90 90 1.5406\n0.3\n1 1 1\n");
  ASSERT_TRUE(search_rurivadeds(job));
  const rurivaded_tables& t = job.rurivadeds;
  ASSERT_EQ(t.reflection_candidates.count[0], kMaxCandidates);
  int within = 0;
  for (const reflection& r : t.reflection_list) within += std::fabs(r.dstar - 0.3f) <= 0.01f;
  EXPECT_GT(within, kMaxCandidates);
  const auto& candidates = t.reflection_candidates.index[0];
  EXPECT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
  int first_24 = 0;  // the candidates are the first 24 matches in list order
  for (int r = 0; r <= candidates.back(); ++r) first_24 += std::fabs(t.reflection_list[r].dstar - 0.3f) <= 0.01f;
  EXPECT_EQ(first_24, kMaxCandidates);
}

}  // namespace
}  // namespace rurivaded
