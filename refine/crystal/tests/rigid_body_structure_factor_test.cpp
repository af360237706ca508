// The rigid-body structure factor: every derivative against central finite differences (free
// atoms, standard, TLS and satellite groups, multipliers, anomalous terms, centric and
// acentric), F^2 against an independent sum over the generated positions, TLS against the
// equivalent isotropic factor, and the switches (Irf, Cry, operator ranges).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "common/fixed_format.h"
#include "platform/fatal.h"
#include "refine/crystal/structure_factor.h"
#include "refine/crystal/symmetry_operator.h"
#include "platform/testing.h"
#include "refine/crystal/tests/rigid_body_fixture.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
using Lines = std::vector<std::string>;
using mat3 = testing::mat3d;
using testing::transposed;
mat3 multiply(const mat3& a, const mat3& b) { return testing::product(a, b); }

// A monoclinic P 1 21 1 phase (acentric) holding a free atom with betas, a standard group, a
// TLS group with its centre of mass from the atomic masses, a satellite of the TLS group on two
// of its atoms and a satellite of the standard group that takes its orientation.
struct mixed_phase : testing::rigid_body_job {
  int free_atom = 0, c1 = 0, c2 = 0, c3 = 0, t1 = 0, t2 = 0, t3 = 0, d1 = 0, d2 = 0, e1 = 0;
  // Each refined parameter: how to move the value it drives by one unit.
  std::vector<std::function<float&()>> values;
  std::vector<float> multipliers;

  mixed_phase() {
    set_cell(1, {7.1f, 8.3f, 6.2f, 90.0f, 104.5f, 90.0f});
    set_symmetry(1, {{1, {0, 0, 0}}, {3, {0, 0.5f, 0}}}, 1, "P 1 21 1");
    free_atom = add_atom(1, "OW", "O",
                         {{1, 0.11f}, {2, 0.23f}, {3, 0.37f}, {4, 0.5f}, {5, 0.9f}, {9, 0.004f},
                          {10, 0.003f}, {11, 0.005f}, {12, 0.0005f}, {13, -0.0003f}, {14, 0.0002f}});
    c1 = add_atom(1, "C1", "C",
                  {{4, 0.8f}, {6, 1.0f}, {7, 0.6f}, {8, -0.9f}, {15, 0.3f}, {12, 0.31f}, {13, 0.42f},
                   {14, 0.15f}, {9, 1.4f}, {10, 1.1f}, {11, 0.2f}});
    c2 = add_atom(1, "C2", "C", {{4, 0.8f}, {9, 1.5f}, {10, 2.0f}, {11, -1.0f}});
    c3 = add_atom(1, "C3", "C", {{4, 0.8f}, {9, 0.9f}, {10, 0.4f}, {11, 2.2f}});
    t1 = add_atom(1, "T1", "O",
                  {{6, 5.01f}, {7, 1.2f}, {8, 0.4f}, {15, -0.5f}, {12, 0.65f}, {13, 0.12f},
                   {14, 0.7f}, {9, 0.5f}, {10, 0.3f}, {11, 0.1f}});
    t2 = add_atom(1, "T2", "S", {{9, 1.3f}, {10, 1.2f}, {11, 0.8f}});
    t3 = add_atom(1, "T3", "O", {{9, 1.1f}, {10, 2.4f}, {11, -2.0f}});
    d1 = add_atom(1, "D1", "C",
                  {{6, 2.02f}, {16, static_cast<float>(t2) + static_cast<float>(t3) / 100.0f},
                   {9, 1.0f}, {10, 0.8f}, {11, 0.3f}});
    d2 = add_atom(1, "D2", "O", {{9, 1.4f}, {10, 1.9f}, {11, 1.0f}});
    e1 = add_atom(1, "E1", "C",
                  {{6, 2.01f}, {16, static_cast<float>(c2)}, {9, 1.2f}, {10, 0.5f}, {11, 0.5f}});
    job->phase_control[1].Furth = 21;
    const std::array<float, 21> tls{0.01f,    0.012f,   0.009f,  0.001f,  -0.002f, 0.0015f, 0.002f,
                                    0.003f,   0.0025f,  0.0004f, -0.0003f, 0.0002f, 0.001f, 0.0f,
                                    -0.0005f, 0.0007f, -0.0004f, 0.0006f, 0.0003f, -0.0002f, 0.0005f};
    for (int k = 0; k < 21; ++k) profile(1, 60 + k) = tls[k];

    atom_parameter(free_atom, 1);
    atom_parameter(free_atom, 2);
    atom_parameter(free_atom, 3);
    atom_parameter(free_atom, 4);
    atom_parameter(free_atom, 5);
    atom_parameter(free_atom, 9);
    atom_parameter(free_atom, 12, 2.0f);
    atom_parameter(free_atom, 14, -0.5f);
    for (int slot : {7, 8, 15, 12, 13, 14}) atom_parameter(c1, slot, slot == 15 ? 2.0f : 1.0f);
    atom_parameter(c2, 9);
    atom_parameter(c2, 10);
    atom_parameter(c3, 11);
    atom_parameter(c1, 4);
    atom_parameter(c2, 5);
    for (int k = 1; k <= 21; ++k) {
      const int n = next();
      refine_profile(1, 59 + k, n, k == 13 ? -0.5f : 1.0f);
      values.push_back([this, k]() -> float& { return profile(1, 59 + k); });
      multipliers.push_back(k == 13 ? -0.5f : 1.0f);
    }
    for (int slot : {7, 8, 15, 12}) atom_parameter(t1, slot);
    atom_parameter(t2, 9);
    atom_parameter(t2, 11);
    atom_parameter(d1, 9);
    atom_parameter(d2, 11);
    atom_parameter(e1, 10);
  }

