// Reflection generation against a brute-force enumeration of the allowed reflections, Bragg's
// law and its time-of-flight and energy forms, satellites, wavelengths and the stops.
#include "refine/engine/reflection_generation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/engine/tests/reflection_job_support.h"

namespace refine::engine {

using namespace refine::records;

namespace {

using testing::bragg_two_theta;
using testing::fresh_reflection_job;
using testing::q_of;
using testing::set_phase;
using hkl = std::array<int, 3>;

// Absent when an operator maps H onto itself with a phase shift that is not whole.
bool absent_by_operators(const symmetry_work& work, const hkl& h) {
  // Each operator maps H to H R (a row vector times the rotation), and only operators that leave H
  // fixed can extinguish it, through the phase h.t. Translations count in twelfths of an edge, as
  // the modulus 12 shows. For example, a 2_1 along c with t = (0, 0, 6) gives 6l for 00l, so odd l
  // are absent.
  for (const symmetry_operator& op : work.positions) {
    hkl image{};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) image[j] += h[i] * op.rotation[i][j];
    if (image != h) continue;
    const int shift = h[0] * op.translation[0] + h[1] * op.translation[1] + h[2] * op.translation[2];
    // A negative shift gives a negative remainder, which is still nonzero, so the sign of H does
    // not change the result.
    if (shift % 12 != 0) return true;
  }
  return false;
}

// The set of H under the group's rotations and the inversion, as its smallest member.
hkl set_of(const symmetry_work& work, const hkl& h) {
  // Starting from H itself, keeps the lexicographically smallest of every image and its negative.
  // All members of one set, Friedel mates included, therefore get the same key.
  hkl best = h;
  for (const symmetry_operator& op : work.positions) {
    hkl image{};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) image[j] += h[i] * op.rotation[i][j];
    const hkl opposite{-image[0], -image[1], -image[2]};
    best = std::min({best, image, opposite});
  }
  return best;
}

// times counts the set's representatives in the table; multiplicity sums their multiplicities.
struct generated_set {
  int times = 0;
  int multiplicity = 0;
};

