// The Monte Carlo (Cry 2) or grid (Cry -2) search for starting configurations: the parameters
// that carry hard limits are drawn between their limits, each configuration is scored by the
// agreement factor RF2 of the phase's integrated intensities, and the best ones are kept in
// search_solutions (best first) and written as solution files.
#pragma once

#include "refine/records/job_records.h"

namespace refine::models {

// Seeds the random generator from the clock and runs the search against the given pattern in
// place of the refinement cycles.
void search_starting_configuration(records::refinement_job& job, int pattern);

// The search with the random generator as it stands (a test seeds it first for a reproducible
// run). Nsolu above the capacity of search_solutions stops the program with a message.
void search_configurations(records::refinement_job& job, int pattern);

// One draw: every limited parameter of the phase's atoms (then of its profile slots in the
// pattern) takes a uniform value between its limits; a parameter that shares the refined number
// of one drawn before moves by its multiplier times that one's change.
void draw_random_configuration(records::refinement_job& job, int pattern, int phase,
                               int atom_offset, int atom_count);

// Sets the phase's limited parameters to entry 1 of search_solutions in the same way.
void apply_best_configuration(records::refinement_job& job, int pattern, int phase, int atom_offset,
                              int atom_count);

// Enters the phase's current configuration into search_solutions at `position` (the entries
// from there on move one place down, the last one is lost) with its RF2, and lists it on the
// screen (configuration number `configuration`).
void print_configuration(records::refinement_job& job, int pattern, int position, int configuration,
                         int phase, int atom_offset, int atom_count, float rf2);

// The list position (from 1) that a configuration of this RF2 takes among the first `kept`
// entries: the first whose RF2 is strictly greater; 0 when none is (the configuration is dropped).
int solution_position(const records::refinement_job& job, int kept, float rf2);

}  // namespace refine::models
