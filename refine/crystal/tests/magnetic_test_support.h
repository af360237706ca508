// Test support of the magnetic structure factors: a phase of magnetic atoms on plain records with
// one species of known form factor, and the cell's Cartesian frame (x along a, y in the a-b
// plane) built in double precision from the textbook formulas.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "refine/crystal/magnetic_structure_factor.h"

namespace refine::testing {

inline constexpr double kRadians = 3.14159265358979323846 / 180.0;

// The cell vectors as columns of a matrix in the frame x along a, y in the a-b plane.
struct cartesian_cell {
  std::array<std::array<double, 3>, 3> basis{};  // basis[i][j]: component i of axis vector j
  std::array<double, 3> length{};

  explicit cartesian_cell(const std::array<float, 6>& cell) {
    const double ca = std::cos(cell[3] * kRadians), cb = std::cos(cell[4] * kRadians);
    const double cg = std::cos(cell[5] * kRadians), sg = std::sin(cell[5] * kRadians);
    const double cy = (ca - cb * cg) / sg;
    const std::array<std::array<double, 3>, 3> unit = {
        std::array<double, 3>{1.0, cg, cb}, {0.0, sg, cy}, {0.0, 0.0, std::sqrt(1.0 - cb * cb - cy * cy)}};
    for (int j = 0; j < 3; ++j) {
      length[j] = cell[j];
      for (int i = 0; i < 3; ++i) basis[i][j] = unit[i][j] * cell[j];
    }
  }
  // Solves basis x = v (transposed: basis^T x = v).
  std::array<double, 3> solve(const std::array<double, 3>& v, bool transposed) const {
    auto m = basis;
    if (transposed)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = basis[j][i];
    const auto det = [](const std::array<std::array<double, 3>, 3>& a) {
      return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
             a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
             a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    std::array<double, 3> x{};
    for (int k = 0; k < 3; ++k) {
      auto mk = m;
      for (int i = 0; i < 3; ++i) mk[i][k] = v[i];
      x[k] = det(mk) / d;
    }
    return x;
  }
  // The scattering vector of H in the frame (reciprocal angstroms, without 2 pi).
  std::array<double, 3> scattering_vector(const std::array<float, 3>& h) const {
    return solve({h[0], h[1], h[2]}, true);
  }
  // Components on the unit axis vectors of a vector of the frame.
  std::array<float, 3> unit_axis_components(const std::array<double, 3>& v) const {
    const std::array<double, 3> x = solve(v, false);
    return {static_cast<float>(x[0] * length[0]), static_cast<float>(x[1] * length[1]),
            static_cast<float>(x[2] * length[2])};
  }
  float s2(const std::array<float, 3>& h) const {
    const auto q = scattering_vector(h);
    return static_cast<float>((q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) / 4.0);
  }
};

// Spherical angles (degrees) phi and theta of a vector of the frame.
inline std::array<float, 2> spherical_angles(const std::array<double, 3>& v) {
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {static_cast<float>(std::atan2(v[1], v[0]) / kRadians),
          static_cast<float>(std::acos(v[2] / r) / kRadians)};
}

// A phase of one pattern whose single species (slot 1) has the magnetic form factor `j0`
// coefficients; reflection 1 of the table is the one computed.
struct magnetic_fixture {
  crystal::species_tables species;
  std::vector<crystal::atom_record> atoms;
  std::vector<float> derivatives = std::vector<float>(64, 0.0f);
  crystal::structure_factor_context context{atoms, species, derivatives};
  records::reflection_table table;
  records::phase_symmetry symmetry;
  float cycle_flag = 1.0f;
  int Jbt = 1, Nvk = 0, Hel = 0;
  bool pm_kvectors = false;
  std::array<int, records::NEQV + 1> self_opposite{};
  std::array<float, 6> cell = {4, 4, 6, 90, 90, 90};

  explicit magnetic_fixture(std::array<float, 7> j0 = {1, 0, 0, 0, 0, 0, 0}) {
    for (int i = 0; i < 7; ++i) species.table_values[0][i] = j0[i];
    symmetry.Nsym = 1;
    symmetry.Cen = 1;
    symmetry.MagMat = 1;
    symmetry.operator_rotation_index[0] = 1;
    symmetry.magnetic_rotation_index[0][0] = 1;
    context.refined_parameters = 64;
  }
  // Operator m (from 1) with its magnetic rotation and phase in set 1.
  void set_operator(int m, int rotation, std::array<float, 3> translation, int magnetic_rotation,
                    float magnetic_phase = 0.0f) {
    symmetry.Nsym = std::max(symmetry.Nsym, m);
    symmetry.operator_rotation_index[m - 1] = rotation;
    symmetry.operator_translation[m - 1] = translation;
    symmetry.magnetic_rotation_index[0][m - 1] = magnetic_rotation;
    symmetry.magnetic_phase[0][m - 1] = magnetic_phase;
  }
  // A magnetic atom (N_t 1, set 1, every vector) with the moment slots 6-11.
  crystal::atom_record& add_atom(std::array<float, 3> xyz, std::array<float, 6> moment = {}) {
    crystal::atom_record& a = atoms.emplace_back();
    a.label = "Fe" + std::to_string(atoms.size());
    for (int i = 0; i < 3; ++i) a.parameters[i] = xyz[i];
    a.parameters[crystal::kSlotOcc - 1] = 1.0f;
    for (int i = 0; i < 6; ++i) a.parameters[crystal::kSlotMomentReal - 1 + i] = moment[i];
    a.attributes[crystal::kAttributeNt] = 1;
    a.attributes[crystal::kAttributeMag] = 1;
    for (auto& s : a.pattern_scattering) s = {1, 1};
    return a;
  }
  crystal::magnetic_phase_view view() {
    return crystal::magnetic_phase_view{{symmetry, static_cast<int>(atoms.size()), 0},
                                        Jbt,
                                        Nvk,
                                        Hel,
                                        pm_kvectors,
                                        self_opposite,
                                        cell,
                                        cycle_flag};
  }
  float f2(const std::array<float, 3>& hkl, int kv = 0) {
    table.reflection_kvector[0] = kv;
    return crystal::calc_magnetic_structure_factor(context, view(), table, 1, hkl,
                                                   cartesian_cell(cell).s2(hkl));
  }
};

}  // namespace refine::testing
