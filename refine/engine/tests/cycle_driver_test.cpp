// The least-squares cycle driver run on models of the test's own: a linear model whose least
// squares are known in closed form, and scripted shifts and chi2 values for the damping, the
// convergence and divergence tests, the point loop, the chi2 and the stops.
#include "refine/engine/cycle_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/engine/tests/cycle_test_support.h"

namespace {

using refine::records::normal_index;
using refine::records::refinement_job;
using refine::testing::cycle_job;

// ---- Linear model: y(x) = a1 + a2 t + a3 t^2, t = (x - 15) / 5, fitted to noisy data.

float basis(int k, float x) {
  const float t = (x - 15.0f) / 5.0f;
  return k == 1 ? 1.0f : (k == 2 ? t : t * t);
}

// The weighted least squares of the model in double precision, by plain Gaussian elimination.
struct reference_fit {
  std::array<std::array<double, 3>, 3> normal{};
  std::array<double, 3> solution{};
  double residual = 0;  // sum w r^2 at the solution
};

reference_fit fit_reference(const refinement_job& job) {
  reference_fit f;
  std::array<double, 3> rhs{};
  const int points = job.points.point_count[1];
  for (int i = 1; i <= points; ++i) {
    const double w = 1.0 / job.points.point_variance[1][i];
    const float x = job.points.point_x[1][i];
    for (int k = 0; k < 3; ++k) {
      rhs[k] += w * basis(k + 1, x) * job.points.point_yobs[1][i];
      for (int l = 0; l < 3; ++l) f.normal[k][l] += w * basis(k + 1, x) * basis(l + 1, x);
    }
  }
  auto a = f.normal;
  for (int k = 0; k < 3; ++k)
    for (int row = k + 1; row < 3; ++row) {
      const double m = a[row][k] / a[k][k];
      for (int c = k; c < 3; ++c) a[row][c] -= m * a[k][c];
      rhs[row] -= m * rhs[k];
    }
  for (int k = 2; k >= 0; --k) {
    double v = rhs[k];
    for (int c = k + 1; c < 3; ++c) v -= a[k][c] * f.solution[c];
    f.solution[k] = v / a[k][k];
  }
  for (int i = 1; i <= points; ++i) {
    double y = 0;
    for (int k = 0; k < 3; ++k) y += f.solution[k] * basis(k + 1, job.points.point_x[1][i]);
    const double residual = job.points.point_yobs[1][i] - y;
    f.residual += residual * residual / job.points.point_variance[1][i];
  }
  return f;
}

// Installs the model: the point routine adds the point's terms to the upper triangle of the
// normal equations, the agreement factors sum w r^2, the cycle results move the parameters by
// `relaxation` times the damped shift.
struct linear_model {
  std::array<float, 4> a{};  // parameters 1..3
  float relaxation = 1.0f;

