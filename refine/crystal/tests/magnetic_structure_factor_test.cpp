// Tests of the magnetic structure factor: the perpendicular component in oblique cells, a
// collinear antiferromagnet by hand, magnetic rotations, the atom and vector selections, the
// once-per-cycle reduction of magnetic phases, and every derivative against finite differences.
#include "refine/crystal/magnetic_structure_factor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "refine/crystal/tests/magnetic_test_support.h"

namespace {

using refine::testing::cartesian_cell;
using refine::testing::magnetic_fixture;

constexpr float kP = refine::crystal::kMagneticLength;

TEST(MagneticStructureFactor, MomentAlongTheScatteringVectorContributesNothing) {
  const std::array<float, 6> cells[] = {
      {5, 5, 5, 90, 90, 90}, {5.2f, 6.1f, 7.3f, 90, 104.5f, 90}, {5.2f, 6.1f, 7.3f, 78, 104.5f, 111}};
  const std::array<float, 3> reflections[] = {{1, 0, 0}, {0, 0, 1}, {1, -2, 3}};
  for (const auto& cell : cells) {
    const cartesian_cell frame(cell);
    for (const auto& hkl : reflections) {
      const auto q = frame.scattering_vector(hkl);
      const auto along = frame.unit_axis_components(q);
      const float norm = std::sqrt(static_cast<float>(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]));
      // The same moment of 2 Bohr magnetons by components (kind 1) and by length and angles (-1).
      const auto angles = refine::testing::spherical_angles(q);
      for (int jbt : {1, -1, 10, -10}) {
        magnetic_fixture f;
        f.cell = cell;
        f.Jbt = jbt;
        std::array<float, 6> moment = {2 * along[0] / norm, 2 * along[1] / norm,
                                       2 * along[2] / norm, 0, 0, 0};
        if (jbt < 0) moment = {2, angles[0], angles[1], 0, 0, 0};
        f.add_atom({0.1f, 0.2f, 0.3f}, moment);
        EXPECT_NEAR(f.f2(hkl), 0.0f, 1e-5f)
            << "Jbt " << jbt << " cell " << cell[3] << ' ' << cell[4] << ' ' << cell[5] << " hkl "
            << hkl[0] << hkl[1] << hkl[2];
        // The same length perpendicular to Q scatters fully: along c* x Q or a x Q.
        const std::array<double, 3> axis = std::abs(q[0]) + std::abs(q[1]) < 1e-9
                                               ? std::array<double, 3>{1, 0, 0}
                                               : std::array<double, 3>{0, 0, 1};
        std::array<double, 3> normal = {axis[1] * q[2] - axis[2] * q[1],
                                        axis[2] * q[0] - axis[0] * q[2],
                                        axis[0] * q[1] - axis[1] * q[0]};
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] +
                                        normal[2] * normal[2]);
        for (double& v : normal) v *= 2.0 / length;
        const auto across = frame.unit_axis_components(normal);
        const auto across_angles = refine::testing::spherical_angles(normal);
        f.atoms[0].parameters[5] = jbt > 0 ? across[0] : 2.0f;
        f.atoms[0].parameters[6] = jbt > 0 ? across[1] : across_angles[0];
        f.atoms[0].parameters[7] = jbt > 0 ? across[2] : across_angles[1];
        EXPECT_NEAR(f.f2(hkl), 4 * kP * kP, 1e-4f) << "Jbt " << jbt;
      }
    }
  }
}

