// The structure factor of a rigid-body phase: sums over atoms and operators with anisotropic
// betas for free atoms and TLS displacements for atoms of TLS groups, and its derivatives by
// every refined parameter of atoms, groups and TLS tensors.
#include "refine/crystal/rigid_body_structure_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "refine/crystal/reflection_structure_factor.h"
#include "refine/crystal/rigid_body_groups.h"
#include "refine/crystal/rigid_body_listing.h"
#include "refine/crystal/structure_factor.h"
#include "refine/records/messages.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

// 2 pi and 2 pi^2 in float; 2 pi^2 turns the Cartesian product q^T U q into the exponent of the
// displacement factor.
constexpr float kTwoPi = 6.28318548f;
constexpr float kTwoPiSquared = 19.7392082f;
// TLS parameter arrays hold T at 0-5, L at 6-11 and S at 12-20, the layout that calc_tls_terms
// fills and the S22 step below indexes.
constexpr int kTls = kTlsParameterCount;

// Positions in the stored orders: T and L 11 22 33 12 13 23; S 11 22 33 12 13 23 21 31 32.
enum { k11, k22, k33, k12, k13, k23 };
// Indices into the nine stored S elements, after its six diagonal and upper elements come 21, 31
// and 32.
enum { s11, s22, s33, s12, s13, s23, s21, s31, s32 };

// The weights q_i q_j of the six distinct elements of U in q^T U q (off-diagonal ones twice).
std::array<float, 6> q_weights(const std::array<float, 3>& q) {
  // For example, q = (1, 2, 0) gives {1, 4, 0, 4, 0, 0}, so the dot product with the six elements
  // of U equals the full q^T U q.
  return {q[0] * q[0], q[1] * q[1], q[2] * q[2],
          2 * q[0] * q[1], 2 * q[0] * q[2], 2 * q[1] * q[2]};
}

// q = N h' with N upper triangular.
std::array<float, 3> cartesian_reflection(const matrix3& n, const std::array<float, 3>& h) {
  // Only the diagonal and upper elements of n are read, so whatever sits below the diagonal has no
  // effect.
  return {n(0, 0) * h[0] + n(0, 1) * h[1] + n(0, 2) * h[2], n(1, 1) * h[1] + n(1, 2) * h[2],
          n(2, 2) * h[2]};
}

// The TLS displacement U (six distinct elements) of an atom at r from the group's centre, and
// its slopes dU/dr_i.
struct tls_displacement {
  // The six distinct elements of U in the order 11 22 33 12 13 23.
  std::array<float, 6> u{};
  // slope[i][k] is dU_k/dr_i, used for the derivative of the structure factor by the atom's
  // position within the group.
  std::array<std::array<float, 6>, 3> slope{};
};

