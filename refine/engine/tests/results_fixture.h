// Test support for the cycle results: a fresh job with its main window, the listing and the
// summary open on files of the test's scratch folder, and the least-squares store at hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "refine/records/job_records.h"
#include "refine/records/run_accumulation.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

class ResultsJob : public ::testing::Test {
 protected:
  void SetUp() override {
    job_ = fresh_job_with_window();
    job_->units.open_or_stop(records::listing_unit, scratch_.path() + "job.out",
                             platform::FileStatus::replace);
    job_->units.open_or_stop(records::summary_unit, scratch_.path() + "job.sum",
                             platform::FileStatus::replace);
  }

  records::refinement_job& job() { return *job_; }
  // Solved shift v(n) and variance C(n, n) of refined parameter n.
  void solve(int n, float shift, float variance) {
    job_->normal_vector[n] = shift;
    job_->normal_matrix[records::normal_index(n, n)] = variance;
  }
  std::vector<std::string> listing() { return closed_lines(records::listing_unit, "job.out"); }
  std::vector<std::string> summary() { return closed_lines(records::summary_unit, "job.sum"); }
  std::string folder() const { return scratch_.path(); }
  std::vector<std::string> window() { return platform::scroll_lines(job_->main_window); }
  // The run accumulation file of the job (Rpa = 1) and its lines once closed.
  void open_run_file() {
    job_->run_control.Rpa = 1;
    job_->units.open_or_stop(records::run_accumulation_unit, scratch_.path() + "job.rpa",
                             platform::FileStatus::replace);
  }
  std::vector<std::string> run_file() {
    return closed_lines(records::run_accumulation_unit, "job.rpa");
  }

 private:
  std::vector<std::string> closed_lines(int unit, const std::string& name) {
    if (job_->units.is_open(unit)) job_->units.close(unit);
    return file_lines(scratch_.path() + name);
  }

  platform::testing::ScratchFolder scratch_;
  std::unique_ptr<records::refinement_job> job_;
};

}  // namespace refine::testing
