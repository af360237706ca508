// Structure factor of the nuclear and X-ray phase kinds: sums over atoms and listed operators,
// the phase angle, the Friedel flag and the derivative pass.
#include "refine/crystal/structure_factor.h"

#include <algorithm>
#include <cmath>

#include "platform/fatal.h"
#include "refine/crystal/element_tables.h"
#include "refine/crystal/form_factor_fit.h"

namespace refine::crystal {

using namespace refine::records;

namespace {

constexpr float kTwoPi = 6.28318548f;
constexpr float kPi = 3.14159274f;
constexpr int kSlots = NAT_P;

// Per-atom sums accumulated over the operators.
struct atom_sums {
  // dw is the isotropic factor exp(-Biso s2). sa and sb are the cosine and sine sums over the
  // operators. w and w2 are the atom's weight built from f and from f''.
  float dw = 0.0f, sa = 0.0f, sb = 0.0f, w = 0.0f, w2 = 0.0f;
  float f = 0.0f, f2 = 0.0f;  // f and f''
  // Per-slot sums of the derivative terms, indexed by parameter slot from 0; the derivative pass
  // turns them into slopes of the sums.
  std::array<float, kSlots> da{}, db{};
};

// The atom's scattering amplitude f and imaginary part f'' from its species.
void atom_amplitude(const structure_factor_context& context, int species_slot, float s2,
                    float& f, float& f_imaginary) {
  // Slots of zero or below keep amplitude 1 and f'' 0; a negative (object) slot gets its form
  // factor per operator inside sum_over_operators instead.
  f = 1.0f;
  f_imaginary = 0.0f;
  if (species_slot <= 0) return;
  f = species_form_factor(context, species_slot, s2, false) + context.species.Dfp[species_slot - 1];
  f_imaginary = context.species.Dfpp[species_slot - 1];
}

// Sums of one atom over its operator range.
// rotated[op - 1] is H R of the operator's rotation.
void sum_over_operators(structure_factor_context& context, const structure_factor_phase& phase,
                        int row, int species_slot, const std::array<float, 3>& hkl, float s2,
                        const std::array<float, 3>* rotated, atom_sums& sums) {
  const atom_record& atom = context.atoms[row - 1];
  const int n_ops = phase.symmetry.Nsym;
  // attributes[1] and attributes[2] give the atom's operator range; a zero in either means all
  // Nsym operators.
  int first = atom.attributes[1], last = atom.attributes[2];
  if (first == 0 || last == 0) {
    first = 1;
    last = n_ops;
  }
  if (last < first) return;
  // Only an acentric phase builds sine sums; for a centric phase sb and db stay zero.
  const bool acentric = phase.symmetry.Cen == 1;
  const auto& p = atom.parameters;
  const float* beta = &p[kSlotBeta11 - 1];
  // exp(-0) is 1: an atom without betas needs no exponential, and one whose betas carry no
  // derivative (N_t below 2) needs no sums by them either.
  bool anisotropic = false;
  for (int k = 0; k < 6; ++k) anisotropic = anisotropic || beta[k] != 0.0f;
  const bool beta_sums = atom.attributes[0] >= 2 || species_slot < 0;
  const bool beta_terms = anisotropic || beta_sums;
  atom_slot_values d{};
  // When the operator range starts after 1, the loop begins one step early at first - 1 and maps
  // that step to operator 1, so the identity is always summed. For example, first = 3 and last = 5
  // visit operators 1, 3, 4 and 5, and operator 2 is left out.
  for (int m = (first == 1 ? 1 : first - 1); m <= last; ++m) {
    const int op = (first > 1 && m == first - 1) ? 1 : m;
    const std::array<float, 3>& h = rotated[op - 1];
    const auto& t = phase.symmetry.operator_translation[op - 1];
    // phi = 2π (H R · x + H · t), with R and t the operator's rotation and translation.
    const float phi = kTwoPi * (h[0] * p[0] + h[1] * p[1] + h[2] * p[2] + hkl[0] * t[0] +
                                hkl[1] * t[1] + hkl[2] * t[2]);
    std::array<float, 6> products{};
    const float exponent = beta_terms ? beta_exponent(beta, h, products) : 0.0f;
    const float temperature = anisotropic ? std::exp(-exponent) : 1.0f;
    float f_object = 1.0f;
    if (species_slot < 0) {
      if (!context.objects) platform::fatal_stop(" => Object form factors not set up for the phase");
      float f_imaginary = 0.0f;
      // The object's form factor is evaluated with the rotated indices of this operator, and it
      // fills d with that factor's derivatives by slot.
      calc_object_form_factor(*context.objects, species_slot, row, s2, h, f_object, f_imaginary, d);
    }
    const float c = std::cos(phi) * temperature * f_object;
    const float sn = std::sin(phi) * temperature * f_object;
    sums.sa += c;
    if (acentric) sums.sb += sn;
    for (int a = 0; a < 3; ++a) {
      // Position slots 0 to 2 collect h·sin and h·cos; the derivative pass applies the -2π from
      // differentiating cos and sin of phi.
      sums.da[a] += h[a] * sn;
      if (acentric) sums.db[a] += h[a] * c;
    }
    if (beta_sums) {
      for (int k = 0; k < 6; ++k) {
        // The derivative of exp(-exponent) by beta_k is -products[k], doubled for the cross terms;
        // the sign and the factor 2 are applied in the derivative pass.
        sums.da[kSlotBeta11 - 1 + k] += c * products[k];
        if (acentric) sums.db[kSlotBeta11 - 1 + k] += sn * products[k];
      }
    }
    // The ratio d[j] / f_object turns each derivative of the object factor into a relative change
    // of that term; a near-zero factor is skipped to avoid the division.
    if (species_slot < 0 && std::abs(f_object) > 1e-6f) {
      for (int j = kSlotObject - 1; j < kSlots; ++j) {
        sums.da[j] -= d[j] * c / f_object;
        if (acentric) sums.db[j] -= d[j] * sn / f_object;
      }
    }
  }
}

// Whether slot j (from 1) of an atom with N_t = n_t carries a derivative here.
bool slot_routed(int j, int n_t) {
  // Slots up to the occupancy always carry a derivative. Slots from beta11 onward carry one only
  // when N_t is at least 2, and slots in between never do.
  if (j <= kSlotOcc) return true;
  return j >= kSlotBeta11 && n_t >= 2;
}

}  // namespace

float structure_factor_phase_angle(float f2, float a, float b, float a2, float b2, bool acentric) {
  // A centric phase angle is 0 or π, chosen by the sign of the real part a - b2.
  if (!acentric) return (a - b2 < 0.0f) ? kPi : 0.0f;
  // g expands to (a - b2)² + (b + a2)², the squared modulus, so sin_phi is the imaginary part b +
  // a2 divided by |F|.
  const float g = f2 + 2.0f * (b * a2 - b2 * a);
  float sin_phi = std::abs(g) >= 1e-5f ? (b + a2) / std::sqrt(g) : 0.0f;
  // Clamped because rounding can push the ratio past ±1, where the square root below would fail.
  if (std::abs(sin_phi) > 1.0f) sin_phi = sin_phi > 0.0f ? 1.0f : -1.0f;
  float phase = 0.0f;
  if (g != 0.0f) {
    // atan2 with a non-negative cosine gives an angle in [-π/2, π/2]. A negative real part
    // reflects it to π - phase, and the result is wrapped into [0, 2π). For example, sin_phi =
    // -0.5 with a positive real part gives -π/6, stored as 11π/6.
    phase = std::atan2(sin_phi, std::sqrt((1.0f + sin_phi) * (1.0f - sin_phi)));
    if (a - b2 < 0.0f) phase = kPi - phase;
    if (phase < 0.0f) phase += kTwoPi;
  }
  return phase;
}

std::array<float, 3> rotate_reflection(const std::array<float, 3>& hkl, int signed_rotation_index) {
  const rotation_matrix r = signed_table_rotation(signed_rotation_index);
  std::array<float, 3> h{};
  // h is the row vector hkl times R, so h[a] = Σ_i hkl[i] R[i][a].
  for (int a = 0; a < 3; ++a) h[a] = hkl[0] * r[0][a] + hkl[1] * r[1][a] + hkl[2] * r[2][a];
  return h;
}

float beta_exponent(const float* beta, const std::array<float, 3>& h,
                    std::array<float, 6>& products) {
  // The order of products is h², k², l², hk, hl, kl; the three cross terms enter the exponent
  // doubled.
  products = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[0] * h[1], h[0] * h[2], h[1] * h[2]};
  return beta[0] * products[0] + beta[1] * products[1] + beta[2] * products[2] +
         2.0f * (beta[3] * products[3] + beta[4] * products[4] + beta[5] * products[5]);
}

