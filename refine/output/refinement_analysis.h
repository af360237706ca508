// The analysis of a pattern's refinement in the summary: global indicators, effective number of
// reflections, phase-dependent indicators, standard deviations, correlated parameters and advice.
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// T1..T4 per phase: intensity chi-square, Bragg R-factor, RF-factor, sum of observed intensities.
void write_refinement_analysis(records::refinement_job& job, int pattern, int phase_count,
                               int refined_count, int reflection_total,
                               const records::per_phase<float>& intensity_chi2,
                               const records::per_phase<float>& bragg_r,
                               const records::per_phase<float>& rf_factor,
                               const records::per_phase<float>& sum_iobs);

}  // namespace refine::output
