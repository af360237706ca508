// What every point routine does after summing its reflections: the background derivatives, the
// calculated intensity, the residual and weight of the point, and its terms of the normal
// equations (upper triangle only).
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Adds to derivative_vector the derivatives of the background at point i of pattern p with
// respect to the refined background parameters: the analytic polynomial and Debye-like terms
// (Nba 0, -1, -3), or the scale and offset terms of a stored background (Nba 1).
void add_background_derivatives(refinement_job& job, int point, int pattern);

// The start of every point routine: derivative entries 1..n cleared, the point's reflection
// range (empty when the driver's first is 0 or beyond its last) and whether derivatives are formed (|Job| < 2).
struct point_setup {
  int n = 0;  // refined parameters
  bool refining = false;
  int first = 0;
  int last = 0;
};
point_setup begin_point(refinement_job& job, int pattern);

// Adds the background derivatives (refinement jobs), then stores y (the Bragg part) as the point's calculated intensity and, for refinement jobs
// (|Job| < 2), adds W_PAT d_j r / sigma^2 to normal_vector and W_PAT d_j d_k / sigma^2 to the
// upper triangle of normal_matrix, d being derivative_vector. With Iwg = 1 the variance becomes
// |(B + y)/count| Cnorm first. A point with no positive variance adds nothing.
void add_point_to_normal_equations(refinement_job& job, int point, int pattern, float y);

}  // namespace refine