  int next() const { return static_cast<int>(values.size()) + 1; }
  void atom_parameter(int a, int slot, float m = 1.0f) {
    refine_atom(a, slot, next(), m);
    values.push_back([this, a, slot]() -> float& { return p(a, slot); });
    multipliers.push_back(m);
  }

  // Every analytic derivative against the central difference of F^2 by its parameter.
  void expect_derivatives_match(const std::array<float, 3>& h) {
    const float value = f2(h);
    ASSERT_GT(value, 0.0f);
    std::vector<float> analytic(job->derivative_vector.begin() + 1,
                                job->derivative_vector.begin() + 1 + static_cast<long>(values.size()));
    for (std::size_t n = 0; n < values.size(); ++n) {
      const float step = 2e-3f;
      float& v = values[n]();
      const float saved = v;
      v = saved + multipliers[n] * step;
      const double plus = f2(h);
      values[n]() = saved - multipliers[n] * step;
      const double minus = f2(h);
      values[n]() = saved;
      const double numeric = (plus - minus) / (2 * step);
      EXPECT_NEAR(analytic[n], numeric, 4e-3 * std::abs(numeric) + 2e-4 * value)
          << "parameter " << n + 1 << " at h = " << h[0] << " " << h[1] << " " << h[2];
    }
    f2(h);
  }
};

TEST(RigidBodyStructureFactor, EveryDerivativeMatchesCentralDifferences) {
  platform::testing::ScratchFolder scratch;
  mixed_phase f;
  for (const std::array<float, 3>& h :
       std::vector<std::array<float, 3>>{{1, 2, 1}, {2, -1, 3}, {0, 3, 2}})
    f.expect_derivatives_match(h);
}

TEST(RigidBodyStructureFactor, CentricAndAnomalousDerivativesMatchCentralDifferences) {
  platform::testing::ScratchFolder scratch;
  mixed_phase centric;
  centric.set_symmetry(1, {{1, {0, 0, 0}}, {3, {0, 0.5f, 0.5f}}}, 2, "P 1 21/c 1");
  centric.expect_derivatives_match({1, 2, 1});
  // Integrated intensities with the anomalous difference term (Friedel pairs apart).
  mixed_phase friedel;
  friedel.job->phase_pattern_control[1].Irf[1] = 4;
  friedel.expect_derivatives_match({2, 1, -1});
}