// Every allowed set inside the range is generated, its representatives' multiplicities adding up
// to its number of reciprocal-lattice points; every position follows Bragg's law.
// Where the multiplicity rule gives the whole set (-3m on rhombohedral axes, 2/m with unique
// axis a) the set must have a single representative; elsewhere the representatives' rules share
// the set between them.
void expect_fundamentals_match_enumeration(const refinement_job& job, const std::string& label) {
  const symmetry_work& work = job.symmetry_work;
  const pattern_control_record& pc = job.pattern_control[1];
  const double lambda = pc.lambda1;
  // These codes are the two cases named in the function's comment; only for them must a set appear
  // just once.
  const bool single_representative =
      work.laue_class == 7 || (work.laue_class == 2 && work.unique_axis == 1);
  // Sets with a member within 1e-3 degrees of either limit are dropped from both sides, since
  // rounding may put such a member inside or outside the range.
  auto near_edge = [&](double tt) {
    return std::fabs(tt - pc.Thmin) < 1e-3 || std::fabs(tt - pc.Thmax) < 1e-3;
  };
  std::map<hkl, int> expected;
  std::set<hkl> edge_sets;
  // Thmax is 2 theta in degrees, so dividing by 360 gives theta in radians. s_max =
  // sin(theta)/lambda is half of the largest 1/d.
  const double s_max = std::sin(pc.Thmax * M_PI / 360) / lambda;
  std::array<int, 3> bound{};
  // An index cannot exceed the edge divided by d, and 1/d is at most 2 s_max; the +1 covers the
  // truncation. For example, an edge of 4 with 2 s_max = 1 gives indices from -5 to 5.
  for (int i = 0; i < 3; ++i) bound[i] = static_cast<int>(2 * work.cell[i] * s_max) + 1;
  for (int h = -bound[0]; h <= bound[0]; ++h)
    for (int k = -bound[1]; k <= bound[1]; ++k)
      for (int l = -bound[2]; l <= bound[2]; ++l) {
        const double tt = bragg_two_theta(q_of(job, {double(h), double(k), double(l)}), lambda);
        // Points outside the range by less than 1e-3 are still counted, so that their sets can be
        // marked as edge sets.
        if (tt < pc.Thmin - 1e-3 || tt > pc.Thmax + 1e-3) continue;
        if (absent_by_operators(work, {h, k, l})) continue;
        if (near_edge(tt)) edge_sets.insert(set_of(work, {h, k, l}));
        // Counts every reciprocal-lattice point of the set, both signs included.
        ++expected[set_of(work, {h, k, l})];
      }

  std::map<hkl, generated_set> generated;
  const reflection_table& t = job.reflections[1];
  const int count = job.phase_pattern_control[1].phase_reflection_count[1];
  for (int i = 0; i < count; ++i) {
    // With no propagation vector, every entry must be a fundamental reflection.
    ASSERT_EQ(t.reflection_kvector[i], 0) << label;
    const reflection_code_fields f = unpack_reflection_code(t.reflection_code[i]);
    EXPECT_EQ(f.phase, 1);
    EXPECT_EQ(f.wavelength, 1);
    const hkl h{f.h, f.k, f.l};
    EXPECT_FALSE(absent_by_operators(work, h)) << label << " generated an absent reflection";
    const double tt = bragg_two_theta(q_of(job, {double(f.h), double(f.k), double(f.l)}), lambda);
    // Column 1 of the peak record holds the position, here 2 theta from Bragg's law, to a relative
    // 1e-6.
    EXPECT_NEAR(t.reflection_peak[i][1], tt, 1e-6 * tt) << label << " " << f.h << f.k << f.l;
    if (i > 0) {
      // Positions must ascend through the table.
      EXPECT_LE(t.reflection_peak[i - 1][1], t.reflection_peak[i][1]) << label;
    }
    generated_set& g = generated[set_of(work, h)];
    ++g.times;
    g.multiplicity += t.reflection_multiplicity[i];
  }
  // Edge sets were counted in expected but may or may not be generated, so they are removed from
  // both maps.
  for (const hkl& s : edge_sets) {
    expected.erase(s);
    generated.erase(s);
  }
  int total = 0;
  for (const auto& [set, points] : expected) {
    total += points;
    const auto found = generated.find(set);
    if (found == generated.end()) {
      ADD_FAILURE() << label << ": set of " << set[0] << " " << set[1] << " " << set[2]
                    << " not generated";
      continue;
    }
    // In the other classes several representatives may share a set, and only their multiplicities
    // must add up.
    if (single_representative) {
      EXPECT_EQ(found->second.times, 1) << label << ": set of " << set[0] << " " << set[1]
                                        << " " << set[2] << " generated twice";
    }
    EXPECT_EQ(found->second.multiplicity, points)
        << label << ": multiplicity of " << set[0] << " " << set[1] << " " << set[2];
  }
  // With equal sizes and every expected set found, no set outside the enumeration was generated.
  EXPECT_EQ(generated.size(), expected.size()) << label;
  // Guards against a range so small that the comparison would prove nothing.
  EXPECT_GT(total, 20) << label;
}