  void install(cycle_job& t) {
    refinement_job& job = *t.job;
    for (int i = 1; i <= job.points.point_count[1]; ++i) {
      const float x = job.points.point_x[1][i];
      job.points.point_yobs[1][i] = 2.0f - 1.0f * basis(2, x) + 0.5f * basis(3, x) +
                                    (i % 2 == 0 ? 0.05f : -0.04f) * static_cast<float>(i % 5);
      job.points.point_variance[1][i] = 0.01f * (1.0f + 0.1f * static_cast<float>(i));
    }
    auto& r = job.cycle_routines;
    r.calc_point[0] = [this, &t](refinement_job& j, int i, int p, float x) {
      t.calls.push_back("point0 " + std::to_string(i));
      float y = 0;
      for (int k = 1; k <= 3; ++k) y += a[k] * basis(k, x);
      j.points.point_ycalc[p][i] = y;
      const float w = 1.0f / j.points.point_variance[p][i];
      const float residual = j.points.point_yobs[p][i] - y;
      for (int k = 1; k <= 3; ++k) {
        j.normal_vector[k] += w * residual * basis(k, x);
        for (int l = k; l <= 3; ++l) t.matrix(k, l) += w * basis(k, x) * basis(l, x);
      }
    };
    r.calc_agreement_factors = [&t](refinement_job& j, int p, int cycle, int pass) {
      t.calls.push_back("agree " + std::to_string(p) + " " + std::to_string(cycle) + " " +
                        std::to_string(pass));
      float sum = 0;
      for (int i = 1; i <= j.points.point_count[p]; ++i) {
        const float residual = j.points.point_yobs[p][i] - j.points.point_ycalc[p][i];
        sum += residual * residual / j.points.point_variance[p][i];
      }
      j.pattern_statistics.weighted_residual_sum[p] = sum;
    };
    auto log_results = r.write_cycle_results;
    r.write_cycle_results = [this, log_results](refinement_job& j, int cycle, int pass) {
      log_results(j, cycle, pass);
      for (int k = 1; k <= 3; ++k) a[k] += relaxation * j.normal_vector[k];
    };
  }
};

// 21 points, 3 parameters from 0, up to 10 cycles with the convergence test on.
class CycleDriverLinearModel : public ::testing::Test {
 protected:
  CycleDriverLinearModel() {
    t.job->run_control.NCY = 10;
    t.job->run_control.convergence_test = 1;
    model.install(t);
    f = fit_reference(*t.job);
  }
  platform::testing::ScratchFolder scratch;
  cycle_job t{21, 3};
  linear_model model;
  reference_fit f;
};

TEST_F(CycleDriverLinearModel, ConvergesInOneCycleWithCovarianceChi2TimesInverse) {
  const double chi2 = f.residual / (21 - 3);

  EXPECT_EQ(t.run(), 0);

  // Cycle 1 reaches the solution, cycle 2 finds nothing left to shift, the final pass follows.
  ASSERT_EQ(t.calls_starting("results"),
            (std::vector<std::string>{"results 1 0", "results 2 0", "results 2 123"}));
  for (int k = 1; k <= 3; ++k)
    EXPECT_NEAR(model.a[k], f.solution[k - 1], 2e-5 * (1 + std::fabs(f.solution[k - 1]))) << k;

  // Cycle 2's covariance times the normal matrix is chi2 times the identity.
  const auto& second = t.results[1];
  EXPECT_NEAR(second.chi2, chi2, 1e-4 * chi2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double product = 0;
      for (int k = 0; k < 3; ++k) product += second.covariance[i * 3 + k] * f.normal[k][j];
      EXPECT_NEAR(product, i == j ? chi2 : 0.0, 1e-3 * chi2) << i << "," << j;
    }
  // The covariance stays for the output; the final pass shifts nothing and recomputes chi2.
  const auto& final_pass = t.results[2];
  EXPECT_EQ(final_pass.shifts, (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(final_pass.covariance, second.covariance);
  EXPECT_NEAR(t.job->pattern_statistics.global_weighted_residual, f.residual, 1e-4 * f.residual);
  EXPECT_NEAR(t.job->pattern_statistics.global_chi2, chi2, 1e-4 * chi2);
  EXPECT_EQ(t.calls_starting("agree"),
            (std::vector<std::string>{"agree 1 1 0", "agree 1 2 0", "agree 1 2 123"}));
  EXPECT_EQ(t.job->run_control.current_cycle, 10);
  EXPECT_GT(t.job->pattern_statistics.condition_estimate, 1.0f);
  // The end block leaves every point's range in point_counters.
  EXPECT_EQ(t.job->points.point_counters[1][1], 1 + 6000 * 1);
  EXPECT_EQ(t.job->points.point_counters[1][21], 1 + 6000 * 1);
}

TEST_F(CycleDriverLinearModel, OvershootingShiftsAreHalvedUntilTheyConverge) {
  model.relaxation = 2.0f;  // every shift is applied twice: the parameters overshoot

  t.run();
  // Cycle 2 solves the opposite of cycle 1's shift and halves it, which lands on the solution;
  // cycle 3 converges. Undamped, the parameters would swing around the solution for ever.
  ASSERT_EQ(t.calls_starting("results"),
            (std::vector<std::string>{"results 1 0", "results 2 0", "results 3 0",
                                      "results 3 123"}));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(t.results[0].shifts[k], f.solution[k], 2e-5 * (1 + std::fabs(f.solution[k])));
    EXPECT_NEAR(t.results[1].shifts[k], -0.5 * t.results[0].shifts[k],
                1e-5 * (1 + std::fabs(f.solution[k])));
    EXPECT_NEAR(model.a[k + 1], f.solution[k], 2e-5 * (1 + std::fabs(f.solution[k])));
  }
}

// ---- Scripted shifts: the point routine makes the normal matrix the identity and the vector
// the cycle's shifts, so the solution is exactly the script; the agreement gives the chi2.

struct script {
  std::vector<std::vector<float>> shifts;  // per cycle, per parameter; the last row repeats
  std::vector<float> chi2 = {1.0f};        // per cycle, the last repeating; none: no change
};

void install_script(cycle_job& t, const script& s) {
  auto& r = t.job->cycle_routines;
  auto log_point = r.calc_point[0];
  r.calc_point[0] = [&t, s, log_point](refinement_job& j, int i, int p, float x) {
    log_point(j, i, p, x);
    if (i != 1 || p != 1 || t.n == 0) return;
    const std::size_t c = static_cast<std::size_t>(j.run_control.current_cycle);
    const auto& row = s.shifts[std::min(c, s.shifts.size()) - 1];
    for (int k = 1; k <= t.n; ++k) {
      t.matrix(k, k) += 1.0f;
      j.normal_vector[k] += row[static_cast<std::size_t>(k - 1)];
    }
  };
  if (s.chi2.empty()) return;
  auto log_agree = r.calc_agreement_factors;
  r.calc_agreement_factors = [&t, s, log_agree](refinement_job& j, int p, int cycle, int pass) {
    log_agree(j, p, cycle, pass);
    const float chi2 = s.chi2[std::min(static_cast<std::size_t>(cycle), s.chi2.size()) - 1];
    j.pattern_statistics.weighted_residual_sum[p] =
        chi2 * static_cast<float>(j.pattern_statistics.points_with_bragg[p] - t.n);
  };
}

TEST(CycleDriverDamping, HalvesAShiftThatTurnsBackWithinTwentyPercentOfTheKeptOne) {
  platform::testing::ScratchFolder scratch;
  const float p = 10.0f;
  const float at_low = -(0.8f * p), at_high = -(1.2f * p);
  struct Case {
    const char* what;
    std::array<float, 3> solved;   // cycles 1..3
    std::array<float, 3> applied;  // what the cycle results receive
  };
  const Case cases[] = {
      {"cycle 1 halves nothing", {-5.0f, -5.0f, -5.0f}, {-5.0f, -5.0f, -5.0f}},
      {"opposite at 0.8 |p|", {p, at_low, 1.0f}, {p, at_low / 2, 1.0f}},
      {"opposite at 1.2 |p|", {p, at_high, 1.0f}, {p, at_high / 2, 1.0f}},
      {"opposite beyond 1.2 |p|", {p, -13.0f, 15.0f}, {p, -13.0f, 7.5f}},
      {"opposite below 0.8 |p|", {p, -7.0f, 7.0f}, {p, -7.0f, 3.5f}},
      {"same sign", {p, 10.5f, 9.0f}, {p, 10.5f, 9.0f}},
      {"zero after zero", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {"the halved value is not kept", {p, -p, -p}, {p, -p / 2, -p / 2}},
  };
  const int n = static_cast<int>(std::size(cases));
  script s;
  for (int c = 0; c < 3; ++c) {
    s.shifts.emplace_back();
    for (const Case& k : cases) s.shifts.back().push_back(k.solved[c]);
  }
  s.chi2 = {0.0f};  // thresholds of 1e-7: no cycle converges
  cycle_job t(20, n);
  t.job->run_control.NCY = 3;
  t.job->run_control.convergence_test = 1;
  install_script(t, s);
  t.run();
  ASSERT_EQ(t.results.size(), 3u);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < n; ++k)
      EXPECT_EQ(t.results[c].shifts[k], cases[k].applied[c])
          << cases[k].what << ", cycle " << c + 1;
}

TEST(CycleDriverConvergence, CyclesAndFinalPassByTheTestTheFlagsAndNcy) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    const char* what;
    int test_on, Dum, NCY, n;
    script s;
    std::vector<std::string> results;
  };
  // Eps 0.2 and chi2 1 give every parameter a threshold of 0.2.
  const std::vector<float> big = {1.0f, -0.1f}, small = {0.15f, -0.19f};
  const Case cases[] = {
      {"converges in cycle 2", 1, 0, 5, 2, {{big, small}, {1.0f}},
       {"results 1 0", "results 2 0", "results 2 123"}},
      {"converges in cycle NCY - 1", 1, 0, 3, 2, {{big, small}, {1.0f}},
       {"results 1 0", "results 2 0", "results 2 123"}},
      {"cycle NCY never converges", 1, 0, 2, 2, {{big, small}, {1.0f}},
       {"results 1 0", "results 2 0"}},
      {"NCY 1 never converges", 1, 0, 1, 2, {{small}, {1.0f}}, {"results 1 0"}},
      {"threshold raised to 1e-7", 1, 0, 5, 1, {{{2e-7f}, {5e-8f}}, {0.0f}},
       {"results 1 0", "results 2 0", "results 2 123"}},
      {"no convergence before NCY", 1, 0, 3, 2, {{big}, {1.0f}},
       {"results 1 0", "results 2 0", "results 3 0"}},
      {"test off, Dum 1: NCY cycles", 0, 1, 3, 2, {{big}, {1.0f}},
       {"results 1 0", "results 2 0", "results 3 0"}},
      {"test off, Dum 0: one cycle", 0, 0, 3, 2, {{big}, {1.0f}},
       {"results 1 0", "results 1 123"}},
      {"nothing refined", 1, 0, 3, 0, {{{}}, {1.0f}}, {"results 1 0", "results 1 123"}},
      {"NCY 0", 1, 0, 0, 2, {{big}, {1.0f}}, {}},
  };
  for (const Case& c : cases) {
    cycle_job t(10, c.n);
    t.job->run_control.Eps = 0.2f;
    t.job->run_control.NCY = c.NCY;
    t.job->run_control.Dum = c.Dum;
    t.job->run_control.convergence_test = c.test_on;
    install_script(t, c.s);
    EXPECT_EQ(t.run(), 0) << c.what;
    EXPECT_EQ(t.calls_starting("results"), c.results) << c.what;
    if (!c.results.empty() && c.results.back().ends_with("123")) {
      EXPECT_EQ(t.job->run_control.current_cycle, c.NCY) << c.what;
      for (float shift : t.results.back().shifts) EXPECT_EQ(shift, 0.0f) << c.what;
    }
  }
}