// A P 1 21 1 phase with a free atom (B and betas) and a standard group of three atoms.
struct plain_phase : testing::rigid_body_job {
  int free_atom = 0;
  std::vector<int> group;
  plain_phase() {
    set_cell(1, {6.4f, 7.7f, 5.9f, 90.0f, 98.0f, 90.0f});
    set_symmetry(1, {{1, {0, 0, 0}}, {3, {0, 0.5f, 0}}}, 1, "P 1 21 1");
    free_atom = add_atom(1, "OW", "O",
                         {{1, 0.12f}, {2, 0.31f}, {3, 0.77f}, {4, 0.4f}, {5, 0.8f}, {9, 0.006f},
                          {10, 0.004f}, {11, 0.008f}, {12, 0.001f}, {13, -0.002f}, {14, 0.0005f}});
    group.push_back(add_atom(1, "C1", "C",
                             {{4, 1.1f}, {6, 1.0f}, {7, 0.4f}, {8, 2.2f}, {15, -0.6f}, {12, 0.55f},
                              {13, 0.1f}, {14, 0.35f}, {9, 0.6f}, {10, 1.0f}, {11, 0.3f}}));
    group.push_back(add_atom(1, "C2", "S", {{4, 0.7f}, {9, 1.6f}, {10, 2.1f}, {11, -1.3f}}));
    group.push_back(add_atom(1, "C3", "C", {{4, 0.9f}, {5, 0.5f}, {9, 1.2f}, {10, 0.8f}, {11, 2.9f}}));
  }

  // F of the phase summed here from the atoms' current positions: b occ exp(-B s2) times, per
  // operator of the atom, exp(-h'^T beta h') exp(2 pi i (h . t + h' . x)), h' = R^T h.
  std::complex<double> amplitude(const std::array<float, 3>& h, const std::vector<int>& operators_of_atom = {}) {
    const double s2 = s2_of(1, h);
    std::complex<double> f = 0;
    const phase_symmetry& sym = job->phase_symmetry[1];
    for (int a = 1; a <= job->phase_control[1].Nat; ++a) {
      const auto& q = job->atom_parameters[a];
      const int slot = job->atom_pattern_scattering[a][1][0];
      const std::complex<double> b(job->scattering_factors.delta_f1[slot][1],
                                   job->scattering_factors.delta_f2[slot][1]);
      std::vector<int> ops = operators_of_atom;
      if (ops.empty())
        for (int k = 1; k <= sym.Nsym; ++k) ops.push_back(k);
      std::complex<double> sum = 0;
      for (int k : ops) {
        const rotation_matrix r = signed_table_rotation(sym.operator_rotation_index[k - 1]);
        std::array<double, 3> hr{};
        for (int j = 0; j < 3; ++j) hr[j] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
        double e = 0;
        if (a == free_atom)
          e = hr[0] * hr[0] * q[9] + hr[1] * hr[1] * q[10] + hr[2] * hr[2] * q[11] +
              2 * (hr[0] * hr[1] * q[12] + hr[0] * hr[2] * q[13] + hr[1] * hr[2] * q[14]);
        const auto& t = sym.operator_translation[k - 1];
        const double phase = kTwoPi * (h[0] * t[0] + h[1] * t[1] + h[2] * t[2] + hr[0] * q[1] +
                                       hr[1] * q[2] + hr[2] * q[3]);
        sum += std::exp(-e) * std::polar(1.0, phase);
      }
      f += b * double(q[5]) * std::exp(-q[4] * s2) * sum;
    }
    return f;
  }
};

TEST(RigidBodyStructureFactor, EqualsTheSumOverTheGeneratedAtoms) {
  platform::testing::ScratchFolder scratch;
  plain_phase f;
  for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 0}, {1, 2, -1}, {0, 3, 2}}) {
    const float value = f.f2(h);
    const std::complex<double> expected = f.amplitude(h);
    // Without anomalous differences asked for, F^2 is the mean of the Friedel pair's.
    EXPECT_NEAR(value, (std::norm(expected) + std::norm(f.amplitude({-h[0], -h[1], -h[2]}))) / 2,
                2e-5 * (1 + value));
    // The calculated F kept with the reflection: real and imaginary parts.
    EXPECT_NEAR(f.job->reflections[1].reflection_iobs[0], expected.real(), 2e-5);
    EXPECT_NEAR(f.job->reflections[1].reflection_sigma[0], expected.imag(), 2e-5);
  }
}

