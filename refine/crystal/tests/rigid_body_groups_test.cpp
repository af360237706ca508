// The rigid-body groups: labels and masses, atoms placed as an independent computation places
// them (monoclinic and hexagonal cells), the chain generator, Cartesian input, satellites,
// centres of mass, TLS slots, the Uij conversion, group numbering across phases and the stops.
#include "refine/crystal/rigid_body_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

#include "platform/fatal.h"
#include "platform/testing.h"
#include "refine/crystal/tests/rigid_body_fixture.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

using mat = testing::mat3d;
using vec = testing::vec3d;
using testing::mat_vec;
using testing::product;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

// Rotations by an angle about the y and z axes.
mat about_y(double t) { return {{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}}; }
mat about_z(double t) { return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}}; }

// The cell's axes in a frame with c along z and b in the y-z plane (columns a, b, c).
mat cell_axes(double a, double b, double c, double alpha, double beta, double gamma) {
  const vec bv{0, b * std::sin(alpha * kDeg), b * std::cos(alpha * kDeg)};
  const double az = a * std::cos(beta * kDeg);
  const double ay = (a * b * std::cos(gamma * kDeg) - az * bv[2]) / bv[1];
  const double ax = std::sqrt(a * a - ay * ay - az * az);
  return {{{ax, 0, 0}, {ay, bv[1], 0}, {az, bv[2], c}}};
}
// Fractional coordinates of a Cartesian vector (Cramer's rule on the axes).
vec fractional(const mat& m, const vec& v) {
  auto det = [](const mat& x) {
    return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
           x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
           x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
  };
  vec out{};
  for (int k = 0; k < 3; ++k) {
    mat r = m;
    for (int i = 0; i < 3; ++i) r[i][k] = v[i];
    out[k] = det(r) / det(m);
  }
  return out;
}
vec spherical(double r, double theta, double phi) {
  return {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi), r * std::cos(theta)};
}