std::vector<std::string> window_lines(const cycle_job& t) {
  return platform::scroll_lines(t.job->main_window);
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(CycleDriverConvergence, ReportsTheFirstFailingParameterExceptInCycleNcy) {
  platform::testing::ScratchFolder scratch;
  cycle_job t(10, 3);
  t.job->run_control.Eps = 0.2f;
  t.job->run_control.NCY = 2;
  t.job->run_control.convergence_test = 1;
  install_script(t, {{{0.1f, -1.0f, 3.0f}}, {1.0f}});
  t.run();
  const auto lines = window_lines(t);
  const std::string report =
      " => Convergence not reached because Shift-Par(  2)/(eps*Sigma)=   -5.00 abs> 1";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), report), 1);  // cycle 1 only
  EXPECT_EQ(lines.back(), " => Normal end, final calculations and writing...");
}

TEST(CycleDriverDivergence, OnlyARiseOfChi2StopsTheRun) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    std::vector<float> chi2;
    int stop_cycle;  // 0: no stop
  };
  const Case cases[] = {
      {{5.0f, 5.0f, 5.0f, 5.0f}, 0},  // a stationary refinement goes on
      {{5.0f, 4.0f, 4.5f, 1.0f}, 3},
      {{5.0f, 6.0f}, 2},
      {{5.0f, 4.0f, 3.0f, 3.0f}, 0},
  };
  for (const Case& c : cases) {
    cycle_job t(10, 1);
    t.job->run_control.NCY = 4;
    t.job->run_control.Dum = 2;
    t.job->run_control.convergence_test = 1;
    install_script(t, {{{1.0f}}, c.chi2});
    int stop_flag = 0;
    std::string stopped;
    try {
      stop_flag = t.run();
    } catch (const platform::FatalStop& stop) {
      stopped = stop.what();
    }
    const auto lines = window_lines(t);
    if (c.stop_cycle == 0) {
      EXPECT_EQ(stopped, "");
      EXPECT_EQ(stop_flag, 0);
      EXPECT_EQ(t.results.size(), 4u);
      continue;
    }
    EXPECT_EQ(stopped, " STOP because of divergence");
    // The stopping cycle's results are written before the test.
    EXPECT_EQ(t.results.size(), static_cast<std::size_t>(c.stop_cycle));
    EXPECT_TRUE(has_line(lines, " => STOP at cycle       " + std::to_string(c.stop_cycle)));
    EXPECT_EQ(lines.back(), " => because of divergence");
  }
}

