// Background of a pattern during the refinement: the value at a point (a table read, or the
// transformed file background interpolated on the fly) and the Fourier filter of a filtered
// background. The analytic background is analytic_background.h; get_background_at_point is
// declared in engine_services.h.
#pragma once

#include "refine/engine/engine_services.h"

namespace refine::engine {

// The file background (Nba = 1) at point i: a x bk(t) + b with bk the stored values at the
// transformed abscissa (1 + c) x + d; `stored` is bk(t) and `slope` d(value)/d((1 + c) x + d).
struct file_background_value {
  float value = 0.0f;
  float stored = 0.0f;
  float slope = 0.0f;
};
file_background_value calc_file_background(const records::refinement_job& job, int point,
                                           int pattern);

// Adds twice the Fourier-smoothed residual (Yobs - Ycalc - background, zero inside the excluded
// regions) to the stored background of the pattern. More than 10000 points stop the program.
void filter_background_fourier(records::refinement_job& job, int pattern);

// Point index of an abscissa by the range rule: nearest point for a constant step, else the
// number of points below it. Not clipped to the pattern.
int point_index_of(const records::refinement_job& job, int pattern, float abscissa);

}  // namespace refine::engine
