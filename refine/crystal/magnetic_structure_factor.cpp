// Magnetic structure factor: per atom the cosine and sine sums of its operators weighted by the
// magnetic rotations, the Fourier components of its moment, the perpendicular part of the sums
// in the cell's metric, and the derivative pass on the stored terms.
#include "refine/crystal/magnetic_structure_factor.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/fatal.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr float kTwoPi = 6.28318548f;

using matrix33 = std::array<std::array<float, 3>, 3>;  // [row][column]

// Element-wise vector arithmetic and a row-major matrix times a vector, used by the sums below.
vector3 operator+(const vector3& a, const vector3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
vector3 operator-(const vector3& a, const vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
vector3 operator*(float f, const vector3& a) { return {f * a[0], f * a[1], f * a[2]}; }
vector3 operator*(const matrix33& m, const vector3& v) {
  vector3 y{};
  for (int i = 0; i < 3; ++i) y[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return y;
}

// Sum over the operators of weight(m) S(set, m), S the signed table rotation of the set.
matrix33 rotation_sum(const phase_symmetry& symmetry, int set, const std::vector<float>& weight) {
  // Set is counted from 1. The weight must hold Nsym entries, one per operator.
  matrix33 sum{};
  for (int m = 0; m < symmetry.Nsym; ++m) {
    const rotation_matrix s = signed_table_rotation(symmetry.magnetic_rotation_index[set - 1][m]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) sum[i][j] += weight[m] * static_cast<float>(s[i][j]);
  }
  return sum;
}

// What one atom contributes and what its derivatives are built from.
struct magnetic_atom_terms {
  // Row of the atom in context.atoms, counted from 1.
  int row = 0;
  float p = 0.0f;      // weight DW x 0.2696 x f_mag x Occ (halved for a centric kind-10 phase)
  float dp_occ = 0.0f;  // its derivative by Occ
  // sc and ss hold the rotation sums weighted by the cosine and sine terms. sc is multiplied by
  // Cen, and ss stays zero unless Cen is 1.
  matrix33 sc{}, ss{};
  // These components already include k_amp, and for mi also the factor -sigma.
  vector3 mr{}, mi{};
  std::array<vector3, 3> dmr{}, dmi{};  // by slots 6-8 and 9-11
  std::vector<float> c, s;              // per operator: cos(phi) T and sin(phi) T
};

// The atom's part of the real and imaginary sums: p (Sc Mr - Ss Mi) and p (Sc Mi + Ss Mr).
void atom_part(float p, const matrix33& sc, const matrix33& ss, const vector3& mr,
               const vector3& mi, vector3& mc, vector3& ms) {
  // Adds to mc and ms rather than overwriting them, so derivative callers pass zeroed vectors.
  mc = mc + p * (sc * mr - ss * mi);
  ms = ms + p * (sc * mi + ss * mr);
}

// The moment's Fourier components Mr and Mi with their derivatives by slots 6-11.
void moment_components(const magnetic_phase_view& phase, const unit_axis_cell& cell,
                       const atom_record& atom, float k_amp, int sigma, magnetic_atom_terms& t) {
  // Six consecutive slots: the real components (or r, phi, theta) first, then the imaginary ones.
  const float* m = &atom.parameters[kSlotMomentReal - 1];
  // For example, sigma = -1 with k_amp = 0.5 gives +0.5.
  const float imaginary_sign = -static_cast<float>(sigma) * k_amp;
  // With Jbt positive the moments are given as components, so each derivative is a scaled unit
  // vector. Otherwise they are spherical and go through the cell.
  if (phase.Jbt > 0) {
    t.mr = k_amp * vector3{m[0], m[1], m[2]};
    t.mi = imaginary_sign * vector3{m[3], m[4], m[5]};
    for (int j = 0; j < 3; ++j) {
      t.dmr[j] = {};
      t.dmr[j][j] = k_amp;
      t.dmi[j] = {};
      t.dmi[j][j] = imaginary_sign;
    }
    return;
  }
  std::array<vector3, 3> d_real{}, d_imaginary{};
  t.mr = k_amp * spherical_axis_components(cell, m[0], m[1], m[2], &d_real);
  t.mi = imaginary_sign * spherical_axis_components(cell, m[3], m[4], m[5], &d_imaginary);
  for (int j = 0; j < 3; ++j) {
    t.dmr[j] = k_amp * d_real[j];
    t.dmi[j] = imaginary_sign * d_imaginary[j];
  }
}

// Whether the atom serves reflections of propagation vector kv.
bool atom_selected(const magnetic_phase_view& phase, const atom_record& atom, int kv) {
  const int n_t = atom.attributes[kAttributeNt];
  // Nt values 0 and 2 take no part in the magnetic sum.
  if (n_t == 0 || n_t == 2) return false;
  const int vek = atom.attributes[kAttributeVek];
  if (vek == 0) return true;
  const int u = std::abs(vek);
  int v = vek;
  // A negative Vek serves two vectors. With Nvk = 4, Vek = -1 serves kv 1 and 3 when pm_kvectors
  // is set, else kv 1 and 2. A positive Vek serves only itself.
  if (vek < 0) v = phase.pm_kvectors ? phase.Nvk / 2 + u : u + 1;
  return kv == u || kv == v;
}

}  // namespace

unit_axis_cell make_unit_axis_cell(const std::array<float, 6>& cell) {
  unit_axis_cell u;
  u.length = {cell[0], cell[1], cell[2]};
  const float ca = cosd(cell[3]), cb = cosd(cell[4]), cg = cosd(cell[5]);
  // Diagonal 1, off-diagonal the cosines of the angles between the axes.
  u.metric(0, 0) = u.metric(1, 1) = u.metric(2, 2) = 1.0f;
  u.metric(0, 1) = u.metric(1, 0) = cg;
  u.metric(0, 2) = u.metric(2, 0) = cb;
  u.metric(1, 2) = u.metric(2, 1) = ca;
  // The unit axis vectors in the frame x along a, y in the a-b plane; their inverse takes a
  // vector of the frame to its components on the axes.
  const float sg = std::sqrt(std::abs(1.0f - cg * cg));
  const float cy = sg > 0.0f ? (ca - cb * cg) / sg : 0.0f;
  // Columns are the unit a, b and c vectors in the Cartesian frame. The matrix is upper
  // triangular, so its determinant is sg times basis(2,2) and is never negative.
  matrix3 basis{};
  basis(0, 0) = 1.0f;
  basis(0, 1) = cg;
  basis(1, 1) = sg;
  basis(0, 2) = cb;
  basis(1, 2) = cy;
  // The z component brings the unit c vector's length to 1.
  basis(2, 2) = std::sqrt(std::abs(1.0f - cb * cb - cy * cy));
  // Inversion fails only for a determinant below 1e-20, that is, a flat cell.
  if (invert_matrix_3x3(basis, u.to_unit_axes) != 0)
    platform::fatal_stop(" => Bad cell parameters for the magnetic moments!");
  return u;
}

// V^T G V with G the unit-axis metric.
float unit_axis_norm2(const unit_axis_cell& cell, const vector3& v) {
  float sum = 0.0f;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) sum += cell.metric(a, b) * v[a] * v[b];
  return sum;
}

vector3 spherical_axis_components(const unit_axis_cell& cell, float r, float phi_deg,
                                  float theta_deg, std::array<vector3, 3>* derivatives) {
  const float sp = sind(phi_deg), cp = cosd(phi_deg), st = sind(theta_deg), ct = cosd(theta_deg);
  const auto to_axes = [&](const vector3& v) {
    vector3 y{};
    for (int i = 0; i < 3; ++i)
      y[i] = cell.to_unit_axes(i, 0) * v[0] + cell.to_unit_axes(i, 1) * v[1] +
             cell.to_unit_axes(i, 2) * v[2];
    return y;
  };
  // The unit direction is taken in the Cartesian frame before conversion. The derivatives by phi
  // and theta carry r and the degree-to-radian factor, because the angles are in degrees.
  const vector3 direction = to_axes({st * cp, st * sp, ct});
  if (derivatives) {
    (*derivatives)[0] = direction;
    (*derivatives)[1] = (r * kDegToRad) * to_axes({-st * sp, st * cp, 0.0f});
    (*derivatives)[2] = (r * kDegToRad) * to_axes({ct * cp, ct * sp, -st});
  }
  return r * direction;
}

int conjugation_sign(const magnetic_phase_view& phase, int kv) {
  // With pm_kvectors, the upper half of the Nvk vectors holds the added opposites.
  return (phase.pm_kvectors && kv > phase.Nvk / 2) ? 1 : -1;
}

void reduce_refined_magnetic_phases(structure_factor_context& context,
                                    const magnetic_phase_view& phase, int slot) {
  for (int k = 1; k <= phase.phase.n_atoms; ++k) {
    atom_record& atom = context.atoms[phase.phase.atom_offset + k - 1];
    // Atoms whose slot is not refined keep their value.
    if (atom.parameter_numbers[slot - 1] == 0) continue;
    float& value = atom.parameters[slot - 1];
    // Truncation keeps the sign: 2.3 becomes 0.3, and -1.7 becomes -0.7.
    value -= std::trunc(value);
  }
  // The view is const, but cycle_flag is a reference, so this marks the phase for the rest of the
  // cycle.
  phase.cycle_flag = 1.0f;
}

float calc_magnetic_structure_factor(structure_factor_context& context,
                                     const magnetic_phase_view& phase,
                                     const reflection_table& table, int reflection,
                                     const std::array<float, 3>& hkl, float s2) {
  const phase_symmetry& symmetry = phase.phase.symmetry;
  const int n_ops = symmetry.Nsym;
  const int kv = table.reflection_kvector[reflection - 1];
  const bool kind10 = std::abs(phase.Jbt) == 10;

  int cen = symmetry.Cen;
  // Operator time-reversal entry Nsym equal to -1 makes a kind-10 phase use Cen 1, so that its
  // sine sums are kept.
  if (kind10 && symmetry.operator_time_reversal[n_ops] == -1) cen = 1;
  float k_amp = 1.0f;
  if (phase.Nvk > 0) {
    // kv is range-checked before it indexes the self-opposite flags.
    const bool self_opposite = kv > 0 && kv <= NEQV && phase.kvector_self_opposite[kv] != 0;
    // Components are halved unless the vector is its own opposite and Hel is not 1.
    k_amp = (phase.Hel == 1 || !self_opposite) ? 0.5f : 1.0f;
  }
  const int sigma = conjugation_sign(phase, kv);
  // The phases are reduced at the first reflection of a cycle, before any atom reads them.
  if (phase.cycle_flag == 0.0f) reduce_refined_magnetic_phases(context, phase, kSlotMagPh);

  const unit_axis_cell cell = make_unit_axis_cell(phase.cell);
  std::vector<std::array<float, 3>> h(n_ops);
  std::vector<float> ht(n_ops, 0.0f);
  h[0] = hkl;
  // Operator 0 uses hkl as it is with no translation term. The others use the rotated vector and
  // h.t.
  for (int m = 1; m < n_ops; ++m) {
    h[m] = rotate_reflection(hkl, symmetry.operator_rotation_index[m]);
    const auto& t = symmetry.operator_translation[m];
    ht[m] = hkl[0] * t[0] + hkl[1] * t[1] + hkl[2] * t[2];
  }

  std::vector<magnetic_atom_terms> atoms;
  vector3 mc{}, ms{};
  // pattern_scattering is indexed from 0.
  const int p = context.pattern - 1;
  for (int k = 1; k <= phase.phase.n_atoms; ++k) {
    const int row = phase.phase.atom_offset + k;
    const atom_record& atom = context.atoms[row - 1];
    if (!atom_selected(phase, atom, kv)) continue;
    const int set = atom.attributes[kAttributeMag];
    if (set < 1 || set > symmetry.MagMat || set > NMAGM)
      platform::fatal_stop(" => Magnetic matrix set " + std::to_string(set) + " of atom " +
                           atom.label + " outside the phase's " +
                           std::to_string(symmetry.MagMat) + " sets");
    // emplace_back may reallocate, so t must not outlive this iteration.
    magnetic_atom_terms& t = atoms.emplace_back();
    t.row = row;
    t.c.assign(n_ops, 0.0f);
    t.s.assign(n_ops, 0.0f);
    const auto& x = atom.parameters;
    const float mag_ph = x[kSlotMagPh - 1];
    std::array<float, 6> products{};
    for (int m = 0; m < n_ops; ++m) {
      // phi = 2 pi (h'.x + h.t + sigma (MagPh + the set's phase for operator m)). The anisotropic
      // temperature term multiplies both cos and sin.
      const float phi = kTwoPi * (h[m][0] * x[0] + h[m][1] * x[1] + h[m][2] * x[2] + ht[m] +
                                  sigma * (mag_ph + symmetry.magnetic_phase[set - 1][m]));
      const float temperature = std::exp(-beta_exponent(&x[kSlotBeta11 - 1], h[m], products));
      t.c[m] = std::cos(phi) * temperature;
      t.s[m] = std::sin(phi) * temperature;
    }
    const float dw = std::exp(-x[kSlotBiso - 1] * s2);
    const float f_mag = species_form_factor(context, atom.pattern_scattering[p][1], s2, true);
    const float half = (cen == 2 && kind10) ? 0.5f : 1.0f;
    // dp_occ is p without Occ, which makes it dp/dOcc directly.
    t.dp_occ = dw * kMagneticLength * f_mag * half;
    t.p = t.dp_occ * x[kSlotOcc - 1];
    t.sc = rotation_sum(symmetry, set, t.c);
    for (auto& row_values : t.sc)
      for (float& v : row_values) v *= static_cast<float>(cen);
    if (cen == 1) t.ss = rotation_sum(symmetry, set, t.s);
    moment_components(phase, cell, atom, k_amp, sigma, t);
    atom_part(t.p, t.sc, t.ss, t.mr, t.mi, mc, ms);
  }
  // For Cen other than 1 the imaginary sum is dropped. Only mc then enters F^2 and the gradient.
  if (cen != 1) ms = {};

  // The interaction vector: V less its component along Q, in the metric of the unit axes.
  const vector3 q = {hkl[0] / cell.length[0], hkl[1] / cell.length[1], hkl[2] / cell.length[2]};
  const auto q_dot = [&](const vector3& v) { return q[0] * v[0] + q[1] * v[1] + q[2] * v[2]; };
  const auto perpendicular2 = [&](const vector3& v) {
    const float qv = q_dot(v);
    // |V|^2 minus (q.V)^2 / (4 s2). s2 must be positive.
    return unit_axis_norm2(cell, v) - 0.25f * qv * qv / s2;
  };
  float f2 = perpendicular2(mc);
  if (cen == 1) f2 += perpendicular2(ms);

  // Skips the derivative pass when nothing is refined or Cry is 2.
  if (context.refined_parameters == 0 || context.cry == 2) return f2;
  // Gradient of perpendicular2 with respect to V: 2 G V - 2 (q.V) q / (4 s2), using the symmetry
  // of G.
  const auto gradient = [&](const vector3& v) {
    const float qv = q_dot(v);
    vector3 g{};
    for (int a = 0; a < 3; ++a) {
      const float nv = cell.metric(a, 0) * v[0] + cell.metric(a, 1) * v[1] + cell.metric(a, 2) * v[2];
      g[a] = 2.0f * nv - 2.0f * qv * q[a] / (4.0f * s2);
    }
    return g;
  };
  const vector3 g_mc = gradient(mc);
  const vector3 g_ms = cen == 1 ? gradient(ms) : vector3{};
  std::vector<float> weighted(n_ops);
  for (const magnetic_atom_terms& t : atoms) {
    const atom_record& atom = context.atoms[t.row - 1];
    const int set = atom.attributes[kAttributeMag];
    // Slots 1 to kSlotMagPh. A parameter number of 0 marks a slot that is not refined; otherwise
    // it indexes derivative_vector from 1.
    for (int j = 1; j <= kSlotMagPh; ++j) {
      const int n = atom.parameter_numbers[j - 1];
      if (n == 0) continue;
      vector3 dmc{}, dms{};
      if (j <= 3 || j == kSlotMagPh) {
        // The phases change: dSc = -2 pi cen sum s_m z_m S and dSs = 2 pi sum c_m z_m S, z_m
        // being H'_j(m) for a coordinate and sigma for MagPh.
        for (int m = 0; m < n_ops; ++m)
          weighted[m] = -kTwoPi * static_cast<float>(cen) * t.s[m] *
                        (j <= 3 ? h[m][j - 1] : static_cast<float>(sigma));
        const matrix33 dsc = rotation_sum(symmetry, set, weighted);
        matrix33 dss{};
        if (cen == 1) {
          for (int m = 0; m < n_ops; ++m)
            weighted[m] = kTwoPi * t.c[m] * (j <= 3 ? h[m][j - 1] : static_cast<float>(sigma));
          dss = rotation_sum(symmetry, set, weighted);
        }
        atom_part(t.p, dsc, dss, t.mr, t.mi, dmc, dms);
      } else if (j == kSlotBiso) {
        // d(DW)/dBiso = -s2 DW, so p is scaled by -s2.
        atom_part(-s2 * t.p, t.sc, t.ss, t.mr, t.mi, dmc, dms);
      } else if (j == kSlotOcc) {
        atom_part(t.dp_occ, t.sc, t.ss, t.mr, t.mi, dmc, dms);
      } else if (j < kSlotMomentImaginary) {
        // Moment slots: the real components vary with mi held at zero, and the imaginary ones with
        // mr held at zero.
        atom_part(t.p, t.sc, t.ss, t.dmr[j - kSlotMomentReal], vector3{}, dmc, dms);
      } else {
        atom_part(t.p, t.sc, t.ss, vector3{}, t.dmi[j - kSlotMomentImaginary], dmc, dms);
      }
      // Chain rule: dF^2/dp = g_mc . dmc, plus g_ms . dms when Cen is 1.
      float g = g_mc[0] * dmc[0] + g_mc[1] * dmc[1] + g_mc[2] * dmc[2];
      if (cen == 1) g += g_ms[0] * dms[0] + g_ms[1] * dms[1] + g_ms[2] * dms[2];
      // Scaled by the atom's constraint multiplier for the slot.
      context.derivative_vector[n - 1] += atom.codes[j - 1] * g;
    }
  }
  return f2;
}

}  // namespace refine::crystal
