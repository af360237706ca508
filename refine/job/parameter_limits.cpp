// Parameter limits and the configuration-search line.
#include "refine/job/parameter_limits.h"

#include <algorithm>
#include <string>

#include "common/fixed_format.h"
#include "refine/job/find_fmt.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

using common::fmt_widened;

// Writes one line to the listing unit; an empty string gives a blank line.
void to_listing(refinement_job& job, const std::string& text) {
  job.units.write_line(listing_unit, text);
}

}  // namespace

void read_parameter_limits(refinement_job& job) {
  const run_control_record& rc = job.run_control;
  // Nre above MSZ stops the program before any limit line is read.
  if (rc.Nre == 0) return;
  if (rc.Nre > MSZ)
    stop_program(job, " => Too many parameter limits: Nre above " + std::to_string(MSZ));
  parameter_limits_record& limits = job.parameter_limits;
  // Clears the limits of parameters 1 .. refined_count, capped at MSZ, so a parameter without a
  // limit line there has has_limit 0.
  for (int n = 1; n <= std::min(rc.refined_count, MSZ); ++n) {
    limits.has_limit[n] = 0;
    limits.low[n] = 0;
    limits.high[n] = 0;
  }
  to_listing(job, "");
  to_listing(job, " => The following parameter limits have been read:");
  to_listing(job, "");
  for (int k = 1; k <= rc.Nre; ++k) {
    int n = 0;
    float low = 0, high = 0;
    read_template_line(job, control_file_unit, "iff", n, low, high);
    if (n < 1 || n > MSZ)
      stop_program(job, " => Parameter limits: parameter number" + std::to_string(n) +
                            " outside 1.." + std::to_string(MSZ));
    // A repeated parameter number overwrites the earlier low and high, while limit_parameter keeps
    // one entry per line read.
    limits.limit_parameter[k] = n;
    limits.low[n] = low;
    limits.high[n] = high;
    limits.has_limit[n] = 1;
    to_listing(job,
               fmt_widened("(A,I4,A,2F10.4)", "  -> Parameter no.: ", n, " Limits: ", low, high));
  }
}

void read_search_line(refinement_job& job) {
  run_control_record& rc = job.run_control;
  int largest = 0;
  // Example: limit lines for parameters 3, 7 and 5 make refined_count 7; with Nre 0 it becomes 0.
  // Only entries up to MSZ are scanned, matching the stop in read_parameter_limits.
  for (int k = 1; k <= std::min(rc.Nre, MSZ); ++k)
    largest = std::max(largest, job.parameter_limits.limit_parameter[k]);
  rc.refined_count = largest;
  read_template_line(job, control_file_unit, "iiii", rc.Nconfg, rc.Nsolu, rc.Num_Ref, rc.Nscalef);
  to_listing(job, "");
  to_listing(job,
             fmt_widened("(A,I7,A,I4,A)", "  => A number of ", rc.Nconfg,
                         " random configurations will be tested on ", rc.Num_Ref, " observations"));
  to_listing(job,
             fmt_widened("(A,I3,A)", "     The best ", rc.Nsolu, " solutions will be printed"));
  // Any nonzero Nscalef asks for the automatic scale factor.
  if (rc.Nscalef != 0) to_listing(job, "     The scale factor will be calculated automatically");
}

}  // namespace refine::job