double distance(const testing::rigid_body_job& f, int a, int b) {
  vec d{};
  for (int k = 0; k < 3; ++k) d[k] = f.job->atom_parameters[a][k + 1] - f.job->atom_parameters[b][k + 1];
  const auto& cell = f.job->phase_cell[1][1];
  const vec c = mat_vec(cell_axes(cell[1], cell[2], cell[3], cell[4], cell[5], cell[6]), d);
  return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

double angle_at(const testing::rigid_body_job& f, int a, int b, int c) {
  const double ab = distance(f, a, b), bc = distance(f, b, c), ac = distance(f, a, c);
  return std::acos((ab * ab + bc * bc - ac * ac) / (2 * ab * bc)) / kDeg;
}

TEST(RigidBodyLabels, GroupLettersAndNumbers) {
  platform::testing::ScratchFolder scratch;
  struct label_case {
    const char* label;
    const char* code;
    int number;
    bool readable;
  };
  for (const label_case& c : {label_case{"C10", "C", 10, true}, {"OW", "OW", 0, true},
                              {"12", " ", 12, true}, {"CA1", "CA", 1, true}, {"C1", "C", 1, true},
                              {"O", "O", 0, true}, {"C1A", "C", 0, false}, {"1C", " ", 0, false}}) {
    std::string code;
    int number = -1;
    EXPECT_EQ(split_atom_label(c.label, code, number), c.readable) << c.label;
    EXPECT_EQ(code, c.code) << c.label;
    if (c.readable) {
      EXPECT_EQ(number, c.number) << c.label;
    }
  }
}

TEST(RigidBodyLabels, ElementMassesByTheTypesFirstTwoLetters) {
  platform::testing::ScratchFolder scratch;
  for (const char* type : {"Fe", "FE", "fe"}) {
    std::string symbol = std::string(type).substr(0, 2);
    float mass = 0;
    ASSERT_TRUE(find_element_symbol(symbol, mass)) << type;
    EXPECT_EQ(symbol, "FE");
    EXPECT_FLOAT_EQ(mass, 55.85f);
  }
  std::string carbon = "c";
  float mass = 0;
  EXPECT_TRUE(find_element_symbol(carbon, mass));
  EXPECT_FLOAT_EQ(mass, 12.01f);
  std::string oxide = "O2";  // "O2-": not an element symbol
  mass = -1;
  EXPECT_FALSE(find_element_symbol(oxide, mass));
  EXPECT_EQ(mass, -1);
}

// A group at angles theta, phi, psi and origin o places its atoms at
// x = M^-1 Rz(phi) Ry(theta) Rz(psi) s0 + o, in any cell.
TEST(RigidBodyPositions, EqualAnIndependentComputationInMonoclinicAndHexagonalCells) {
  platform::testing::ScratchFolder scratch;
  const std::array<std::array<double, 6>, 2> cells{{{9.2, 6.1, 7.4, 90, 107.3, 90},
                                                     {5.2, 5.2, 13.8, 90, 90, 120}}};
  const double theta = 0.83, phi = -2.1, psi = 0.47;
  const vec origin{0.21, 0.64, 0.38};
  const std::array<vec, 4> internal{{{1.39, 0.4, 0.1}, {1.39, 1.7, 2.3}, {2.1, 2.6, -0.9}, {0.0, 0.0, 0.0}}};
  for (const auto& cell : cells) {
    testing::rigid_body_job f;
    f.set_cell(1, {float(cell[0]), float(cell[1]), float(cell[2]), float(cell[3]), float(cell[4]),
                   float(cell[5])});
    std::vector<int> atoms;
    for (int k = 0; k < 4; ++k) {
      std::map<int, float> values{{9, float(internal[k][0])}, {10, float(internal[k][1])},
                                  {11, float(internal[k][2])}};
      if (k == 0)
        values.insert({{6, 1.0f}, {7, float(theta)}, {8, float(phi)}, {15, float(psi)},
                       {12, float(origin[0])}, {13, float(origin[1])}, {14, float(origin[2])}});
      atoms.push_back(f.add_atom(1, "C" + std::to_string(k + 1), "C", values));
    }
    f.update();
    const mat axes = cell_axes(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
    const mat rotation = product(product(about_z(phi), about_y(theta)), about_z(psi));
    for (int k = 0; k < 4; ++k) {
      const vec c = mat_vec(rotation, spherical(internal[k][0], internal[k][1], internal[k][2]));
      const vec x = fractional(axes, c);
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(f.p(atoms[k], 1 + j), x[j] + origin[j], 2e-6)
            << "cell gamma " << cell[5] << " atom " << k + 1 << " coordinate " << j + 1;
    }
    const rigid_body_group& g = f.job->rigid_body_groups.groups[1];
    EXPECT_FLOAT_EQ(g.group_theta, float(theta));
    EXPECT_FLOAT_EQ(g.group_psi, float(psi));
  }
}

// The chain generator with P9-P11 all 0: a planar zigzag of 1.54 A bonds at 114 degrees; after
// its first update the group is a standard group that keeps the generated coordinates.
TEST(RigidBodyPositions, DefaultChainHas154SpacingAnd114DegreeAngles) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f;
  f.set_cell(1, {8.0f, 9.0f, 10.0f, 90.0f, 98.0f, 90.0f});
  std::vector<int> atoms;
  for (int k = 1; k <= 6; ++k) {
    std::map<int, float> values;
    if (k == 1) values = {{6, 4.0f}, {7, 0.4f}, {8, 1.1f}, {12, 0.5f}, {13, 0.5f}, {14, 0.5f}};
    atoms.push_back(f.add_atom(1, "C" + std::to_string(k), "C", values));
  }
  f.update();
  for (int k = 0; k + 1 < 6; ++k) EXPECT_NEAR(distance(f, atoms[k], atoms[k + 1]), 1.54, 1e-4);
  for (int k = 0; k + 2 < 6; ++k)
    EXPECT_NEAR(angle_at(f, atoms[k], atoms[k + 1], atoms[k + 2]), 114.0, 1e-3);
  EXPECT_EQ(f.p(atoms[0], 6), 1.0f);
  std::vector<float> first;
  for (int a : atoms)
    for (int j = 1; j <= 3; ++j) first.push_back(f.p(a, j));
  f.update();  // now a standard group on the generated internal coordinates
  std::size_t n = 0;
  for (int a : atoms)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(f.p(a, j), first[n++], 1e-6);
}

TEST(RigidBodyPositions, ChainOffsetPutsItsAtomAtTheOrigin) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f;
  f.set_cell(1, {8.0f, 8.0f, 8.0f, 90.0f, 90.0f, 90.0f});
  for (int k = 1; k <= 4; ++k)
    f.add_atom(1, "C" + std::to_string(k), "C", k == 1 ? std::map<int, float>{{6, -4.03f}} : std::map<int, float>{});
  f.update();
  EXPECT_NEAR(f.job->rigid_body_groups.atoms[3].atom_cartesian[2], 0.0f, 1e-4f);
  EXPECT_NEAR(f.job->rigid_body_groups.atoms[1].atom_cartesian[2], -2 * 1.54 * std::sin(57 * kDeg), 1e-4);
  EXPECT_EQ(f.p(1, 6), -1.0f);  // the listing request is kept
}

