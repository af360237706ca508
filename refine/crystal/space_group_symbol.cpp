// The space-group symbol interpreter: fields of the symbol, Laue class, generators by crystal
// family, packed codes, group elements and the expansion of the generators.
#include "refine/crystal/space_group_symbol.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string_view>
#include <unordered_set>

#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "refine/crystal/space_group_table.h"
#include "refine/crystal/symmetry_text.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr int kHalfCell = kTranslationDenominator / 2;
constexpr int kQuarterCell = kTranslationDenominator / 4;
constexpr int kThirdCell = kTranslationDenominator / 3;
constexpr std::string_view kAlphabet = " CBAPFIRMND123456-/H.";

// Thrown inside the interpreter for a symbol that cannot be read; turned into the stop.
struct symbol_error {};

[[noreturn]] void reject() { throw symbol_error{}; }

constexpr std::array<const char*, 14> kLaueSymbols = {
    " -1  ", " 2/m ", " mmm ", " 4/m ", "4/mmm", " -3 R", "-3m R",
    " -3  ", " -3m1", " -31m", " 6/m ", "6/mmm", " m3  ", " m3m "};

// ---------------------------------------------------------------------------------------------
// Fields of the symbol.

using symbol_fields = std::array<std::string, 4>;

// Splits the (upper-case) 20 characters into at most four fields of at most four characters;
// returns the number of fields.
int read_fields(const std::string& text, symbol_fields& fields) {
  fields = {};
  int f = 0;
  bool closed = true, stored = false;
  for (char c : text) {
    if (f >= 4) break;
    if (kAlphabet.find(c) == std::string_view::npos) continue;
    if (c == ' ') {
      if (!stored || closed) continue;
      ++f;
      closed = true;
      continue;
    }
    fields[f] += c;
    closed = false;
    stored = true;
    if (fields[f].size() == 4) {
      ++f;
      closed = true;
    }
  }
  return f;
}

char first_of(const std::string& field) { return field.empty() ? ' ' : field[0]; }
char second_of(const std::string& field) { return field.size() < 2 ? ' ' : field[1]; }

// Laue class and unique axis of a symbol of a lattice other than R.
void classify(const symbol_fields& fields, int nf, symmetry_work& work) {
  char c1 = first_of(fields[1]), c2 = second_of(fields[1]);
  char f3 = first_of(fields[2]), f4 = first_of(fields[3]);
  auto trigonal = [&]() {
    if (f3 == '1') return f4 == '1' ? 8 : 10;
    if (f4 != '1') reject();
    return 9;
  };
  if (nf == 2) {
    char axis = c1 == '-' ? c2 : c1;
    switch (axis) {
      case '6': work.laue_class = 11; return;
      case '3': work.laue_class = 8; return;
      case '4': work.laue_class = 4; return;
      case '1': work.laue_class = 1; return;
      default:
        if (c1 == '-') reject();
        work.laue_class = 2;
        work.unique_axis = 2;
        return;
    }
  }
  if (nf == 3) {
    if (f3 != '3') reject();
    work.laue_class = 13;
    return;
  }
  if (f3 == '3') {
    work.laue_class = 14;
    return;
  }
  char axis = c1 == '-' ? c2 : c1;
  if (c1 == '-' && axis != '6' && axis != '3' && axis != '4') reject();
  if (axis == '6') {
    work.laue_class = 12;
  } else if (axis == '3') {
    work.laue_class = trigonal();
  } else if (axis == '4') {
    work.laue_class = 5;
  } else if (c1 == '1') {
    if (f3 == '1') {
      if (f4 == '1') reject();
      work.unique_axis = 3;
    } else {
      if (f4 != '1') reject();
      work.unique_axis = 2;
    }
    work.laue_class = 2;
  } else if (f3 == '1') {
    if (f4 != '1') reject();
    work.laue_class = 2;
    work.unique_axis = 1;
  } else {
    if (f4 == '1') reject();
    work.laue_class = 3;
  }
}

// ---------------------------------------------------------------------------------------------
// Elements of a direction field.