TEST(GenerateReflections, EqualBruteForceEnumerationForEveryLaueClassAndLattice) {
  platform::testing::ScratchFolder scratch;
  struct lattice_case {
    const char* symbol;
    std::array<float, 6> cell;
  };
  // The cases cover every Laue class, both monoclinic unique axes, rhombohedral and hexagonal
  // settings of the -3 groups, and P, A, C, I, F and R lattices.
  const lattice_case cases[] = {
      {"P -1", {5.13f, 6.31f, 7.22f, 81.3f, 97.1f, 103.4f}},
      {"P 21/c", {5.31f, 6.72f, 8.13f, 90, 104.3f, 90}},
      {"P 21/b 1 1", {5.31f, 6.72f, 8.13f, 97.2f, 90, 90}},  // unique axis a
      {"P 1 1 21/b", {5.31f, 6.72f, 8.13f, 90, 90, 112.5f}},  // unique axis c
      {"C 2/c", {9.71f, 8.93f, 5.27f, 90, 105.6f, 90}},
      {"A 2/a", {5.27f, 9.71f, 8.93f, 90, 105.6f, 90}},
      {"P n m a", {5.47f, 7.71f, 5.39f, 90, 90, 90}},
      {"C m c m", {3.93f, 11.21f, 4.72f, 90, 90, 90}},
      {"I m m a", {5.51f, 7.79f, 5.53f, 90, 90, 90}},
      {"F d d d", {8.23f, 10.37f, 12.61f, 90, 90, 90}},
      {"P 4/m", {4.13f, 4.13f, 6.37f, 90, 90, 90}},
      {"P 42/n m c", {4.13f, 4.13f, 6.37f, 90, 90, 90}},
      {"I 41/a m d", {3.78f, 3.78f, 9.51f, 90, 90, 90}},
      {"I 41/a", {5.24f, 5.24f, 11.37f, 90, 90, 90}},
      {"R -3 R", {5.47f, 5.47f, 5.47f, 56.1f, 56.1f, 56.1f}},
      {"R -3 m R", {5.47f, 5.47f, 5.47f, 56.1f, 56.1f, 56.1f}},
      {"P -3", {5.03f, 5.03f, 5.51f, 90, 90, 120}},
      {"R -3", {4.97f, 4.97f, 13.71f, 90, 90, 120}},
      {"P -3 m 1", {4.03f, 4.03f, 6.57f, 90, 90, 120}},
      {"R -3 c", {4.76f, 4.76f, 12.99f, 90, 90, 120}},
      {"P -3 1 m", {5.23f, 5.23f, 4.41f, 90, 90, 120}},
      {"P 6/m", {6.37f, 6.37f, 4.11f, 90, 90, 120}},
      {"P 63/m m c", {3.21f, 3.21f, 5.21f, 90, 90, 120}},
      {"P a 3", {5.42f, 5.42f, 5.42f, 90, 90, 90}},
      {"I a 3", {9.41f, 9.41f, 9.41f, 90, 90, 90}},
      {"P m 3 m", {4.01f, 4.01f, 4.01f, 90, 90, 90}},
      {"I m 3 m", {3.31f, 3.31f, 3.31f, 90, 90, 90}},
      {"F d 3 m", {8.09f, 8.09f, 8.09f, 90, 90, 90}},
      {"F m 3 m", {5.64f, 5.64f, 5.64f, 90, 90, 90}},
  };
  for (const lattice_case& c : cases) {
    auto job = fresh_reflection_job();
    set_phase(*job, 1, c.symbol, c.cell);
    // The second argument is the table's capacity; the stop test passes 40 there.
    generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 0);
    expect_fundamentals_match_enumeration(*job, c.symbol);
  }
}

