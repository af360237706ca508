// Test support of the cycle driver (see cycle_test_support.h).
#include "refine/engine/tests/cycle_test_support.h"

#include "refine/engine/cycle_driver.h"

namespace refine::testing {

using namespace refine::records;

using namespace refine::engine;

// Points sit at x = 10 + 0.5(i - 1) with unit variance, and the listing goes to cycle.out. Every
// routine in the table is replaced by a recorder that appends a text to calls, so tests can check
// the order and arguments of the driver's calls.
cycle_job::cycle_job(int points, int refined_count) : n(refined_count) {
  refinement_job& j = *job;
  j.job_code = "lsq";
  j.data_file_names[1] = "lsq.dat";
  j.pattern_control[1].Nba = 2;  // a stored background: no analytic points
  j.pattern_control[1].nba_sign = 1;
  j.points.point_count[1] = points;
  for (int i = 1; i <= points; ++i) {
    j.points.point_x[1][i] = 10.0f + 0.5f * static_cast<float>(i - 1);
    j.points.point_variance[1][i] = 1.0f;
    set_range(i, 1, 1);
  }
  EXPECT_TRUE(j.units.open(listing_unit, "cycle.out", platform::FileStatus::replace));

  cycle_routine_table& r = j.cycle_routines;
  // Each recorder writes its name followed by its integer arguments, separated by blanks. For
  // example, "order 1 12".
  r.order_contributing_reflections = [this](refinement_job&, int p, int count) {
    calls.push_back("order " + std::to_string(p) + " " + std::to_string(count));
  };
  for (int kind = 0; kind < 3; ++kind) {
    r.calc_reflection[kind] = [this, kind](refinement_job&, int k, int p) {
      calls.push_back("refl" + std::to_string(kind) + " " + std::to_string(k) + " " +
                      std::to_string(p));
    };
    r.calc_point[kind] = [this, kind](refinement_job&, int i, int p, float) {
      calls.push_back("point" + std::to_string(kind) + " " + std::to_string(i) + " " +
                      std::to_string(p));
    };
  }
  r.calc_integrated_intensities = [this](refinement_job&, int p, int count) {
    calls.push_back("integrated " + std::to_string(p) + " " + std::to_string(count));
  };
  r.calc_agreement_factors = [this](refinement_job&, int p, int cycle, int pass) {
    calls.push_back("agree " + std::to_string(p) + " " + std::to_string(cycle) + " " +
                    std::to_string(pass));
  };
  r.write_integrated_intensity_results = [this](refinement_job&, int p, int ph, int mode) {
    calls.push_back("intensity results " + std::to_string(p) + " " + std::to_string(ph) + " " +
                    std::to_string(mode));
  };
  // std::to_string prints chi2 with six decimals, for example "restraints 1.500000".
  r.add_distance_restraints = [this](refinement_job&, float chi2) {
    calls.push_back("restraints " + std::to_string(chi2));
  };
  r.plot_refinement_progress = [this](refinement_job&, int cycle) {
    calls.push_back("plot " + std::to_string(cycle));
  };
  // Captures the shifts normal_vector[1..n] and the full n x n matrix row by row at the moment of
  // the call, together with global chi2. Each cycle and pass therefore keeps its own values, even
  // after the driver changes them.
  r.write_cycle_results = [this](refinement_job& rj, int cycle, int pass) {
    results_call call{cycle, pass, {}, {}, rj.pattern_statistics.global_chi2};
    for (int i = 1; i <= n; ++i) {
      call.shifts.push_back(rj.normal_vector[i]);
      for (int k = 1; k <= n; ++k) call.covariance.push_back(matrix(i, k));
    }
    results.push_back(call);
    calls.push_back("results " + std::to_string(cycle) + " " + std::to_string(pass));
  };
}

int cycle_job::run() {
  int stop_flag = 0;
  // Passes the refined count given to the constructor and returns the stop flag set by the driver.
  run_refinement_cycles(*job, stop_flag, n);
  return stop_flag;
}

std::vector<std::string> cycle_job::calls_starting(const std::string& prefix) const {
  std::vector<std::string> found;
  // rfind at position 0 tests only for a prefix. Matches keep the order of the calls.
  for (const std::string& call : calls)
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  return found;
}

std::vector<std::string> cycle_job::listing() const {
  // The listing unit is closed first so that cycle.out is complete when it is read.
  job->units.close(listing_unit);
  return file_lines("cycle.out");
}

}  // namespace refine::testing
