// Intensity data files in the bank layout (instrument code 12): heading lines, a "BANK" line
// naming the bin and data types, then the points in the layout of those types.
#pragma once

#include <span>
#include <vector>

#include "refine/records/job_records.h"

namespace refine::job {

// Reads the data file open on `data_unit` into the pattern's point columns (1-based, as the
// point tables hold them) and range, echoing the heading and the bank values on `listing_file`.
// `Job` negative means time-of-flight abscissae; `capacity` is the tables' point capacity.
void read_gsas_data(records::refinement_job& job, int Job, int data_unit, int listing_file,
                    int& constant_step, int capacity, int& point_count, float& Cnorm, float& Thmin,
                    float& Step, float& Thmax, std::span<float> x, std::span<float> y,
                    std::span<float> variance, std::span<int> counters);

}  // namespace refine::job