TEST(GenerateReflections, HalfIntegerPropagationVectorGivesEverySatelliteOnce) {
  platform::testing::ScratchFolder scratch;
  auto job = fresh_reflection_job();
  set_phase(*job, 1, "P -1", {5.13f, 6.31f, 7.22f, 81.3f, 97.1f, 103.4f});
  job->pattern_control[1].Thmax = 70;
  job->phase_control[1].Nvk = 1;
  // k = (0, 0, 1/2) is its own opposite modulo a lattice vector, so the +k and -k satellites
  // coincide.
  job->propagation_vectors[1].components[1] = {0, 0, 0, 0.5f};
  generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 0);

  // Satellites as doubled indices (h, k, 2l + 1), a pair +v/-v counted once.
  auto pair_of = [](hkl v) { return std::min(v, hkl{-v[0], -v[1], -v[2]}); };
  const pattern_control_record& pc = job->pattern_control[1];
  std::map<hkl, int> expected;
  // Doubled l runs over odd values only, so each point is (h, k, l2/2) with a half-integer third
  // index.
  for (int h = -12; h <= 12; ++h)
    for (int k = -12; k <= 12; ++k)
      for (int l2 = -25; l2 <= 25; l2 += 2) {
        const double tt = bragg_two_theta(q_of(*job, {double(h), double(k), l2 / 2.0}), pc.lambda1);
        // Only satellites at least 1e-3 inside the range are expected; a generated satellite
        // outside that set fails the lookup below.
        if (tt >= pc.Thmin + 1e-3 && tt <= pc.Thmax - 1e-3) expected[pair_of({h, k, l2})] = 0;
      }
  const reflection_table& t = job->reflections[1];
  int fundamentals = 0;
  for (int i = 0; i < job->phase_pattern_control[1].phase_reflection_count[1]; ++i) {
    const reflection_code_fields f = unpack_reflection_code(t.reflection_code[i]);
    if (t.reflection_kvector[i] == 0) {
      ++fundamentals;
      continue;
    }
    ASSERT_EQ(t.reflection_kvector[i], 1);
    // A stored satellite h, k, l lies at l + 1/2, doubled to 2l + 1 to match the enumeration's
    // keys.
    const hkl v{f.h, f.k, 2 * f.l + 1};
    const double tt = bragg_two_theta(q_of(*job, {double(f.h), double(f.k), f.l + 0.5}), pc.lambda1);
    EXPECT_NEAR(t.reflection_peak[i][1], tt, 1e-6 * tt);
    const auto found = expected.find(pair_of(v));
    ASSERT_NE(found, expected.end()) << f.h << " " << f.k << " " << f.l << "+k outside the range";
    ++found->second;
  }
  // Fundamentals are generated alongside the satellites here.
  EXPECT_GT(fundamentals, 50);
  EXPECT_GT(expected.size(), 50u);
  // Exactly once per pair: neither the +k copy nor the -k copy is stored twice.
  for (const auto& [v, times] : expected)
    EXPECT_EQ(times, 1) << "satellite " << v[0] << " " << v[1] << " " << v[2] << "/2";
}

// The origin satellite k counts -k as well when k is its own opposite or the opposite vectors
// are listed ("[-K]", where the origin satellite of -k is then not stored again); every other
// satellite keeps the multiplicity of its parent's Laue class (2 in -1).
TEST(GenerateReflections, OriginSatelliteCountsTheOppositeVectorOnce) {
  platform::testing::ScratchFolder scratch;
  // Each k whose components are all 0 or 1/2 is its own opposite, so its origin satellite counts
  // 2. (0.25, 0.5, 0.25) and (0.5, 0.3, 0) are not, so they count 1 unless -k is listed.
  const struct {
    std::array<float, 3> k;
    bool opposites_listed;
    int origin_multiplicity;
  } cases[] = {
      {{0.5f, 0.5f, 0.5f}, false, 2},  {{0.5f, 0, 0}, false, 2},
      {{0, 0.5f, 0.5f}, false, 2},     {{0.5f, 0.5f, 0.5f}, true, 2},
      {{0.25f, 0.5f, 0.25f}, true, 2}, {{0.25f, 0.5f, 0.25f}, false, 1},
      {{0.5f, 0.3f, 0}, false, 1},
  };
  for (const auto& c : cases) {
    auto job = fresh_reflection_job();
    set_phase(*job, 1, "P -1", {5.13f, 6.31f, 7.22f, 81.3f, 97.1f, 103.4f});
    job->pattern_control[1].Thmax = 60;
    // Irf -1 generates satellites only, so no fundamental 000 reflection competes with the origin
    // satellite.
    job->phase_pattern_control[1].Irf[1] = -1;
    auto& vectors = job->propagation_vectors[1].components;
    vectors[1] = {0, c.k[0], c.k[1], c.k[2]};
    job->phase_control[1].Nvk = 1;
    job->phase_pm_kvectors[1] = c.opposites_listed ? "Y" : "N";
    if (c.opposites_listed) {
      // -k is listed as the second vector; its own origin satellite must not be stored again.
      vectors[2] = {0, -c.k[0], -c.k[1], -c.k[2]};
      job->phase_control[1].Nvk = 2;
    }
    generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 0);
    const std::string label = std::to_string(c.k[0]) + " " + std::to_string(c.k[1]) + " " +
                              std::to_string(c.k[2]) + (c.opposites_listed ? " [-K]" : "");
    const reflection_table& t = job->reflections[1];
    int origins = 0;
    for (int i = 0; i < job->phase_pattern_control[1].phase_reflection_count[1]; ++i) {
      const reflection_code_fields f = unpack_reflection_code(t.reflection_code[i]);
      if (f.h == 0 && f.k == 0 && f.l == 0) {
        ++origins;
        EXPECT_EQ(t.reflection_kvector[i], 1) << label;
        EXPECT_EQ(t.reflection_multiplicity[i], c.origin_multiplicity) << label;
      } else {
        // Every other satellite in -1 has multiplicity 2, H and -H.
        EXPECT_EQ(t.reflection_multiplicity[i], 2) << label;
      }
    }
    // One origin satellite in total, even with two vectors listed.
    EXPECT_EQ(origins, 1) << label;
  }
}