// U is T plus L terms quadratic in r plus S terms linear in r; each slope row holds the partial
// derivatives of those six expressions, and U11, U22 and U33 do not contain x, y and z
// respectively, hence the zeros in dx, dy and dz.
tls_displacement displacement_of(const rigid_body_group& g, const vector3& r) {
  const auto& t = g.group_t;
  const auto& l = g.group_l;
  const auto& s = g.group_s;
  const float x = r[0], y = r[1], z = r[2];
  tls_displacement d;
  d.u[k11] = t[k11] + l[k22] * z * z + l[k33] * y * y - 2 * l[k23] * y * z + 2 * (s[s21] * z - s[s31] * y);
  d.u[k22] = t[k22] + l[k11] * z * z + l[k33] * x * x - 2 * l[k13] * x * z + 2 * (s[s32] * x - s[s12] * z);
  d.u[k33] = t[k33] + l[k11] * y * y + l[k22] * x * x - 2 * l[k12] * x * y + 2 * (s[s13] * y - s[s23] * x);
  d.u[k12] = t[k12] - l[k33] * x * y + l[k23] * x * z + l[k13] * y * z - l[k12] * z * z +
             (s[s22] - s[s11]) * z + s[s31] * x - s[s32] * y;
  d.u[k13] = t[k13] + l[k23] * x * y - l[k22] * x * z + l[k12] * y * z - l[k13] * y * y +
             (s[s11] - s[s33]) * y + s[s23] * z - s[s21] * x;
  d.u[k23] = t[k23] - l[k23] * x * x + l[k13] * x * y + l[k12] * x * z - l[k11] * y * z +
             (s[s33] - s[s22]) * x + s[s12] * y - s[s13] * z;
  auto& dx = d.slope[0];
  auto& dy = d.slope[1];
  auto& dz = d.slope[2];
  dx = {0, 2 * l[k33] * x - 2 * l[k13] * z + 2 * s[s32], 2 * l[k22] * x - 2 * l[k12] * y - 2 * s[s23],
        -l[k33] * y + l[k23] * z + s[s31], l[k23] * y - l[k22] * z - s[s21],
        -2 * l[k23] * x + l[k13] * y + l[k12] * z + s[s33] - s[s22]};
  dy = {2 * l[k33] * y - 2 * l[k23] * z - 2 * s[s31], 0, 2 * l[k11] * y - 2 * l[k12] * x + 2 * s[s13],
        -l[k33] * x + l[k13] * z - s[s32], l[k23] * x + l[k12] * z - 2 * l[k13] * y + s[s11] - s[s33],
        l[k13] * x - l[k11] * z + s[s12]};
  dz = {2 * l[k22] * z - 2 * l[k23] * y + 2 * s[s21], 2 * l[k11] * z - 2 * l[k13] * x - 2 * s[s12], 0,
        l[k23] * x + l[k13] * y - 2 * l[k12] * z + s[s22] - s[s11], -l[k22] * x + l[k12] * y + s[s23],
        l[k12] * x - l[k11] * y - s[s13]};
  return d;
}

// With the weights of q_weights this gives q^T U q.
float weighted(const std::array<float, 6>& w, const std::array<float, 6>& u) {
  float sum = 0;
  for (int k = 0; k < 6; ++k) sum += w[k] * u[k];
  return sum;
}

// 2 pi^2 M^-1 U M^-T: the betas of the displacement U, in the order 11 22 33 12 13 23.
std::array<float, 6> tls_betas(const matrix3& m_inverse, const std::array<float, 6>& u) {
  // Expands the six stored elements into the full symmetric matrix before the product M^-1 U M^-T
  // is formed in b.
  const float full[3][3] = {{u[k11], u[k12], u[k13]}, {u[k12], u[k22], u[k23]}, {u[k13], u[k23], u[k33]}};
  float b[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 3; ++m) b[i][j] += m_inverse(i, k) * full[k][m] * m_inverse(j, m);
  return {kTwoPiSquared * b[0][0], kTwoPiSquared * b[1][1], kTwoPiSquared * b[2][2],
          kTwoPiSquared * b[0][1], kTwoPiSquared * b[0][2], kTwoPiSquared * b[1][2]};
}

// What one atom collects over its operators.
struct atom_sums {
  // Sums over the atom's operators of the damped cos(phi) and sin(phi); sin_sum stays 0 unless the
  // phase is acentric.
  float cos_sum = 0, sin_sum = 0;
  std::array<float, 3> p{}, q{};          // h'_j T sin(phi), h'_j T cos(phi)
  std::array<float, 6> pb{}, qb{};        // free atom: beta products with T cos, T sin
  std::array<float, kTls> dc{}, ds{};     // TLS: -dE/dp with T cos, T sin
  std::array<float, 3> rc{}, rs{};        // TLS: -dE/dr with T cos, T sin
  // f and fi come from scattering_amplitude; isotropic is the factor of the atom's p[4].
  float f = 0, fi = 0, isotropic = 0;     // f, f'' and exp(-B s2)
};

