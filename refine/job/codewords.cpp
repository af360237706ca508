// The codeword rule, the split of a phase's atom codewords and the helical moment derivation.
#include "refine/job/codewords.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "refine/crystal/numeric.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

using namespace refine::crystal;

codeword_split split_codeword(float codeword) {
  const float magnitude = std::fabs(codeword);
  // |c| times the single-precision tenth (slightly above 0.1), kept in double and truncated:
  // an exact multiple of 10 gives its exact tenth.
  const double tenth = static_cast<double>(magnitude) * static_cast<double>(0.1f);
  codeword_split split;
  // A codeword beyond the int range (or no number) gives a parameter number above every
  // capacity, which the reading refuses.
  split.number = tenth < 2147483647.0 ? static_cast<int>(tenth) : std::numeric_limits<int>::max();
  split.multiplier = std::copysign(magnitude - 10.0f * static_cast<float>(split.number), codeword);
  return split;
}

float rebuild_codeword(int number, float multiplier) {
  const float value = 10.0f * static_cast<float>(number) + std::fabs(multiplier);
  return std::signbit(multiplier) ? -value : value;
}

codeword_split split_codeword_or_stop(refinement_job& job, float codeword) {
  const codeword_split split = split_codeword(codeword);
  if (split.number > MSZ) {
    write_message_value(job, "                        Error in a code: ", 0, codeword, 2);
    write_message_value(job, "    The maximum number of parameters is: ", MSZ, 0.0f, 1);
    stop_program(job, " Error in a code ");
  }
  return split;
}

namespace {

// Slots of the moment in the atom tables.
constexpr int kRx = 6, kRy = 7, kRz = 8, kIx = 9, kIy = 10, kIz = 11;
constexpr int kRphi = 7, kRtheta = 8, kIphi = 10, kItheta = 11;

// Below this a denominator of the helical rules counts as zero.
constexpr float kHelicalTiny = 1.0e-6f;

// The cell angles of the phase as read in its first contributing pattern (degrees).
std::array<float, 3> cell_angles_as_read(const refinement_job& job, int phase) {
  const int patterns = job.run_control.pattern_count;
  int p = 1;
  for (int q = 1; q <= patterns; ++q)
    if (job.phase_pattern_control[phase].contribution[q] != 0) {
      p = q;
      break;
    }
  const auto& cell = job.phase_cell[phase][p];
  return {cell[4], cell[5], cell[6]};
}

void make_derived(refinement_job& job, int atom, int slot) {
  job.atom_parameter_numbers[atom][slot] = 0;
  job.atom_codes[atom][slot] = 0.0f;
}

// Iz such that the real and imaginary parts are perpendicular in the metric of unit vectors
// along the cell axes. Where the rule does not fix Iz (zero denominator) Iz keeps its value.
void derive_cartesian_iz(refinement_job& job, int atom, const std::array<float, 3>& cosines) {
  auto& v = job.atom_parameters[atom];
  const float ca = cosines[0], cb = cosines[1], cg = cosines[2];
  const float denominator = v[kRz] + ca * v[kRy] + cb * v[kRx];
  if (std::fabs(denominator) > kHelicalTiny) {
    const float numerator = v[kRx] * v[kIx] + v[kRy] * v[kIy] +
                            cg * (v[kRx] * v[kIy] + v[kRy] * v[kIx]) +
                            v[kRz] * (ca * v[kIy] + cb * v[kIx]);
    v[kIz] = -numerator / denominator;
  }
  make_derived(job, atom, kIz);
}

// Iphi such that the two directions given by spherical angles are perpendicular:
// cos(Iphi - Rphi) = -cot(Rtheta) cot(Itheta). Without a solution (|P| > 1) the nearest
// azimuth is taken; with a pole direction (cotangent undefined) Iphi keeps its value.
void derive_spherical_iphi(refinement_job& job, int atom) {
  auto& v = job.atom_parameters[atom];
  if (std::fabs(v[kRtheta] - v[kItheta]) > 90.0f) {
    v[kIphi] = v[kRphi];
    v[kItheta] = v[kRtheta] + 90.0f;
  } else {
    const float tan_r = std::tan(v[kRtheta] * kDegToRad);
    const float tan_i = std::tan(v[kItheta] * kDegToRad);
    if (std::fabs(tan_r) > kHelicalTiny && std::fabs(tan_i) > kHelicalTiny) {
      float minus_p = -1.0f / (tan_r * tan_i);
      if (minus_p > 1.0f) minus_p = 1.0f;
      if (minus_p < -1.0f) minus_p = -1.0f;
      v[kIphi] = v[kRphi] + std::acos(minus_p) * kRadToDeg;
    }
  }
  make_derived(job, atom, kIphi);
}

}  // namespace

void check_refinement_codes(refinement_job& job, int phase, int atom_count, int atom_offset) {
  phase_control_record& control = job.phase_control[phase];
  const int kind = std::abs(control.Jbt);
  if (kind == 2 || kind == 3) return;

  std::array<float, 3> cosines{};
  if (control.Hel == 1) {
    const std::array<float, 3> angles = cell_angles_as_read(job, phase);
    for (int i = 0; i < 3; ++i) cosines[i] = cosd(angles[i]);
  }
  control.atom_extras_kind = 0;
  for (int atom = atom_offset + 1; atom <= atom_offset + atom_count; ++atom) {
    const int n_t = job.atom_attributes[atom][attribute_N_t];
    if (n_t == 2 || n_t == 3) control.atom_extras_kind = 1;
    if (n_t == 4) control.atom_extras_kind = 3;
    for (int slot = 1; slot <= NAT_P; ++slot) {
      const codeword_split split = split_codeword_or_stop(job, job.atom_codes[atom][slot]);
      job.atom_parameter_numbers[atom][slot] = split.number;
      job.atom_codes[atom][slot] = split.multiplier;
      if (slot >= 9 && slot <= 11 && job.atom_parameters[atom][slot] != 0.0f)
        control.atom_extras_kind = 2;
    }
    if (control.Hel == 1 && control.Jbt == 1 && job.atom_parameter_numbers[atom][kRz] != 0)
      derive_cartesian_iz(job, atom, cosines);
    if (control.Hel == 1 && control.Jbt == -1 && job.atom_parameter_numbers[atom][kRphi] != 0)
      derive_spherical_iphi(job, atom);
  }
  if (kind == 4) control.atom_extras_kind = 1;
}

}  // namespace refine::job