// An atom with In = 3 and Fin = 5 sums over operators 1, 3, 4 and 5 only.
TEST(RigidBodyStructureFactor, AtomsOperatorRange) {
  platform::testing::ScratchFolder scratch;
  plain_phase f;
  f.set_symmetry(1, {{1, {0, 0, 0}}, {3, {0, 0.5f, 0}}, {2, {0.5f, 0, 0}}, {4, {0, 0, 0.5f}}, {5, {0.1f, 0.2f, 0.3f}}},
                 1, "P 1");
  f.job->phase_control[1].Nat = 1;  // the free atom alone
  f.job->atom_attributes[f.free_atom][attribute_In] = 3;
  f.job->atom_attributes[f.free_atom][attribute_Fin] = 5;
  const std::array<float, 3> h{1, 2, 3};
  EXPECT_NEAR(f.f2(h), std::norm(f.amplitude(h, {1, 3, 4, 5})), 1e-5);
  f.job->atom_attributes[f.free_atom][attribute_Fin] = 0;
  EXPECT_NEAR(f.f2(h), std::norm(f.amplitude(h)), 1e-5);
}

// With the centre at the origin (Cen 2) the sums of sines vanish: F = A + i A'' (A'' from f'' of
// sulfur) and its phase is 0 or pi.
TEST(RigidBodyStructureFactor, CentricPhaseHasARealStructureFactor) {
  platform::testing::ScratchFolder scratch;
  plain_phase f;
  f.set_symmetry(1, {{1, {0, 0, 0}}, {3, {0, 0.5f, 0}}}, 2, "P 1 21/m 1");
  f.job->pattern_control[1].Fou = 1;
  for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 0, 0}, {1, 2, 1}, {2, 1, 0}}) {
    const float value = f.f2(h);
    const auto& table = f.job->reflections[1];
    EXPECT_NEAR(value, table.reflection_iobs[0] * table.reflection_iobs[0] +
                           table.reflection_sigma[0] * table.reflection_sigma[0], 1e-5);
    const float angle = table.reflection_file_value[0];
    EXPECT_EQ(angle, table.reflection_iobs[0] < 0 ? 3.14159274f : 0.0f);
  }
}

// Irf -4 adds the partial structure factor stored with the reflection and writes nothing back;
// a configuration search (Cry 2) forms no derivatives.
TEST(RigidBodyStructureFactor, StoredPartialAndSearchSwitches) {
  platform::testing::ScratchFolder scratch;
  plain_phase f;
  f.refine_atom(f.group[0], 7, 1);
  const std::array<float, 3> h{1, 2, -1};
  f.update();
  const std::complex<double> atoms = f.amplitude(h);
  f.job->phase_pattern_control[1].Irf[1] = -4;
  auto& table = f.job->reflections[1];
  table.reflection_iobs[0] = 2.5f;
  table.reflection_sigma[0] = -1.5f;
  const float value = f.f2(h);
  // Integrated intensities (|Irf| 4): |F(h)|^2 with F(h) the atoms' plus the stored part.
  EXPECT_NEAR(value, std::norm(atoms + std::complex<double>(2.5, -1.5)), 1e-4 * value);
  EXPECT_EQ(table.reflection_iobs[0], 2.5f);
  EXPECT_EQ(table.reflection_sigma[0], -1.5f);
  EXPECT_NE(f.job->derivative_vector[1], 0.0f);
  f.job->run_control.Cry = 2;
  f.f2(h);
  EXPECT_EQ(f.job->derivative_vector[1], 0.0f);
}

// T isotropic with L and S zero is an isotropic temperature factor B = 8 pi^2 T on every atom.
TEST(RigidBodyStructureFactor, IsotropicTranslationIsAnIsotropicTemperatureFactor) {
  platform::testing::ScratchFolder scratch;
  plain_phase tls, plain;
  tls.p(tls.group[0], 6) = 5.0f;
  const float t = 0.013f;
  for (int k = 0; k < 3; ++k) tls.profile(1, 60 + k) = t;
  for (int a : plain.group) plain.p(a, 4) += 8 * float(std::numbers::pi * std::numbers::pi) * t;
  for (const std::array<float, 3>& h : std::vector<std::array<float, 3>>{{1, 2, -1}, {3, 1, 2}})
    EXPECT_NEAR(tls.f2(h), plain.f2(h), 1e-4 * plain.f2(h)) << h[0] << h[1] << h[2];
}

