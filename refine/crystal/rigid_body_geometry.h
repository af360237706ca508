// The positions of a rigid-body phase's atoms from its groups: every group atom at
// x = M^-1 R(theta, phi) Rz(psi) s0 + o, satellites placed on their reference atoms, centres of
// mass and the atoms' positions relative to their TLS group's centre. Written once for any
// number type, so that the same code gives the positions (double) and their exact derivatives
// by one atom parameter (forward differentiation with a dual number).
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace refine::crystal {

// A value with its derivative along one direction.
struct dual {
  double v = 0, d = 0;
  dual() = default;
  dual(double value, double derivative = 0) : v(value), d(derivative) {}
};
inline dual operator+(dual a, dual b) { return {a.v + b.v, a.d + b.d}; }
inline dual operator-(dual a, dual b) { return {a.v - b.v, a.d - b.d}; }
inline dual operator-(dual a) { return {-a.v, -a.d}; }
inline dual operator*(dual a, dual b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
inline dual operator/(dual a, dual b) { return {a.v / b.v, (a.d * b.v - a.v * b.d) / (b.v * b.v)}; }
inline dual sin(dual a) { return {std::sin(a.v), a.d * std::cos(a.v)}; }
inline dual cos(dual a) { return {std::cos(a.v), -a.d * std::sin(a.v)}; }
inline dual sqrt(dual a) {
  const double r = std::sqrt(a.v);
  return {r, r > 0 ? a.d / (2 * r) : 0.0};
}
inline dual atan2(dual y, dual x) {
  const double q = x.v * x.v + y.v * y.v;
  return {std::atan2(y.v, x.v), q > 0 ? (x.v * y.d - y.v * x.d) / q : 0.0};
}
// arccos of a cosine already within [-1, 1]; no slope at the ends.
inline dual acos(dual a) {
  const double s = 1.0 - a.v * a.v;
  return {std::acos(a.v), s > 0 ? -a.d / std::sqrt(s) : 0.0};
}
inline double value_of(double x) { return x; }
inline double value_of(dual x) { return x.v; }

// The shape of a phase's groups, fixed for one update. Atoms and groups of the phase are
// numbered from 1 (index 0 unused); `group` of an atom is 0 for a free atom.
struct rigid_body_geometry_plan {
  struct atom_plan {
    int group = 0;
    bool first = false;      // the group's first atom
    int mass_group = 0;      // group whose centre of mass the atom enters (0: none)
    double mass = 0;
    int tls_group = 0;       // group whose T, L, S give its displacements (0: none)
    int tls_anchor = 0;      // satellite of a TLS group: its first reference atom (else 0)
  };
  struct group_plan {
    bool satellite = false;
    int reference = 0;       // satellite: the reference group
    int reference_atom_1 = 0, reference_atom_2 = 0;  // satellite: atoms of the phase (0: none)
  };
  std::vector<atom_plan> atoms;
  std::vector<group_plan> groups;
  std::array<std::array<double, 3>, 3> m{}, m_inverse{};  // [row][column]
};

template <class T>
using geometry_vector = std::array<T, 3>;

// The atom parameters P1 ... P16 (index 1 ... 16) of every atom of the phase, updated in place
// where the groups write them, and what the groups give.
template <class T>
struct rigid_body_geometry_state {
  struct group_values {
    T theta{}, phi{}, psi{};
    geometry_vector<T> origin{}, centre_of_mass{};
    double mass = 0;
  };
  std::vector<std::array<T, 17>> p;            // per atom
  std::vector<geometry_vector<T>> cartesian;   // free atom: M x; group atom: from its origin
  std::vector<geometry_vector<T>> tls_position;
  std::vector<group_values> groups;
};

template <class T>
geometry_vector<T> apply_matrix(const std::array<std::array<double, 3>, 3>& m,
                                const geometry_vector<T>& v) {
  geometry_vector<T> out{};
  for (int i = 0; i < 3; ++i) out[i] = T(m[i][0]) * v[0] + T(m[i][1]) * v[1] + T(m[i][2]) * v[2];
  return out;
}

// The polar angle and azimuth of a vector as the spherical conversion of the numeric library
// gives them (azimuth 0 on the polar axis).
template <class T>
void polar_angles(const geometry_vector<T>& v, T& theta, T& phi) {
  using std::sqrt, std::acos, std::atan2;
  const T r = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(value_of(r) > 0)) {
    theta = phi = T(0);
    return;
  }
  T cosine = v[2] / r;
  if (value_of(cosine) > 1) cosine = T(1);
  if (value_of(cosine) < -1) cosine = T(-1);
  theta = acos(cosine);
  const double t = value_of(theta);
  phi = (std::fabs(t) < 1e-6 || std::fabs(t - std::numbers::pi) < 1e-6) ? T(0) : atan2(v[1], v[0]);
}

// Places the atoms in atom order, as the group update does: a group atom from its internal
// coordinates r, theta_a, phi_a (P9-P11) with the group's theta, phi (P7, P8), psi (P15) and
// origin (P12-P14) of its first atom; a satellite group on the current position of its first
// reference atom, turned along the line from its second reference point (or as its reference
// group); its first atom gets that origin in P12-P14 and the angles in P7, P8.
template <class T>
void place_rigid_body_atoms(const rigid_body_geometry_plan& plan, rigid_body_geometry_state<T>& s) {
  using std::sin, std::cos;
  const int n = static_cast<int>(plan.atoms.size()) - 1;
  s.cartesian.assign(n + 1, geometry_vector<T>{});
  s.tls_position.assign(n + 1, geometry_vector<T>{});
  s.groups.assign(plan.groups.size(), {});
  auto position = [&](int i) { return geometry_vector<T>{s.p[i][1], s.p[i][2], s.p[i][3]}; };
  std::array<std::array<T, 3>, 3> r{};  // R(theta, phi) of the current group
  for (int i = 1; i <= n; ++i) {
    const auto& atom = plan.atoms[i];
    auto& p = s.p[i];
    if (atom.group == 0) {
      s.cartesian[i] = apply_matrix(plan.m, position(i));
      continue;
    }
    auto& group = s.groups[atom.group];
    if (atom.first) {
      const auto& g = plan.groups[atom.group];
      if (g.satellite) {
        const geometry_vector<T> point1 = position(g.reference_atom_1);
        group.origin = point1;
        if (g.reference_atom_2 == 0) {
          group.theta = s.groups[g.reference].theta;
          group.phi = s.groups[g.reference].phi;
        } else {
          const auto& q = s.p[g.reference_atom_1];
          const geometry_vector<T> point2 = g.reference_atom_1 == g.reference_atom_2
                                                ? geometry_vector<T>{q[12], q[13], q[14]}
                                                : position(g.reference_atom_2);
          polar_angles(apply_matrix(plan.m, geometry_vector<T>{point1[0] - point2[0],
                                                               point1[1] - point2[1],
                                                               point1[2] - point2[2]}),
                       group.theta, group.phi);
        }
        for (int j = 0; j < 3; ++j) p[12 + j] = point1[j];
        p[7] = group.theta;
        p[8] = group.phi;
        group.psi = T(0);
      } else {
        group.theta = p[7];
        group.phi = p[8];
        group.psi = p[15];
        group.origin = {p[12], p[13], p[14]};
      }
      group.centre_of_mass = {};
      group.mass = 0;
      const T ct = cos(group.theta), st = sin(group.theta);
      const T cp = cos(group.phi), sp = sin(group.phi);
      r = {{{ct * cp, -sp, st * cp}, {ct * sp, cp, st * sp}, {-st, T(0), ct}}};
    }
    const T radius = p[9], theta_a = p[10], azimuth = p[11] + group.psi;
    const geometry_vector<T> local{radius * sin(theta_a) * cos(azimuth),
                                   radius * sin(theta_a) * sin(azimuth), radius * cos(theta_a)};
    geometry_vector<T> c{};
    for (int k = 0; k < 3; ++k) c[k] = r[k][0] * local[0] + r[k][1] * local[1] + r[k][2] * local[2];
    s.cartesian[i] = c;
    const geometry_vector<T> x = apply_matrix(plan.m_inverse, c);
    for (int k = 0; k < 3; ++k) p[1 + k] = x[k] + group.origin[k];
    if (atom.mass_group != 0) {
      auto& owner = s.groups[atom.mass_group];
      const double total = owner.mass + atom.mass;
      for (int k = 0; k < 3; ++k)
        owner.centre_of_mass[k] =
            (T(atom.mass) * c[k] + T(owner.mass) * owner.centre_of_mass[k]) / T(total);
      owner.mass = total;
    }
  }
  for (int i = 1; i <= n; ++i) {
    const auto& atom = plan.atoms[i];
    if (atom.tls_group == 0) continue;
    const auto& centre = s.groups[atom.tls_group].centre_of_mass;
    for (int k = 0; k < 3; ++k) {
      T v = s.cartesian[i][k] - centre[k];
      if (atom.tls_anchor != 0) v = v + s.cartesian[atom.tls_anchor][k];
      s.tls_position[i][k] = v;
    }
  }
}

}  // namespace refine::crystal