TEST(GenerateReflections, SatellitesOnlyWithIrfMinusOne) {
  platform::testing::ScratchFolder scratch;
  auto job = fresh_reflection_job();
  set_phase(*job, 1, "P m m m", {4.1f, 5.2f, 6.3f, 90, 90, 90});
  job->phase_control[1].Nvk = 1;
  job->propagation_vectors[1].components[1] = {0, 0, 0, 0.5f};
  // With Irf -1 only satellites remain, so no entry may have k-vector 0.
  job->phase_pattern_control[1].Irf[1] = -1;
  generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 0);
  const int count = job->phase_pattern_control[1].phase_reflection_count[1];
  ASSERT_GT(count, 10);
  for (int i = 0; i < count; ++i) EXPECT_EQ(job->reflections[1].reflection_kvector[i], 1);
}

TEST(GenerateReflections, WavelengthCountAndSecondWavelengthPositions) {
  platform::testing::ScratchFolder scratch;
  struct wavelength_case {
    float lambda2;
    bool two_entries;
  };
  // A second wavelength within 5e-7 of the first, or one as small as 0.0005, adds no entries;
  // 1.5444 adds entries at second positions.
  const wavelength_case cases[] = {{1.5406f + 5e-7f, false}, {0.0005f, false}, {1.5444f, true}};
  for (const wavelength_case& c : cases) {
    auto job = fresh_reflection_job();
    set_phase(*job, 1, "F m 3 m", {5.64f, 5.64f, 5.64f, 90, 90, 90});
    job->pattern_control[1].Lambda2 = c.lambda2;
    generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 0);
    const reflection_table& t = job->reflections[1];
    int second = 0;
    for (int i = 0; i < job->phase_pattern_control[1].phase_reflection_count[1]; ++i) {
      const reflection_code_fields f = unpack_reflection_code(t.reflection_code[i]);
      if (f.wavelength == 2) ++second;
      // Each entry's position follows Bragg's law for its own wavelength, 1.5406 for the first.
      const float lambda = f.wavelength == 2 ? c.lambda2 : 1.5406f;
      const double tt = bragg_two_theta(q_of(*job, {double(f.h), double(f.k), double(f.l)}), lambda);
      EXPECT_NEAR(t.reflection_peak[i][1], tt, 1e-6 * tt) << c.lambda2;
    }
    EXPECT_EQ(second > 0, c.two_entries) << c.lambda2;
  }
}

