// Instrumental resolution function: the per-pattern resolution file (quadratic width laws or a
// table of widths against 2theta) and the instrumental Gaussian and Lorentzian widths it gives.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "refine/records/resolution_records.h"

namespace refine::engine {

// The stop of a pattern number beyond the resolution tables.
inline constexpr const char* kResolutionPatternLimit =
    "The external instrumetal function can be given only for 5 patterns!";
void check_resolution_pattern(int pattern);

// Reads and lists pattern p's resolution file from `in` (its title, then the parameters of the
// pattern's kind); a record that cannot be read stops the program naming the file and the line.
void read_resolution_file(records::instrumental_resolution& resolution, int pattern,
                          std::istream& in, std::ostream& listing);

// Mode 1 reads and lists the resolution file of pattern p (1-based) as named in its record.
// Mode 2 gives, for a reflection of wavelength 1 or 2 at x (2theta degrees) with s2 = tan^2(theta)
// and s1 = tan(theta), the instrumental Gaussian width squared and Lorentzian width; they are
// written only for kinds 1 to 4 (the callers clear them first). A pattern beyond 5, a file that
// cannot be read and a table beyond its capacity stop the program.
void eval_resolution_function(records::instrumental_resolution& resolution, int pattern, int mode,
                              int wavelength, float x, float s2, float s1, float& hg2, float& hl,
                              std::ostream& listing);

}  // namespace refine::engine
