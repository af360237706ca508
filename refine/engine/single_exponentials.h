// The exponentials of a block of single-precision arguments at once, in vector instructions.
#pragma once

namespace refine::engine {

// values[i] = exp(values[i]) for i from 0 to 8 groups - 1, arguments not above 0: within about
// one unit in the last place of single precision; an argument below -87 gives 0.
void exponentials_in_place(float* values, int groups);

// values[i] = exp(values[i]) for i below count, arguments not above 0, in double precision:
// within about one unit in the last place; an argument below -708 gives 0.
void double_exponentials_in_place(double* values, int count);

}  // namespace refine::engine