TEST(GenerateReflections, TimeOfFlightAndEnergyPositions) {
  platform::testing::ScratchFolder scratch;
  struct kind_case {
    int uni;
    float dtt1, thmin, thmax;
  };
  // Time of flight: t = Dtt1 d (microseconds); energy: E = StE1 / d (keV), StE1 = hc / (2 sin theta).
  const kind_case cases[] = {{1, 5000.0f, 4000.0f, 20000.0f}, {2, 6.19921f / 0.5f, 8.0f, 60.0f}};
  for (const kind_case& c : cases) {
    auto job = fresh_reflection_job();
    set_phase(*job, 1, "P 63/m m c", {3.21f, 3.21f, 5.21f, 90, 90, 120});
    pattern_control_record& pc = job->pattern_control[1];
    pc.Uni = c.uni;
    // Both wavelengths are 1, so the positions depend only on Dtt1 and d.
    pc.lambda1 = pc.Lambda2 = 1;
    pc.Dtt1 = c.dtt1;
    pc.Thmin = c.thmin;
    pc.Thmax = c.thmax;
    // This 1.2 appears as a factor in the time-of-flight value of column 2 checked below.
    job->global_parameters[26][1] = 1.2f;
    if (c.uni == 1) {
      job->phase_pattern_control[1].Npr[1] = 10;
      job->profile_parameters[1][48][1] = 1;  // Gam-0
    }
    generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 0);
    const reflection_table& t = job->reflections[1];
    const int count = job->phase_pattern_control[1].phase_reflection_count[1];
    ASSERT_GT(count, 10) << c.uni;
    for (int i = 0; i < count; ++i) {
      const reflection_code_fields f = unpack_reflection_code(t.reflection_code[i]);
      const double d = 1 / std::sqrt(q_of(*job, {double(f.h), double(f.k), double(f.l)}));
      // Time of flight grows with d and energy falls with it. For example, d = 2 gives 10000
      // microseconds, or 6.19921 keV with Dtt1 = 12.39842.
      const double x = c.uni == 1 ? c.dtt1 * d : c.dtt1 / d;
      EXPECT_NEAR(t.reflection_peak[i][1], x, 1e-6 * x) << c.uni;
      EXPECT_GE(x, c.thmin);
      EXPECT_LE(x, c.thmax);
      // Column 2 must hold 0.5 d^4 times 1.2 for time of flight, and d^2 for energy.
      const double lorentz = c.uni == 1 ? 0.5 * d * d * d * d * 1.2 : d * d;
      EXPECT_NEAR(t.reflection_peak[i][2], lorentz, 1e-5 * lorentz) << c.uni;
      // Column 0 must be positive for both kinds of data.
      EXPECT_GT(t.reflection_peak[i][0], 0.0f);
    }
  }
}

// A large negative Dtt1 (refused when the control file is read) gives a range of huge index
// boxes whose candidates are never placed: the box is clipped to the packed code's indices, so
// the generation ends, with no reflection.
TEST(GenerateReflections, IndexBoxOfAnUnplaceableRangeStaysWithinThePackedCode) {
  platform::testing::ScratchFolder scratch;
  auto job = fresh_reflection_job();
  set_phase(*job, 1, "P 63/m m c", {3.21f, 3.21f, 5.21f, 90, 90, 120});
  pattern_control_record& pc = job->pattern_control[1];
  pc.Uni = 1;
  pc.lambda1 = pc.Lambda2 = 1;
  // With Dtt1 negative every t = Dtt1 d is negative, so no candidate can fall between 1000 and
  // 20000.
  pc.Dtt1 = -1.2e6f;
  pc.Thmin = 1000.0f;
  pc.Thmax = 20000.0f;
  job->global_parameters[26][1] = 1.2f;
  job->phase_pattern_control[1].Npr[1] = 10;
  job->profile_parameters[1][48][1] = 1;
  generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 0);
  EXPECT_EQ(job->phase_pattern_control[1].phase_reflection_count[1], 0);
}

