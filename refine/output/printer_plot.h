// Two end-of-run sections of the listing: the profile table (abscissa, Yobs, Ycalc and variance
// of every point in pages of 240 points) and the line-printer plot (one 120-column line a point).
#pragma once

#include "refine/records/job_records.h"

namespace refine::output {

// Appends pattern p's profile table to the listing (Ipr 1).
void write_profile_table(records::refinement_job& job, int p);

// Appends pattern p's line-printer plot to the listing (Ppl 1), with Iscale counts a column for
// the intensities and Idif for the difference; a scale of 0 is replaced by 50 in the caller's
// variable.
void write_printer_plot(records::refinement_job& job, int p, int& Iscale, int& Idif);

}  // namespace refine::output
