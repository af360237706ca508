// Test support of the time-of-flight and energy calculations: a one-phase cubic job whose
// reflections are laid out by the test, helpers that compute a reflection or a point the way the
// cycle driver does, and refined-parameter handles for finite differences and refinement.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "refine/records/job_records.h"

namespace refine::testing {

// A refinable value: a profile slot of phase 1 (global = false) or a global parameter, both of
// pattern 1. Global 8 and 9 also move the pattern's working copies of Dtt1 and Dtt2.
struct parameter_ref {
  std::string name;
  bool global = false;
  int slot = 0;
};

struct dispersive_job {
  std::unique_ptr<records::refinement_job> job;

  // kind 1 time of flight, 2 energy; a cubic phase of edge a (angstrom).
  dispersive_job(int kind, float a);
  // Appends reflection hkl with its stored F^2 and Lorentz-type factor.
  void add_reflection(int h, int k, int l, float f2, float lorentz);
  void set_points(float first, float step, int count);
  float& value(const parameter_ref& p);
  void set(const parameter_ref& p, float v);
  void refine(const std::vector<parameter_ref>& parameters);  // numbers 1..n in order
  // Every reflection, then the point with all reflections in range; returns point_ycalc.
  float calc_point(int point);
  void calc_all_points();
};

// Runs the real cycles on the job with every point reached by every reflection, a chi2 from
// the weighted residuals and shifts applied to the refined values; returns the stop flag.
int run_cycles(dispersive_job& t, const std::vector<parameter_ref>& parameters, int cycles);

}  // namespace refine::testing
