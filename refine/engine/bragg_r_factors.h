// Bragg R-factors: each reflection's observed intensity shared out of the net counts under it,
// the Bragg and RF-factors (or the magnetic R-factor) of every phase in every pattern, and the
// extracted intensities of profile-matching phases with free intensities.
#pragma once

#include <vector>

#include "refine/records/job_records.h"

namespace refine::engine {

// The profile sums of the reflections of a pattern, entry k - 1 for reflection k. Each runs over
// the points of the reflection's window (its position and width as the reflection tables hold
// them), within Wdt widths of its position, whose calculated count holds the reflection (k lies
// in the point's contributing range; so never an excluded point): calc of width x Omega, obs of
// the net observed count times width x Omega over the calculated count, variance of the point's
// variance times Omega^2 over the square of that count, the calculated count being point_ycalc
// without background, taken as 1 where it is not above 1. counted is 1 for the reflections
// summed: those of the phases that enter the R-factors and that no excluded region takes, and
// factor their intensity factor (Lorentz x scale x F^2 x corrections) as the sums found it.
struct reflection_profile_sums {
  std::vector<double> calc, obs, variance, factor;
  std::vector<unsigned char> counted;
};

// The profile sums of every reflection of pattern p, in shares of reflections cut by their number:
// on the cycle's threads, each share on copies of the job's work and shape records, where each
// reflection's profile is its own; else in order on this thread on the job's records, leaving
// them as the last reflection set them up.
void sum_reflection_profiles(records::refinement_job& job, int p, reflection_profile_sums& sums);

// Stores R_Bragg of every contributing phase and pattern, reports to the window and, with
// listing_flag non-zero, to the listing; for |Jbt| = 2 replaces reflection_f2 by the observed.
void calc_bragg_r_factors(records::refinement_job& job, int listing_flag);

}  // namespace refine::engine