// Cartesian input (option 3): the group keeps the atoms where the file put them and gets
// its angles and internal coordinates from them.
TEST(RigidBodyPositions, CartesianInputKeepsTheGivenAtoms) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f;
  f.set_cell(1, {7.0f, 8.0f, 9.0f, 90.0f, 110.0f, 90.0f});
  const std::array<vec, 3> given{{{0.42, 0.31, 0.22}, {0.55, 0.40, 0.19}, {0.37, 0.45, 0.30}}};
  for (int k = 0; k < 3; ++k) {
    std::map<int, float> values{{1, float(given[k][0])}, {2, float(given[k][1])}, {3, float(given[k][2])}};
    if (k == 0) values.insert({{6, 3.0f}, {12, 0.4f}, {13, 0.35f}, {14, 0.2f}, {9, 0.5f}, {10, 0.5f}, {11, 0.5f}});
    f.add_atom(1, "N" + std::to_string(k + 1), "C", values);
  }
  f.update();
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.p(k + 1, j + 1), given[k][j], 2e-6);
  EXPECT_EQ(f.p(1, 6), 1.0f);
  EXPECT_GT(f.p(2, 9), 0.0f);  // the distance from the origin
}

// Satellites: on their first reference atom, along the line from the second reference point
// (the other atom, or the reference atom's P12-P14 when both are the same atom), or turned as
// their reference group (second atom 0, spin 0).
TEST(RigidBodyPositions, SatellitesSitOnTheirReferenceAtoms) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f;
  f.set_cell(1, {9.0f, 9.5f, 8.5f, 90.0f, 100.0f, 90.0f});
  const int c1 = f.add_atom(1, "C1", "C", {{6, 1.0f}, {7, 0.7f}, {8, 0.3f}, {15, 0.9f}, {12, 0.3f},
                                           {13, 0.3f}, {14, 0.3f}, {9, 0.8f}, {10, 2.0f}});
  const int c2 = f.add_atom(1, "C2", "C", {{9, 1.5f}, {10, 1.0f}, {11, 0.5f}});
  const int h1 = f.add_atom(1, "H1", "C", {{6, 2.01f}, {16, float(c2)}, {9, 1.0f}, {10, 0.6f}, {11, 1.2f}});
  const int o1 = f.add_atom(1, "O1", "O", {{6, 2.01f}, {16, float(c2) + float(c1) / 100}, {9, 1.2f}});
  const int n1 = f.add_atom(1, "N1", "O", {{6, 2.01f}, {16, float(c1) + float(c1) / 100}, {9, 1.1f}});
  f.update();
  const auto& cell = f.job->phase_cell[1][1];
  const mat axes = cell_axes(cell[1], cell[2], cell[3], cell[4], cell[5], cell[6]);
  auto at = [&](int atom) { return vec{f.p(atom, 1), f.p(atom, 2), f.p(atom, 3)}; };
  // Turned as the reference group, without its spin.
  const vec x2 = at(c2);
  const vec turned = fractional(axes, mat_vec(product(about_z(0.3), about_y(0.7)), spherical(1.0, 0.6, 1.2)));
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.p(h1, 1 + j), x2[j] + turned[j], 2e-6);
  EXPECT_FLOAT_EQ(f.job->rigid_body_groups.groups[2].group_psi, 0.0f);
  // Along C1 -> C2 from C2, and along the group origin -> C1 from C1, at distance r.
  for (const auto& [atom, from, to] : {std::tuple{o1, at(c1), x2}, std::tuple{n1, vec{0.3, 0.3, 0.3}, at(c1)}}) {
    vec d = mat_vec(axes, vec{to[0] - from[0], to[1] - from[1], to[2] - from[2]});
    const double norm = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double r = f.p(atom, 9);
    const vec along = fractional(axes, {d[0] / norm * r, d[1] / norm * r, d[2] / norm * r});
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.p(atom, 1 + j), to[j] + along[j], 2e-6) << atom;
    EXPECT_FLOAT_EQ(f.p(atom, 12), float(to[0]));  // its origin: the first reference atom
  }
}