TEST(MagneticStructureFactor, CollinearAntiferromagnetWithHalfPropagationVector) {
  // Tetragonal a = 4, c = 6, moments of 3 Bohr magnetons along c, k = (1/2, 0, 0), form factor
  // 1. One atom: F^2 = (0.2696 x 3)^2 (1 - cos^2 of the angle between Q and c); for
  // H = (1/2, 0, 1), cos^2 = (1/36) / (1/64 + 1/36) = 0.64. A second atom at (0, 1/2, 0) with
  // the magnetic phase 1/2 makes a C-type arrangement: (1/2, 1, 0) four times, (1/2, 0, 0) none.
  const float one = (kP * 3) * (kP * 3);
  const struct {
    std::array<float, 3> hkl;
    bool second_atom;
    int Hel, self_opposite;
    float expected;
  } cases[] = {
      {{0.5f, 0, 0}, false, 0, 1, one},
      {{0.5f, 0, 1}, false, 0, 1, one * 0.36f},
      {{0.5f, 0, 1}, false, 1, 1, one * 0.36f * 0.25f},  // Hel 1 halves the amplitude
      {{0.5f, 0, 1}, false, 0, 0, one * 0.36f * 0.25f},  // so does a vector not its own opposite
      {{0.5f, 1, 0}, true, 0, 1, 4 * one},
      {{0.5f, 0, 0}, true, 0, 1, 0.0f},
      {{0.5f, 0, 2}, true, 0, 1, 0.0f},
  };
  for (const auto& c : cases) {
    magnetic_fixture f;
    f.Nvk = 1;
    f.Hel = c.Hel;
    f.self_opposite[1] = c.self_opposite;
    f.add_atom({0, 0, 0}, {0, 0, 3, 0, 0, 0});
    if (c.second_atom) f.add_atom({0, 0.5f, 0}, {0, 0, 3, 0, 0, 0}).parameters[11] = 0.5f;
    EXPECT_NEAR(f.f2(c.hkl, 1), c.expected, 1e-5f)
        << c.hkl[0] << ' ' << c.hkl[1] << ' ' << c.hkl[2] << " second atom " << c.second_atom;
  }
}

TEST(MagneticStructureFactor, MagneticRotationsOfTheOperators) {
  // Operators x, y, z and -x, -y, -z; an atom at (0.1, 0, 0) with a moment along c and
  // H = (1.5, 0, 0): with the moment kept by the inversion F^2 = (2 p cos phi)^2, with the
  // moment reversed (2 p sin phi)^2, phi = 2 pi 0.15. A centric phase listing only the identity
  // doubles the cosine sum.
  const float phi = 2 * 3.14159265f * 0.15f;
  const struct {
    int operators, magnetic_rotation, cen;
    float expected;
  } cases[] = {
      {2, 1, 1, 4 * kP * kP * std::cos(phi) * std::cos(phi)},
      {2, -1, 1, 4 * kP * kP * std::sin(phi) * std::sin(phi)},
      {1, 1, 2, 4 * kP * kP * std::cos(phi) * std::cos(phi)},
  };
  for (const auto& c : cases) {
    magnetic_fixture f;
    f.cell = {5, 5, 5, 90, 90, 90};
    f.symmetry.Cen = c.cen;
    if (c.operators == 2) f.set_operator(2, -1, {0, 0, 0}, c.magnetic_rotation);
    f.add_atom({0.1f, 0, 0}, {0, 0, 1, 0, 0, 0});
    EXPECT_NEAR(f.f2({1.5f, 0, 0}), c.expected, 1e-5f) << c.operators << ' ' << c.magnetic_rotation;
  }
}

TEST(MagneticStructureFactor, CentricKindTenHalvesTheWeightUnlessTheCentreReversesTime) {
  // One atom at the origin with a real and an imaginary moment, both perpendicular to H.
  const struct {
    int jbt, time_reversal;
    float expected;  // in units of p^2
  } cases[] = {
      {1, 1, 4 * 4},  // Sc = 2 Mr, imaginary part ignored: (2 x 2)^2
      {10, 1, 2 * 2},  // the weight halved
      {10, -1, 2 * 2 + 3 * 3},  // acentric: |Mr|^2 + |Mi|^2
  };
  for (const auto& c : cases) {
    magnetic_fixture f;
    f.Jbt = c.jbt;
    f.symmetry.Cen = 2;
    f.symmetry.operator_time_reversal[1] = c.time_reversal;
    f.add_atom({0, 0, 0}, {0, 2, 0, 0, 0, 3});
    EXPECT_NEAR(f.f2({1, 0, 0}), c.expected * kP * kP, 1e-5f) << c.jbt << ' ' << c.time_reversal;
  }
}