// A cycle whose chi2, shift, standard deviation or new refined value is not finite stops the run
// at that cycle with the first such quantity named, whatever Dum says; the cycles before it keep
// their results, and no line of the stopping cycle's results is written. Two parameters: parameter 1 drives the zero-point, parameter 2 the B of atom Pb.
TEST(CycleDriverDivergence, ANonFiniteCycleStopsTheRunNamingTheFirstCulprit) {
  platform::testing::ScratchFolder scratch;
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    int stop_cycle;
    std::vector<float> chi2;           // per cycle, the last repeating
    std::array<double, 2> last_shift;  // the solved shifts of the stopping cycle
    float last_diagonal2;              // the normal-matrix element (2, 2) of the stopping cycle
    float last_b;                      // the B that the stopping cycle's results leave
    int results;                       // cycles whose results were written
    std::string reason;
  };
  const Case cases[] = {
      {"chi2 runs to infinity", 2, {1.0f, inf}, {0.5f, 0.5f}, 1.0f, 1.0f, 1, "Chi2 is Infinity"},
      {"chi2 not a number", 1, {nan}, {0.5f, 0.5f}, 1.0f, 1.0f, 0, "Chi2 is NaN"},
      // A solved shift of 1e39 no longer fits a single-precision value (a normal vector that is
      // not finite stops the cycle before the solution).
      {"a shift beyond the reals", 3, {1.0f}, {1e39, 0.0}, 1.0f, 1.0f, 2,
       "the shift of parameter no. 1 (zero-point of pattern 1) is Infinity"},
      // A variance of 1e30 / 1e-20 no longer fits a single-precision value.
      {"a standard deviation beyond the reals", 2, {1.0f, 1e30f}, {0.0f, 0.0f}, 1e-20f, 1.0f, 1,
       "the standard deviation of parameter no. 2 (B of atom Pb) is Infinity"},
      {"a new value beyond the reals", 2, {1.0f}, {0.5f, 0.5f}, 1.0f, -inf, 2,
       "the new value of parameter no. 2 (B of atom Pb) is -Infinity"},
  };
  for (const Case& c : cases) {
    cycle_job t(10, 2);
    refinement_job& job = *t.job;
    job.run_control.NCY = 5;
    job.run_control.Dum = 0;
    job.run_control.convergence_test = 1;
    job.run_control.Nph = 1;
    job.phase_control[1].Nat = 1;
    job.atom_labels[1] = "Pb";
    job.atom_parameter_numbers[1][4] = 2;
    job.atom_parameters[1][4] = 1.0f;
    job.global_parameter_numbers[1][1] = 1;
    auto& r = job.cycle_routines;
    r.calc_point[0] = [&t, &c](refinement_job& j, int i, int, float) {
      if (i != 1) return;
      const bool last = j.run_control.current_cycle == c.stop_cycle;
      t.matrix(1, 1) += 1.0f;
      t.matrix(2, 2) += last ? c.last_diagonal2 : 1.0f;
      for (int k = 1; k <= 2; ++k) j.normal_vector[k] += last ? c.last_shift[k - 1] : 0.5f;
    };
    r.calc_agreement_factors = [&c](refinement_job& j, int p, int cycle, int) {
      const float chi2 = c.chi2[std::min<std::size_t>(static_cast<std::size_t>(cycle), c.chi2.size()) - 1];
      j.pattern_statistics.weighted_residual_sum[p] = chi2 * 8.0f;  // 10 points, 2 parameters
    };
    // The results list the cycle, and leave the stopping cycle's B.
    auto log_results = r.write_cycle_results;
    r.write_cycle_results = [&c, log_results](refinement_job& j, int cycle, int pass) {
      log_results(j, cycle, pass);
      j.units.write_line(refine::records::listing_unit, " => CYCLE No.: " + std::to_string(cycle));
      if (cycle == c.stop_cycle) j.atom_parameters[1][4] = c.last_b;
    };

    std::string stopped;
    try {
      t.run();
    } catch (const platform::FatalStop& stop) {
      stopped = stop.what();
    }
    EXPECT_EQ(stopped, " STOP because of divergence at cycle " + std::to_string(c.stop_cycle) +
                           ": " + c.reason)
        << c.what;
    EXPECT_EQ(t.results.size(), static_cast<std::size_t>(c.results)) << c.what;
    const auto lines = window_lines(t);
    EXPECT_TRUE(has_line(lines, " => STOP at cycle       " + std::to_string(c.stop_cycle)))
        << c.what;
    EXPECT_EQ(lines.back(), " => because of divergence: " + c.reason) << c.what;
    // No line of the stopping cycle's results is written.
    std::vector<std::string> listed;
    for (int cycle = 1; cycle < c.stop_cycle; ++cycle)
      listed.push_back(" => CYCLE No.: " + std::to_string(cycle));
    EXPECT_EQ(t.listing(), listed) << c.what;
  }
}

