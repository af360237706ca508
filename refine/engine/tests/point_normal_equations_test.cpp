// The normal equations of points added in blocks are those of the points added one by one, bit
// for bit: every element of the matrix receives the same products in the same point order,
// whatever the numbers the points move (runs, gaps, single ones, none), the block boundaries and
// the layout of the matrix. The cycle's point loop takes the same terms as the point routine,
// background derivatives included.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/engine/analytic_background.h"
#include "refine/engine/point_kernel.h"
#include "refine/engine/point_normal_equations.h"
#include "refine/engine/tests/cw_job_fixture.h"
#include "refine/records/job_records.h"

namespace refine::testing {

using namespace refine::records;
using namespace refine::engine;

namespace {

struct block_case {
  int n;
  int points;
  const char* name;
};

void PrintTo(const block_case& c, std::ostream* out) { *out << c.name; }

class NormalBlock : public ::testing::TestWithParam<block_case> {};

// Derivatives of point i as the point routines leave them: a pattern of moved numbers that
// changes from point to point (all of them, runs with gaps, every third, a single one, none),
// values of both signs and widely different sizes, and negative zeros that move nothing.
std::vector<float> derivatives(int n, int i, unsigned& state) {
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::vector<float> dv(static_cast<std::size_t>(n) + 1, 0.0f);
  const int pattern = i % 7;
  for (int v = 1; v <= n; ++v) {
    bool moved = false;
    switch (pattern) {
      case 0: moved = true; break;
      case 1: moved = (v / 5) % 2 == 0; break;
      case 2: moved = v % 3 == 1; break;
      case 3: moved = v == 1 + i % n; break;
      case 4: moved = false; break;
      default: moved = next() % 4 != 0; break;
    }
    if (moved) {
      const float scale = std::ldexp(1.0f, static_cast<int>(next() % 40) - 20);
      dv[v] = scale * (static_cast<float>(next() % 2000001) / 1.0e6f - 1.0f);
    } else if (next() % 5 == 0) {
      dv[v] = -0.0f;
    }
  }
  return dv;
}

TEST_P(NormalBlock, GivesTheSumsOfPointByPoint) {
  const block_case c = GetParam();
  auto owner = std::make_unique<refinement_job>();
  refinement_job& job = *owner;
  job.run_control.refined_count = c.n;
  job.pattern_control[1].W_PAT = 0.75f;
  for (int i = 1; i <= c.points; ++i) {
    job.points.point_yobs[1][i] = 50.0f + static_cast<float>(i % 13);
    job.points.point_background[1][i] = 20.0f;
    // Every eleventh point has no positive variance and adds nothing.
    job.points.point_variance[1][i] = i % 11 == 0 ? 0.0f : 3.0f + static_cast<float>(i % 5);
  }
  std::vector<double> one_matrix(static_cast<std::size_t>(MSZ) * MSZ, 0.0), one_vector(MSZ + 1, 0.0);
  std::vector<double> block_matrix(one_matrix.size(), 0.0), block_vector(MSZ + 1, 0.0);
  std::vector<double> own_matrix(static_cast<std::size_t>(c.n) * c.n, 0.0), own_vector(MSZ + 1, 0.0);
  normal_block block(c.n);
  normal_block own(c.n, c.n);
  unsigned state = 2024u;
  for (int i = 1; i <= c.points; ++i) {
    const std::vector<float> dv = derivatives(c.n, i, state);
    const float y = 10.0f + static_cast<float>(i % 3);
    std::vector<float> a = dv, b = dv, d = dv;
    add_point_terms(job, i, 1, y, a.data(), one_matrix.data(), one_vector.data(), true);
    add_point_terms(job, i, 1, y, b.data(), block_matrix.data(), block_vector.data(), block);
    add_point_terms(job, i, 1, y, d.data(), own_matrix.data(), own_vector.data(), own);
    for (int v = 1; v <= c.n; ++v) ASSERT_EQ(b[v], 0.0f) << "derivative " << v << " left at point " << i;
  }
  block.flush(block_matrix.data());
  own.flush(own_matrix.data());
  int nonzero = 0;
  for (int j = 1; j <= c.n; ++j) {
    ASSERT_EQ(block_vector[j], one_vector[j]) << "vector " << j;
    ASSERT_EQ(own_vector[j], one_vector[j]) << "vector " << j;
    for (int i = 1; i <= j; ++i) {
      const double expected = one_matrix[normal_index(i, j)];
      nonzero += expected != 0.0;
      ASSERT_EQ(std::signbit(block_matrix[normal_index(i, j)]), std::signbit(expected));
      ASSERT_EQ(block_matrix[normal_index(i, j)], expected) << "element " << i << ", " << j;
      ASSERT_EQ(own_matrix[static_cast<std::size_t>(j - 1) * c.n + (i - 1)], expected)
          << "element " << i << ", " << j << " of the n x n matrix";
    }
  }
  EXPECT_EQ(nonzero, c.n * (c.n + 1) / 2);
  // Nothing past the upper triangle is written.
  for (int j = 1; j <= c.n; ++j)
    for (int i = j + 1; i <= MSZ; ++i) ASSERT_EQ(block_matrix[normal_index(i, j)], 0.0) << i << ", " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, NormalBlock,
    ::testing::Values(block_case{1, 40, "OneParameter"}, block_case{7, 90, "SevenParameters"},
                      block_case{8, 90, "EightParameters"}, block_case{9, 300, "NineParameters"},
                      block_case{39, 700, "ThirtyNineParameters"},
                      block_case{130, 200, "HundredThirtyParameters"},
                      block_case{MSZ, 60, "AllParameters"}),
    [](const ::testing::TestParamInfo<block_case>& param) { return std::string(param.param.name); });

// The normal equations of one thread's point loop, computed again point by point with the point
// routine: the background's terms (a polynomial alone, or with Debye terms that need the point's
// scattering vector) take the same derivatives as the phase's scale and widths.
TEST(CyclePointLoop, TakesTheTermsOfThePointRoutine) {
  platform::testing::ScratchFolder scratch;
  for (const bool debye : {false, true}) {
    SCOPED_TRACE(debye ? "Debye terms" : "polynomial");
    cw_phase phase;
    phase.atoms = {{{0.1f, 0.2f, 0.3f}, 0.6f, 1.0f, 0.58f}, {{0.7f, 0.15f, 0.45f}, 0.9f, 0.8f, 0.94f}};
    cw_job c(20.0f, 0.05f, 1201, {phase});
    refinement_job& j = *c.job;
    j.pattern_control[1].Bkpos = 40.0f;
    c.global(2) = 30.0f;
    c.global(3) = 2.0f;
    c.global(31) = 0.5f;
    c.refine_profile(1, 1, "Scale1");
    c.refine_profile(1, 3, "U1");
    c.refine_global(2, "B0");
    c.refine_global(3, "B1");
    c.refine_global(31, "B7");
    if (debye) {
      j.pattern_control[1].Nba = 1;
      j.pattern_control[1].nba_sign = -1;
      c.global(10) = 20.0f;
      c.global(16) = 2.5f;
      c.refine_global(10, "Bc1");
      c.refine_global(16, "D1");
    }
    c.order();
    std::array<int, 12> numbers{};
    ASSERT_EQ(polynomial_background_numbers(j, 1, numbers), !debye);
    ASSERT_EQ(background_derivatives_use_q(j.pattern_control[1]), debye);
    const int n = j.run_control.refined_count;
    auto clear = [&] {
      for (int b = 1; b <= n; ++b) {
        j.normal_vector[b] = 0.0;
        for (int a = 1; a <= b; ++a) j.normal_matrix[normal_index(a, b)] = 0.0;
      }
    };
    auto read = [&] {
      std::vector<double> equations;
      for (int b = 1; b <= n; ++b) {
        equations.push_back(j.normal_vector[b]);
        for (int a = 1; a <= b; ++a) equations.push_back(j.normal_matrix[normal_index(a, b)]);
      }
      return equations;
    };
    clear();
    c.calculate();
    const std::vector<double> routine = read();
    clear();
    j.cycle_work.thread_count = 1;
    compute_pattern_points_2theta(j, 1, true);
    const std::vector<double> loop = read();
    ASSERT_EQ(loop.size(), routine.size());
    for (std::size_t e = 0; e < routine.size(); ++e) {
      ASSERT_NE(routine[e], 0.0) << e;
      EXPECT_NEAR(loop[e], routine[e], 1.0e-9 * std::fabs(routine[e])) << e;
    }
  }
}

}  // namespace

}  // namespace refine::testing
