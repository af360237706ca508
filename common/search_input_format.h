// The search input file (".sat") of the rurivaded search program: its capacities and what its
// reader accepts. The search program reads the file by these rules and the plotting program
// checks what it writes against them, so a file the plotting program writes is always one the
// search program reads.
#pragma once

#include <array>
#include <cstddef>

namespace common::search_file {

inline constexpr int kMaxObservedLines = 40;
inline constexpr int kMaxSolutions = 6000;       // solutions a search can list
inline constexpr std::size_t kTitleLength = 80;  // the first line
// Characters of a data line that the reader takes; the rest of a longer line is cut.
inline constexpr std::size_t kDataLineLength = 120;
inline constexpr char kCommentMark = '!';  // a data line starting with it is skipped

// The kind of observed values (Idat) and the kind of search (Kvt).
inline constexpr int kObserved2Theta = 1;  // 2theta in degrees
inline constexpr int kObservedDstar = 2;   // d* = 1/d in 1/angstrom
inline constexpr int kCommensurateSearch = 0;
inline constexpr int kPropagationSearch = 1;

// An observed-value kind the searches can use.
bool observed_kind_usable(int Idat);
// An observed value of that kind: 2theta strictly between 0 and 180 degrees, or d* above 0.
bool observed_value_usable(int Idat, float value);
// A basic cell (a, b, c in angstroms, alpha, beta, gamma in degrees) with positive edges,
// angles strictly between 0 and 180 that make a cell of positive volume, and a positive
// wavelength.
bool cell_usable(const std::array<float, 6>& cell, float lambda);
// A wavelength of at least 0.001 angstrom: a shorter one would put the observed d* of 2theta
// values, and so the index bounds, out of range.
bool wavelength_usable(float lambda);
// A tolerance (TOL) that is not negative and below 180 degrees of 2theta (Idat 1) or below 10
// 1/angstrom (Idat 2, the F8.6 field of the search's echo).
bool tolerance_usable(int Idat, float TOL);
// The divisions of the three k-vector ranges: each at least 1.
bool divisions_usable(int a, int b, int c);

}  // namespace common::search_file
