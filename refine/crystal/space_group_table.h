// Generator lists of the standard tetragonal, trigonal, hexagonal and cubic space-group symbols,
// in the order that fixes the numbering of every phase's operators.
#pragma once

#include <string_view>

namespace refine::crystal {

// The generators of a standard symbol written as upper-case fields separated by single blanks
// ("P 42/N B C"), as images of x, y, z separated by ";" ("T" is the three-fold along [111]);
// an empty view when the symbol is not one of them. Lattices P, I and F (not R).
std::string_view standard_generator_list(std::string_view symbol_key);

}  // namespace refine::crystal
