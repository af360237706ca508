// Tests of the conical magnetic structure factor: orientation factors, the collinear and helical
// limits against the general magnetic structure factor in oblique cells, the once-per-cycle cone
// axis and phase reduction, derivatives against finite differences, and the listing comments.
#include "refine/crystal/conical_structure_factor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "refine/crystal/tests/magnetic_test_support.h"

namespace {

using refine::testing::cartesian_cell;
using refine::testing::kRadians;
using refine::testing::magnetic_fixture;

constexpr float kP = refine::crystal::kMagneticLength;

// A conical phase on the magnetic fixture: atoms with P6 moment, P7 half-cone angle, P8 phase,
// and the cone axis (P9 Phi, P10 Theta) on the first atom.
struct conical_fixture : magnetic_fixture {
  refine::crystal::cone_axis_vectors axis{};

  conical_fixture() { Jbt = 5; }
  refine::crystal::atom_record& add_conical_atom(std::array<float, 3> xyz, float moment, float cone,
                                                 float phase, float phi = 0, float theta = 0) {
    refine::crystal::atom_record& a = add_atom(xyz);
    auto& p = a.parameters;
    p[5] = moment, p[6] = cone, p[7] = phase, p[8] = phi, p[9] = theta;
    return a;
  }
  float conical_f2(std::array<int, 3> hkl_int, int kv = 0, std::array<float, 3> k = {}) {
    cycle_flag = 0.0f;  // every call takes the cone axis afresh
    table.reflection_kvector[0] = kv;
    const std::array<float, 3> hkl = {hkl_int[0] + k[0], hkl_int[1] + k[1], hkl_int[2] + k[2]};
    return refine::crystal::calc_conical_magnetic_structure_factor(
        context, view(), axis, table, 1, hkl_int, hkl, cartesian_cell(cell).s2(hkl));
  }
};

TEST(ConicalStructureFactor, OrientationOfTheScatteringVectorToTheConeAxis) {
  // One atom at the origin, moment 2, half-cone angle 30, axis along c of a cubic cell.
  const float axial = 2 * std::cos(30 * kRadians) * kP, helical = 2 * std::sin(30 * kRadians) * kP;
  const struct {
    std::array<int, 3> h;
    int kv;
    float expected;
  } cases[] = {
      {{0, 0, 1}, 0, 0.0f},                           // parallel: no fundamental
      {{0, 0, 1}, 1, helical * helical * 0.5f},       // and a satellite of (1 + 1) / 4
      {{1, 0, 0}, 0, axial * axial},                  // perpendicular: q = 1
      {{1, 0, 0}, 1, helical * helical * 0.25f},      // and 1/4
  };
  for (const auto& c : cases) {
    conical_fixture f;
    f.cell = {5, 5, 5, 90, 90, 90};
    f.add_conical_atom({0, 0, 0}, 2, 30, 0);
    EXPECT_NEAR(f.conical_f2(c.h, c.kv), c.expected, 1e-6f) << c.h[0] << c.h[1] << c.h[2] << c.kv;
  }
}

TEST(ConicalStructureFactor, ZeroAndRightConeAngles) {
  for (float cone : {0.0f, 90.0f}) {
    conical_fixture f;
    f.add_conical_atom({0.1f, 0.2f, 0.3f}, 2, cone, 0.2f, 20, 50);
    EXPECT_NEAR(cone == 0 ? f.conical_f2({1, 0, 1}, 1, {0, 0, 0.2f}) : f.conical_f2({1, 0, 1}),
                0.0f, 1e-10f)
        << cone;
  }
}

// The cone axis of (phi, theta) in the Cartesian frame.
std::array<double, 3> axis_vector(float phi, float theta) {
  return {std::sin(theta * kRadians) * std::cos(phi * kRadians),
          std::sin(theta * kRadians) * std::sin(phi * kRadians), std::cos(theta * kRadians)};
}

TEST(ConicalStructureFactor, ReducesToTheCollinearAndHelicalStructures) {
  // Cone angle 0: a ferromagnet along the axis, on the fundamentals. Cone angle 90, one atom: a
  // flat helix whose Fourier component is P6 (v1 + i v2) / 2 with v1, v2 perpendicular to the
  // axis, on the satellites. Both computed by the general magnetic structure factor.
  const std::array<float, 6> cells[] = {
      {5.2f, 6.1f, 7.3f, 90, 104.5f, 90}, {5.2f, 6.1f, 7.3f, 78, 104.5f, 111}};
  const std::array<int, 3> reflections[] = {{1, 0, 0}, {1, -1, 2}, {0, 2, 1}};
  for (const auto& cell : cells) {
    const cartesian_cell frame(cell);
    const float phi = 35, theta = 65;
    const auto u = axis_vector(phi, theta);
    const auto along = frame.unit_axis_components(u);
    // v1 = (u x z) normalised, v2 = u x v1.
    std::array<double, 3> v1 = {u[1], -u[0], 0};
    const double n1 = std::sqrt(v1[0] * v1[0] + v1[1] * v1[1]);
    for (double& v : v1) v /= n1;
    const std::array<double, 3> v2 = {u[1] * v1[2] - u[2] * v1[1], u[2] * v1[0] - u[0] * v1[2],
                                      u[0] * v1[1] - u[1] * v1[0]};
    const auto c1 = frame.unit_axis_components(v1), c2 = frame.unit_axis_components(v2);
    for (const auto& h : reflections) {
      conical_fixture cone;
      cone.cell = cell;
      cone.add_conical_atom({0.1f, 0.2f, 0.3f}, 2.5f, 0, 0, phi, theta).parameters[3] = 0.7f;
      cone.add_conical_atom({0.6f, 0.1f, 0.8f}, 1.5f, 0, 0).parameters[4] = 0.5f;
      magnetic_fixture ferro;
      ferro.cell = cell;
      for (const auto& a : cone.atoms) {
        const float m = a.parameters[5];
        refine::crystal::atom_record& b =
            ferro.add_atom({a.parameters[0], a.parameters[1], a.parameters[2]},
                           {m * along[0], m * along[1], m * along[2], 0, 0, 0});
        b.parameters[3] = a.parameters[3];
        b.parameters[4] = a.parameters[4];
      }
      const std::array<float, 3> hf = {float(h[0]), float(h[1]), float(h[2])};
      const float expected = ferro.f2(hf);
      EXPECT_NEAR(cone.conical_f2(h), expected, 1e-5f * (1 + expected)) << h[0] << h[1] << h[2];

      conical_fixture helix;
      helix.cell = cell;
      helix.add_conical_atom({0, 0, 0}, 2, 90, 0, phi, theta);
      magnetic_fixture fourier;
      fourier.cell = cell;
      fourier.Nvk = 1;  // k not its own opposite: the amplitude is halved
      fourier.add_atom({0, 0, 0}, {2 * c1[0], 2 * c1[1], 2 * c1[2], 2 * c2[0], 2 * c2[1], 2 * c2[2]});
      const std::array<float, 3> k = {0.13f, 0, 0.21f};
      const std::array<float, 3> hk = {hf[0] + k[0], hf[1] + k[1], hf[2] + k[2]};
      const float helical = fourier.f2(hk, 1);
      EXPECT_NEAR(helix.conical_f2(h, 1, k), helical, 1e-5f * (1 + helical)) << h[0] << h[1] << h[2];
    }
  }
}

TEST(ConicalStructureFactor, SatelliteOfTheOppositeVectorIsTheConjugate) {
  conical_fixture f;
  f.Nvk = 2;
  f.pm_kvectors = true;
  f.add_conical_atom({0.1f, 0.2f, 0.3f}, 2, 40, 0.15f, 30, 60);
  f.add_conical_atom({0.6f, 0.1f, 0.8f}, 1.5f, 60, 0.4f);
  const std::array<float, 3> k = {0.1f, 0.2f, 0}, minus_k = {-0.1f, -0.2f, 0};
  const float plus = f.conical_f2({1, -1, 2}, 1, k);
  EXPECT_NEAR(f.conical_f2({-1, 1, -2}, 2, minus_k), plus, 1e-6f);
  EXPECT_GT(std::abs(f.conical_f2({-1, 1, -2}, 1, minus_k) - plus), 1e-3f * plus);
}

TEST(ConicalStructureFactor, ConeAxisAndPhasesOnceACycleFromTheFirstAtom) {
  conical_fixture f;
  f.add_conical_atom({0, 0, 0}, 2, 40, 1.75f, 0, 0).parameter_numbers[7] = 1;
  f.add_conical_atom({0.5f, 0.5f, 0}, 2, 40, 0.25f, 80, 70).parameter_numbers[8] = 2;
  f.atoms[1].parameter_numbers[9] = 3;
  const float first = f.conical_f2({1, 1, 0}, 1, {0, 0, 0.3f});
  EXPECT_FLOAT_EQ(f.atoms[0].parameters[7], 0.75f);
  EXPECT_EQ(f.cycle_flag, 1.0f);
  // P9 and P10 of the second atom are neither used nor routed.
  EXPECT_EQ(f.derivatives[1], 0.0f);
  EXPECT_EQ(f.derivatives[2], 0.0f);
  f.atoms[1].parameters[8] = 10;
  f.atoms[1].parameters[9] = 20;
  EXPECT_FLOAT_EQ(f.conical_f2({1, 1, 0}, 1, {0, 0, 0.3f}), first);
  // Within a cycle the axis stays as it was taken.
  f.atoms[0].parameters[9] = 90;
  f.table.reflection_kvector[0] = 1;
  const std::array<float, 3> hkl = {1, 1, 0.3f};
  EXPECT_FLOAT_EQ(
      refine::crystal::calc_conical_magnetic_structure_factor(
          f.context, f.view(), f.axis, f.table, 1, {1, 1, 0}, hkl, cartesian_cell(f.cell).s2(hkl)),
      first);
}

TEST(ConicalStructureFactor, DerivativesMatchFiniteDifferences) {
  for (bool pm : {false, true}) {
    for (int kv : {0, 1, 2}) {
      if (kv == 2 && !pm) continue;
      conical_fixture f;
      for (int i = 0; i < 7; ++i)
        f.species.table_values[0][i] =
            std::array<float, 7>{0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f}[i];
      f.cell = {5.2f, 6.1f, 7.3f, 78, 104.5f, 111};
      f.Nvk = pm ? 2 : 1;
      f.pm_kvectors = pm;
      f.add_conical_atom({0.11f, 0.23f, 0.37f}, 2.1f, 35, 0.15f, 40, 55).parameters[3] = 0.6f;
      f.add_conical_atom({0.61f, 0.05f, 0.82f}, 1.7f, 50, 0.45f).parameters[4] = 0.8f;
      for (int a = 0; a < 2; ++a)
        for (int j = 1; j <= 10; ++j) {
          f.atoms[a].parameter_numbers[j - 1] = 10 * a + j;
          f.atoms[a].codes[j - 1] = a == 1 && j == 5 ? -0.5f : 1.0f;
        }
      const std::array<int, 3> h = {1, -1, 2};
      const std::array<float, 3> k = kv == 0 ? std::array<float, 3>{} : std::array<float, 3>{0.1f, 0.2f, 0};
      f.conical_f2(h, kv, k);
      const std::vector<float> analytic = f.derivatives;
      for (int a = 0; a < 2; ++a)
        for (int j = 1; j <= 10; ++j) {
          const float step = j >= 7 && j != 8 ? 0.05f : (j == 4 ? 0.01f : 1e-3f);
          float& value = f.atoms[a].parameters[j - 1];
          const float saved = value;
          value = saved + step;
          const float up = f.conical_f2(h, kv, k);
          value = saved - step;
          const float down = f.conical_f2(h, kv, k);
          value = saved;
          const float numeric = a == 1 && j >= 9 ? 0.0f : f.atoms[a].codes[j - 1] * (up - down) / (2 * step);
          EXPECT_NEAR(analytic[10 * a + j - 1], numeric, 2e-3f * (1.0f + std::abs(numeric)))
              << "pm " << pm << " kv " << kv << " atom " << a + 1 << " slot " << j;
        }
    }
  }
}

TEST(ConicalStructureFactor, ModelCommentsInTheListing) {
  std::ostringstream listing;
  refine::crystal::write_magnetic_model_comments(listing, 3);
  std::vector<std::string> lines;
  std::istringstream in(listing.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], " ==> Comments on Magnetic Refinement of phase:  3");
  EXPECT_EQ(lines[3], " ");
  EXPECT_EQ(lines[4].substr(0, 5), "  -> ");
  EXPECT_EQ(lines[8], "  -> P8 is the magnetic phase of the atom ");
  EXPECT_EQ(lines[11], "  (Phi,Theta) are the spherical angles(degrees) of the cone axis");
  EXPECT_EQ(lines[17], "   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)");
  EXPECT_EQ(lines[18], "   ");
  EXPECT_EQ(lines[19], "");
}

}  // namespace
