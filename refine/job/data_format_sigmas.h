// Intensity data files whose intensities come with standard deviations, monitor counts or
// counting times: BNBL synchrotron data (instrument codes 4 and -4), the general two-axis format
// (5), DMC (8) and variable counting time (11). Each reader takes the open data file (file
// number 4) into the pattern's point tables, range and Cnorm.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Ins 4: a free range line, then line pairs of ten intensities (10F8.0) and their sigmas (10F8.1).
void read_bnbl_data(records::refinement_job& job, int pattern);
// Ins -4: blocks of point lines with counts and monitor, corrected for counting time, monitor
// offset, dead time and rate offset; the point-line layout depends on the date word.
void read_bnbl_block_data(records::refinement_job& job, int pattern);
// Ins 5: three text lines, counts and temperatures, range, then free intensities and sigmas.
void read_two_axis_data(records::refinement_job& job, int pattern);
// Ins 8: two text lines, a free range line, then intensities and sigmas in 10F8.0.
void read_dmc_data(records::refinement_job& job, int pattern);
// Ins 11: four text lines, a free range line, then pairs of counting time and counts, normalised
// to the mean counting time.
void read_variable_time_data(records::refinement_job& job, int pattern);

}  // namespace refine::job
