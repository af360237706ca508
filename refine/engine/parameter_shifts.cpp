// Hard limits of the refined parameters (see parameter_shifts.h).
#include "refine/engine/parameter_shifts.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "refine/records/job_records.h"

namespace refine::engine {

using namespace refine::records;

// Handles three cases for n. With no limit line, the shift is added as it stands. If n was already
// applied this cycle (at_limit set), the value moves by multiplier times last_step[n], the change
// actually made, and its own shift is ignored. Otherwise this call decides the change. Example:
// value 0.9, shift 0.3 and high limit 1.0 give value 1.0, last_step 0.1 and hit +n. A later
// parameter with multiplier -1 then moves by -0.1.
void apply_parameter_shift(refinement_job& job, float& value, float shift, float multiplier, int n,
                           int& hit_count) {
  parameter_limits_record& limits = job.parameter_limits;
  if (limits.has_limit[n] == 0) {
    value += shift;
    return;
  }
  if (limits.at_limit[n] == 1) {
    value += multiplier * limits.last_step[n];
    return;
  }
  limits.at_limit[n] = 1;
  // The sum is formed in double so the limit test is made before rounding to float.
  const double proposed = static_cast<double>(value) + static_cast<double>(shift);
  int hit = 0;
  if (proposed < limits.low[n]) {
    hit = -n;
    limits.last_step[n] = limits.low[n] - value;
    value = limits.low[n];
  } else if (proposed > limits.high[n]) {
    hit = n;
    limits.last_step[n] = limits.high[n] - value;
    value = limits.high[n];
  } else {
    value = static_cast<float>(proposed);
    limits.last_step[n] = shift;
  }
  // The hit list fills from index 1. Once MSZ hits are stored, further hits are neither stored nor
  // counted.
  if (hit != 0 && hit_count < MSZ) limits.reached_list[++hit_count] = hit;
}

void write_limit_warnings(refinement_job& job, int to_summary, int hit_count, int /*list_size*/) {
  const parameter_limits_record& limits = job.parameter_limits;
  const std::string title = common::fmt_widened(
      "(/,A,/)", " => WARNING!! the following parameters have gone out of limits!");
  job.units.write_line(listing_unit, title);
  if (to_summary != 0) job.units.write_line(summary_unit, title);
  for (int i = 1; i <= hit_count; ++i) {
    // The sign of each entry selects the limit it was clamped to: negative for low, positive for
    // high.
    const int k = std::abs(limits.reached_list[i]);
    const float fixed = limits.reached_list[i] < 0 ? limits.low[k] : limits.high[k];
    const std::string line =
        common::fmt_widened("(A,I3,A,F10.4)", "  -> Parameter no.: ", k, " Fixed to: ", fixed);
    if (to_summary != 0) job.units.write_line(summary_unit, line);
    job.units.write_line(listing_unit, line);
  }
  job.units.write_line(listing_unit, " ");
  if (to_summary != 0) job.units.write_line(summary_unit, " ");
}

shift_and_sigma calc_model_shift(const refinement_job& job, int n, float multiplier,
                                 float relaxation) {
  if (n == 0) return {};
  // The shift and the variance as single-precision values of the store.
  const float solved = static_cast<float>(job.normal_vector[n]);
  // fabs keeps a negative diagonal element from giving a NaN sigma.
  const float variance = static_cast<float>(job.normal_matrix[normal_index(n, n)]);
  return {solved * multiplier * relaxation, std::sqrt(std::fabs(variance))};
}

bool add_model_shift(refinement_job& job, float& value, float shift, float multiplier, int n,
                     int& hit_count) {
  if (n == 0) return false;
  // Limits apply only when the job has limit lines (Nre not 0) and n is one of the refined
  // parameters. The false return marks this limited path.
  if (job.run_control.Nre != 0 && n <= job.run_control.refined_count) {
    apply_parameter_shift(job, value, shift, multiplier, n, hit_count);
    return false;
  }
  value += shift;
  return true;
}

shift_and_sigma shift_model_parameter(refinement_job& job, float& value, int n, float multiplier,
                                      float relaxation, int& hit_count) {
  const shift_and_sigma result = calc_model_shift(job, n, multiplier, relaxation);
  add_model_shift(job, value, result.shift, multiplier, n, hit_count);
  return result;
}

void clear_applied_parameters(refinement_job& job, int refined_count) {
  // Must run between cycles: while at_limit stays set, every parameter driven by n keeps reusing
  // the old last_step instead of its new shift. The loop also stops at MSZ.
  for (int n = 1; n <= refined_count && n <= MSZ; ++n) job.parameter_limits.at_limit[n] = 0;
}

}  // namespace refine::engine
