// The exponentials of a block of single-precision arguments at once, in vector instructions.
#pragma once

namespace refine::engine {

// values[i] = exp(values[i]) for i from 0 to 8 groups - 1, arguments not above 0: within about
// one unit in the last place of single precision; an argument below -87 gives 0.
void exponentials_in_place(float* values, int groups);

}  // namespace refine::engine