TEST(MagneticStructureFactor, AtomsServeTheirSelectedVectors) {
  const struct {
    int n_t, vek;
    bool pm;
    int nvk, kv;
    bool served;
  } cases[] = {
      {0, 0, false, 0, 0, false}, {2, 0, false, 0, 0, false},  // not magnetic
      {1, 0, false, 3, 2, true},  {3, 0, false, 0, 0, true},
      {1, 2, false, 3, 2, true},  {1, 2, false, 3, 3, false},  {1, 2, false, 3, 0, false},
      {1, -2, true, 6, 2, true},  {1, -2, true, 6, 5, true},   {1, -2, true, 6, 3, false},
      {1, -2, false, 3, 2, true}, {1, -2, false, 3, 3, true},  {1, -2, false, 3, 4, false},
  };
  for (const auto& c : cases) {
    magnetic_fixture f;
    f.Nvk = c.nvk;
    f.pm_kvectors = c.pm;
    refine::crystal::atom_record& a = f.add_atom({0, 0, 0}, {1, 0, 0, 0, 0, 0});
    a.attributes[refine::crystal::kAttributeNt] = c.n_t;
    a.attributes[refine::crystal::kAttributeVek] = c.vek;
    EXPECT_EQ(f.f2({0, 1, 0}, c.kv) > 0.0f, c.served)
        << "N_t " << c.n_t << " Vek " << c.vek << " Nvk " << c.nvk << " kv " << c.kv;
  }
}

TEST(MagneticStructureFactor, RefinedMagneticPhasesLoseTheirIntegerPartOncePerCycle) {
  magnetic_fixture f;
  f.add_atom({0, 0, 0}, {1, 0, 0, 0, 0, 0}).parameters[11] = 2.25f;
  f.atoms[0].parameter_numbers[11] = 1;
  f.add_atom({0.5f, 0, 0}, {1, 0, 0, 0, 0, 0}).parameters[11] = -1.3f;
  f.atoms[1].parameter_numbers[11] = 2;
  f.add_atom({0, 0.5f, 0}, {1, 0, 0, 0, 0, 0}).parameters[11] = 1.5f;  // fixed
  f.cycle_flag = 0.0f;
  f.f2({0, 1, 0});
  EXPECT_FLOAT_EQ(f.atoms[0].parameters[11], 0.25f);
  EXPECT_NEAR(f.atoms[1].parameters[11], -0.3f, 1e-6f);
  EXPECT_FLOAT_EQ(f.atoms[2].parameters[11], 1.5f);
  EXPECT_EQ(f.cycle_flag, 1.0f);
  f.atoms[0].parameters[11] = 3.5f;  // not reduced again within the cycle
  f.f2({0, 1, 0});
  EXPECT_FLOAT_EQ(f.atoms[0].parameters[11], 3.5f);
}

TEST(MagneticStructureFactor, NoDerivativesWithoutRefinedParametersOrInTheSearch) {
  for (int cry : {0, 2}) {
    magnetic_fixture f;
    f.context.refined_parameters = cry == 0 ? 0 : 64;
    f.context.cry = cry;
    f.add_atom({0.1f, 0, 0}, {1, 0, 0, 0, 0, 0}).parameter_numbers[0] = 1;
    f.f2({0, 1, 1});
    EXPECT_EQ(f.derivatives[0], 0.0f) << cry;
  }
}

