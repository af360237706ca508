// Shifts of refined model parameters within the hard limits of the control file, and the warning
// list of the parameters that ran into a limit during a cycle.
#pragma once

#include "refine/records/job_records.h"

namespace refine::engine {

// Adds shift (the full change proposed for this model parameter) to value, keeping it inside the
// limits of refined parameter n. The first model parameter driven by n in a cycle decides the
// change; later ones move by their multiplier times that change. A hit appends -n (low limit)
// or +n (high limit) to the hit list and counts it in hit_count.
void apply_parameter_shift(records::refinement_job& job, float& value, float shift,
                           float multiplier, int n, int& hit_count);

// Lists the parameters of the hit list with the limit each was fixed to: to the listing and,
// when to_summary is not 0, to the summary. list_size is the number of refined parameters.
void write_limit_warnings(records::refinement_job& job, int to_summary, int hit_count,
                          int list_size);

// Shift and standard deviation of one model parameter: sigma = sqrt(|C(n, n)|) and shift =
// v(n) x multiplier x relaxation; both 0 for a fixed parameter (n = 0).
struct shift_and_sigma {
  float shift = 0;
  float sigma = 0;
};
shift_and_sigma calc_model_shift(const records::refinement_job& job, int n, float multiplier,
                                 float relaxation);

// Adds the shift to a model parameter driven by n: through the hard limits when the job has limit
// lines and n is a refined parameter, else directly. Returns true for a direct addition.
bool add_model_shift(records::refinement_job& job, float& value, float shift, float multiplier,
                     int n, int& hit_count);

// Both: the shift rule of one model parameter.
shift_and_sigma shift_model_parameter(records::refinement_job& job, float& value, int n,
                                      float multiplier, float relaxation, int& hit_count);

// Forgets which parameters were applied in the cycle (parameters 1 to refined_count).
void clear_applied_parameters(records::refinement_job& job, int refined_count);

}  // namespace refine::engine
