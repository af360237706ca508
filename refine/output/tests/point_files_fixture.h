// Test support for the end-of-run point files: a small two-phase, constant-step 2theta job in a
// scratch folder (job code "abc", data code "dat"), its listing open, and the point and
// reflection tables filled directly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/records/reflection_table.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

class PointFilesTest : public ::testing::Test {
 protected:
  PointFilesTest() : job_ptr(fresh_job_with_window()), job(*job_ptr) {
    job.units.open_or_stop(records::listing_unit, "abc.out", platform::FileStatus::replace);
    job.job_code = "abc";
    job.job_title = "Two-phase test";
    job.data_file_names[1] = "dat";
    job.run_control.Nph = 2;
    job.phase_names[1] = "Alpha phase";
    job.phase_names[2] = "Beta";
    set_points(1, 10.0f, 0.1f, 25);
    // Reflections: phase 1 at 10.5 and 12.0, phase 2 at 11.0.
    add_reflection(1, 1, 1, 0, 0, 10.5f);
    add_reflection(1, 2, 1, 1, 0, 11.0f);
    add_reflection(1, 1, 2, 0, 0, 12.0f);
  }

  // n points from x0 by step: Yobs 100 + 10 i, Ycalc 90 + 10 i, background 20 + i / 2, variance
  // Yobs.
  void set_points(int p, float x0, float step, int n) {
    records::point_tables& pt = job.points;
    records::pattern_control_record& pc = job.pattern_control[p];
    pc.Thmin = x0;
    pc.Step = step;
    pc.Thmax = x0 + static_cast<float>(n - 1) * step;
    pc.constant_step = 1;
    pt.point_count[p] = n;
    for (int i = 1; i <= n; ++i) {
      pt.point_x[p][i] = x0 + static_cast<float>(i - 1) * step;
      pt.point_yobs[p][i] = 100.0f + 10.0f * static_cast<float>(i);
      pt.point_ycalc[p][i] = 90.0f + 10.0f * static_cast<float>(i);
      pt.point_background[p][i] = 20.0f + 0.5f * static_cast<float>(i);
      pt.point_variance[p][i] = pt.point_yobs[p][i];
    }
  }

  void add_reflection(int p, int phase, int h, int k, int l, float position) {
    records::reflection_table& t = job.reflections[p];
    const int j = nref(p);
    t.reflection_code[j] = records::pack_reflection_code(h, k, l, phase, 1);
    t.reflection_peak[j] = {0.1f, position, 1.0f};
    job.phase_pattern_control[phase].phase_reflection_count[p] += 1;
    job.phase_pattern_control[phase].contribution[p] = 1;
  }

  int nref(int p) const {
    int n = 0;
    for (int ph = 1; ph <= records::NPHT; ++ph)
      n += job.phase_pattern_control[ph].phase_reflection_count[p];
    return n;
  }

  platform::testing::ScratchFolder scratch;
  std::unique_ptr<records::refinement_job> job_ptr;
  records::refinement_job& job;
};

}  // namespace refine::testing
