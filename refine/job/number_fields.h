// Numbers written in fixed-width fields as the listings lay them out (Iw, Fw.d, Ew.d): right-
// justified, and w asterisks when the number does not fit.
#pragma once

#include <string>

namespace refine {

std::string integer_field(long value, int width);                 // Iw
std::string fixed_field(double value, int width, int decimals);   // Fw.d
std::string exponent_field(double value, int width, int digits);  // Ew.d: 0.dddE+ee

}  // namespace refine
