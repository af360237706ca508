// Equivalent reflections, systematic absences and multiplicities.
#include "refine/crystal/equivalent_reflections.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace refine::crystal {

using namespace refine::records;

namespace {

using hkl = std::array<int, 3>;

int reflection_key(const hkl& r) { return (r[0] * 512 + r[1]) * 512 + r[2]; }

// The operator of a decoded generator row.
symmetry_operator decoded_operator(const std::array<int, 7>& row) {
  switch (row[kKind]) {
    case kThreeFold111:
      return generator_operator(kCodeThreeFold111);
    case kThreeFoldC:
      return generator_operator(kCodeRCentring | ((row[kZSign] & 3) << 2));
    default: {
      int code = row[kXSource] | (row[kXTranslation] << 2) | (row[kYSource] << 4) |
                 (row[kYTranslation] << 6) | (row[kZSign] << 8) | (row[kZTranslation] << 9);
      return generator_operator(code);
    }
  }
}

// Operator of an entry: rotation and (unreduced) translation in twelfths.
struct entry_operator {
  rotation_matrix rotation;
  std::array<int, 3> translation;
};

// The element e applied after g: r -> Re (Rg r + tg) + te, so that a reflection H of entry e
// (H Re) goes to H Re Rg.
entry_operator after(const entry_operator& e, const symmetry_operator& g) {
  entry_operator c;
  for (int i = 0; i < 3; ++i) {
    c.translation[i] = e.translation[i];
    for (int j = 0; j < 3; ++j) {
      int sum = 0;
      for (int k = 0; k < 3; ++k) sum += e.rotation[i][k] * g.rotation[k][j];
      c.rotation[i][j] = sum;
      c.translation[i] += e.rotation[i][j] * g.translation[j];
    }
  }
  return c;
}

}  // namespace

void calc_equivalent_reflections(symmetry_work& work) {
  const bool centric = work.acentric == 0;
  hkl input = work.equivalent_indices[0];
  if (centric) {
    int first = input[0] != 0 ? input[0] : (input[1] != 0 ? input[1] : input[2]);
    if (first < 0)
      for (int& v : input) v = -v;
  }
  work.equivalent_indices[0] = input;
  work.equivalent_phases[0] = 0;
  work.absence_flag = 0;

  // Group order, and the operators of the generators (the R centring acts through its test).
  double order = 1;
  std::vector<symmetry_operator> generators;
  for (int j = 0; j < work.decoded_generator_count; ++j) {
    const auto& row = work.decoded_generators[j];
    order *= row[kKind] == kOrdinary ? 2 : 3;
    if (row[kKind] == kRCentring) {
      if ((input[0] - input[1] - input[2]) % 3 != 0) {
        work.absence_flag = 1;
        return;
      }
      continue;
    }
    generators.push_back(decoded_operator(row));
  }

  // Every entry is the input under one group element; each generator applied to each entry
  // (until nothing new appears) either gives a new reflection or meets an entry, where the two
  // elements must agree on the phase or the reflection is absent.
  std::array<entry_operator, kMaxEquivalentReflections> ops;
  std::array<int, kMaxEquivalentReflections> phase_twelfths{};
  ops[0] = {identity_operator().rotation, {0, 0, 0}};
  int count = 1;
  for (int e = 0; e < count; ++e)
    for (const symmetry_operator& g : generators) {
      entry_operator candidate = after(ops[e], g);
      hkl image{};
      int phase = 0;
      for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) image[c] += input[r] * candidate.rotation[r][c];
        phase += candidate.translation[c] * input[c];
      }
      int key = reflection_key(image);
      bool coincides = false;
      for (int x = 0; x < count && !coincides; ++x) {
        int entry_key = reflection_key(work.equivalent_indices[x]);
        int mismatch = 0;
        if (key == entry_key) {
          coincides = true;
          mismatch = phase - phase_twelfths[x];
        } else if (centric && key == -entry_key) {
          // The opposite reflection: with the centre at the origin the element gives the
          // entry's reflection with the opposite phase.
          coincides = true;
          mismatch = phase + phase_twelfths[x];
        }
        if (coincides && mismatch % kTranslationDenominator != 0) {
          work.absence_flag = 1;
          return;
        }
      }
      if (coincides || count >= kMaxEquivalentReflections) continue;
      work.equivalent_indices[count] = image;
      phase_twelfths[count] = phase;
      work.equivalent_phases[count] =
          static_cast<float>(phase) / static_cast<float>(kTranslationDenominator);
      ops[count] = candidate;
      ++count;
    }
  work.equivalent_count = count;
  work.equivalent_weight = static_cast<int>(order / count);
  if (centric)
    for (int x = 1; x < count; ++x)
      if (reflection_key(work.equivalent_indices[x]) <= 0)
        for (int& v : work.equivalent_indices[x]) v = -v;
}

