// Uniform random numbers of the configuration search and the simulated patterns, seeded from the
// time of day so that two runs draw different sequences.
#pragma once

namespace refine::records {

void seed_random_generator();
// The next uniform random number in [0, 1).
float draw_random_number();

}  // namespace refine::records