// The species slot is 1-based, so a slot of 0 or below stops the program; the result is the form
// factor plus f', and f'' is returned through imaginary.
float scattering_amplitude(refinement_job& job, const structure_factor_context& context, int atom,
                           int pattern, float s2, float& imaginary) {
  const int slot = job.atom_pattern_scattering[atom][pattern][0];
  if (slot <= 0)
    stop_program(job, " => " + job.atom_types[atom] + " (atom " + job.atom_labels[atom] +
                          ") is no atom species: a rigid-body phase takes no scattering object");
  imaginary = context.species.Dfpp[slot - 1];
  return species_form_factor(context, slot, s2, false) + context.species.Dfp[slot - 1];
}

// Parameter numbers outside 1..MSZ add nothing, so a parameter numbered 0 receives no derivative.
void add_derivative(refinement_job& job, int number, float multiplier, float value) {
  if (number >= 1 && number <= MSZ) job.derivative_vector[number] += multiplier * value;
}

}  // namespace

// Each entry is -2 pi^2 times the slope of q^T U q by one T, L or S element for an atom at (x, y,
// z), the -dE/dp that atom_sums collects.
void calc_tls_terms(const std::array<float, 3>& h, const matrix3& n, float x, float y, float z,
                    std::array<float, kTls>& out) {
  const std::array<float, 6> w = q_weights(cartesian_reflection(n, h));
  const float c = -kTwoPiSquared;
  out = {c * w[k11], c * w[k22], c * w[k33], c * w[k12], c * w[k13], c * w[k23],
         // L11 L22 L33 L12 L13 L23
         c * (w[k22] * z * z + w[k33] * y * y - w[k23] * y * z),
         c * (w[k11] * z * z + w[k33] * x * x - w[k13] * x * z),
         c * (w[k11] * y * y + w[k22] * x * x - w[k12] * x * y),
         c * (-2 * x * y * w[k33] - z * z * w[k12] + y * z * w[k13] + x * z * w[k23]),
         c * (-2 * x * z * w[k22] + y * z * w[k12] - y * y * w[k13] + x * y * w[k23]),
         c * (-2 * y * z * w[k11] + x * z * w[k12] + x * y * w[k13] - x * x * w[k23]),
         // S11 S22 S33 S12 S13 S23 S21 S31 S32
         c * (-z * w[k12] + y * w[k13]), c * (z * w[k12] - x * w[k23]),
         c * (-y * w[k13] + x * w[k23]), c * (-2 * z * w[k22] + y * w[k23]),
         c * (2 * y * w[k33] - z * w[k23]), c * (-2 * x * w[k33] + z * w[k13]),
         c * (2 * z * w[k11] - x * w[k13]), c * (-2 * y * w[k11] + x * w[k12]),
         c * (2 * x * w[k22] - y * w[k12])};
}

