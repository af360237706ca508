// Cross-check of every space group (standard symbols, and the other settings the interpreter
// reads) against an independent library of the International Tables symmetry operations:
// group order, centring vectors, centrosymmetry, the operators modulo lattice translations,
// systematic absences and reflection multiplicities.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "refine/crystal/equivalent_reflections.h"
#include "refine/crystal/space_group_symbol.h"
#include "refine/crystal/symmetry_text.h"
#include "refine/crystal/tests/standard_space_groups.h"
#include "refine/crystal/tests/symmetry_test_support.h"

#ifdef SUITE_HAVE_GEMMI
#include <gemmi/symmetry.hpp>
#endif

namespace refine::crystal {

using namespace refine::records;

namespace {

#ifdef SUITE_HAVE_GEMMI

using hkl = std::array<int, 3>;
// Absences and equivalents are checked over the cube -8..8 in each index, excluding 000: 17^3 - 1
// = 4912 reflections per group.
constexpr int kIndexLimit = 8;
constexpr int kDen = gemmi::Op::DEN;  // the library's translation denominator (24)

// The library's entry for a standard symbol: origin choice 2 and hexagonal axes where there is
// a choice, otherwise the reference setting (monoclinic unique axis b).
const gemmi::SpaceGroup* library_group(int number) {
  // Scans the whole table. An entry with extension '2' or 'H' returns at once, even if a reference
  // setting came earlier; otherwise the first reference setting found is kept.
  const gemmi::SpaceGroup* reference = nullptr;
  for (const gemmi::SpaceGroup& sg : gemmi::spacegroup_tables::main) {
    if (sg.number != number) continue;
    if (sg.ext == '2' || sg.ext == 'H') return &sg;
    if (!reference && sg.is_reference_setting()) reference = &sg;
  }
  return reference;
}

using operator_set = std::set<std::pair<rotation_matrix, std::array<int, 3>>>;

// Each point operation is combined with each centring translation, giving the full group. wrap()
// reduces the translation modulo the lattice, and dividing the library's scaled rotation by kDen
// gives integer matrix entries. Collecting into a set makes the comparison independent of order.
operator_set library_operators(const gemmi::GroupOps& ops) {
  operator_set set;
  for (const gemmi::Op& op : ops.sym_ops)
    for (const gemmi::Op::Tran& c : ops.cen_ops) {
      gemmi::Op full = op;
      full.translate(c).wrap();
      rotation_matrix r;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = full.rot[i][j] / kDen;
      set.insert({r, full.tran});
    }
  return set;
}

// Rescales our translations to the library's denominator, so kTranslationDenominator must divide
// kDen. The set equality holds only if positions list every centred copy with translations reduced
// the same way as wrap().
operator_set our_operators(const symmetry_work& work) {
  operator_set set;
  for (const symmetry_operator& op : work.positions) {
    std::array<int, 3> t;
    for (int i = 0; i < 3; ++i) t[i] = op.translation[i] * (kDen / kTranslationDenominator);
    set.insert({op.rotation, t});
  }
  return set;
}

// Orbit of a reflection under the Laue group (the rotations and their opposites).
std::set<hkl> laue_orbit(const gemmi::GroupOps& ops, const hkl& r) {
  // Adding each image's negative turns the point-group orbit into the Laue-group orbit. For a
  // centric group both orbits are the same set.
  std::set<hkl> orbit;
  for (const gemmi::Op& op : ops.sym_ops) {
    hkl image = op.apply_to_hkl(r);
    orbit.insert(image);
    orbit.insert({-image[0], -image[1], -image[2]});
  }
  return orbit;
}

// Index triples of the reflection-generation loop for a Laue class (primitive lattice steps),
// in the loop's own convention.
std::vector<hkl> generation_loop(int laue_class, int unique_axis, int n) {
  std::vector<hkl> triples;
  for (int h = 0; h <= n; ++h) {
    // Laue classes 6 and 7 bound k by h; every other class runs k up to n.
    int kmax = (laue_class == 6 || laue_class == 7) ? h : n;
    int kmin = 0;
    switch (laue_class) {
      // Class 1 starting at h = 0 has kmin = 0, and with k = 0 also lmin = 0. The loop thus covers
      // one half of reciprocal space and skips the Friedel mates of 00l and 0kl.
      case 1: kmin = h == 0 ? 0 : -kmax; break;
      case 2: case 3: case 9: case 11:
        kmin = unique_axis < 3 ? 0 : (h == 0 ? 0 : -kmax);
        break;
      case 4: kmin = h == 0 ? 0 : 1; break;
      case 6: kmin = -2 * h; break;
      case 7: kmin = -(h / 2); break;
      case 8: kmin = h <= 1 ? 0 : 1 - h; break;
      default: kmin = h; break;
    }
    for (int k = kmin; k <= kmax; ++k) {
      int lmin = 0, lmax = n;
      switch (laue_class) {
        case 1: case 10: lmin = (h == 0 && k == 0) ? 0 : -n; break;
        case 2: lmin = unique_axis < 3 ? (h == 0 ? 0 : -n) : 0; break;
        // Example for class 6 with h = 2: k runs from -4 to 2. At k = -4 the l range 2..1 is
        // empty, and at k = -3 it is just l = 1.
        case 6: lmin = -h - k; lmax = k == h ? h : h - 1; break;
        case 7: lmin = -h - k; lmax = k; break;
        case 13: lmin = std::min(k, h + 1); break;
        case 14: lmin = k; break;
        default: break;
      }
      for (int l = lmin; l <= lmax; ++l) triples.push_back({h, k, l});
    }
  }
  return triples;
}

// Indices of a loop triple as the reflection is stored (the exchanges of the packed code).
hkl stored_indices(int laue_class, const hkl& r) {
  // Classes 4, 5, 10, 11 and 12 exchange h and k, and class 14 exchanges h and l. Orbits are then
  // built from the indices as stored.
  switch (laue_class) {
    case 4: case 5: case 10: case 11: case 12: return {r[1], r[0], r[2]};
    case 14: return {r[2], r[1], r[0]};
    default: return r;
  }
}

void check_group(const std::string& symbol, const gemmi::SpaceGroup& reference) {
  SCOPED_TRACE(symbol + " against " + reference.xhm());
  symmetry_work work;
  // ASSERT_NO_THROW returns from check_group on failure, so the later checks never run on an empty
  // work.
  ASSERT_NO_THROW(work = testing::interpreted(symbol));
  gemmi::GroupOps ops = reference.operations();

  // The library's order counts centred copies, so positions must include them.
  EXPECT_EQ(static_cast<int>(work.positions.size()), ops.order());
  EXPECT_EQ(work.acentric == 0, ops.is_centrosymmetric());
  EXPECT_TRUE(our_operators(work) == library_operators(ops)) << "operator sets differ";

  space_group_parse parse;
  std::ostringstream window;
  // The library's centring list includes the zero translation, so the parsed vectors must too.
  // Each fraction is scaled to 24ths, and taking the remainder sends a whole translation such as 1
  // to 0.
  get_lattice_centring(parse, symbol, window);
  std::set<std::array<int, 3>> ours, theirs(ops.cen_ops.begin(), ops.cen_ops.end());
  for (int c = 0; c < parse.centring_count; ++c) {
    std::array<int, 3> v;
    for (int i = 0; i < 3; ++i)
      v[i] = static_cast<int>(std::lround(parse.centring_vectors[c][i] * kDen)) % kDen;
    ours.insert(v);
  }
  EXPECT_TRUE(ours == theirs) << "centring vectors differ";

  int absence_errors = 0, equivalent_errors = 0;
  for (int h = -kIndexLimit; h <= kIndexLimit; ++h)
    for (int k = -kIndexLimit; k <= kIndexLimit; ++k)
      for (int l = -kIndexLimit; l <= kIndexLimit; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        work.equivalent_indices[0] = {h, k, l};
        // The flag is reset before every reflection, because the check reads it after the call.
        work.absence_flag = 0;
        calc_equivalent_reflections(work);
        bool expected = ops.is_systematically_absent({h, k, l});
        // ++absence_errors <= 3 still counts every mismatch but reports only the first three per
        // group, so one broken group cannot flood the output.
        if ((work.absence_flag == 1) != expected && ++absence_errors <= 3)
          ADD_FAILURE() << "absence of (" << h << "," << k << "," << l << "): "
                        << work.absence_flag << ", expected " << expected;
        // Absent reflections have no expected equivalent count, so they skip the count check.
        if (work.absence_flag == 1) continue;
        std::set<hkl> point_orbit;
        for (const gemmi::Op& op : ops.sym_ops) point_orbit.insert(op.apply_to_hkl({h, k, l}));
        int expected_count = work.acentric ? static_cast<int>(point_orbit.size())
                                           : static_cast<int>(laue_orbit(ops, {h, k, l}).size()) / 2;
        if (work.equivalent_count != expected_count && ++equivalent_errors <= 3)
          ADD_FAILURE() << "equivalents of (" << h << "," << k << "," << l << "): "
                        << work.equivalent_count << ", expected " << expected_count;
      }

  // Multiplicities: over the generation loop's representatives of a set of equivalent
  // reflections they add up to the size of the set.
  int factor = multiplicity_factor_of_laue_class(work.laue_class);
  struct set_sum {
    int sum = 0;
    int size = 0;
  };
  std::map<hkl, set_sum> sums;
  const int n = 6;
  for (const hkl& triple : generation_loop(work.laue_class, work.unique_axis, n)) {
    if (triple == hkl{0, 0, 0}) continue;
    hkl r = stored_indices(work.laue_class, triple);
    std::set<hkl> orbit = laue_orbit(ops, r);
    // A triple whose orbit leaves the box -6..6 is skipped. The loop, limited to n, may not have
    // met every representative of that set.
    bool inside = true;
    for (const hkl& m : orbit)
      for (int v : m) inside = inside && std::abs(v) <= n;
    if (!inside) continue;
    int multiplicity = factor * calc_multiplicity(work, triple[0], triple[1], triple[2]);
    // Laue class 7 and unique axis 1 are checked triple by triple instead of summing over the set.
    if (work.laue_class == 7 || work.unique_axis == 1) {
      // Here the multiplicity is the size of the set itself (the generation loop of these
      // settings meets some sets twice).
      EXPECT_EQ(multiplicity, static_cast<int>(orbit.size()))
          << "(" << r[0] << "," << r[1] << "," << r[2] << ")";
      continue;
    }
    // std::set begins with its lexicographically smallest member. That member is the same for
    // every triple of one orbit, so all representatives add into one entry.
    set_sum& s = sums[*orbit.begin()];
    s.sum += multiplicity;
    s.size = static_cast<int>(orbit.size());
  }
  int multiplicity_errors = 0;
  for (const auto& [key, s] : sums)
    if (s.sum != s.size && ++multiplicity_errors <= 3)
      ADD_FAILURE() << "multiplicities of the set of (" << key[0] << "," << key[1] << ","
                    << key[2] << ") add up to " << s.sum << ", the set has " << s.size;
}

TEST(SpaceGroupCrossCheck, EveryStandardSymbolMatchesTheInternationalTables) {
  for (const auto& group : testing::kStandardSpaceGroups) {
    const gemmi::SpaceGroup* reference = library_group(group.number);
    // ASSERT ends the whole test at the first group number with no library entry.
    ASSERT_NE(reference, nullptr) << group.number;
    check_group(group.symbol, *reference);
  }
}

TEST(SpaceGroupCrossCheck, OtherSettingsMatchTheInternationalTables) {
  // Each pair gives the symbol as read and the library name. Names with ":2", ":R" or ":H" select
  // the origin choice or the axes.
  const std::pair<const char*, const char*> settings[] = {
      {"P 1 1 21/b", "P 1 1 21/b"}, {"P 21/b 1 1", "P 21/b 1 1"},
      {"P 1 21/n 1", "P 1 21/n 1"}, {"I 1 2/a 1", "I 1 2/a 1"},
      {"P 1 1 2/m", "P 1 1 2/m"},   {"P 2/m 1 1", "P 2/m 1 1"},
      {"B 1 1 2/m", "B 1 1 2/m"},   {"B 2/m 1 1", "B 2/m 1 1"},
      {"P b n m", "P b n m"},       {"A 21 a m", "A 21 a m"},
      {"P 21 a m", "P 21 a m"},     {"P 2 c m", "P 2 c m"},
      {"P 2 n a", "P 2 n a"},       {"P 21 m n", "P 21 m n"},
      {"P 2 21 21", "P 2 21 21"},   {"P 21 2 21", "P 21 2 21"},
      {"P 2/m 2/m 2/m", "P m m m"}, {"P 21/n 21/m 21/a", "P n m a"},
      {"C 2/m 2/c 21/m", "C m c m"}, {"F 2/d 2/d 2/d", "F d d d:2"},
      {"I 21/b 21/c 21/a", "I b c a"}, {"P 2/n 2/n 2/n", "P n n n:2"}, {"P c a b", "P c a b"},
      {"P m c n", "P m c n"},       {"A m a a", "A m a a"},       {"B b c b", "B b c b:2"},
      {"P 21 2 2", "P 21 2 2"},     {"P 2 21 2", "P 2 21 2"},
      {"A 21 2 2", "A 21 2 2"},     {"B 2 21 2", "B 2 21 2"},
      {"C c m b", "C c m b"},       {"A b m a", "A b m a"},
      {"A c a m", "A c a m"},       {"B b c m", "B b c m"},
      {"B m a b", "B m a b"},       {"C m m b", "C m m b"},
      {"A b m m", "A b m m"},       {"A c m m", "A c m m"},
      {"B m c m", "B m c m"},       {"B m a m", "B m a m"},
      {"I m m b", "I m m b"},       {"I b m m", "I b m m"},
      {"I c m m", "I c m m"},       {"I m c m", "I m c m"},
      {"I m a m", "I m a m"},       {"P n m a", "P n m a"},
      {"P m n b", "P m n b"},       {"P c m n", "P c m n"},
      {"I b c a", "I b c a"},       {"I c a b", "I c a b"},
      {"P n c b", "P n c b:2"},     {"F d d 2", "F d d 2"},
      {"F 2 d d", "F 2 d d"},       {"F d 2 d", "F d 2 d"},
      {"R 3 R", "R 3:R"},           {"R -3 R", "R -3:R"},
      {"R 3 2 R", "R 3 2:R"},       {"R 3 m R", "R 3 m:R"},
      {"R 3 c R", "R 3 c:R"},       {"R -3 m R", "R -3 m:R"},
      {"R -3 c R", "R -3 c:R"},     {"R 3 m H", "R 3 m:H"},
  };
  for (const auto& [symbol, name] : settings) {
    const gemmi::SpaceGroup* reference = gemmi::find_spacegroup_by_name(name);
    // A name the library does not know is recorded as a failure, and the remaining settings are
    // still checked.
    if (!reference) {
      ADD_FAILURE() << "no reference entry for " << name;
      continue;
    }
    check_group(symbol, *reference);
  }
}

#else

TEST(SpaceGroupCrossCheck, NeedsTheReferenceLibrary) {
  // Builds without the library still report the test, as skipped rather than passed.
  GTEST_SKIP() << "the headers of the International Tables symmetry library (gemmi) are absent";
}

#endif

}  // namespace
}  // namespace refine::crystal
