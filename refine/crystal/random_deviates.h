// Random deviates: Poisson counts for a given mean (counting noise of simulated patterns) and
// standard normal deviates, drawn from the platform's uniform generator.
#pragma once

#include <functional>

namespace refine::crystal {

// A uniform pseudo-random generator of single-precision values in (0, 1), seeded by the caller.
using uniform_deviate = std::function<float()>;

// Poisson count of mean `mean` by the method the mean selects; a negative mean comes back
// truncated towards zero, not drawn. The count is a whole number in single precision, as the
// callers keep it, so that a mean of any size gives a count near it (past the int range too).
float GenPoi(float mean, const uniform_deviate& uniform);
// Number of uniform factors multiplied until the product falls to exp(-mean) or below.
int draw_poisson_by_products(float mean, const uniform_deviate& uniform);
// Normal approximation: transform 0 rounds mean + sqrt(mean) z, transform 1 the square-root
// form (sqrt(mean) + z/2)^2 - 0.33; never negative, a whole number of any size.
// normal_method as for draw_normal_deviate.
float draw_poisson_by_normal(float mean, int normal_method, int transform,
                           const uniform_deviate& uniform);
// Standard normal deviate: method 2 Box-Muller (one value of the pair), 3 ratio of uniforms.
float draw_normal_deviate(int method, const uniform_deviate& uniform);

}  // namespace refine::crystal