float calc_rigid_body_structure_factor(refinement_job& job, int pattern, int reflection, int phase,
                                       const std::array<float, 3>& h, float s2) {
  rigid_body_groups_record& rb = job.rigid_body_groups;
  const run_control_record& rc = job.run_control;
  // The first call of a new cycle clears the phase flags, so the group update below runs again for
  // each phase in that cycle.
  if (rc.current_cycle != rb.last_cycle) {
    for (int q = 1; q <= std::min(rc.Nph, NPHT); ++q) rb.phase_done[q] = 0;
    rb.last_cycle = rc.current_cycle;
  }
  const int n = job.phase_control[phase].Nat;
  const int offset = phase_atom_offset(job, phase);
  if (rb.phase_done[phase] != 1) update_rigid_body_groups(job, pattern, phase, n, offset);

  const phase_symmetry& symmetry = job.phase_symmetry[phase];
  const phase_metric_record& metric = job.phase_metric_tensors[phase];
  const bool acentric = symmetry.Cen == 1;
  // ".ort" records are collected only while the rigid-body files are unwritten and only for the
  // phase named to write them.
  const bool ort = rb.rigid_body_files_written == 0 && rb.files_phase == phase;
  const species_tables species = pattern_species_tables(job, pattern);
  std::vector<atom_record> no_atoms;
  std::vector<float> no_derivatives;
  // The context carries empty atom and derivative lists; here only its species tables, pattern and
  // Nsc are used.
  structure_factor_context context{no_atoms, species, no_derivatives};
  context.pattern = pattern;
  context.nsc = job.pattern_control[pattern].Nsc;

  // Indexed 1..n like the atoms of the phase; element 0 is unused.
  std::vector<atom_sums> sums(static_cast<std::size_t>(n) + 1);
  float a_sum = 0, b_sum = 0, a2_sum = 0, b2_sum = 0;
  for (int i = 1; i <= n; ++i) {
    const int atom = offset + i;
    const auto& p = job.atom_parameters[atom];
    const rigid_body_atom& body = rb.atoms[atom];
    // An atom of a group without TLS is neither free nor TLS: it gets no anisotropic exponent,
    // only the isotropic factor.
    const bool free = body.atom_group_number == 0;
    const rigid_body_group* tls = body.tls_group != 0 ? &rb.groups[body.tls_group] : nullptr;
    tls_displacement u;
    if (tls) u = displacement_of(*tls, body.tls_position);
    atom_sums& sk = sums[i];
    int first = job.atom_attributes[atom][attribute_In], last = job.atom_attributes[atom][attribute_Fin];
    // If either limit is 0 every operator 1..Nsym is used.
    if (first == 0 || last == 0) first = 1, last = symmetry.Nsym;
    // When first > 1 the loop starts one early and that pass uses operator 1: first = 3, last = 5
    // runs operators 1, 3, 4, 5.
    for (int m = (first == 1 ? 1 : first - 1); m <= last; ++m) {
      const int op = (first > 1 && m == first - 1) ? 1 : m;
      const std::array<float, 3> hr = rotate_reflection(h, symmetry.operator_rotation_index[op - 1]);
      const auto& t = symmetry.operator_translation[op - 1];
      // phi = 2 pi (h.t + h'.x) with h' the rotated reflection and x the atom's coordinates
      // p[1..3].
      const float phi = kTwoPi * (h[0] * t[0] + h[1] * t[1] + h[2] * t[2] + hr[0] * p[1] +
                                  hr[1] * p[2] + hr[2] * p[3]);
      std::array<float, 6> products{};
      float exponent = 0;
      std::array<float, kTls> tls_terms{};
      std::array<float, 3> slope{};
      if (free) {
        // Free atoms use their six betas p[9..14]; products receives the terms whose sums feed the
        // beta derivatives.
        exponent = beta_exponent(&p[9], hr, products);
      } else if (tls) {
        const std::array<float, 6> w = q_weights(cartesian_reflection(metric.inverse_cartesian_transposed, hr));
        exponent = kTwoPiSquared * weighted(w, u.u);
        // slope is -dE/dr, the change of the exponent as the atom moves within its TLS group.
        for (int k = 0; k < 3; ++k) slope[k] = -kTwoPiSquared * weighted(w, u.slope[k]);
        calc_tls_terms(hr, metric.inverse_cartesian_transposed, body.tls_position[0],
                       body.tls_position[1], body.tls_position[2], tls_terms);
      }
      const float factor = std::exp(-exponent);
      const float c = factor * std::cos(phi), s = factor * std::sin(phi);
      sk.cos_sum += c;
      if (acentric) sk.sin_sum += s;
      for (int j = 0; j < 3; ++j) {
        sk.p[j] += hr[j] * s;
        if (acentric) sk.q[j] += hr[j] * c;
      }
      if (free) {
        for (int k = 0; k < 6; ++k) {
          sk.pb[k] += products[k] * c;
          if (acentric) sk.qb[k] += products[k] * s;
        }
      } else if (tls) {
        for (int k = 0; k < kTls; ++k) {
          sk.dc[k] += tls_terms[k] * c;
          if (acentric) sk.ds[k] += tls_terms[k] * s;
        }
        for (int k = 0; k < 3; ++k) {
          sk.rc[k] += slope[k] * c;
          if (acentric) sk.rs[k] += slope[k] * s;
        }
      }
      if (ort && (free || tls))
        add_ort_record(job, phase, i, atom,
                       free ? std::array<float, 6>{p[9], p[10], p[11], p[12], p[13], p[14]}
                            : tls_betas(metric.inverse_cartesian, u.u));
    }
    // exp(-B s2) with B taken from p[4].
    sk.isotropic = std::exp(-p[4] * s2);
    sk.f = scattering_amplitude(job, context, atom, pattern, s2, sk.fi);
    // p[5] scales both the real and the anomalous amplitude of the atom.
    const float fr = sk.f * p[5] * sk.isotropic, fi = sk.fi * p[5] * sk.isotropic;
    // A and A'' gather cos sums, B and B'' sin sums, the latter only for acentric phases.
    a_sum += fr * sk.cos_sum;
    a2_sum += fi * sk.cos_sum;
    if (acentric) {
      b_sum += fr * sk.sin_sum;
      b2_sum += fi * sk.sin_sum;
    }
  }
  // Runs on the first call while the files are unwritten, whichever phase this is; the flag then
  // keeps later calls from writing again.
  if (rb.rigid_body_files_written == 0) {
    close_ort_file(job);
    rb.rigid_body_files_written = 1;
  }

  reflection_table& table = job.reflections[pattern];
  const int irf = job.phase_pattern_control[phase].Irf[pattern];
  // For Irf 3 and -4 the stored values are added into A and B; otherwise A - B'' and B + A'' are
  // stored in those two arrays.
  if (irf == 3 || irf == -4) {
    a_sum += table.reflection_iobs[reflection - 1];
    b_sum += table.reflection_sigma[reflection - 1];
  } else {
    table.reflection_iobs[reflection - 1] = a_sum - b2_sum;
    table.reflection_sigma[reflection - 1] = b_sum + a2_sum;
  }
  float f2 = a_sum * a_sum + b_sum * b_sum + a2_sum * a2_sum + b2_sum * b2_sum;
  if (job.pattern_control[pattern].Fou != 0)
    table.reflection_file_value[reflection - 1] =
        structure_factor_phase_angle(f2, a_sum, b_sum, a2_sum, b2_sum, acentric);
  // The anomalous difference 2 (A'' B - B'' A) is added only for integrated data kinds below 2
  // with |Irf| = 4.
  const bool friedel = job.phase_control[phase].integrated_data_kind < 2 && std::abs(irf) == 4;
  if (friedel) f2 += 2 * (a2_sum * b_sum - b2_sum * a_sum);
  // Without refined parameters, or with Cry = 2, no derivatives are formed.
  if (rc.refined_count == 0 || rc.Cry == 2) return f2;

  // dF^2 = alpha_c dSc + alpha_s dSs for a change of an atom's sums Sc, Ss (per unit occupancy
  // alpha1_c, alpha1_s): 2 (A dA + B dB + A'' dA'' + B'' dB''), with the anomalous difference.
  std::vector<std::array<float, 3>> position_slope(n + 1), tls_position_slope(n + 1);
  // Summed per group over its atoms and indexed by group number, so index 0 stays unused.
  std::vector<std::array<float, kTls>> tls_slope(kMaxRigidBodyGroups + 1);
  std::vector<bool> tls_used(kMaxRigidBodyGroups + 1, false);
  for (int i = 1; i <= n; ++i) {
    const int atom = offset + i;
    const auto& p = job.atom_parameters[atom];
    const auto& numbers = job.atom_parameter_numbers[atom];
    const auto& codes = job.atom_codes[atom];
    const rigid_body_atom& body = rb.atoms[atom];
    const atom_sums& sk = sums[i];
    const float fr1 = sk.f * sk.isotropic, fi1 = sk.fi * sk.isotropic;
    // The slopes of F^2 by the atom's cos and sin sums per unit p[5], from 2 (A dA + B dB + A''
    // dA'' + B'' dB'').
    float alpha1_c = 2 * (a_sum * fr1 + a2_sum * fi1), alpha1_s = 2 * (b_sum * fr1 + b2_sum * fi1);
    if (friedel) {
      alpha1_c += 2 * (fi1 * b_sum - b2_sum * fr1);
      alpha1_s += 2 * (a2_sum * fr1 - fi1 * a_sum);
    }
    const float alpha_c = p[5] * alpha1_c, alpha_s = p[5] * alpha1_s;
    auto slope_of = [&](float dc, float ds) { return alpha_c * dc + alpha_s * ds; };
    const float isotropic = slope_of(sk.cos_sum, sk.sin_sum);
    // The isotropic factor exp(-B s2) has slope -s2 by B, applied to the whole contribution of the
    // atom.
    add_derivative(job, numbers[4], codes[4], -s2 * isotropic);
    // The derivative by p[5] uses the per-unit slopes because the sums themselves are linear in
    // p[5].
    add_derivative(job, numbers[5], codes[5], alpha1_c * sk.cos_sum + alpha1_s * sk.sin_sum);
    if (body.atom_group_number == 0) {
      // The off-diagonal betas, k = 3..5, take a factor of 2 relative to the diagonal ones.
      for (int k = 0; k < 6; ++k)
        add_derivative(job, numbers[9 + k], codes[9 + k],
                       -(k < 3 ? 1.0f : 2.0f) * slope_of(sk.pb[k], sk.qb[k]));
    }
    // d cos(phi)/dx_j = -2 pi h'_j sin(phi) and d sin(phi)/dx_j = 2 pi h'_j cos(phi), which p and
    // q already carry.
    for (int j = 0; j < 3; ++j) position_slope[i][j] = slope_of(-kTwoPi * sk.p[j], kTwoPi * sk.q[j]);
    if (body.tls_group != 0) {
      for (int j = 0; j < 3; ++j) tls_position_slope[i][j] = slope_of(sk.rc[j], sk.rs[j]);
      auto& group_slope = tls_slope[body.tls_group];
      for (int k = 0; k < kTls; ++k) group_slope[k] += slope_of(sk.dc[k], sk.ds[k]);
      tls_used[body.tls_group] = true;
    }
  }
  // The geometric parameters: how each moves the atoms, at this cycle's positions.
  for (const rigid_body_position_derivative& d : rb.position_derivatives[phase]) {
    float sum = 0;
    for (const rigid_body_position_term& term : d.terms)
      for (int j = 0; j < 3; ++j)
        sum += position_slope[term.atom][j] * term.dx[j] + tls_position_slope[term.atom][j] * term.dr[j];
    add_derivative(job, d.parameter, d.multiplier, sum);
  }
  // The TLS tensors; S22 follows -S11 - S33, so S11 and S33 carry its slope.
  for (int g = 1; g <= kMaxRigidBodyGroups; ++g) {
    if (!tls_used[g]) continue;
    std::array<float, kTls> slope = tls_slope[g];
    // With S22 = -S11 - S33, a change of S11 or S33 also moves S22 the other way, so its slope is
    // subtracted from both and its own is cleared.
    slope[12 + s11] -= slope[12 + s22];
    slope[12 + s33] -= slope[12 + s22];
    slope[12 + s22] = 0;
    // The group's TLS parameters sit at profile slots base + 1 .. base + kTls of the phase.
    const int base = rb.groups[g].tls_slot_base;
    for (int k = 0; k < kTls; ++k)
      add_derivative(job, job.profile_parameter_numbers[phase][base + 1 + k][pattern],
                     job.profile_codes[phase][base + 1 + k][pattern], slope[k]);
  }
  return f2;
}

}  // namespace refine::crystal