// A phase of two atoms with betas, two operators with magnetic rotations and phases in a
// triclinic cell, every slot 1-12 refined with parameter number 12 (atom - 1) + slot.
magnetic_fixture derivative_phase(int jbt, int cen, bool pm, int time_reversal) {
  magnetic_fixture f({0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f});
  f.cell = {5.2f, 6.1f, 7.3f, 78, 104.5f, 111};
  f.Jbt = jbt;
  f.symmetry.Cen = cen;
  f.symmetry.operator_time_reversal[2] = time_reversal;
  f.Nvk = pm ? 2 : 1;
  f.pm_kvectors = pm;
  f.set_operator(2, -3, {0.5f, 0, 0.25f}, 5, 0.125f);
  const bool spherical = jbt < 0;
  f.add_atom({0.11f, 0.23f, 0.37f}, spherical ? std::array<float, 6>{2.1f, 35, 60, 1.3f, 120, 75}
                                              : std::array<float, 6>{1.2f, -0.7f, 2.1f, 0.4f, 1.1f, -0.6f});
  f.add_atom({0.61f, 0.05f, 0.82f}, spherical ? std::array<float, 6>{1.7f, -50, 110, 0.9f, 20, 40}
                                              : std::array<float, 6>{-0.8f, 1.5f, 0.3f, 0.9f, -0.2f, 0.7f});
  for (int a = 0; a < 2; ++a) {
    auto& x = f.atoms[a].parameters;
    x[3] = 0.6f + 0.3f * a;
    x[4] = 0.9f - 0.2f * a;
    x[11] = 0.15f + 0.3f * a;
    x[12] = 0.004f, x[13] = 0.003f, x[14] = 0.002f, x[15] = 0.001f;
    for (int j = 1; j <= 12; ++j) {
      f.atoms[a].parameter_numbers[j - 1] = 12 * a + j;
      f.atoms[a].codes[j - 1] = 1.0f;
    }
  }
  f.atoms[1].codes[4] = -0.5f;  // Occ of the second atom enters at minus half its derivative
  return f;
}

TEST(MagneticStructureFactor, SatelliteOfTheOppositeVectorIsTheConjugate) {
  // A real moment density scatters alike at Q and -Q: the satellite -H - k of the added vector
  // -k (kv 2) has the intensity of H + k (kv 1), imaginary moments and magnetic phases included.
  for (int jbt : {1, -1}) {
    magnetic_fixture f = derivative_phase(jbt, 1, true, 1);
    const std::array<float, 3> hkl = {1.5f, -1, 2};
    const float plus = f.f2(hkl, 1);
    EXPECT_NEAR(f.f2({-hkl[0], -hkl[1], -hkl[2]}, 2), plus, 1e-5f * (1 + plus)) << jbt;
    EXPECT_GT(std::abs(f.f2({-hkl[0], -hkl[1], -hkl[2]}, 1) - plus), 1e-3f * plus) << jbt;
  }
}

TEST(MagneticStructureFactor, DerivativesMatchFiniteDifferences) {
  const struct {
    int jbt, cen;
    bool pm;
    int kv, time_reversal;
  } cases[] = {
      {1, 1, false, 1, 1},  {1, 1, true, 2, 1},  {-1, 1, false, 1, 1}, {-1, 1, true, 2, 1},
      {1, 2, false, 1, 1},  {-10, 2, true, 2, 1}, {10, 2, false, 1, -1}, {-10, 1, true, 0, 1},
  };
  const std::array<float, 3> hkl = {1.5f, -1, 2};
  for (const auto& c : cases) {
    magnetic_fixture f = derivative_phase(c.jbt, c.cen, c.pm, c.time_reversal);
    f.f2(hkl, c.kv);
    const std::vector<float> analytic = f.derivatives;
    for (int a = 0; a < 2; ++a) {
      for (int j = 1; j <= 12; ++j) {
        const bool angle = c.jbt < 0 && j >= 6 && j <= 11 && j != 6 && j != 9;
        const float step = angle ? 0.05f : (j == 4 ? 0.01f : 1e-3f);
        float& value = f.atoms[a].parameters[j - 1];
        const float saved = value;
        value = saved + step;
        const float up = f.f2(hkl, c.kv);
        value = saved - step;
        const float down = f.f2(hkl, c.kv);
        value = saved;
        const float numeric = f.atoms[a].codes[j - 1] * (up - down) / (2 * step);
        EXPECT_NEAR(analytic[12 * a + j - 1], numeric, 2e-3f * (1.0f + std::abs(numeric)))
            << "Jbt " << c.jbt << " Cen " << c.cen << " pm " << c.pm << " atom " << a + 1
            << " slot " << j;
      }
    }
  }
}

}  // namespace
