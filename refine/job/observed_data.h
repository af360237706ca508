// The observed points of a pattern after its parameter lines: the abscissae of a calculated
// pattern or the data file with its corrections, the range listing, the point limit, the
// starting background of every background kind, and the repair of points without counts.
#pragma once

#include <span>

#include "refine/records/job_records.h"

namespace refine::job {

// Nba with its sign, as the control file gave it.
int background_kind(const records::pattern_control_record& pc);

// The points of pattern p, read or calculated, their range listing and the point limit.
void read_observed_data(records::refinement_job& job, int p);
// Stops with " Too many data points " when pattern p has more than IDSZ points.
void check_pattern_capacity(records::refinement_job& job, int p);
// point_background of pattern p by its background kind; `work` holds at least IBACP + 1 values
// (the spline's second derivatives).
void set_starting_background(records::refinement_job& job, int p, std::span<float> work);
// Points whose variance is 1e-6 or less get counts 1.0 and variance 1.0E6, with a report.
void repair_zero_counts(records::refinement_job& job);

}  // namespace refine::job