TEST(CycleDriverPoints, EachReflectionOnceBeforeTheFirstPointItReaches) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    int Nba, sign;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> bragg_only = {"refl0 1 1",  "refl0 2 1",  "point0 2 1",
                                               "refl0 3 1",  "point0 4 1", "point0 5 1",
                                               "refl0 4 1",  "refl0 5 1",  "refl0 6 1",
                                               "point0 7 1", "point0 8 1"};
  std::vector<std::string> analytic = bragg_only;
  analytic.insert(analytic.begin(), "point0 1 1");
  analytic.insert(analytic.begin() + 7, "point0 6 1");
  const Case cases[] = {{2, 1, bragg_only}, {1, 1, bragg_only}, {2, -1, bragg_only},
                        {0, 1, analytic},   {1, -1, analytic},  {3, -1, analytic}};
  for (const Case& c : cases) {
    cycle_job t(8, 0);
    t.job->pattern_control[1].Nba = c.Nba;
    t.job->pattern_control[1].nba_sign = c.sign;
    t.job->pattern_control[1].Bkpos = 20.0f;
    t.job->pattern_control[1].lambda1 = 1.5f;
    t.job->global_parameters[2][1] = 7.0f;  // B0
    const std::array<std::array<int, 2>, 9> ranges = {
        {{}, {0, 0}, {1, 2}, {0, 1}, {1, 3}, {2, 3}, {0, 0}, {5, 6}, {6, 6}}};
    for (int i = 1; i <= 8; ++i) t.set_range(i, ranges[i][0], ranges[i][1]);
    // The point routine sees the point's range.
    auto log_point = t.job->cycle_routines.calc_point[0];
    t.job->cycle_routines.calc_point[0] = [&](refinement_job& j, int i, int p, float x) {
      log_point(j, i, p, x);
      EXPECT_EQ(x, j.points.point_x[1][i]);
      EXPECT_EQ(j.pattern_statistics.current_first_reflection[1], ranges[i][0]);
      EXPECT_EQ(j.pattern_statistics.current_last_reflection[1], ranges[i][1]);
    };
    t.run();
    std::vector<std::string> computed;
    for (const std::string& call : t.calls)
      if (call.starts_with("refl") || call.starts_with("point")) computed.push_back(call);
    EXPECT_EQ(computed, c.calls) << "Nba " << c.sign * c.Nba;
    EXPECT_EQ(t.job->pattern_statistics.points_used[1], 7);
    EXPECT_EQ(t.job->pattern_statistics.points_with_bragg[1], 5);
    const bool recomputed = c.calls.size() != bragg_only.size();
    EXPECT_EQ(t.job->points.point_background[1][3], recomputed ? 7.0f : 0.0f);
    EXPECT_EQ(t.job->points.point_counters[1][3], 6000);
    EXPECT_EQ(t.job->points.point_counters[1][7], 5 + 6000 * 6);
  }
}

