// Conical magnetic structure factor: the cone axis of the phase, the orientation factor of the
// reflection, the sums over the atoms and the derivative pass; and the model's comment block.
#include "refine/crystal/conical_structure_factor.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

namespace refine::crystal {

using namespace refine::records;

namespace {

// Slot numbers count from 1, like P6 to P10 in the listing, so each is read as parameters[slot -
// 1]; kSlotBiso and kSlotOcc come from the included header.
constexpr float kTwoPi = 6.28318548f;
constexpr int kSlotMoment = 6, kSlotConeAngle = 7, kSlotPhase = 8, kSlotAxisPhi = 9,
              kSlotAxisTheta = 10;

// The cone axis from P9 (Phi) and P10 (Theta), in degrees, with its derivatives by both.
void set_cone_axis(const magnetic_phase_view& phase, const atom_record& first,
                   cone_axis_vectors& cone_axis) {
  // Dividing each component by its cell-edge length gives the coefficient on that cell vector, so
  // along() can dot it with the reflection's indices without a metric; d[1] and d[2] are the
  // derivatives by Phi and Theta.
  const unit_axis_cell cell = make_unit_axis_cell(phase.cell);
  std::array<vector3, 3> d{};
  const vector3 u = spherical_axis_components(cell, 1.0f, first.parameters[kSlotAxisPhi - 1],
                                              first.parameters[kSlotAxisTheta - 1], &d);
  for (int i = 0; i < 3; ++i) {
    cone_axis[0][i] = u[i] / cell.length[i];
    cone_axis[1][i] = d[1][i] / cell.length[i];
    cone_axis[2][i] = d[2][i] / cell.length[i];
  }
}

// Per atom: C_t and S_t, and the pieces of their derivatives.
struct conical_atom_terms {
  float weight = 0.0f;  // w_t = 0.2696 f_mag exp(-Biso s2) Occ
  float w_occ = 0.0f;   // w_t / Occ, formed directly
  float cos_phi = 0.0f, sin_phi = 0.0f;
  float m = 0.0f, dm = 0.0f;  // cos or sin of the half-cone angle, and its derivative per degree
  float c = 0.0f, s = 0.0f;
};

}  // namespace

// Projects the cone axis onto the scattering vector to get q, then sums C and S over the atoms for
// F^2 = q (C^2 + S^2), keeping each atom's terms so the derivative pass reuses them.
float calc_conical_magnetic_structure_factor(structure_factor_context& context,
                                             const magnetic_phase_view& phase,
                                             cone_axis_vectors& cone_axis,
                                             const reflection_table& table, int reflection,
                                             const std::array<int, 3>& hkl_int,
                                             const std::array<float, 3>& hkl, float s2) {
  const int n_atoms = phase.phase.n_atoms;
  if (n_atoms <= 0) return 0.0f;
  const int offset = phase.phase.atom_offset;
  const int kv = table.reflection_kvector[reflection - 1];
  const bool satellite = kv != 0;
  const float sigma = static_cast<float>(conjugation_sign(phase, kv));
  // cycle_flag 0 marks the phase's first reflection of a cycle, so the axis is renewed and P8
  // reduced once; every later reflection reads the stored cone_axis.
  if (phase.cycle_flag == 0.0f) {
    set_cone_axis(phase, context.atoms[offset], cone_axis);
    reduce_refined_magnetic_phases(context, phase, kSlotPhase);
  }

  // d = 1/|H|, because |H| = 2 sin(theta)/lambda = 2 sqrt(s2); so along(u) is the cosine between H
  // and the axis u, and along() of a derivative vector is that cosine's derivative.
  const float d = 1.0f / (2.0f * std::sqrt(s2));
  const auto along = [&](const std::array<float, 3>& u) {
    return d * (hkl[0] * u[0] + hkl[1] * u[1] + hkl[2] * u[2]);
  };
  const float rho = along(cone_axis[0]);
  // Satellites take (1 + rho^2)/4, fundamentals |1 - rho^2|; for rho = 0.6 that is 0.34 for a
  // satellite and 0.64 for a fundamental.
  const float q = satellite ? (1.0f + rho * rho) * 0.25f : std::abs(1.0f - rho * rho);

  // Kept per atom so the derivative loop needs no second form-factor or exponential evaluation.
  std::vector<conical_atom_terms> terms(static_cast<std::size_t>(n_atoms));
  float sc = 0.0f, ss = 0.0f;
  const int p = context.pattern - 1;
  for (int t = 0; t < n_atoms; ++t) {
    const atom_record& atom = context.atoms[offset + t];
    const auto& x = atom.parameters;
    conical_atom_terms& a = terms[t];
    float phi = static_cast<float>(hkl_int[0]) * x[0] + static_cast<float>(hkl_int[1]) * x[1] +
                static_cast<float>(hkl_int[2]) * x[2];
    // Only satellites carry the magnetic phase P8, with the sign sigma that conjugation_sign gives
    // for this propagation vector; fundamentals ignore P8.
    if (satellite) phi += sigma * x[kSlotPhase - 1];
    phi *= kTwoPi;
    a.cos_phi = std::cos(phi);
    a.sin_phi = std::sin(phi);
    const float angle = x[kSlotConeAngle - 1];
    // Satellites use the sine of the half-cone angle and fundamentals its cosine; dm is the
    // derivative of that per degree, hence kDegToRad.
    a.m = satellite ? sind(angle) : cosd(angle);
    a.dm = satellite ? kDegToRad * cosd(angle) : -kDegToRad * sind(angle);
    const float f_mag = species_form_factor(context, atom.pattern_scattering[p][1], s2, true);
    // Formed without Occ so that dF/dOcc is still right when Occ is 0, where dividing weight by
    // Occ would fail.
    a.w_occ = kMagneticLength * f_mag * std::exp(-x[kSlotBiso - 1] * s2);
    a.weight = a.w_occ * x[kSlotOcc - 1];
    a.c = a.weight * x[kSlotMoment - 1] * a.m * a.cos_phi;
    a.s = a.weight * x[kSlotMoment - 1] * a.m * a.sin_phi;
    sc += a.c;
    ss += a.s;
  }
  const float sum2 = sc * sc + ss * ss;
  const float f2 = q * sum2;

  // F^2 is returned whether or not the derivatives are wanted; this pass only adds to
  // derivative_vector.
  if (context.refined_parameters == 0 || context.cry == 2) return f2;
  for (int t = 0; t < n_atoms; ++t) {
    const atom_record& atom = context.atoms[offset + t];
    const auto& x = atom.parameters;
    const conical_atom_terms& a = terms[t];
    // The axis angles P9 and P10 are taken from the first atom only, so only that atom's loop
    // reaches slot 10.
    const int last_slot = t == 0 ? kSlotAxisTheta : kSlotPhase;
    for (int j = 1; j <= last_slot; ++j) {
      const int n = atom.parameter_numbers[j - 1];
      // A parameter number of 0 means the slot is fixed.
      if (n == 0) continue;
      float dc = 0.0f, ds = 0.0f, dq = 0.0f;
      // phi depends on x_j through 2 pi h_j, so dC = -2 pi h_j S and dS = 2 pi h_j C.
      if (j <= 3) {
        const float h = static_cast<float>(hkl_int[j - 1]);
        dc = -kTwoPi * h * a.s;
        ds = kTwoPi * h * a.c;
      } else if (j == kSlotBiso) {
        dc = -s2 * a.c;
        ds = -s2 * a.s;
      } else if (j == kSlotOcc) {
        dc = a.w_occ * x[kSlotMoment - 1] * a.m * a.cos_phi;
        ds = a.w_occ * x[kSlotMoment - 1] * a.m * a.sin_phi;
      } else if (j == kSlotMoment) {
        dc = a.weight * a.m * a.cos_phi;
        ds = a.weight * a.m * a.sin_phi;
      } else if (j == kSlotConeAngle) {
        dc = a.weight * x[kSlotMoment - 1] * a.dm * a.cos_phi;
        ds = a.weight * x[kSlotMoment - 1] * a.dm * a.sin_phi;
      } else if (j == kSlotPhase) {
        if (satellite) {
          dc = -kTwoPi * sigma * a.s;
          ds = kTwoPi * sigma * a.c;
        }
      } else {
        // The axis angles change only q, through rho: d((1 + rho^2)/4) = 0.5 rho rho' and d(1 -
        // rho^2) = -2 rho rho'.
        const float rho_prime = along(cone_axis[j == kSlotAxisPhi ? 1 : 2]);
        dq = satellite ? 0.5f * rho * rho_prime : -2.0f * rho * rho_prime;
        // |1 - rho^2| changes sign with its argument.
        if (!satellite && 1.0f - rho * rho < 0.0f) dq = -dq;
      }
      // Chain rule on q (C^2 + S^2): the axis slots give only dq, the others only dC and dS.
      const float g = 2.0f * q * (sc * dc + ss * ds) + sum2 * dq;
      // n counts from 1; codes holds the slot's multiplier.
      context.derivative_vector[n - 1] += atom.codes[j - 1] * g;
    }
  }
  return f2;
}

void write_magnetic_model_comments(std::ostream& listing, int phase) {
  char number[16];
  // Right-justified in three columns, so phase 2 prints as "  2"; the buffer holds any int.
  std::snprintf(number, sizeof number, "%3d", phase);
  listing << " ==> Comments on Magnetic Refinement of phase:" << number << '\n'
          << "    Magnetic structure factor calculated for a conical\n"
          << "    structure following the reference:\n"
          << " \n"
          << "  -> W.C. Koehler, J.W. Cable, M.K. Wilkinson and E.O. Wollan,"
             " Phys. Rev. 151, 414 (1966)\n"
          << " \n"
          << "  -> P6 is the magnetic moment of the atom (in Bohr magnetons)\n"
          << "  -> P7 is the half-angle cone of the atom (degrees)\n"
          << "  -> P8 is the magnetic phase of the atom \n"
          << "  -> P9    of the first atom correspond to Phi\n"
          << "  -> P10   of the first atom correspond to Theta\n"
          << "  (Phi,Theta) are the spherical angles(degrees) of the cone axis\n"
          << " \n"
          << "   It is recommended to generate the reflections using L-1 as \n"
          << "   Space group symbol and use for conical structures the value\n"
          << "   IRF=0 (Generates satellites+ fundamentals). For a pure helix\n"
          << "   IFR=-1 (only satellites are generated)\n"
          << "   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)\n"
          << "   \n"
          << '\n';
}

}  // namespace refine::crystal
