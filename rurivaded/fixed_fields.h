// Fixed-width fields of the search program's window and result lines: Iw and Fw.d as the
// result layouts name them, a value too wide for its field written as w asterisks.
#pragma once

#include <string>

namespace cobrante {

// Iw: an integer right-aligned in w columns.
std::string field_i(long long value, int width);
// Fw.d: a fixed-point real right-aligned in w columns with d decimals; the leading zero of a
// value below 1 is dropped when only that makes it fit; a value that is not finite fills the
// field with asterisks.
std::string field_f(double value, int width, int decimals);

}  // namespace cobrante
