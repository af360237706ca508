// Test support of the time-of-flight and energy calculations (see dispersive_fixture.h).
#include "refine/engine/tests/dispersive_fixture.h"

#include "refine/engine/cycle_driver.h"
#include "refine/engine/point_calculation.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

using namespace refine::records;

using namespace refine::engine;

// Builds pattern 1 and phase 1 with the phase contributing to the pattern, stored F^2 (Jbt 2), a
// cubic cell of edge a with right angles and scale 1. Profile slots 6 to 8 get 1/a^2, so a = 4
// gives 0.0625 in each.
dispersive_job::dispersive_job(int kind, float a) : job(fresh_job_with_window()) {
  refinement_job& j = *job;
  j.job_code = "disp";
  j.data_file_names[1] = "disp.dat";
  // The tests later close this unit and read "disp.out" back, so the listing must go there; a
  // failed open only fails the test and does not stop it.
  EXPECT_TRUE(j.units.open(listing_unit, "disp.out", platform::FileStatus::replace));
  pattern_control_record& pc = j.pattern_control[1];
  pc.Uni = kind;
  pc.Nba = 2;  // a stored background, zero here
  pc.nba_sign = 1;
  pc.Iwg = 0;
  pc.Iabscor = 0;
  pc.Wdt = 20.0f;
  j.phase_pattern_control[1].contribution[1] = 1;
  j.phase_control[1].Laue = 14;
  j.phase_control[1].Jbt = 2;  // profile matching: the stored F^2 of each reflection
  for (int i = 1; i <= 3; ++i) j.phase_cell[1][1][i] = a;
  for (int i = 4; i <= 6; ++i) j.phase_cell[1][1][i] = 90.0f;
  for (int s = 6; s <= 8; ++s) j.profile_parameters[1][s][1] = 1.0f / (a * a);
  j.profile_parameters[1][1][1] = 1.0f;
}

// The count is raised before the store, so the first call makes the count 1 and writes index 0:
// the tables are read from 0 while counts and reflection numbers start at 1.
void dispersive_job::add_reflection(int h, int k, int l, float f2, float lorentz) {
  refinement_job& j = *job;
  reflection_table& t = j.reflections[1];
  const int r = ++j.phase_pattern_control[1].phase_reflection_count[1];
  t.reflection_code[r - 1] = pack_reflection_code(h, k, l, 1, 1);
  t.reflection_f2[r - 1] = f2;
  t.reflection_peak[r - 1][2] = lorentz;
}

// Reads the reflection count when it is called, so reflections must be added before the points for
// every point to reach all of them. Each variance is 1 until a test sets its own.
void dispersive_job::set_points(float first, float step, int count) {
  refinement_job& j = *job;
  j.points.point_count[1] = count;
  const int reflections = j.phase_pattern_control[1].phase_reflection_count[1];
  for (int i = 1; i <= count; ++i) {
    j.points.point_x[1][i] = first + step * static_cast<float>(i - 1);
    j.points.point_variance[1][i] = 1.0f;
    j.points.point_reflection_range[1][i] = {1, reflections};
  }
}

// A reference into the stored value, global_parameters[slot][1] or profile_parameters[1][slot][1],
// so callers can read it or write it directly.
float& dispersive_job::value(const parameter_ref& p) {
  return p.global ? job->global_parameters[p.slot][1] : job->profile_parameters[1][p.slot][1];
}

// Global slots 8 and 9 are also copied into the pattern's Dtt1 and Dtt2, so a change to them
// reaches the routines that read those fields. Writing through value() alone would leave the
// copies stale.
void dispersive_job::set(const parameter_ref& p, float v) {
  value(p) = v;
  if (p.global && p.slot == 8) job->pattern_control[1].Dtt1 = v;
  if (p.global && p.slot == 9) job->pattern_control[1].Dtt2 = v;
}

// Numbers run 1..n in list order, and this order is the one run_cycles uses to apply shifts. A
// parameter left out of the list keeps any number set earlier.
void dispersive_job::refine(const std::vector<parameter_ref>& parameters) {
  int n = 0;
  for (const parameter_ref& p : parameters) {
    ++n;
    if (p.global) job->global_parameter_numbers[p.slot][1] = n;
    else job->profile_parameter_numbers[1][p.slot][1] = n;
  }
  job->run_control.refined_count = n;
}

// Every reflection is recomputed first, so a value changed through set() reaches positions, widths
// and derivatives before the point is summed.
float dispersive_job::calc_point(int point) {
  refinement_job& j = *job;
  const int kind = j.pattern_control[1].Uni;
  const int reflections = j.phase_pattern_control[1].phase_reflection_count[1];
  for (int r = 1; r <= reflections; ++r) {
    if (kind == 1) calc_reflection_tof(j, r, 1);
    else calc_reflection_energy(j, r, 1);
  }
  // The current range is set to all reflections, as the driver does before its point routine.
  j.pattern_statistics.current_first_reflection[1] = 1;
  j.pattern_statistics.current_last_reflection[1] = reflections;
  const float x = j.points.point_x[1][point];
  if (kind == 1) calc_point_tof(j, point, 1, x);
  else calc_point_energy(j, point, 1, x);
  return j.points.point_ycalc[1][point];
}

void dispersive_job::calc_all_points() {
  for (int i = 1; i <= job->points.point_count[1]; ++i) calc_point(i);
}

// Runs the real driver with its other routines replaced. Ordering does nothing because set_points
// already gave every point its range, and chi2 is the sum of (yobs - ycalc)^2 / variance.
int run_cycles(dispersive_job& t, const std::vector<parameter_ref>& parameters, int cycles) {
  refinement_job& j = *t.job;
  j.run_control.NCY = cycles;
  j.run_control.convergence_test = 1;
  cycle_routine_table& r = j.cycle_routines;
  r.order_contributing_reflections = [](refinement_job&, int, int) {};
  r.calc_agreement_factors = [](refinement_job& rj, int p, int, int) {
    double sum = 0.0;
    for (int i = 1; i <= rj.points.point_count[p]; ++i) {
      const double d = rj.points.point_yobs[p][i] - rj.points.point_ycalc[p][i];
      sum += d * d / rj.points.point_variance[p][i];
    }
    rj.pattern_statistics.weighted_residual_sum[p] = static_cast<float>(sum);
  };
  // Captures the list by value and the job by reference. Shift i + 1 of normal_vector goes to the
  // i-th parameter through set(), so Dtt1 and Dtt2 follow, and refine() must have numbered the
  // same list.
  r.write_cycle_results = [&t, parameters](refinement_job& rj, int, int) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const parameter_ref& p = parameters[i];
      t.set(p, t.value(p) + static_cast<float>(rj.normal_vector[static_cast<int>(i) + 1]));
    }
  };
  r.plot_refinement_progress = [](refinement_job&, int) {};
  int stop_flag = 0;
  run_refinement_cycles(j, stop_flag, j.run_control.refined_count);
  return stop_flag;
}

}  // namespace refine::testing
