// The space-group symbol interpreter: a phase's Hermann-Mauguin symbol becomes its lattice
// centring, Laue class, monoclinic unique axis and an ordered list of packed generators, which
// expand into the full operator set of the group in the order every operator number follows.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "refine/crystal/symmetry_operator.h"

namespace refine::crystal {

// Packed generator codes (bit layout: new x from bits 0-1 and its translation from bits 2-3,
// new y from bits 4-5 and 6-7, -z from bit 8, z translation from bits 9-10 and thirds from
// bits 11-12, bit 13 a three-fold along c, bit 14 the three-fold along [111]).
inline constexpr int kCodeRCentring = 8192;
inline constexpr int kCodeThreeFoldC = 8196;       // 8200 and 8204 add 1/3 and 2/3 along c
inline constexpr int kCodeThreeFold111 = 16384;
inline constexpr int kCodeInversion = 290;         // rotation part of -x,-y,-z
inline constexpr int kRotationPartMask = 307;

// Columns of decoded_generators.
enum decoded_column { kKind, kXSource, kXTranslation, kYSource, kYTranslation, kZSign,
                      kZTranslation };
// Kinds of a decoded generator.
enum generator_kind { kOrdinary = 0, kThreeFold111 = 1, kThreeFoldC = 2, kRCentring = 3 };

// Five-character listing symbol of a Laue class (" 2/m ", "4/mmm"); class 1 outside 1-14.
const char* laue_class_symbol(int laue_class);

// Reads the phase's 20-character symbol into generator_codes, laue_class and unique_axis and
// writes its listing line (listing_mode 0: the symbol as given; otherwise the upper-case symbol
// used for reflection generation). A symbol that is not understood writes its context lines to
// `window` and stops with " Error in S.G. symbol".
void parse_space_group_symbol(records::symmetry_work& work, const std::string& symbol,
                              int listing_mode, std::ostream& listing, std::ostream& window);

// Decodes generator_codes into decoded_generators and builds rotation_products,
// general_multiplicity and acentric.
void decode_generators(records::symmetry_work& work);

// Expands the generators into `positions`, starting from the identity (the general point).
void generate_symmetry_operators(records::symmetry_work& work);

// (a XOR b) AND 307: zero when two codes have the same rotation part.
int compare_rotation_parts(int a, int b);

// The operator that a packed code stands for (for a three-fold its first power; for the
// R centring the translation 1/3, 2/3, 2/3).
records::symmetry_operator generator_operator(int code);
// Packed code of an operator; -1 when it has no code.
int encode_generator(const records::symmetry_operator& op);

}  // namespace refine::crystal