TEST(CycleDriverPoints, RoutinesByAbscissaKindAndRangesByIas) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    int Uni, Ias;
    std::string point;  // the routine that runs, "" none
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {0, 0, "point0 1 1", {"order 1 3"}},
      {1, 0, "point1 1 1", {"order 1 3"}},
      {2, 1, "point2 1 1", {"order 1 3", "order 1 3"}},
      {3, 0, "", {"order 1 3"}},
  };
  for (const Case& c : cases) {
    cycle_job t(3, 0);
    t.job->run_control.NCY = 2;
    t.job->run_control.Dum = 1;
    t.job->pattern_control[1].Uni = c.Uni;
    t.job->run_control.Ias = c.Ias;
    t.run();
    EXPECT_EQ(t.calls_starting("order"), c.order) << "Uni " << c.Uni;
    const auto points = t.calls_starting("point");
    EXPECT_EQ(points.size(), c.point.empty() ? 0u : 6u) << "Uni " << c.Uni;
    if (!c.point.empty()) {
      EXPECT_EQ(points.front(), c.point);
    }
  }
}

TEST(CycleDriverPoints, ACalculationOnlyJobComputesOneCycleAndNoResults) {
  platform::testing::ScratchFolder scratch;
  cycle_job t(4, 2);
  t.job->run_control.NCY = 5;
  t.job->pattern_control[1].Job = -3;
  install_script(t, {{{1.0f, 1.0f}}, {1.0f}});
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(t.calls_starting("point").size(), 4u);
  EXPECT_TRUE(t.calls_starting("agree").empty());
  EXPECT_TRUE(t.calls_starting("results").empty());
  EXPECT_EQ(window_lines(t).back(), " => Normal end, final calculations and writing...");
}

// ---- The cycle's chi2 and the covariance: the normal matrix is the identity, so the covariance
// diagonal is the chi2.

