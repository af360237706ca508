// Symmetry operators as text and back, lattice centring of a symbol, rotation lookup.
#include "refine/crystal/symmetry_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <vector>

#include "common/text_helpers.h"
#include "platform/fatal.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// Each entry describes one lattice letter: count is the number of centring translations including
// the origin, vectors holds the count - 1 non-origin translations, and text is the line printed in
// the listing.
struct lattice_description {
  char letter;
  int count;
  std::array<std::array<float, 3>, 3> vectors;
  const char* text;
};

constexpr float kHalf = 0.5f;
constexpr float kThird = 1.0f / 3.0f;

// The position in this table is stored as lattice_index (position + 1), and lattice_centring_text
// reads the table back by that index, so the order must stay fixed.
const std::array<lattice_description, 7> kLattices = {{
    {'P', 1, {}, "  P: { 000 }"},
    {'A', 2, {{{0, kHalf, kHalf}}}, "  A: { 000;  0  1/2 1/2 }+"},
    {'B', 2, {{{kHalf, 0, kHalf}}}, "  B: { 000; 1/2  0  1/2 }+"},
    {'C', 2, {{{kHalf, kHalf, 0}}}, "  C: { 000; 1/2 1/2  0  }+"},
    {'I', 2, {{{kHalf, kHalf, kHalf}}}, "  I: { 000; 1/2 1/2 1/2 }+"},
    {'R', 3, {{{2 * kThird, kThird, kThird}, {kThird, 2 * kThird, 2 * kThird}}},
     "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+"},
    {'F', 4, {{{kHalf, kHalf, 0}, {kHalf, 0, kHalf}, {0, kHalf, kHalf}}},
     "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+"},
}};

// Used in place of the R entry's text when get_lattice_centring has reduced an R lattice to a
// single translation.
constexpr const char* kRhombohedralAxesText = "  R: { 000 }";

// True for an R symbol whose last blank-separated field starts with R (rhombohedral axes).
bool on_rhombohedral_axes(const std::string& upper_symbol) {
  // Splits on blanks. "R -3 m R" gives four fields, the first exactly "R" and the last starting
  // with R, so it is true. "R-3m" is a single field, so it is false.
  std::istringstream words(upper_symbol);
  std::vector<std::string> fields;
  for (std::string w; words >> w;) fields.push_back(w);
  return fields.size() >= 3 && fields.front() == "R" && fields.back()[0] == 'R';
}

// Three right-aligned fields of width 3, so the row {1, -1, 0} prints as "  1 -1  0".
std::string format_row(const std::array<int, 3>& row) {
  char line[64];
  std::snprintf(line, sizeof line, "%3d%3d%3d", row[0], row[1], row[2]);
  return line;
}

// Shared scanner of operator texts: letters are the three column letters (x y z or u v w),
// numbers_allowed is false for magnetic lines. `end` is one past the last character read.
void scan_operator(const std::string& text, std::size_t& start, std::size_t end,
                   const char letters[3], bool numbers_allowed, rotation_matrix& r,
                   std::array<float, 3>& t, const char* blank_message, std::ostream& window) {
  // Cleared first so that matrix entries and translations no component mentions stay zero.
  r = {};
  t = {};
  // Folds only A-Z to lower case, so "X" finds column 0 of x y z. Any character that is not a
  // column letter gives -1.
  auto column_of = [&](char c) {
    char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (int j = 0; j < 3; ++j)
      if (lower == letters[j]) return j;
    return -1;
  };
  for (int k = 0; k < 3; ++k) {
    // sign applies to the next letter or translation digit. multiplier is set by a digit written
    // directly before a letter. kept_sign is the sign in force when the last translation digit was
    // read.
    int sign = 1, multiplier = 1, kept_sign = 1, decimal_place = 0;
    bool division = false, decimal = false, content = false;
    double number = 0;
    std::size_t pos = start;
    for (; pos < end; ++pos) {
      char c = text[pos];
      if (c == ' ') continue;
      if (c == ',' || c == '*') break;
      content = true;
      int column = column_of(c);
      if (column >= 0) {
        // Assigns rather than adds, then resets sign and multiplier. "-2x" sets -1, then the
        // coefficient 2, and stores -2.
        r[k][column] = sign * multiplier;
        sign = 1;
        multiplier = 1;
      } else if (c == '+') {
        sign = 1;
      } else if (c == '-') {
        sign = -1;
      } else if (numbers_allowed && c == '/') {
        division = true;
      } else if (numbers_allowed && c == '.') {
        decimal = true;
      } else if (numbers_allowed && c >= '0' && c <= '9') {
        int digit = c - '0';
        // Only a single digit directly followed by a letter counts as a coefficient. Any other
        // digit belongs to the translation.
        if (pos + 1 < end && column_of(text[pos + 1]) >= 0) {
          multiplier = digit;
        } else {
          // After '/', each later digit divides the number, so "1/2" gives 0.5. After '.', digits
          // add decreasing powers of ten, so "0.25" gives 0.2 + 0.05.
          if (division)
            number /= digit;
          else if (decimal)
            number += digit * std::pow(10.0, -(++decimal_place));
          else
            number = 10 * number + digit;
          kept_sign = sign;
        }
      } else {
        window << text << '\n';
        platform::fatal_stop(std::string(" *** ERROR: Invalid character... ") + c +
                             " in Sym. Op. ");
      }
    }
    if (!content) platform::fatal_stop(blank_message);
    // For "-y+1/2" the letter takes the '-' and the '+' is kept for the number, so r[k][1] = -1
    // and t[k] = 0.5.
    t[k] = static_cast<float>(kept_sign * number);
    // Moves past the comma or '*'. At the end of the text, start stays at end, so a missing later
    // component is empty and stops with blank_message.
    start = pos < end ? pos + 1 : end;
  }
  // A singular rotation such as "x,x,z" is rejected after the text is echoed.
  if (calc_determinant_3x3(r) == 0) {
    window << text << '\n';
    platform::fatal_stop("  *** ERROR: The above operator is wrong");
  }
}

}  // namespace

