// Intensity data files of multidetector powder diffractometers: D1A and D2B (instrument codes 1
// and 6), D1B (2 and 3), D20 (3), D4 and D20L (7). Each reader takes the open data file (file
// number 4) into the pattern's point tables, range, Cnorm and, where the layout gives them,
// Tsample, Numor and the data-set number.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

// Ins 1: a free range line, then pairs of counters and intensity in 10(I2,F6.0).
void read_d1a_d2b_data(records::refinement_job& job, int pattern);
// Ins 2: five heading lines and forty lines of ten counts for the 400 cells, step 0.2.
void read_d1b_data(records::refinement_job& job, int pattern);
// Ins 3: a five-line header block, pairs in 10(I2,F8.0) and the data-set number.
void read_d1b_d20_data(records::refinement_job& job, int pattern);
// Ins 6: the summed layout: title, step, start, monitors and pairs up to an end line of -1000.
void read_d1a_d2b_summed_data(records::refinement_job& job, int pattern);
// Ins 7: the point count, then abscissa, intensity and sigma for every point.
void read_d4_d20l_data(records::refinement_job& job, int pattern);

}  // namespace refine::job
