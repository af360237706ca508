// Test support of the cycle driver: a job whose cycle routines are small models of the test's
// own, with a log of every call the driver makes through them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "refine/records/job_records.h"
#include "refine/records/job_records.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

// What write_cycle_results saw: the cycle, the pass code, the damped shifts, the covariance
// (n x n, by rows from 0) and the global chi2.
struct results_call {
  int cycle = 0;
  int pass = 0;
  std::vector<float> shifts;
  std::vector<float> covariance;
  float chi2 = 0;
};

// One pattern of `points` points on constant steps, every point reached by reflection 1 unless a
// test sets other ranges, with routines that only log their calls. The listing is "cycle.out" of
// the current folder.
struct cycle_job {
  std::unique_ptr<records::refinement_job> job = fresh_job_with_window();
  std::vector<std::string> calls;  // "order 1", "refl 3", "point 2", "agree 1 2 0", ...
  std::vector<results_call> results;
  int n = 0;

  explicit cycle_job(int points, int refined_count);
  double& matrix(int i, int j) { return job->normal_matrix[records::normal_index(i, j)]; }
  void set_range(int point, int first, int last) {
    job->points.point_reflection_range[1][point] = {first, last};
  }
  // Runs the cycles with n refined parameters; returns the stop flag.
  int run();
  std::vector<std::string> calls_starting(const std::string& prefix) const;
  std::vector<std::string> listing() const;
};

}  // namespace refine::testing