struct field_element {
  char axis = 0;   // '1', '2', '3', '4', '6' or 0
  char screw = 0;  // second digit of a screw axis, or 0
  bool bar = false;
  char plane = 0;  // 'M', 'A', 'B', 'C', 'N', 'D' or 0
};

char plane_letter(char c) {
  switch (c) {
    case 'F': return 'A';
    case 'I': return 'B';
    case 'R': return 'C';
    case 'M': case 'A': case 'B': case 'C': case 'N': case 'D': return c;
    default: return 0;
  }
}

bool is_digit(char c) { return c >= '1' && c <= '6'; }

// Reads the element of direction field `index` (1 for the first direction field).
field_element read_element(const std::string& field, int index) {
  field_element e;
  if (field.empty() || field[0] == 'H' || field[0] == '/') return e;
  for (std::size_t i = 0; i < field.size(); ++i)
    if (field[i] == '-' && (index != 1 || i != 0)) reject();
  std::size_t i = 0;
  if (field[0] == '-') {
    e.bar = true;
    i = 1;
    if (i >= field.size() || !is_digit(field[i])) reject();
  }
  if (is_digit(field[i])) {
    e.axis = field[i++];
    if (e.axis == '5') reject();
    if (i < field.size() && is_digit(field[i])) {
      e.screw = field[i++];
      if (e.bar || e.screw >= e.axis) reject();
    }
    std::size_t slash = field.find('/', i);
    if (slash != std::string::npos) {
      if (slash + 1 >= field.size()) reject();
      e.plane = plane_letter(field[slash + 1]);
      if (e.plane == 0) reject();
    }
    return e;
  }
  e.plane = plane_letter(field[i]);
  if (e.plane == 0) reject();
  return e;
}

// ---------------------------------------------------------------------------------------------
// Operators of the rules.

using vec3 = std::array<int, 3>;

symmetry_operator make_operator(const vec3& diagonal, const vec3& t) {
  symmetry_operator op;
  for (int i = 0; i < 3; ++i) op.rotation[i][i] = diagonal[i];
  op.translation = t;
  reduce_translation(op);
  return op;
}

// Two-fold along direction k (0 a, 1 b, 2 c) or mirror normal to it.
symmetry_operator two_fold(int k, const vec3& t) {
  vec3 d{-1, -1, -1};
  d[k] = 1;
  return make_operator(d, t);
}
symmetry_operator mirror(int k, const vec3& t) {
  vec3 d{1, 1, 1};
  d[k] = -1;
  return make_operator(d, t);
}

// Glide vector of a plane letter normal to direction k.
vec3 glide_vector(char plane, int k) {
  vec3 g{};
  switch (plane) {
    case 'A': g[0] = kHalfCell; break;
    case 'B': g[1] = kHalfCell; break;
    case 'C': g[2] = kHalfCell; break;
    case 'N':
    case 'D':
      for (int i = 0; i < 3; ++i)
        if (i != k) g[i] = plane == 'N' ? kHalfCell : kQuarterCell;
      break;
    default: break;
  }
  return g;
}

vec3 add(vec3 a, const vec3& b) {
  for (int i = 0; i < 3; ++i) a[i] += b[i];
  return a;
}

// Centring translations (twelfths) of a lattice letter, the zero vector first.
std::vector<vec3> centring_translations(char lattice) {
  const int h = kHalfCell;
  switch (lattice) {
    case 'A': return {{0, 0, 0}, {0, h, h}};
    case 'B': return {{0, 0, 0}, {h, 0, h}};
    case 'C': return {{0, 0, 0}, {h, h, 0}};
    case 'I': return {{0, 0, 0}, {h, h, h}};
    case 'F': return {{0, 0, 0}, {0, h, h}, {h, 0, h}, {h, h, 0}};
    default: return {{0, 0, 0}};
  }
}

// Centring generators of a lattice letter (R is handled by its rule).
std::vector<symmetry_operator> centring_generators(char lattice) {
  const int h = kHalfCell;
  vec3 unit{1, 1, 1};
  switch (lattice) {
    case 'C': return {make_operator(unit, {h, h, 0})};
    case 'B': return {make_operator(unit, {h, 0, h})};
    case 'A': return {make_operator(unit, {0, h, h})};
    case 'I': return {make_operator(unit, {h, h, h})};
    case 'F': return {make_operator(unit, {0, h, h}), make_operator(unit, {h, 0, h})};
    default: return {};
  }
}