int multiplicity_factor_of_laue_class(int laue_class) {
  switch (laue_class) {
    case 3: case 6: case 7: case 8: case 9: case 11: case 12: return 1;
    default: return 2;
  }
}

int calc_multiplicity(const symmetry_work& work, int h, int k, int l) {
  int m = 1;
  switch (work.laue_class) {
    case 1:
      break;
    case 3:
      m = (h > 0 ? 2 : 1) * (k > 0 ? 2 : 1) * (l > 0 ? 2 : 1);
      break;
    case 4:
      if (k > 0) m = l > 0 ? 4 : 2;
      break;
    case 5:
      if (k > 0) {
        m = (h > 0 && h < k) ? 4 : 2;
        if (l > 0) m *= 2;
      }
      break;
    case 6:
      if (h + k + l != 0) m = 2;
      if (!(h == k && k == l)) m *= 3;
      break;
    case 7: {
      // Every permutation of the indices, with either sign, is equivalent under -3m on
      // rhombohedral axes: the multiplicity is the number of distinct ones.
      std::array<int, 3> p{h, k, l};
      std::set<hkl> images;
      std::sort(p.begin(), p.end());
      do {
        images.insert(p);
        images.insert({-p[0], -p[1], -p[2]});
      } while (std::next_permutation(p.begin(), p.end()));
      m = static_cast<int>(images.size());
      break;
    }
    case 8:
      if (std::abs(k) + h > 0) m = 3;
      if (l > 0) m *= 2;
      break;
    case 9:
    case 11:
      if (l > 0) m = 2;
      if (h > 0) {
        m *= 3;
        if (k > 0) m *= 2;
      } else if (k > 0) {
        m *= 3;
      }
      break;
    case 10:
      if (k > 0) m = (h > 0 && h < k) ? 6 : 3;
      break;
    case 12:
      if (k > 0) m = (h != 0 && h != k) ? 12 : 6;
      if (l != 0) m *= 2;
      break;
    case 13:
      if (h == k && k == l) {
        m = 4;
      } else {
        m = k > 0 ? 6 : 3;
        if (h > 0) m *= 2;
      }
      break;
    case 14:
      if (h == 0)
        m = k == 0 ? 3 : (k == l ? 6 : 12);
      else
        m = h == l ? 4 : ((h == k || k == l) ? 12 : 24);
      break;
    default:  // class 2 and any class outside 1-14
      if (work.unique_axis == 1) {
        // 2/m with the two-fold along a: the distinct images of (h,k,l), (h,-k,-l),
        // (-h,-k,-l), (-h,k,l), before the Friedel factor 2.
        const std::array<std::array<int, 3>, 4> signs = {
            {{1, 1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, 1}}};
        std::set<hkl> images;
        for (const auto& s : signs) images.insert({s[0] * h, s[1] * k, s[2] * l});
        m = (static_cast<int>(images.size()) + 1) / 2;
      } else if (work.unique_axis == 3) {
        if (l > 0 && std::abs(k) + h > 0) m = 2;
      } else if (k > 0 && std::abs(l) + h > 0) {
        m = 2;
      }
      break;
  }
  return m;
}

}  // namespace refine::crystal