// The TLS displacement of each atom is U = T + A L A^T + A S + S^T A^T, A the antisymmetric matrix
// of its position r from the group's centre of mass (an atom at the centre moves with T alone),
// and its betas 2 pi^2 M^-1 U M^-T are in the ".ort" file.
TEST(RigidBodyStructureFactor, TlsDisplacementsFollowTheCentreOfMass) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f("tls");
  f.set_cell(1, {7.0f, 8.0f, 9.0f, 90.0f, 101.0f, 90.0f});
  // C at the origin, S at 1.2 A and O at 3.0 A along the group's axis, and a second O at their
  // centre of mass, which is then the centre of all four.
  const float centre = (32.06f * 1.2f + 16.0f * 3.0f) / (12.01f + 32.06f + 16.0f);
  f.add_atom(1, "T1", "C", {{6, 5.01f}, {7, 0.9f}, {8, -0.4f}, {15, 0.3f}, {12, 0.4f}, {13, 0.3f}, {14, 0.2f}});
  f.add_atom(1, "T2", "S", {{9, 1.2f}});
  f.add_atom(1, "T3", "O", {{9, 3.0f}});
  f.add_atom(1, "T4", "O", {{9, centre}});
  const std::array<float, 21> tls{0.03f, 0.04f, 0.05f, 0.004f, -0.003f, 0.002f, 0.006f,
                                  0.004f, 0.008f, 0.001f, -0.002f, 0.0015f, 0.004f, 0.0f,
                                  -0.002f, 0.003f, -0.001f, 0.002f, 0.001f, -0.003f, 0.002f};
  for (int k = 0; k < 21; ++k) f.profile(1, 60 + k) = tls[k];
  f.update();
  const auto& rb = f.job->rigid_body_groups;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(rb.atoms[4].tls_position[k], 0.0f, 2e-6f);
  const Lines ort = testing::file_lines("tls1.ort");
  ASSERT_EQ(ort.size(), 8u);
  const matrix3& mi = f.job->phase_metric_tensors[1].inverse_cartesian;
  const double s11 = 0.004, s22 = -0.004 + 0.002, s33 = -0.002;
  const mat3 l{{{0.006, 0.001, -0.002}, {0.001, 0.004, 0.0015}, {-0.002, 0.0015, 0.008}}};
  const mat3 s{{{s11, 0.003, -0.001}, {0.001, s22, 0.002}, {-0.003, 0.002, s33}}};
  std::array<double, 3> com{};
  double mass = 0;
  const std::array<double, 4> masses{12.01, 32.06, 16.0, 16.0};
  for (int a = 1; a <= 4; ++a) {
    mass += masses[a - 1];
    for (int k = 0; k < 3; ++k) com[k] += masses[a - 1] * rb.atoms[a].atom_cartesian[k];
  }
  for (double& c : com) c /= mass;
  for (int a = 1; a <= 4; ++a) {
    std::array<double, 3> r{};
    for (int k = 0; k < 3; ++k) r[k] = rb.atoms[a].atom_cartesian[k] - com[k];
    const mat3 am{{{0, r[2], -r[1]}, {-r[2], 0, r[0]}, {r[1], -r[0], 0}}};
    mat3 u = multiply(multiply(am, l), transposed(am));
    const mat3 as = multiply(am, s);
    const mat3 t{{{0.03, 0.004, -0.003}, {0.004, 0.04, 0.002}, {-0.003, 0.002, 0.05}}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) u[i][j] += t[i][j] + as[i][j] + as[j][i];
    mat3 m_inverse{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m_inverse[i][j] = mi(i, j);
    const mat3 beta = multiply(multiply(m_inverse, u), transposed(m_inverse));
    const double f2pi2 = 2 * std::numbers::pi * std::numbers::pi;
    const std::string expected =
        "BETA      " + f.job->atom_types[a].substr(0, 1) + " " + common::fmt("(I2)", a) + " " +
        common::fmt_in_width("(6F8.5)", float(f2pi2 * beta[0][0]), float(f2pi2 * beta[1][1]),
                             float(f2pi2 * beta[2][2]), float(f2pi2 * beta[0][1]),
                             float(f2pi2 * beta[0][2]), float(f2pi2 * beta[1][2]));
    EXPECT_EQ(ort[2 * (a - 1) + 1], expected) << "atom " << a;
  }
}

TEST(RigidBodyStructureFactor, ScatteringObjectInARigidBodyPhaseStops) {
  platform::testing::ScratchFolder scratch;
  plain_phase f;
  f.job->atom_pattern_scattering[f.group[1]][1][0] = -1;
  try {
    f.f2({1, 0, 0});
    ADD_FAILURE() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_NE(std::string(stop.what()).find("atom C2"), std::string::npos) << stop.what();
  }
}

}  // namespace

}  // namespace refine::crystal