bool is_lattice_vector(vec3 t, char lattice) {
  for (int& c : t) c = ((c % kTranslationDenominator) + kTranslationDenominator) %
                       kTranslationDenominator;
  for (const vec3& c : centring_translations(lattice))
    if (c == t) return true;
  return false;
}

// Whether the group of `generators` (with the lattice's centring) holds an operator with this
// rotation whose intrinsic translation, on the components selected by `mask`, is `wanted`.
bool group_has_element(const std::vector<symmetry_operator>& group, char lattice,
                       const rotation_matrix& rotation, const vec3& mask, const vec3& wanted) {
  for (const symmetry_operator& op : group) {
    if (op.rotation != rotation) continue;
    for (const vec3& c : centring_translations(lattice)) {
      bool match = true;
      for (int i = 0; i < 3; ++i) {
        if (!mask[i]) continue;
        int t = ((op.translation[i] + c[i] - wanted[i]) % kTranslationDenominator +
                 kTranslationDenominator) % kTranslationDenominator;
        if (t != 0) match = false;
      }
      if (match) return true;
    }
  }
  return false;
}

std::vector<symmetry_operator> close_group(const std::vector<symmetry_operator>& generators);

// Every axis and plane that the direction fields name must be an element of the group built
// from the generators (so that "P m c 2" or "P 1 21/b 1" is refused rather than read as
// another group). Directions 0, 1, 2 are a, b, c.
void verify_elements(const std::vector<symmetry_operator>& generators, char lattice,
                     const std::array<field_element, 3>& elements,
                     const std::array<bool, 3>& present) {
  std::vector<symmetry_operator> group = close_group(generators);
  for (int k = 0; k < 3; ++k) {
    if (!present[k]) continue;
    const field_element& e = elements[k];
    if (e.axis == '2') {
      vec3 mask{}, wanted{};
      mask[k] = 1;
      wanted[k] = e.screw ? kHalfCell : 0;
      if (!group_has_element(group, lattice, two_fold(k, {}).rotation, mask, wanted)) reject();
    }
    if (e.plane) {
      vec3 mask{1, 1, 1};
      mask[k] = 0;
      if (!group_has_element(group, lattice, mirror(k, {}).rotation, mask,
                             glide_vector(e.plane, k)))
        reject();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Generators by crystal family.

void triclinic_generators(const field_element& e, std::vector<symmetry_operator>& gens) {
  if (e.axis != '1' || e.screw) reject();
  if (e.bar) gens.push_back(make_operator({-1, -1, -1}, {}));
}

void monoclinic_generators(const field_element& e, int k, char lattice,
                           std::vector<symmetry_operator>& gens) {
  if (e.bar || (e.axis && e.axis != '2') || (!e.axis && !e.plane)) reject();
  vec3 t{};
  if (e.axis && e.screw) t[k] = kHalfCell;
  if (e.plane) t = add(t, glide_vector(e.plane, k));
  std::vector<symmetry_operator> own;
  if (e.axis) own.push_back(two_fold(k, t));
  if (e.plane) own.push_back(mirror(k, t));
  std::vector<symmetry_operator> all = gens;
  all.insert(all.end(), own.begin(), own.end());
  std::array<field_element, 3> elements{};
  std::array<bool, 3> present{};
  elements[k] = e;
  present[k] = true;
  verify_elements(all, lattice, elements, present);
  gens = all;
}

// Centred settings whose planes sit a quarter cell further along their normals than the plane
// rule places them, as the International Tables place them (shift in twelfths along a, b, c):
// every setting of C m c a, C m m a and I m m a, and F d d d.
struct plane_shift {
  std::string_view key;
  vec3 shift;
};
constexpr vec3 kShiftC{kHalfCell, kHalfCell, 0};
constexpr vec3 kShiftA{0, kHalfCell, kHalfCell};
constexpr vec3 kShiftB{kHalfCell, 0, kHalfCell};
constexpr vec3 kShiftI{kHalfCell, kHalfCell, kHalfCell};
constexpr std::array<plane_shift, 19> kPlaneShifts = {{
    {"C M C A", kShiftC}, {"C C M B", kShiftC}, {"A B M A", kShiftA}, {"A C A M", kShiftA},
    {"B B C M", kShiftB}, {"B M A B", kShiftB}, {"C M M A", kShiftC}, {"C M M B", kShiftC},
    {"A B M M", kShiftA}, {"A C M M", kShiftA}, {"B M C M", kShiftB}, {"B M A M", kShiftB},
    {"I M M A", kShiftI}, {"I M M B", kShiftI}, {"I B M M", kShiftI}, {"I C M M", kShiftI},
    {"I M C M", kShiftI}, {"I M A M", kShiftI}, {"F D D D", kShiftI},
}};

void orthorhombic_generators(const std::array<field_element, 3>& e, char lattice,
                             std::vector<symmetry_operator>& gens) {
  int planes = 0, axes_only = 0, axis_field = -1;
  for (int k = 0; k < 3; ++k) {
    if (e[k].bar || (e[k].axis && e[k].axis != '2') || (!e[k].axis && !e[k].plane)) reject();
    if (e[k].plane) {
      ++planes;
    } else {
      ++axes_only;
      axis_field = k;
    }
  }
  std::array<vec3, 3> g;
  for (int k = 0; k < 3; ++k) g[k] = glide_vector(e[k].plane, k);
  auto screw = [&](int k) { return e[k].screw ? kHalfCell : 0; };
  std::vector<symmetry_operator> own;
  if (planes == 3) {
    // Each plane carries its glide and, along its normal, the other planes' glide components.
    vec3 normal_shift{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (j != i) normal_shift[i] += g[j][i];
    std::string key = std::string(1, lattice) + ' ' + e[0].plane + ' ' + e[1].plane + ' ' +
                      e[2].plane;
    for (const plane_shift& s : kPlaneShifts)
      if (s.key == key) normal_shift = add(normal_shift, s.shift);
    auto planes_with = [&](const vec3& shift) {
      std::array<symmetry_operator, 3> m;
      for (int i = 0; i < 3; ++i) {
        vec3 t = g[i];
        t[i] += shift[i];
        m[i] = mirror(i, t);
      }
      return m;
    };
    auto inversion_at_origin = [&](const std::array<symmetry_operator, 3>& m) {
      return is_lattice_vector(compose(m[2], compose(m[1], m[0])).translation, lattice);
    };
    std::array<symmetry_operator, 3> m = planes_with(normal_shift);
    // Where the rule leaves the centre off the origin (d glides in other settings), the
    // nearest placement of the planes with the centre at the origin is taken.
    for (int bits = 1; bits < 8 && !inversion_at_origin(m); ++bits) {
      vec3 shift = normal_shift;
      for (int i = 0; i < 3; ++i)
        if (bits & (1 << i)) shift[i] += kHalfCell;
      m = planes_with(shift);
    }
    if (!inversion_at_origin(m)) reject();
    if (e[0].axis) {
      // Full symbol: the axis of the first field (through the centre at the origin), its
      // plane and the plane of the second field.
      symmetry_operator axis = m[0];
      axis.rotation = negated(axis.rotation);
      for (int& t : axis.translation) t = -t;
      reduce_translation(axis);
      own = {axis, m[0], m[1]};
    } else {
      own = {m[0], m[1], m[2]};
    }
  } else if (planes == 0) {
    // Two-folds along a and b placed as the International Tables place them in every setting:
    // with one screw (along i) the axis after i passes through the origin and the one before
    // it lies a quarter cell along i; with two screws the plain axis passes through the origin
    // and each screw lies a quarter cell along the third direction; three screws as P 21 21 21.
    std::array<vec3, 3> t{};
    for (int k = 0; k < 3; ++k) t[k][k] = screw(k);
    int screws = (e[0].screw ? 1 : 0) + (e[1].screw ? 1 : 0) + (e[2].screw ? 1 : 0);
    if (screws == 1) {
      int i = e[0].screw ? 0 : (e[1].screw ? 1 : 2);
      t[(i + 2) % 3][i] += kHalfCell;
    } else if (screws == 2) {
      int i = !e[0].screw ? 0 : (!e[1].screw ? 1 : 2);
      for (int j = 0; j < 3; ++j)
        if (j != i) t[j][3 - i - j] += kHalfCell;
    } else if (screws == 3) {
      t[0][1] += kHalfCell;
      t[1][2] += kHalfCell;
    }
    own = {two_fold(0, t[0]), two_fold(1, t[1])};
  } else if (planes == 2 && axes_only == 1) {
    auto in_set = [&](int k, std::string_view letters) {
      return letters.find(e[k].plane) != std::string_view::npos;
    };
    if (axis_field == 0 && in_set(1, "MA") && in_set(2, "MA")) {
      own = {make_operator({1, -1, -1}, {screw(0), 0, 0}), mirror(1, g[1])};
    } else if (axis_field == 1 && in_set(0, "MB") && in_set(2, "MB")) {
      own = {mirror(0, g[0]), make_operator({-1, 1, -1}, {0, screw(1), 0})};
    } else {
      int p = axis_field == 0 ? 1 : 0;
      int q = axis_field == 2 ? 1 : 2;
      bool m_and_n = (e[p].plane == 'M' && e[q].plane == 'N') ||
                     (e[p].plane == 'N' && e[q].plane == 'M');
      vec3 tp = g[p], tq = g[q];
      if (!(m_and_n && e[p].plane == 'M')) tp[p] += g[q][p];
      if (!(m_and_n && e[q].plane == 'M')) tq[q] += g[p][q];
      own = {mirror(p, tp), mirror(q, tq)};
    }
  } else {
    reject();
  }
  std::vector<symmetry_operator> all = gens;
  all.insert(all.end(), own.begin(), own.end());
  verify_elements(all, lattice, e, {true, true, true});
  gens = all;
}

// R lattice: hexagonal axes (R centring first) or rhombohedral axes (the three-fold along
// [111]); then the inversion for -3 and the element of the second direction field.
void rhombohedral_generators(const symbol_fields& fields, int nf, bool rhombohedral_axes,
                             std::vector<symmetry_operator>& gens, std::vector<int>& codes) {
  field_element main = read_element(fields[1], 1);
  if (main.axis != '3' || main.screw || main.plane) reject();
  codes.push_back(rhombohedral_axes ? kCodeThreeFold111 : kCodeRCentring);
  if (!rhombohedral_axes) codes.push_back(kCodeThreeFoldC);
  if (main.bar) gens.push_back(make_operator({-1, -1, -1}, {}));
  if (nf < 3) return;
  field_element second = read_element(fields[2], 2);
  if (second.bar || second.screw || (second.axis && second.plane)) reject();
  rotation_matrix r{};
  vec3 t{};
  if (second.axis == '2') {
    // y,x,-z on hexagonal axes; -y,-x,-z on rhombohedral axes.
    r = rhombohedral_axes ? rotation_matrix{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}
                          : rotation_matrix{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  } else if (second.plane == 'M' || second.plane == 'C') {
    r = rhombohedral_axes ? rotation_matrix{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}
                          : rotation_matrix{{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    if (second.plane == 'C') t = rhombohedral_axes ? vec3{kHalfCell, kHalfCell, kHalfCell}
                                                   : vec3{0, 0, kHalfCell};
  } else {
    reject();
  }
  symmetry_operator op;
  op.rotation = r;
  op.translation = t;
  gens.push_back(op);
}

// Generators of a standard tetragonal, trigonal, hexagonal or cubic symbol.
void tabulated_generators(const symbol_fields& fields, int nf, std::vector<int>& codes) {
  std::string key(1, fields[0][0]);
  for (int f = 1; f < nf; ++f) key += ' ' + fields[f];
  std::string_view list = standard_generator_list(key);
  if (list.empty()) reject();
  std::ostringstream unused;
  std::string text(list);
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find(';', begin);
    if (end == std::string::npos) end = text.size();
    std::string item(common::trim(std::string_view(text).substr(begin, end - begin)));
    if (item == "T") {
      codes.push_back(kCodeThreeFold111);
    } else {
      rotation_matrix r;
      std::array<float, 3> t;
      std::size_t start = 0;
      parse_symmetry_operator(item, start, r, t, unused);
      codes.push_back(encode_generator(exact_operator(r, t)));
    }
    begin = end + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Expansion.

std::uint64_t operator_key(const symmetry_operator& op) {
  std::uint64_t key = 0;
  for (const auto& row : op.rotation)
    for (int v : row) key = key * 3 + static_cast<std::uint64_t>(v + 1);
  for (int t : op.translation) key = key * kTranslationDenominator + static_cast<std::uint64_t>(t);
  return key;
}

// All products of the generators (closure), for the element check of the rules.
std::vector<symmetry_operator> close_group(const std::vector<symmetry_operator>& generators) {
  std::vector<symmetry_operator> group{identity_operator()};
  std::unordered_set<std::uint64_t> seen{operator_key(group[0])};
  for (std::size_t i = 0; i < group.size() && group.size() <= 4 * kMaxGroupOrder; ++i)
    for (const symmetry_operator& g : generators) {
      symmetry_operator product = compose(g, group[i]);
      if (seen.insert(operator_key(product)).second) group.push_back(product);
    }
  return group;
}

// Images of one expanded operator under generator code g, appended to `out`.
void apply_generator(int code, symmetry_operator op, std::vector<symmetry_operator>& out) {
  if (code == kCodeRCentring) {
    for (vec3 t : {vec3{kThirdCell, 2 * kThirdCell, 2 * kThirdCell},
                   vec3{2 * kThirdCell, kThirdCell, kThirdCell}}) {
      symmetry_operator image = op;
      for (int i = 0; i < 3; ++i) image.translation[i] += t[i];
      reduce_translation(image);
      out.push_back(image);
    }
    return;
  }
  symmetry_operator g = generator_operator(code);
  symmetry_operator image = compose(g, op);
  out.push_back(image);
  if (code >= kCodeRCentring) out.push_back(compose(g, image));
}

std::vector<symmetry_operator> expand(const std::array<int, kMaxGenerators>& codes) {
  std::vector<symmetry_operator> positions{identity_operator()};
  for (int i = 0; i < kMaxExpandedGenerators && codes[i] != 0; ++i) {
    std::size_t n = positions.size();
    for (std::size_t p = 0; p < n; ++p) {
      if (positions.size() + 2 > static_cast<std::size_t>(4 * kMaxGroupOrder)) return positions;
      apply_generator(codes[i], positions[p], positions);
    }
  }
  return positions;
}

// The expansion must list every element of a group exactly once, within the capacity.
bool forms_group(const std::vector<symmetry_operator>& positions) {
  if (positions.size() > static_cast<std::size_t>(kMaxGroupOrder)) return false;
  std::unordered_set<std::uint64_t> keys;
  for (const symmetry_operator& op : positions)
    if (!keys.insert(operator_key(op)).second) return false;
  for (const symmetry_operator& a : positions)
    for (const symmetry_operator& b : positions)
      if (!keys.count(operator_key(compose(a, b)))) return false;
  return true;
}

// Interprets the upper-case symbol; throws symbol_error when it cannot.
void interpret(const std::string& upper, symmetry_work& work, std::ostream& window) {
  symbol_fields fields;
  int nf = read_fields(upper.substr(0, kSymbolLength), fields);
  if (nf < 2) reject();
  // The lattice letter stands alone in its field: "P21/c" is not read as "P c".
  if (fields[0].size() != 1) reject();
  char lattice = fields[0][0];
  if (std::string_view("CBAPFIR").find(lattice) == std::string_view::npos) reject();

  std::vector<int> codes;
  std::vector<symmetry_operator> gens;  // ordinary generators after the centring
  if (lattice == 'R') {
    bool rhombohedral_axes = (nf >= 3 && first_of(fields[2]) == 'R') ||
                             (nf >= 4 && first_of(fields[3]) == 'R');
    if (rhombohedral_axes) {
      if (first_of(fields[nf - 1]) != 'R') reject();
      work.laue_class = nf + 3;
      --nf;
    } else {
      if (first_of(fields[nf - 1]) == 'H') --nf;
      work.laue_class = nf + 6;
    }
    if (nf < 2 || nf > 3) reject();
    rhombohedral_generators(fields, nf, rhombohedral_axes, gens, codes);
  } else {
    classify(fields, nf, work);
    std::array<field_element, 3> e;
    for (int f = 1; f < nf; ++f) e[f - 1] = read_element(fields[f], f);
    std::vector<symmetry_operator> centring = centring_generators(lattice);
    if (work.laue_class == 1) {
      if (nf != 2) reject();
      triclinic_generators(e[0], gens);
    } else if (work.laue_class == 2) {
      int field = nf == 2 ? 0 : work.unique_axis - 1;
      int axis = nf == 2 ? 1 : work.unique_axis - 1;
      gens = centring;
      monoclinic_generators(e[field], axis, lattice, gens);
      gens.erase(gens.begin(), gens.begin() + static_cast<long>(centring.size()));
    } else if (work.laue_class == 3) {
      gens = centring;
      orthorhombic_generators(e, lattice, gens);
      gens.erase(gens.begin(), gens.begin() + static_cast<long>(centring.size()));
    } else {
      tabulated_generators(fields, nf, codes);
    }
    if (codes.empty())
      for (const symmetry_operator& c : centring) codes.push_back(encode_generator(c));
  }
  for (const symmetry_operator& g : gens) {
    int code = encode_generator(g);
    if (code < 0) reject();
    codes.push_back(code);
  }
  // Generators whose rotation parts cancel: the last one is a product of the others.
  int combined = 0;
  for (int c : codes) combined ^= c & kRotationPartMask;
  if (codes.size() > 1 && combined == 0 && codes.back() < kCodeRCentring &&
      (codes.back() & kRotationPartMask) != 0)
    codes.pop_back();
  if (codes.size() > static_cast<std::size_t>(kMaxExpandedGenerators)) reject();
  work.generator_codes = {};
  std::copy(codes.begin(), codes.end(), work.generator_codes.begin());
  for (int c : codes)
    if (c < kCodeRCentring && (c & kRotationPartMask) == kCodeInversion &&
        (c & ~kRotationPartMask) != 0)
      window << " A center is present, not at 0,0,0\n";
  if (!forms_group(expand(work.generator_codes))) reject();
}

}  // namespace

const char* laue_class_symbol(int laue_class) {
  if (laue_class < 1 || laue_class > 14) laue_class = 1;
  return kLaueSymbols[laue_class - 1];
}

void parse_space_group_symbol(symmetry_work& work, const std::string& symbol, int listing_mode,
                              std::ostream& listing, std::ostream& window) {
  std::string text = symbol.substr(0, std::min<std::size_t>(symbol.size(), kSymbolLength));
  text.resize(kSymbolLength, ' ');
  std::string upper = text;
  for (char& c : upper)
    if (std::string_view("cbapfirmnd").find(c) != std::string_view::npos)
      c = static_cast<char>(c - 'a' + 'A');
  if (listing_mode == 0)
    listing << "\n => The SPACE GROUP is: " << text << "\n\n";
  else
    listing << "\n => The SPACE GROUP symbol for HKL generation is: " << upper << '\n';
  work.laue_class = 0;
  work.unique_axis = 0;
  work.generator_codes = {};
  try {
    interpret(upper, work, window);
  } catch (const symbol_error&) {
    window << "   Did you punch the symbol correctly ?\n"
           << "   Errors of some sort were detected !!\n"
           << "The symbol was read as " << text << '\n';
    work.unique_axis = 4;
    platform::fatal_stop(" Error in S.G. symbol");
  }
}

int compare_rotation_parts(int a, int b) { return (a ^ b) & kRotationPartMask; }

symmetry_operator generator_operator(int code) {
  symmetry_operator op;
  if (code == kCodeRCentring) {
    op = identity_operator();
    op.translation = {kThirdCell, 2 * kThirdCell, 2 * kThirdCell};
    return op;
  }
  if (code >= kCodeThreeFold111) {
    op.rotation = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
    return op;
  }
  if (code > kCodeRCentring) {
    op.rotation = {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
    op.translation = {0, 0, (((code >> 2) & 3) - 1) * kThirdCell};
    reduce_translation(op);
    return op;
  }
  static constexpr int kShift[4] = {0, kHalfCell, kQuarterCell, 3 * kQuarterCell};
  static constexpr int kThirds[4] = {0, kThirdCell, 2 * kThirdCell, 2 * kThirdCell};
  static constexpr vec3 kXSource[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  static constexpr vec3 kYSource[4] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
  const vec3& x = kXSource[code & 3];
  const vec3& y = kYSource[(code >> 4) & 3];
  for (int j = 0; j < 3; ++j) {
    op.rotation[0][j] = x[j];
    op.rotation[1][j] = y[j];
  }
  op.rotation[2][2] = (code & 256) ? -1 : 1;
  op.translation = {kShift[(code >> 2) & 3], kShift[(code >> 6) & 3],
                    kShift[(code >> 9) & 3] + kThirds[(code >> 11) & 3]};
  reduce_translation(op);
  return op;
}

int encode_generator(const symmetry_operator& op) {
  for (int code : {kCodeThreeFold111, kCodeThreeFoldC, kCodeThreeFoldC + 4,
                   kCodeThreeFoldC + 8})
    if (generator_operator(code) == op) return code;
  // Ordinary codes: bits 0-10 and the thirds of bits 11-12.
  for (int code = 0; code < kCodeRCentring; ++code)
    if (generator_operator(code) == op) return code;
  return -1;
}

void decode_generators(symmetry_work& work) {
  work.decoded_generators = {};
  int count = 0;
  while (count < kMaxExpandedGenerators && work.generator_codes[count] != 0) {
    int code = work.generator_codes[count];
    auto& row = work.decoded_generators[count];
    if (code == kCodeRCentring) {
      row[kKind] = kRCentring;
    } else if (code > kCodeRCentring) {
      row[kKind] = code >= kCodeThreeFold111 ? kThreeFold111 : kThreeFoldC;
    } else {
      row[kKind] = kOrdinary;
      row[kXSource] = code & 3;
      row[kXTranslation] = (code >> 2) & 3;
      row[kYSource] = (code >> 4) & 3;
      row[kYTranslation] = (code >> 6) & 3;
    }
    if (code > kCodeRCentring)
      row[kZSign] = (code / 4) % 32;
    else if (code != kCodeRCentring)
      row[kZSign] = (code >> 8) & 1;
    row[kZTranslation] = (code / 512) % 16;
    ++count;
  }
  work.decoded_generator_count = count;

  // Rotation parts of all group elements.
  std::vector<int>& products = work.rotation_products;
  products.assign(1, 0);
  for (int i = 0; i < count; ++i) {
    int g = work.generator_codes[i];
    std::size_t n = products.size();
    if (g == kCodeRCentring) {
      products.insert(products.end(), 2 * n, 0);
      continue;
    }
    for (std::size_t e = 0; e < n; ++e) {
      int element = products[e];
      int value = (g ^ element) & 57651;
      if ((g & 17) != 0 && (((element & 2) != 0) != ((element & 32) != 0))) value ^= 2 | 32;
      products.push_back(value);
      if (g > kCodeRCentring) products.push_back(value + 32768);
    }
  }
  work.general_multiplicity = static_cast<int>(products.size());
  work.acentric = std::find(products.begin(), products.end(), kCodeInversion) == products.end();

  // The three-fold along [111] is always the last decoded generator.
  for (int i = 0; i < count - 1; ++i)
    if (work.decoded_generators[i][kKind] == kThreeFold111) {
      auto three_fold = work.decoded_generators[i];
      for (int j = i; j < count - 1; ++j) work.decoded_generators[j] = work.decoded_generators[j + 1];
      work.decoded_generators[count - 1] = three_fold;
      break;
    }
}

void generate_symmetry_operators(symmetry_work& work) {
  work.positions = expand(work.generator_codes);
  work.general_multiplicity = static_cast<int>(work.positions.size());
}

}  // namespace refine::crystal