TEST(CycleDriverChi2, WeightedSumOverPatternsAndIntegratedIntensities) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    const char* what;
    int Cry, integrated, Iwg;
    float chi2;         // the covariance diagonal
    float global_chi2;  // left in pattern_statistics after cycle 1
  };
  // Pattern 1: 10 Bragg points, S = 4, W_PAT 1; pattern 2: 6 Bragg points, S = 9, W_PAT 0.5.
  // With 2 parameters the profiles give T = 4 / 8 + 4.5 / 4 = 1.625. Phases 1 and 2 take
  // integrated intensities in pattern 1 with chi2 3 and 7: K grows to 3 (2 without profiles)
  // and T := (T + 10) / K; pattern 2 adds no phase, so T := T / K once more.
  const Case cases[] = {
      {"profiles", 0, 0, 0, 1.625f, 1.625f},
      {"profiles and intensities", 0, 1, 0, (1.625f + 10.0f) / 3.0f / 3.0f, 1.625f},
      {"intensities only", 1, 1, 0, 10.0f / 2.0f / 2.0f, 0.0f},
      {"unit weights", 0, 1, 2, 1.0f, 1.625f},
  };
  for (const Case& c : cases) {
    cycle_job t(10, 2);
    refinement_job& job = *t.job;
    job.run_control.Cry = c.Cry;
    job.run_control.integrated_observations = c.integrated;
    job.run_control.pattern_count = 2;
    job.run_control.Nph = 2;
    job.points.point_count[2] = 6;
    for (int i = 1; i <= 6; ++i) job.points.point_reflection_range[2][i] = {1, 1};
    job.pattern_control[2].W_PAT = 0.5f;
    job.pattern_control[2].Nba = 2;
    job.pattern_control[1].Iwg = c.Iwg;
    job.pattern_control[2].Iwg = c.Iwg;
    job.phase_pattern_control[1].Irf[1] = 4;
    job.phase_pattern_control[2].Irf[1] = -4;
    job.intensity_chi2[1] = 3.0f;
    job.intensity_chi2[2] = 7.0f;
    job.restraints_present = 1;
    job.cycle_routines.calc_agreement_factors = [](refinement_job& j, int p, int, int) {
      j.pattern_statistics.weighted_residual_sum[p] = p == 1 ? 4.0f : 9.0f;
    };
    // The normal matrix is the identity, from the integrated intensities of pattern 1.
    job.cycle_routines.calc_integrated_intensities = [&t](refinement_job&, int p, int n) {
      t.calls.push_back("integrated " + std::to_string(p) + " " + std::to_string(n));
      if (p != 1) return;
      t.matrix(1, 1) += 1.0f;
      t.matrix(2, 2) += 1.0f;
    };
    if (c.integrated == 0) install_script(t, {{{0.5f, 0.5f}}, {}});
    t.run();
    ASSERT_FALSE(t.results.empty()) << c.what;
    EXPECT_FLOAT_EQ(t.results[0].covariance[0], c.chi2) << c.what;
    EXPECT_FLOAT_EQ(t.results[0].covariance[3], c.chi2) << c.what;
    EXPECT_FLOAT_EQ(t.results[0].chi2, c.global_chi2) << c.what;
    EXPECT_EQ(t.calls_starting("restraints"),
              std::vector<std::string>{"restraints " + std::to_string(c.chi2)})
        << c.what;
    const std::vector<std::string> none, intensity_results = {"intensity results 1 1 2",
                                                              "intensity results 1 2 2"};
    EXPECT_EQ(t.calls_starting("intensity results"), c.Cry == 0 ? none : intensity_results)
        << c.what;
    const std::vector<std::string> integrated = {"integrated 1 2", "integrated 2 2"};
    EXPECT_EQ(t.calls_starting("integrated"), c.integrated == 0 ? none : integrated) << c.what;
  }
}

TEST(CycleDriverChi2, NoDegreeOfFreedomDividesByOne) {
  platform::testing::ScratchFolder scratch;
  cycle_job t(3, 3);  // 3 Bragg points, 3 parameters
  install_script(t, {{{0.5f, 0.5f, 0.5f}}, {}});
  t.job->cycle_routines.calc_agreement_factors = [](refinement_job& j, int p, int, int) {
    j.pattern_statistics.weighted_residual_sum[p] = 6.0f;
  };
  t.run();
  ASSERT_FALSE(t.results.empty());
  EXPECT_EQ(t.results[0].chi2, 6.0f);
  EXPECT_EQ(t.results[0].covariance[0], 6.0f);
}

// ---- Stops.

TEST(CycleDriverStops, SingularDiagonalAndSingularMatrix) {
  platform::testing::ScratchFolder scratch;
  struct Case {
    std::array<float, 3> upper;  // (1,1), (1,2), (2,2)
    std::string listing, window;
  };
  const Case cases[] = {
      {{1.0f, 0.0f, 0.0f}, " ==> Singular matrix!!, problem with parameter no.:    2",
       "    ==> Singular matrix!!, problem with parameter no.:       2"},
      {{1.0f, 0.0f, -1.0f}, " ==> Singular matrix!!, problem with parameter no.:    2",
       "    ==> Singular matrix!!, problem with parameter no.:       2"},
      {{1.0f, 1.0f, 1.0f}, " ==> Singular matrix!!, fix some parameters!",
       " => Singular matrix!!, fix some parameters!"},
  };
  for (const Case& c : cases) {
    cycle_job t(5, 2);
    t.job->cycle_routines.calc_point[0] = [&](refinement_job&, int i, int, float) {
      if (i != 1) return;
      t.matrix(1, 1) = c.upper[0];
      t.matrix(1, 2) = c.upper[1];
      t.matrix(2, 2) = c.upper[2];
    };
    std::string stopped;
    try {
      t.run();
    } catch (const platform::FatalStop& stop) {
      stopped = stop.what();
    }
    EXPECT_EQ(stopped, " Singular Matrix!!");
    EXPECT_TRUE(t.results.empty());
    EXPECT_TRUE(has_line(t.listing(), c.listing)) << c.listing;
    EXPECT_EQ(window_lines(t).back(), c.window);
  }
}