TEST(RigidBodyGroups, CentreOfMassFromAtomicMasses) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f;
  f.set_cell(1, {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f});
  // S at the origin and O at 1.5 A along z: the centre lies 1.5 * 16 / (32.06 + 16) from S.
  f.add_atom(1, "S1", "S", {{6, 1.01f}, {12, 0.5f}, {13, 0.5f}, {14, 0.5f}});
  f.add_atom(1, "S2", "O", {{9, 1.5f}});
  f.add_atom(1, "X1", "O", {{6, 1.0f}, {9, 1.5f}});
  f.add_atom(1, "X2", "O", {{9, 1.5f}, {10, 1.0f}});
  f.update();
  const rigid_body_group& sulfur = f.job->rigid_body_groups.groups[1];
  EXPECT_NEAR(sulfur.group_mass, 48.06f, 1e-4f);
  EXPECT_NEAR(sulfur.group_centre_of_mass[2], 1.5f * 16.0f / 48.06f, 1e-6f);
  const rigid_body_group& plain = f.job->rigid_body_groups.groups[2];  // IPG 0
  EXPECT_EQ(plain.group_mass, 0.0f);
  EXPECT_EQ(plain.group_centre_of_mass, (vector3{0, 0, 0}));
}

// Two TLS groups read slots 60-80 and 81-101; S22 becomes -S11 - S33 at every update.
TEST(RigidBodyGroups, TlsGroupsTakeConsecutiveFurtherParameters) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f;
  f.set_cell(1, {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f});
  f.add_atom(1, "A1", "C", {{6, 5.0f}});
  f.add_atom(1, "B1", "C", {{6, 5.0f}});
  for (int slot = 60; slot <= 101; ++slot) f.profile(1, slot) = 0.001f * float(slot);
  f.update();
  const auto& groups = f.job->rigid_body_groups.groups;
  EXPECT_FLOAT_EQ(groups[1].group_t[0], 0.060f);
  EXPECT_FLOAT_EQ(groups[1].group_s[8], 0.080f);
  EXPECT_FLOAT_EQ(groups[2].group_t[0], 0.081f);
  EXPECT_FLOAT_EQ(groups[2].group_s[8], 0.101f);
  EXPECT_FLOAT_EQ(f.profile(1, 73), -0.072f - 0.074f);
  EXPECT_FLOAT_EQ(groups[2].group_s[1], -0.093f - 0.095f);
  f.profile(1, 72) = 0.5f;
  f.update();
  EXPECT_FLOAT_EQ(f.profile(1, 73), -0.5f - 0.074f);
}

