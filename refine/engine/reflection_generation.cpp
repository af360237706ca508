// Reflection generation: the index loops of the Laue class and lattice centring, the absence
// test, propagation-vector satellites and the per-reflection set-up of every entry.
#include "refine/engine/reflection_generation.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/crystal/equivalent_reflections.h"
#include "refine/crystal/numeric.h"
#include "refine/crystal/reflection_sort.h"
#include "refine/crystal/symmetry_operator.h"
#include "refine/engine/reflection_setup.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;
using namespace refine::crystal;

namespace {

using index_triple = std::array<int, 3>;
using real_triple = std::array<float, 3>;

// These are the generator codes that steps_of compares against to choose the lattice steps of the
// index loops.
constexpr int kCodeA = 576, kCodeB = 516, kCodeC = 68, kCodeI = 580;

// The rotations of the Laue group (the point group with the inversion) from the generators.
std::vector<rotation_matrix> laue_rotations(const symmetry_work& work) {
  // The group starts from the identity and the inversion. Each element, including those appended
  // during the loop, is multiplied by every generator, and new products are appended until no new
  // ones appear.
  rotation_matrix identity{};
  for (int i = 0; i < 3; ++i) identity[i][i] = 1;
  std::vector<rotation_matrix> group{identity, negated(identity)};
  std::vector<rotation_matrix> generators;
  for (int code : work.generator_codes) {
    // The generator list ends at the first zero code.
    if (code == 0) break;
    generators.push_back(generator_operator(code).rotation);
  }
  for (std::size_t e = 0; e < group.size(); ++e) {
    for (const rotation_matrix& g : generators) {
      rotation_matrix product{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          for (int m = 0; m < 3; ++m) product[i][j] += group[e][i][m] * g[m][j];
      if (std::find(group.begin(), group.end(), product) == group.end()) group.push_back(product);
    }
  }
  return group;
}

// One key per set of equivalent reflections: the smallest packed image of (h, k, l).
long long set_key(const std::vector<rotation_matrix>& group, const index_triple& hkl) {
  // Each image index is offset by 4096 and packed in base 8192, so images with indices in
  // -4096..4095 give distinct keys. Taking the minimum over all group images gives every member of
  // a set the same key.
  long long best = 0;
  bool first = true;
  for (const rotation_matrix& r : group) {
    index_triple image{};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) image[j] += hkl[i] * r[i][j];
    const long long key = ((image[0] + 4096LL) * 8192 + (image[1] + 4096)) * 8192 + image[2] + 4096;
    if (first || key < best) best = key;
    first = false;
  }
  return best;
}

// Selection rule of Pref1 > 99: an index equal to the wanted one, or a non-zero multiple of it.
bool accepted_index(int index, int wanted) {
  // With wanted = 2, the indices 2, -2, 4 and 6 are accepted, while 0 and 3 are rejected. With
  // wanted = 0, only 0 is accepted.
  return index == wanted || (index != 0 && wanted != 0 && index % wanted == 0);
}

// Lattice steps of the index loops from the centring generators.
struct loop_steps {
  // sL and sK are the l and k loop steps. mK, m, r, q and p give the starting offsets that keep
  // the indices on the centred lattice.
  int sL = 1, sK = 1, mK = 1, m = 1, q = 1, p = 1, r = 1;
};

loop_steps steps_of(const symmetry_work& work) {
  loop_steps s;
  // At most eight codes are read. R centring also ends the scan.
  for (int i = 0; i < 8 && i < kMaxGenerators; ++i) {
    const int code = work.generator_codes[i];
    if (code == 0) break;
    if (code == kCodeA) {
      s.sL = 2;
      s.p = 2;
    } else if (code == kCodeB) {
      s.sL = 2;
      s.q = 2;
    } else if (code == kCodeC) {
      s.sK = 2;
      s.mK = 2;
    } else if (code == kCodeI) {
      s.sL = 2;
      s.m = 2;
    } else if (code == kCodeRCentring) {
      s.sL = 3;
      s.m = 3;
      s.r = 2;
      break;
    }
  }
  // The sum is 5 exactly when two of the A, B and C codes were seen, and the steps are then
  // replaced by the F set.
  if (s.mK + s.q + s.p == 5) {  // F: both A and B
    s.sL = s.sK = s.p = s.mK = 2;
    s.q = 1;
  }
  return s;
}

// This is the lower k bound of each loop class c. Classes 5, 10 and 12 to 16 start k at h.
int first_k(int c, int h, int kmax, int unique_axis) {
  switch (c) {
    case 1: return h == 0 ? 0 : -kmax;
    case 2: case 3: case 9: case 11: return unique_axis < 3 ? 0 : (h == 0 ? 0 : -kmax);
    case 4: return h == 0 ? 0 : 1;
    case 6: return -2 * h;
    case 7: return -(h / 2);
    case 8: return h <= 1 ? 0 : 1 - h;
    default: return h;  // 5, 10, 12 to 16
  }
}

int first_l(int c, int h, int k, int lmax, int unique_axis, int sL) {
  switch (c) {
    case 1: case 10: return (h == 0 && k == 0) ? 0 : -lmax;
    case 2:
      // With the two-fold along a, (0, k, -l) is not equivalent to (0, k, l).
      if (unique_axis == 1) return (h == 0 && k == 0) ? 0 : -lmax;
      if (unique_axis < 3) return h == 0 ? 0 : -lmax;
      return 0;
    case 6: case 7: return -h - k;
    case 13: return std::min(k, h + sL);
    case 14: return k;
    case 15: return (h == k && h % 2 == 0) ? h : h + 2 - (k % 2);
    case 16: return (h % 2) + k;
    default: return 0;  // 3, 4, 5, 8, 9, 11, 12
  }
}

// Whether a vector equals its opposite modulo the reciprocal lattice (2k integral).
bool is_own_opposite(const real_triple& k) {
  // Every component of 2k must pass test_near_integer; the first failure returns false. For
  // example, k = (1/2, 0, 1/2) gives 2k = (1, 0, 1) and returns true.
  for (float component : k) {
    int near = 0;
    test_near_integer(2.0f * component, near);
    if (near == 0) return false;
  }
  return true;
}

// One call's state.
struct generation {
  refinement_job& job;
  int pattern, capacity, phase;
  pattern_offsets offsets;
  reflection_range range;
  // The count starts after the entries of earlier phases in the pattern, so this phase's entries
  // follow theirs.
  int n = 0;  // entries of the pattern stored so far
  int nvk = 0;
  // The h of each stored entry is remembered only when the phase has propagation vectors.
  std::vector<real_triple> remembered;

