// How a point enters the normal equations, for every abscissa kind: the derivatives of the
// background at the point, the point's variance and its terms of the normal vector and of the
// upper triangle of the normal matrix.
#pragma once

#include "refine/job/job_records.h"

namespace refine {

// Adds to derivative_vector the derivatives of the background at point i with respect to its
// refined coefficients: the polynomial and Debye terms of an analytic background, the
// transform a, b, c, d of a file background. q is the Debye variable at the point.
void add_background_derivatives(refinement_job& job, int point, int pattern, float q);

// With y the point's calculated Bragg intensity: replaces the variance for Iwg = 1 and adds
// W_PAT d_j r / variance and W_PAT d_j d_k / variance (k >= j) for the non-zero derivatives.
// A point without a positive variance, or with a zero count under Iwg = 1, adds nothing.
void add_point_to_normal_equations(refinement_job& job, int point, int pattern, float y);

}  // namespace refine