void get_lattice_centring(space_group_parse& parse, const std::string& symbol,
                          std::ostream& window) {
  std::string upper = common::upper_copy(symbol);
  std::string_view trimmed = common::trim_left(upper);
  // An empty or blank symbol gives ' ', which matches no lattice and so reaches the error.
  char first = trimmed.empty() ? ' ' : trimmed.front();
  for (int i = 0; i < static_cast<int>(kLattices.size()); ++i) {
    const lattice_description& lattice = kLattices[i];
    if (lattice.letter != first) continue;
    parse.lattice_letter = first;
    parse.lattice_index = i + 1;
    parse.centring_count = lattice.count;
    if (first == 'R' && on_rhombohedral_axes(upper)) parse.centring_count = 1;
    parse.centring_vectors = {};
    // Slot 0 stays the zero origin translation. For F (count 4), slots 1-3 receive the three
    // half-translations.
    for (int v = 1; v < parse.centring_count; ++v) parse.centring_vectors[v] = lattice.vectors[v - 1];
    return;
  }
  window << " => SPGR:  " << symbol << '\n';
  platform::fatal_stop(" *** ERROR: Wrong Space Group Symbol ");
}

std::string lattice_centring_text(const space_group_parse& parse) {
  if (parse.lattice_letter == 'R' && parse.centring_count == 1) return kRhombohedralAxesText;
  // at() throws std::out_of_range when lattice_index lies outside 1..7, for example 0 in a parse
  // that was never filled.
  return kLattices.at(parse.lattice_index - 1).text;
}

int identify_symmetry_operator(const rotation_matrix& r, int first, int last,
                               std::ostream& window) {
  // The whole range is searched with + before any - match. For minus the identity with range
  // 1..24, no + match exists and k = 1 in the - pass gives -1.
  for (int sign : {1, -1})
    for (int k = first; k <= last; ++k) {
      const rotation_matrix& m = table_rotation(k);
      if (r == (sign > 0 ? m : negated(m))) return sign * k;
    }
  char line[96];
  window << " => The supplied S.O. is not standard :\n";
  std::snprintf(line, sizeof line, "   i1->i2: %3d%3d", first, last);
  window << line << '\n';
  std::snprintf(line, sizeof line, "  Isl, iss: %3d%3d      ", 0, -1);
  window << line << format_row(r[0]) << '\n';
  window << std::string(24, ' ') << format_row(r[1]) << '\n';
  window << std::string(24, ' ') << format_row(r[2]) << '\n';
  window << " => Try to re-write your S.O. using a rotational part\n";
  const char* cubic = "    identical to a S.O. of the space group P m -3 m";
  const char* hexagonal = "    identical to a S.O. of the space group P 6/m m m";
  // The advice names the group whose table entries were searched, and both groups when the range
  // is neither 1-24 nor 25-36.
  if (first == 1 && last == 24) {
    window << cubic << '\n';
  } else if (first == 25 && last == 36) {
    window << hexagonal << '\n';
  } else {
    window << cubic << '\n' << " or identical to a S.O. of the space group P 6/m m m\n";
  }
  platform::fatal_stop("Illegal Symmetry Operator");
}

int classify_character(char c) {
  return (c == 'x' || c == 'X' || c == 'y' || c == 'Y' || c == 'z' || c == 'Z') ? 1 : 0;
}

// 0.99995 is within 0.0001 of 1, so it returns 1.
int test_integer_value(float value) {
  return std::fabs(value - std::round(value)) <= kSymmetryTolerance ? 1 : 0;
}