float species_form_factor(const structure_factor_context& context, int species_slot, float s2,
                          bool magnetic) {
  if (species_slot <= 0) return 1.0f;
  const species_tables& tables = context.species;
  const int s = species_slot - 1;
  // With nsc negative, species slots up to -nsc that have a table are interpolated at
  // 2000·sqrt(s2) instead of using the coefficients.
  if (context.nsc < 0 && species_slot <= -context.nsc && tables.table_length[s] > 0)
    return interpolate_form_factor(tables, context.pattern, 2000.0f * std::sqrt(s2), species_slot);
  const float* coefficients = tables.table_values[s].data();
  return magnetic ? magnetic_form_factor(coefficients, s2) : xray_form_factor(coefficients, s2);
}

float calc_structure_factor(structure_factor_context& context, const structure_factor_phase& phase,
                            reflection_table& table, int reflection,
                            const std::array<float, 3>& hkl, float s2) {
  float& iobs = table.reflection_iobs[reflection - 1];
  float& sigma = table.reflection_sigma[reflection - 1];
  const bool acentric = phase.symmetry.Cen == 1;
  // The per-atom sums, the indices turned by each operator and the amplitude of each species
  // live in buffers of the thread that keep their storage from call to call: the operators and
  // species are met once per reflection, not once per atom.
  thread_local std::vector<atom_sums> sums;
  thread_local std::vector<std::array<float, 3>> rotated;
  // Cleared field by field, without copying a cleared record into each.
  sums.resize(static_cast<std::size_t>(phase.n_atoms));
  for (atom_sums& s : sums) {
    s.dw = s.sa = s.sb = s.w = s.w2 = s.f = s.f2 = 0.0f;
    s.da.fill(0.0f);
    s.db.fill(0.0f);
  }
  int operators = phase.symmetry.Nsym;  // the highest an atom's operator range reaches
  for (int k = 0; k < phase.n_atoms; ++k) {
    const auto& attributes = context.atoms[phase.atom_offset + k].attributes;
    // An atom whose explicit range reaches past Nsym raises the number of rotated index sets to
    // build, capped at NEQV below.
    if (attributes[1] != 0 && attributes[2] != 0) operators = std::max(operators, attributes[2]);
  }
  operators = std::min(operators, NEQV);
  // Kept at one entry or more.
  rotated.resize(static_cast<std::size_t>(std::max(operators, 1)));
  for (int op = 1; op <= operators; ++op)
    rotated[op - 1] = rotate_reflection(hkl, phase.symmetry.operator_rotation_index[op - 1]);
  std::array<float, N_SPE> species_f{}, species_f2{};
  // Each in-range species gets its amplitude once per reflection; zero or object slots are
  // computed per atom.
  std::array<bool, N_SPE> species_done{};
  float a = 0.0f, b = 0.0f, a2 = 0.0f, b2 = 0.0f;
  const int p = context.pattern - 1;
  for (int k = 0; k < phase.n_atoms; ++k) {
    const int row = phase.atom_offset + k + 1;
    const atom_record& atom = context.atoms[row - 1];
    atom_sums& sk = sums[k];
    sk.dw = std::exp(-atom.parameters[kSlotBiso - 1] * s2);
    const int species_slot = atom.pattern_scattering[p][0];
    if (species_slot >= 1 && species_slot <= N_SPE) {
      const int s = species_slot - 1;
      if (!species_done[s]) {
        atom_amplitude(context, species_slot, s2, species_f[s], species_f2[s]);
        species_done[s] = true;
      }
      sk.f = species_f[s];
      sk.f2 = species_f2[s];
    } else {
      atom_amplitude(context, species_slot, s2, sk.f, sk.f2);
    }
    sum_over_operators(context, phase, row, species_slot, hkl, s2, rotated.data(), sk);
    const float occ = atom.parameters[kSlotOcc - 1];
    sk.w = sk.f * occ * sk.dw;
    sk.w2 = sk.f2 * occ * sk.dw;
    a += sk.w * sk.sa;
    a2 += sk.w2 * sk.sa;
    if (acentric) {
      b += sk.w * sk.sb;
      b2 += sk.w2 * sk.sb;
    }
  }

  // For irf 3 or -4, iobs and sigma are read as a contribution added to A and B. Otherwise they
  // are overwritten with the real and imaginary parts a - b2 and b + a2.
  if (context.irf == 3 || context.irf == -4) {
    a += iobs;
    b += sigma;
  } else {
    iobs = a - b2;
    sigma = b + a2;
  }
  // For the -h mate, b and b2 change sign, which flips the cross term; this f2 without the cross
  // term is therefore the mean intensity of the two Friedel mates.
  float f2 = a * a + b * b + a2 * a2 + b2 * b2;
  if (context.fou != 0) {
    table.reflection_file_value[reflection - 1] = structure_factor_phase_angle(f2, a, b, a2, b2, acentric);
  }
  const bool friedel = context.jtyp == 0 && context.intensity_data_type < 2 &&
                       std::abs(context.irf) == 4;
  // With the cross term, f2 becomes (a - b2)² + (b + a2)², the intensity of this mate alone.
  if (friedel) f2 += 2.0f * (a2 * b - b2 * a);

  // The derivative pass is skipped when nothing is refined or when cry is 2.
  if (context.refined_parameters == 0 || context.cry == 2) return f2;
  for (int k = 0; k < phase.n_atoms; ++k) {
    const atom_record& atom = context.atoms[phase.atom_offset + k];
    const atom_sums& sk = sums[k];
    // Past the occupancy only an atom with N_t of 2 or more carries derivatives.
    const int last_slot = atom.attributes[0] >= 2 ? kSlots : kSlotOcc;
    for (int j = 1; j <= last_slot; ++j) {
      const int n = atom.parameter_numbers[j - 1];
      // A parameter number of 0 means the slot is not refined.
      if (n == 0 || !slot_routed(j, atom.attributes[0])) continue;
      float dsa = 0.0f, dsb = 0.0f, dw = 0.0f, dw2 = 0.0f;
      if (j <= 3) {
        // d(cos phi)/dx = -2π h sin phi, and d(sin phi)/dx = 2π h cos phi.
        dsa = -kTwoPi * sk.da[j - 1];
        dsb = kTwoPi * sk.db[j - 1];
      } else if (j == kSlotBiso) {
        // w holds exp(-Biso s2), so its slope by Biso is -s2 w.
        dw = -s2 * sk.w;
        dw2 = -s2 * sk.w2;
      } else if (j == kSlotOcc) {
        dw = sk.f * sk.dw;
        dw2 = sk.f2 * sk.dw;
      } else if (j >= 16 && j <= 18) {
        // These slots take the extra factor 2 that the cross-term betas carry in the exponent.
        dsa = -2.0f * sk.da[j - 1];
        dsb = -2.0f * sk.db[j - 1];
      } else {
        dsa = -sk.da[j - 1];
        dsb = -sk.db[j - 1];
      }
      const float d_a = sk.w * dsa + sk.sa * dw;
      const float d_b = sk.w * dsb + sk.sb * dw;
      const float d_a2 = sk.w2 * dsa + sk.sa * dw2;
      const float d_b2 = sk.w2 * dsb + sk.sb * dw2;
      // Chain rule on f2 = a² + b² + a2² + b2², plus the Friedel cross term when it was added.
      float g = 2.0f * (a * d_a + b * d_b + a2 * d_a2 + b2 * d_b2);
      if (friedel) g += 2.0f * (d_a2 * b + a2 * d_b - d_b2 * a - b2 * d_a);
      // The slope is scaled by the slot's code and summed into the refined parameter n, counted
      // from 1.
      context.derivative_vector[n - 1] += atom.codes[j - 1] * g;
    }
  }
  return f2;
}

}  // namespace refine::crystal