// Normal equations that are not finite stop the cycle before the diagonal is listed (Mat 2) or the
// matrix is tested and solved, naming the first element that is not finite: a diagonal before the
// normal vector before the elements off the diagonal. With restraints, which chi2 weights, a chi2
// that is not finite is named as the stop of a refinement that ran away.
TEST(CycleDriverStops, NormalEquationsThatAreNotFiniteStopNamingTheFirstElement) {
  platform::testing::ScratchFolder scratch;
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::array<double, 3> upper;   // (1,1), (1,2), (2,2)
    std::array<double, 2> vector;  // the normal vector
    double chi2;
    bool restraints;
    std::string stop;
  };
  const Case cases[] = {
      {{1.0, 0.0, nan}, {inf, 0.0}, inf, false,
       " STOP at cycle 1 because the normal-matrix diagonal of parameter no. 2 is NaN"},
      {{1.0, inf, 1.0}, {0.0, -inf}, 1.0, false,
       " STOP at cycle 1 because the normal-vector element of parameter no. 2 is -Infinity"},
      {{1.0, nan, 1.0}, {0.0, 0.0}, 1.0, false,
       " STOP at cycle 1 because the normal-matrix element of parameter no. 1 and parameter no. 2 "
       "is NaN"},
      {{inf, 0.0, 1.0}, {0.0, 0.0}, inf, true,
       " STOP because of divergence at cycle 1: Chi2 is Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    cycle_job t(5, 2);
    t.job->run_control.Mat = 2;
    t.job->restraints_present = c.restraints ? 1 : 0;
    auto& r = t.job->cycle_routines;
    r.calc_point[0] = [&](refinement_job& j, int i, int, float) {
      if (i != 1) return;
      t.matrix(1, 1) = c.upper[0];
      t.matrix(1, 2) = c.upper[1];
      t.matrix(2, 2) = c.upper[2];
      j.normal_vector[1] = c.vector[0];
      j.normal_vector[2] = c.vector[1];
    };
    r.calc_agreement_factors = [&c](refinement_job& j, int p, int, int) {
      // 5 points, 2 parameters
      j.pattern_statistics.weighted_residual_sum[p] = static_cast<float>(c.chi2 * 3.0);
    };
    std::string stopped;
    try {
      t.run();
    } catch (const platform::FatalStop& stop) {
      stopped = stop.what();
    }
    EXPECT_EQ(stopped, c.stop);
    EXPECT_TRUE(t.results.empty());
    EXPECT_EQ(t.listing(), std::vector<std::string>{});
    EXPECT_TRUE(has_line(window_lines(t), " => STOP at cycle       1"));
  }
}

TEST(CycleDriverStops, MoreRefinedParametersThanTheNormalMatrixHolds) {
  platform::testing::ScratchFolder scratch;
  cycle_job t(5, refine::records::MSZ + 1);
  EXPECT_THROW(t.run(), platform::FatalStop);
  EXPECT_TRUE(t.calls.empty());
}

// ---- Listing and window lines.

TEST(CycleDriverLines, DiagonalListingEightEntriesALine) {
  platform::testing::ScratchFolder scratch;
  cycle_job t(12, 9);
  t.job->run_control.Mat = 2;
  script s;
  s.shifts = {std::vector<float>(9, 0.0f)};
  install_script(t, s);
  t.run();
  const auto lines = t.listing();
  const auto at = std::find(lines.begin(), lines.end(),
                            " => Diagonal of LSQ matrix before inversion at cycle:    1");
  ASSERT_NE(at, lines.end());
  ASSERT_GE(lines.end() - at, 4);
  EXPECT_EQ(*(at - 1), "");
  EXPECT_EQ(*(at + 1), "");
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += (i < 10 ? "  " : " ") + std::to_string(i) + ": 0.10E+01";
  EXPECT_EQ(*(at + 2), eight);
  EXPECT_EQ(*(at + 3), "  9: 0.10E+01");
}

TEST(CycleDriverLines, WindowLinesOfACycleAndThePlotCall) {
  platform::testing::ScratchFolder scratch;
  cycle_job t(2, 0);
  t.job->pattern_control[1].Ls2 = 4;
  t.run();
  EXPECT_EQ(window_lines(t),
            (std::vector<std::string>{
                "  ",
                "    ===================>>> CYCLE:       1",
                "  ",
                " => Control file *.pcr: lsq",
                " => Pattern:   1  lsq.dat",
                " => Ordering reflections contributing to each point for pattern:       1",
                " => Calculation of Yi for all points + Normal Matrix & Vector...",
                " => Calculation for pattern:       1",
                " => Solving L.S. equations...",
                " => Writing results for cycle       1",
                " => Normal end, final calculations and writing...",
            }));
  EXPECT_EQ(t.calls_starting("plot"), std::vector<std::string>{"plot 1"});
}

}  // namespace