int test_zero_value(float value) { return std::fabs(value) <= kSymmetryTolerance ? 1 : 0; }

bool format_fraction(float value, std::string& text) {
  if (test_integer_value(value)) {
    long n = std::lround(value);
    char field[24];
    // Positive integers get an explicit '+'. Zero or negative values print in width 2, so -1 gives
    // "-1".
    if (value > 0)
      std::snprintf(field, sizeof field, "+%ld", n);
    else
      std::snprintf(field, sizeof field, "%2ld", n);
    text = field;
    return true;
  }
  float magnitude = std::fabs(value);
  // Searched with n in the outer loop, so the smallest numerator wins: 0.5 gives "+1/2" before 2/4
  // is reached, and 1.5 gives "+3/2".
  for (int n = 1; n <= 9; ++n)
    for (int d = 2; d <= 9; ++d)
      if (std::fabs(static_cast<float>(n) / d - magnitude) <= kSymmetryTolerance) {
        char field[8];
        std::snprintf(field, sizeof field, "%c%d/%d", value < 0 ? '-' : '+', n, d);
        text = field;
        return true;
      }
  return false;
}

// Each row lists its letter terms in x, y, z order, then the translation, and a leading '+' is
// dropped. The row {0, -1, 0} with t 0.5 gives "-y+1/2", and {1, 0, 0} with t 0 gives "x".
std::string format_symmetry_operator(const rotation_matrix& r, const std::array<float, 3>& t) {
  static constexpr char kLetters[3] = {'x', 'y', 'z'};
  std::string result;
  for (int i = 0; i < 3; ++i) {
    std::string row;
    for (int j = 0; j < 3; ++j) {
      int c = r[i][j];
      if (c == 0) continue;
      char term[24];
      if (c == 1 || c == -1)
        std::snprintf(term, sizeof term, "%c%c", c > 0 ? '+' : '-', kLetters[j]);
      else
        std::snprintf(term, sizeof term, "%+d%c", c, kLetters[j]);
      row += term;
    }
    if (!test_zero_value(t[i])) {
      std::string fraction;
      if (!format_fraction(t[i], fraction)) {
        // Not a simple fraction: written as a decimal, which the operator reader accepts.
        char field[16];
        std::snprintf(field, sizeof field, "%+.4f", t[i]);
        fraction = field;
      }
      row += fraction;
    }
    if (!row.empty() && row[0] == '+') row.erase(0, 1);
    result += row;
    if (i < 2) result += ',';
  }
  return result;
}

void parse_symmetry_operator(const std::string& text, std::size_t& start, rotation_matrix& r,
                             std::array<float, 3>& t, std::ostream& window) {
  static constexpr char kLetters[3] = {'x', 'y', 'z'};
  std::size_t end = common::trimmed_length(text);
  scan_operator(text, start, end, kLetters, true, r, t, " *** ERROR: Blank operator field",
                window);
}

void parse_symmetry_operator_line(const std::string& line, rotation_matrix& r, float& value,
                                  std::ostream& window) {
  static constexpr char kLetters[3] = {'u', 'v', 'w'};
  constexpr std::size_t kFirstColumn = 5;
  // Only the first 80 columns count. The last comma ends the rotation, so the line needs the value
  // field after w. Without it, the comma between v and w is taken and the w component comes out
  // blank.
  std::string text = line.substr(0, std::min<std::size_t>(line.size(), 80));
  std::size_t comma = text.rfind(',');
  value = 0;
  std::size_t end = comma == std::string::npos ? common::trimmed_length(text) : comma;
  if (comma != std::string::npos) {
    std::istringstream rest(text.substr(comma + 1));
    float read = 0;
    if (rest >> read) value = read;
  }
  std::size_t start = kFirstColumn;
  rotation_matrix m;
  std::array<float, 3> t;
  // std::max keeps end from falling before column 6 when the comma lies earlier. numbers_allowed
  // is false, so any digit in the rotation stops as an invalid character, and the translation is
  // discarded.
  scan_operator(text, start, std::max(end, kFirstColumn), kLetters, false, m, t,
                " *** ERROR: Blank operator field ", window);
  r = m;
}

symmetry_operator exact_operator(const rotation_matrix& r, const std::array<float, 3>& t) {
  symmetry_operator op;
  op.rotation = r;
  for (int i = 0; i < 3; ++i)
    op.translation[i] = static_cast<int>(std::lround(t[i] * kTranslationDenominator));
  reduce_translation(op);
  return op;
}

std::array<float, 3> real_translation(const symmetry_operator& op) {
  std::array<float, 3> t;
  for (int i = 0; i < 3; ++i)
    t[i] = static_cast<float>(op.translation[i]) / kTranslationDenominator;
  return t;
}

}  // namespace refine::crystal