TEST(GenerateReflections, SecondPhaseBlockFollowsTheFirst) {
  platform::testing::ScratchFolder scratch;
  auto job = fresh_reflection_job();
  set_phase(*job, 1, "F m 3 m", {5.64f, 5.64f, 5.64f, 90, 90, 90});
  generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 0);
  const int first = job->phase_pattern_control[1].phase_reflection_count[1];
  set_phase(*job, 2, "I m 3 m", {3.31f, 3.31f, 3.31f, 90, 90, 90});
  // The second phase's reflections follow the first block in the same table.
  generate_reflections(*job, 1, IRS, 2, 0, 0, 0, 0);
  const int second = job->phase_pattern_control[2].phase_reflection_count[1];
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  const reflection_table& t = job->reflections[1];
  for (int i = 0; i < first + second; ++i)
    EXPECT_EQ(unpack_reflection_code(t.reflection_code[i]).phase, i < first ? 1 : 2);
  // The first block ends at a higher angle than the second begins, so each block is sorted on its
  // own rather than merged with the other.
  EXPECT_GT(t.reflection_peak[first - 1][1], t.reflection_peak[first][1]);  // two sorted blocks
}

TEST(GenerateReflections, SelectionRuleOfPref1KeepsTheChosenRow) {
  platform::testing::ScratchFolder scratch;
  auto job = fresh_reflection_job();
  set_phase(*job, 1, "P m m m", {4.1f, 5.2f, 6.3f, 90, 90, 90});
  // Pr holds (0, 0, 1) at indices 1 to 3 after a leading 0; with 100 as the last argument, only
  // 00l reflections remain.
  job->phase_pattern_control[1].Pr[1] = {0, 0, 0, 1, 0};
  generate_reflections(*job, 1, IRS, 1, 0, 0, 0, 100);
  const int count = job->phase_pattern_control[1].phase_reflection_count[1];
  ASSERT_GT(count, 3);
  for (int i = 0; i < count; ++i) {
    const reflection_code_fields f = unpack_reflection_code(job->reflections[1].reflection_code[i]);
    EXPECT_EQ(f.h, 0);
    EXPECT_EQ(f.k, 0);
  }
}

// Each case must stop the program with the stop box's text.
TEST(GenerateReflections, StopsOnBadInput) {
  platform::testing::ScratchFolder scratch;
  struct stop_case {
    const char* label;
    std::array<float, 6> cell;
    float w;
    int capacity;
    const char* stop_text;
  };
  // An edge of 160 needs indices the packed code cannot hold; a current_w of -1 makes the squared
  // width negative; a capacity of 40 is too small for the reflections of this range.
  const stop_case cases[] = {
      {"index beyond the packed code", {160, 5, 5, 90, 90, 90}, 0.01f, IRS,
       " Reflection indices outside the packed code's range"},
      {"negative squared width", {4.1f, 5.2f, 6.3f, 90, 90, 90}, -1.0f, IRS, " Square of FWHM <0"},
      {"capacity", {4.1f, 5.2f, 6.3f, 90, 90, 90}, 0.01f, 40, " Too many reflections"},
  };
  for (const stop_case& c : cases) {
    auto job = fresh_reflection_job();
    set_phase(*job, 1, "P m m m", c.cell);
    job->pattern_control[1].current_w[1] = c.w;
    // Queues a scripted answer for the message box, carrying the expected stop text.
    platform::queue_script_line(std::string("message \"") + c.stop_text + "\" ok");
    try {
      generate_reflections(*job, 1, c.capacity, 1, 0, 0, 0, 0);
      ADD_FAILURE() << c.label << ": no stop";
    } catch (const platform::FatalStop& stop) {
      // what() must return the stop text exactly.
      EXPECT_STREQ(stop.what(), c.stop_text) << c.label;
    }
  }
}

}  // namespace
}  // namespace refine::engine