  // A candidate is a duplicate when it matches a remembered h, or its opposite, within 1e-4 in
  // every component. The newest entries are checked first.
  bool duplicate(const real_triple& h) const {
    for (auto r = remembered.rbegin(); r != remembered.rend(); ++r) {
      bool same = true, opposite = true;
      for (int i = 0; i < 3; ++i) {
        same = same && std::fabs(h[i] - (*r)[i]) < 1e-4f;
        opposite = opposite && std::fabs(-h[i] - (*r)[i]) < 1e-4f;
      }
      if (same || opposite) return true;
    }
    return false;
  }

  // Every wavelength that places the candidate makes an entry.
  void store(const reflection_candidate& c, const index_triple& code_hkl, int multiplicity) {
    reflection_table& t = job.reflections[pattern];
    // n counts entries, not candidates, so a candidate placed at two wavelengths makes two
    // entries.
    for (int w = 1; w <= range.wavelengths; ++w) {
      reflection_place place;
      if (!place_reflection(job, pattern, phase, w, c, range, offsets, place)) continue;
      ++n;
      if (nvk > 0) {
        if (static_cast<int>(remembered.size()) >= capacity)
          stop_too_many_reflections(job, pattern, false, false);
        remembered.push_back(c.h);
      }
      const int i = n - 1;
      start_reflection_entry(job, pattern, n, code_hkl, phase, w, multiplicity, c.kvector, 0);
      setup_reflection_entry(job, pattern, phase, n, w, c, place, false);
      // For Jbt of ±2, F² is taken from the observed net intensity times the width. It is divided
      // by a local density of at least 1, by peak[2] over the reduced-set factor, and by the phase
      // scale in slot 1.
      if (std::abs(job.phase_control[phase].Jbt) == 2) {
        set_profile_matching_corrections(job, pattern, phase, n, w, c, place);
        const float lp = t.reflection_peak[i][2] /
                         static_cast<float>(job.phase_symmetry[phase].reduced_set_factor);
        const float density = place.local_density >= 1 ? place.local_density : 1.0f;
        t.reflection_f2[i] = observed_net_intensity(job, pattern, place.t) *
                             t.reflection_peak[i][0] /
                             (density * lp * job.profile_parameters[phase][1][pattern]);
      }
    }
  }
};

void write_generation_listing(refinement_job& job, int pattern, int phase,
                              const reflection_range& range) {
  const symmetry_work& work = job.symmetry_work;
  auto out = [&](const std::string& line) { job.units.write_line(listing_unit, line); };
  out("");
  out(common::fmt_widened("(A,A,A,I3)", " => Laue symmetry ", laue_class_symbol(work.laue_class),
                          " will be used to gnerate HKL for pattern# ", pattern));
  // A zero d limit is shown as 0 instead of being inverted.
  const float s_min = range.d_max > 0 ? 1 / range.d_max : 0.0f;
  const float s_max = range.d_min > 0 ? 1 / range.d_min : 0.0f;
  out(common::fmt_widened("(A,F8.4,A,F8.4,A)", " => Reflections generated between S(1/d)min:",
                          s_min, " A-1 and S(1/d)max:", s_max, " A-1"));
  out(common::fmt_widened("(A,F8.4,A,F8.4,A)", " =>                                    dmax:",
                          range.d_max, " A   and      dmin:", range.d_min, " A"));
  out("");
  out(common::fmt_widened("(A,I4,A,A20)", "  NSPGRP:  ", work.laue_class, " -->  ",
                          job.space_group_symbols[phase]));
  out("   M(1)   M(2)   M(3)   M(4)   M(5)   M(6)   M(7)   M(8)");
  const std::array<int, 8> codes{work.generator_codes[0], work.generator_codes[1],
                                 work.generator_codes[2], work.generator_codes[3],
                                 work.generator_codes[4], work.generator_codes[5],
                                 work.generator_codes[6], work.generator_codes[7]};
  out(common::fmt_widened("(8I7)", codes));
  const int isy = job.phase_control[phase].Isy;
  const int irf = job.phase_pattern_control[phase].Irf[pattern];
  if (isy != 0 && irf == 0) {
    out(" => A new file with relevant HKLs for the present model will be written");
    out("    because isym=1");
    out("");
  } else if (isy != 0 && irf < 0) {
    out(" => (hkl) progenitors generated from space group symbol");
    out("     a file with hkl-satellites relevant to the present model");
    out("     will be written");
    out("");
  }
}

}  // namespace

