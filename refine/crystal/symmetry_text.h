// Symmetry operators as text and back ("x,-y+1/2,z"), magnetic operator lines ("-u,v,-w, 0.5"),
// the lattice centring named by a space-group symbol, and the lookup of a rotation in the
// 36-rotation table.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>

#include "refine/crystal/symmetry_operator.h"

namespace refine::crystal {

inline constexpr float kSymmetryTolerance = 0.0001f;

// Lattice of a 20-character space-group symbol from its first non-blank character. An R symbol
// on rhombohedral axes (a last field starting with R, as in "R -3 m R") is primitive and has no
// centring translation. Any other first character writes " => SPGR:  " and the symbol to
// `window` and stops with " *** ERROR: Wrong Space Group Symbol ".
void get_lattice_centring(records::space_group_parse& parse, const std::string& symbol,
                          std::ostream& window);
// The listing text of the lattice ("  C: { 000; 1/2 1/2  0  }+").
std::string lattice_centring_text(const records::space_group_parse& parse);

// Signed index of R in table entries first..last: k when R is rotation k, -k when it is minus
// rotation k (every + match is tried before any - match). No match writes the explanation to
// `window` and stops with "Illegal Symmetry Operator".
int identify_symmetry_operator(const records::rotation_matrix& r, int first, int last,
                               std::ostream& window);

// "-x,y+1/2,-z+1/2": components separated by commas, no blanks, at most 35 characters.
std::string format_symmetry_operator(const records::rotation_matrix& r,
                                     const std::array<float, 3>& t);

// Reads an operator text from position `start` (advanced past every separator read) up to the
// last non-blank character. Stops on an invalid character, an empty component or a rotation
// with determinant 0, after writing the text to `window` where the message refers to it.
void parse_symmetry_operator(const std::string& text, std::size_t& start,
                             records::rotation_matrix& r, std::array<float, 3>& t,
                             std::ostream& window);

// Reads a magnetic operator line (80 columns): the rotation in u, v, w from column 6 to the
// character before the last comma, and the real after that comma (0 when unreadable).
void parse_symmetry_operator_line(const std::string& line, records::rotation_matrix& r,
                                  float& value, std::ostream& window);

// 1 for x, X, y, Y, z, Z, else 0.
int classify_character(char c);
// A value as "+1/2", "-1/4", "+1" or "-1" (at most 4 characters); false, with the text
// unchanged, when it is neither an integer nor n/d with n and d below 10.
bool format_fraction(float value, std::string& text);
// 1 when the value lies within 0.0001 of its nearest integer, else 0.
int test_integer_value(float value);
// 1 when |value| <= 0.0001, else 0.
int test_zero_value(float value);

// An operator read as text with a translation that is a multiple of 1/12, made exact.
records::symmetry_operator exact_operator(const records::rotation_matrix& r,
                                          const std::array<float, 3>& t);
// The real translation of an exact operator.
std::array<float, 3> real_translation(const records::symmetry_operator& op);

}  // namespace refine::crystal