// Uij of a free atom become the betas of exp(-h^T beta h) = exp(-2 pi^2 q^T U q), q the Cartesian
// reciprocal vector (the convention of the displacement-tensor analysis), once; the simulated
// pattern's noise switch is left alone.
TEST(RigidBodyGroups, UijBecomeBetasOnceWithoutTouchingTheNoiseSwitch) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f;
  const std::array<double, 6> cell{6.3, 7.9, 5.4, 90, 113.0, 90};
  f.set_cell(1, {6.3f, 7.9f, 5.4f, 90.0f, 113.0f, 90.0f});
  const std::array<double, 6> u{0.012, 0.021, 0.016, 0.003, -0.004, 0.002};
  const int a = f.add_atom(1, "OW", "O",
                           {{9, float(u[0])}, {10, float(u[1])}, {11, float(u[2])}, {12, float(u[3])},
                            {13, float(u[4])}, {14, float(u[5])}, {15, 1.0f}});
  f.update();
  EXPECT_EQ(f.p(a, 15), 0.0f);
  EXPECT_EQ(f.job->run_control.Dum, 0);
  const mat axes = cell_axes(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  const mat uc{{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
  for (const vec& h : {vec{1, 0, 0}, vec{0, 2, -1}, vec{3, 1, 2}}) {
    // q: the Cartesian reciprocal vector, q . (M x) = h . x.
    const mat axes_t{{{axes[0][0], axes[1][0], axes[2][0]}, {axes[0][1], axes[1][1], axes[2][1]},
                      {axes[0][2], axes[1][2], axes[2][2]}}};
    const vec q = fractional(axes_t, h);
    const vec uq = mat_vec(uc, q);
    const double expected = 2 * kPi * kPi * (q[0] * uq[0] + q[1] * uq[1] + q[2] * uq[2]);
    const double b11 = f.p(a, 9), b22 = f.p(a, 10), b33 = f.p(a, 11), b12 = f.p(a, 12),
                 b13 = f.p(a, 13), b23 = f.p(a, 14);
    const double got = h[0] * h[0] * b11 + h[1] * h[1] * b22 + h[2] * h[2] * b33 +
                       2 * (h[0] * h[1] * b12 + h[0] * h[2] * b13 + h[1] * h[2] * b23);
    EXPECT_NEAR(got, expected, 2e-5 * std::abs(expected)) << h[0] << h[1] << h[2];
  }
  const float converted = f.p(a, 9);
  f.update();
  EXPECT_EQ(f.p(a, 9), converted);  // not converted twice
}

// A phase of kind 4 whose atoms come after 120 atoms of another phase, and groups of two
// rigid-body phases with an ordinary phase between them, numbered apart whichever is updated
// first.
TEST(RigidBodyGroups, PhasesAfterOthersKeepTheirOwnAtomsAndGroups) {
  platform::testing::ScratchFolder scratch;
  testing::rigid_body_job f;
  f.job->run_control.Nph = 3;
  f.job->phase_control[1].Jbt = 4;
  f.job->phase_control[2].Jbt = 0;
  f.job->phase_control[3].Jbt = 4;
  for (int phase : {1, 2, 3}) {
    f.set_cell(phase, {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f});
    f.set_symmetry(phase, {{1, {0, 0, 0}}}, 1, "P 1");
  }
  f.add_atom(1, "A1", "C", {{6, 1.0f}, {12, 0.1f}});
  f.add_atom(1, "B1", "C", {{6, 1.0f}, {12, 0.2f}});
  for (int k = 0; k < 120; ++k) f.add_atom(2, "O", "O", {{1, 0.01f * float(k)}});
  const int c1 = f.add_atom(3, "C1", "C", {{6, 1.0f}, {12, 0.7f}, {13, 0.1f}, {14, 0.2f}});
  const int c2 = f.add_atom(3, "C2", "C", {{9, 1.2f}});
  ASSERT_GT(c2, 100);
  f.f2({1, 0, 0}, 3);
  f.job->rigid_body_groups.phase_done[1] = 0;
  f.job->run_control.current_cycle = f.cycle;  // same cycle: phase 1 now, phase 3 kept
  crystal::calc_rigid_body_structure_factor(*f.job, 1, 1, 1, {1, 0, 0}, f.s2_of(1, {1, 0, 0}));
  const auto& rb = f.job->rigid_body_groups;
  EXPECT_EQ(rb.atoms[c1].group, 3);
  EXPECT_FLOAT_EQ(rb.groups[3].group_origin[0], 0.7f);
  EXPECT_FLOAT_EQ(rb.groups[1].group_origin[0], 0.1f);
  EXPECT_NEAR(f.p(c2, 3), 0.2 + 0.12, 1e-6);
}

struct stop_case {
  const char* name;
  std::function<void(testing::rigid_body_job&)> build;
  const char* message;
};

TEST(RigidBodyGroups, FatalInputStopsWithItsMessage) {
  platform::testing::ScratchFolder scratch;
  const std::vector<stop_case> cases{
      {"101 atoms",
       [](auto& f) {
         for (int k = 0; k < 101; ++k) f.add_atom(1, "O", "O", {});
       },
       "Number of atoms greater than the maximum:100"},
      {"11 groups",
       [](auto& f) {
         for (int k = 0; k < 11; ++k) f.add_atom(1, std::string(1, char('A' + k)) + "1", "C", {{6, 1.0f}});
       },
       "Number of groups greater than maximum:  10"},
      {"TLS slots beyond 150",
       [](auto& f) {
         for (int k = 0; k < 5; ++k) f.add_atom(1, std::string(1, char('A' + k)) + "1", "C", {{6, 5.0f}});
       },
       "Dimension out of range with TLS option"},
      {"unknown option", [](auto& f) { f.add_atom(1, "A1", "C", {{6, 6.0f}}); },
       "abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
      // Options beyond the int range are refused as reals: 2^32 once rounded to the option 0,
      // taken as 1, and -2^31 to an int whose absolute value overflows.
      {"option 2^32", [](auto& f) { f.add_atom(1, "A1", "C", {{6, 4294967296.0f}}); },
       "abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
      {"option -2^31", [](auto& f) { f.add_atom(1, "A1", "C", {{6, -2147483648.0f}}); },
       "abs(P6) must be equal to: 1, 2, 3, 4 OR 5"},
      {"chain of 2^32 atoms per turn",
       [](auto& f) { f.add_atom(1, "A1", "C", {{6, 4.0f}, {11, 4294967296.0f}}); },
       "Chain group with a wrong P11"},
      {"reference atom beyond the int range",
       [](auto& f) {
         f.add_atom(1, "A1", "C", {{6, 1.0f}});
         f.add_atom(1, "B1", "C", {{6, 2.01f}, {16, 3.0e9f}});
       },
       "Satellite group without ref. group"},
      {"Uij switch 2^32",
       [](auto& f) { f.add_atom(1, "OW", "O", {{9, 0.01f}, {15, 4294967296.0f}}); },
       "Parameter xl(iat,15) is 1 (Uij)"},
      {"other letters",
       [](auto& f) {
         f.add_atom(1, "A1", "C", {{6, 1.0f}});
         f.add_atom(1, "B2", "C", {});
       },
       "Atoms in a group must have the same label"},
      {"no reference",
       [](auto& f) {
         f.add_atom(1, "A1", "C", {{6, 1.0f}});
         f.add_atom(1, "B1", "C", {{6, 2.01f}, {16, 5.0f}});
       },
       "Satellite group without ref. group"},
      {"reference after its satellite",
       [](auto& f) {
         f.add_atom(1, "B1", "C", {{6, 2.02f}, {16, 2.0f}});
         f.add_atom(1, "A1", "C", {{6, 1.0f}});
       },
       "Put Main Group before its satellites"},
      {"unknown mass", [](auto& f) { f.add_atom(1, "A1", "O2-", {{6, 1.01f}}); },
       "Problem with IPG=1 option"},
      {"betas neither Uij nor betas",
       [](auto& f) { f.add_atom(1, "OW", "O", {{9, 0.01f}, {15, 2.0f}}); },
       "Parameter xl(iat,15) is 1 (Uij)"},
      {"unreadable label", [](auto& f) { f.add_atom(1, "C1A", "C", {}); }, "C1A"},
  };
  for (const stop_case& c : cases) {
    testing::rigid_body_job f;
    f.set_cell(1, {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f});
    c.build(f);
    try {
      f.update();
      ADD_FAILURE() << c.name << ": no stop";
    } catch (const platform::FatalStop& stop) {
      EXPECT_NE(std::string(stop.what()).find(c.message), std::string::npos)
          << c.name << ": " << stop.what();
    }
  }
}

}  // namespace

}  // namespace refine::crystal