void generate_reflections(refinement_job& job, int pattern, int capacity, int phase, float zero,
                          float shift1, float shift2, float pref1) {
  symmetry_work& work = job.symmetry_work;
  if (work.unique_axis > 3) stop_program(job, " Illegal SP symb:if cubic, set 3 instead of -3");
  const int laue = work.laue_class;
  // Laue classes 4, 5, 10, 11 and 12 store h and k exchanged in the packed code. Class 14 also
  // exchanges the first and third indices.
  const bool exchange = laue == 4 || laue == 5 || laue == 10 || laue == 11 || laue == 12;

  generation gen{job, pattern, capacity, phase, {zero, shift1, shift2},
                 calc_reflection_range(job, pattern, phase, true), 0, 0, {}};
  gen.nvk = job.phase_control[phase].Nvk;
  int start = 0;
  // start is the total reflection count of phases 1..phase-1 in this pattern.
  for (int q = 1; q < phase; ++q) start += job.phase_pattern_control[q].phase_reflection_count[pattern];
  gen.n = start;
  write_generation_listing(job, pattern, phase, gen.range);

  const phase_pattern_control_record& pp = job.phase_pattern_control[phase];
  // Irf of -1 leaves out the fundamentals, so j starts at 1 in the first pass.
  const bool fundamentals = pp.Irf[pattern] != -1;
  // A pref1 above 99 turns on the index selection rule. The wanted indices are Pr[1..3] rounded to
  // integers.
  const bool selection = pref1 > 99;
  const index_triple wanted{static_cast<int>(std::lround(pp.Pr[pattern][1])),
                            static_cast<int>(std::lround(pp.Pr[pattern][2])),
                            static_cast<int>(std::lround(pp.Pr[pattern][3]))};
  const propagation_vector_record& vectors = job.propagation_vectors[phase];
  const int factor = work.multiplicity_factor;

  // Origin satellites: the propagation vectors themselves. The opposite -k lies on the same
  // line with the same intensity; the origin satellite counts it in its multiplicity when k is
  // its own opposite (2k on the reciprocal lattice) or when the phase lists the opposite vectors
  // ("[-K]"). The origin satellite of an added -k, the opposite of an earlier one, is then not
  // stored again.
  const bool opposites_listed = job.phase_pm_kvectors[phase] == "Y";
  for (int j = 1; j <= gen.nvk; ++j) {
    const auto& kv = vectors.components[j];
    // A vector whose components sum in absolute value to less than 1e-5 is treated as zero and
    // makes no origin satellite.
    if (std::fabs(kv[1]) + std::fabs(kv[2]) + std::fabs(kv[3]) < 1e-5f) continue;
    reflection_candidate c;
    c.h = {kv[1], kv[2], kv[3]};
    if (gen.duplicate(c.h)) continue;
    c.kvector = j;
    c.q = calc_reflection_q(work.reciprocal_metric, c.h);
    gen.store(c, {0, 0, 0}, opposites_listed || is_own_opposite(c.h) ? 2 : 1);
  }

  // Index box, no wider than the packed code holds: one index beyond it is still tried, so a
  // reflection of the range that the code cannot hold stops the run at the index check.
  const float s_max = std::sqrt(gen.range.s2_max);
  // The box is twice as wide with vectors. For example, a 10 Å edge with s_max = 0.5 gives
  // 2·10·0.5 = 10 without vectors, or 20 with them.
  const float box = gen.nvk > 0 ? 4.0f : 2.0f;
  const auto box_edge = [&](float cell_edge) {
    const float edge = box * cell_edge * s_max;
    return edge < kLargestCodeIndex + 1 ? static_cast<int>(edge) : kLargestCodeIndex + 1;
  };
  const int hmax = box_edge(work.cell[0]);
  const int kmax = box_edge(work.cell[1]);
  const int lmax = box_edge(work.cell[2]);
  int c = laue;
  if ((laue == 13 || laue == 14) && work.generator_codes[0] == kCodeI) c = laue + 2;
  const loop_steps s = steps_of(work);
  const bool single_representative = laue == 7 || (laue == 2 && work.unique_axis == 1);
  const std::vector<rotation_matrix> laue_group =
      single_representative ? laue_rotations(work) : std::vector<rotation_matrix>{};
  std::set<long long> sets_seen;

  for (int h = 0; h <= hmax; ++h) {
    const int kmax_h = (c == 6 || c == 7) ? h : kmax;
    int kmin = first_k(c, h, kmax, work.unique_axis);
    // This rounds kmin toward zero to a multiple of sK, then adds h % mK. For C centring (sK = mK
    // = 2) with h = 3 and kmin = -5, kmin becomes -4 + 1 = -3, so h + k stays even.
    kmin = s.sK * (kmin / s.sK) + (h % s.mK);
    for (int k = kmin; k <= kmax_h; k += s.sK) {
      int lmin = first_l(c, h, k, lmax, work.unique_axis, s.sL);
      if (c <= 14)
        lmin = s.sL * (lmin / s.sL) + ((((s.r * k + h) % s.m) + s.m) % s.m) + (h % s.q) + (k % s.p);
      int lmax_k = lmax;
      if (c == 6) lmax_k = k == h ? h : h - 1;
      if (c == 7) lmax_k = k;
      for (int l = lmin; l <= lmax_k; l += s.sL) {
        const index_triple hkl{h, k, l};
        // The loops meet some sets twice in these settings, whose multiplicities count the
        // whole set: keep the first representative only.
        if (single_representative && !sets_seen.insert(set_key(laue_group, hkl)).second) continue;
        // With vectors and a zero index, a second pass with the negated indices adds the
        // satellites of -hkl. The fundamental is not repeated in that pass.
        const int passes = (gen.nvk > 0 && (h == 0 || k == 0 || l == 0)) ? 2 : 1;
        bool skip_triple = false;
        for (int pass = 1; pass <= passes && !skip_triple; ++pass) {
          const int sign = pass == 1 ? 1 : -1;
          const int first = (pass == 1 && fundamentals) ? 0 : 1;
          for (int j = first; j <= gen.nvk; ++j) {
            reflection_candidate cand;
            cand.hkl = {sign * h, sign * k, sign * l};
            cand.kvector = j;
            for (int i = 0; i < 3; ++i)
              cand.h[i] = static_cast<float>(cand.hkl[i]) + (j > 0 ? vectors.components[j][i + 1] : 0.0f);
            if (gen.nvk > 0 && gen.duplicate(cand.h)) continue;
            cand.q = calc_reflection_q(work.reciprocal_metric, cand.h);
            const float s2 = cand.q / 4;
            // Candidates with s² = q/4 outside the range are dropped before any other test.
            if (s2 > gen.range.s2_max || s2 < gen.range.s2_min) continue;
            if (gen.n > capacity - 2) stop_too_many_reflections(job, pattern, true, false);
            // The selection and absence tests run only when the fundamental reaches this point. A
            // skip abandons all remaining satellites of the triple in both passes. When the
            // fundamental is left out or lies outside the range, its satellites are stored without
            // these tests.
            if (j == 0) {
              if (selection && !(accepted_index(h, wanted[0]) && accepted_index(k, wanted[1]) &&
                                 accepted_index(l, wanted[2]))) {
                skip_triple = true;
                break;
              }
              // The absence test works on the unsigned triple. calc_equivalent_reflections sets
              // absence_flag to 1 for an absent reflection.
              work.equivalent_indices[0] = hkl;
              work.equivalent_phases[0] = 0;
              work.absence_flag = 0;
              calc_equivalent_reflections(work);
              if (work.absence_flag == 1) {
                skip_triple = true;
                break;
              }
            }
            index_triple code_hkl = cand.hkl;
            if (exchange) std::swap(code_hkl[0], code_hkl[1]);
            if (laue == 14) std::swap(code_hkl[0], code_hkl[2]);
            // The multiplicity is the symmetry factor times calc_multiplicity of the unsigned h, k
            // and l, for fundamentals and satellites alike.
            gen.store(cand, code_hkl, factor * calc_multiplicity(work, h, k, l));
          }
        }
      }
    }
  }

  // Only this phase's new entries are counted before the pattern's reflections are sorted.
  job.phase_pattern_control[phase].phase_reflection_count[pattern] = gen.n - start;
  sort_reflections(job, pattern, capacity, phase);
}

}  // namespace refine::engine
