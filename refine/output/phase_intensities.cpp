// Per-phase results at the end of a run: weight fractions, the observed integrated intensity of
// every reflection apportioned from the observed profile, structure-factor moduli, and the
// phase's Bragg R-factor, RF-factor and intensity chi-square with the lines that report them.
#include "refine/output/phase_intensities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "common/fixed_format.h"
#include "refine/engine/peak_shapes.h"
#include "refine/records/file_lines.h"
#include "refine/records/messages.h"
#include "refine/records/run_accumulation.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::engine;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kDegree = kPi / 180.0;

// Reads profile parameter slot s of phase ph for pattern p. Here slot 1 is the scale, slots 15 to
// 17 set the mixing or exponent, and slots 49 and 50 set the right side of a split profile.
float slot(const refinement_job& job, int ph, int s, int p) { return job.profile_parameters[ph][s][p]; }

// Phases with |Jbt| 1 or 5 are left out of the crystal-phase count, get ATZ 0 (so weight 0), and
// are reported with a magnetic R-factor line only.
bool magnetic_only(const refinement_job& job, int ph) {
  const int jbt = std::abs(job.phase_control[ph].Jbt);
  return jbt == 1 || jbt == 5;
}

// Pearson VII exponent: the normalisation follows it; a stop's lines reach the listing.
void set_pearson_exponent(refinement_job& job, shape_values& shape, float m) {
  // The exponent is stored in shape before the normalisation is computed from that same shape.
  shape.shape_eta = m;
  std::ostringstream listing;
  // The normalisation's lines are collected in a local stream. They reach the listing only when
  // the call throws, and the exception is rethrown so the stop still propagates. On success the
  // collected text is dropped.
  try {
    calc_pearson_vii_norm(shape, listing);
  } catch (...) {
    write_listing(job, listing.str());
    throw;
  }
}

}  // namespace

// Each contributing phase gets weight W = ATZ·scale·V/Brindley, and its fraction is 100·W/ΣW. For
// example, weights 2 and 6 give 25 % and 75 %. The sigma is fraction·sqrt(|s1 + relvar|), with s1
// = Σ W²·relvar / (ΣW)².
void calc_weight_fractions(refinement_job& job, int p, phase_results& results) {
  const int nph = job.run_control.Nph;
  // Zero-initialised, so a phase that does not contribute to p keeps weight and variance 0 and
  // adds nothing to either sum.
  per_phase<double> weight{}, relative_variance{};
  double s1 = 0.0, s2 = 0.0;
  // The one crystal phase of a pattern is the whole of it whatever its ATZ: when the control file
  // leaves ATZ at 0 its weight is taken with ATZ 1, so that it is not reported as 0 %.
  int crystal_phases = 0, only_phase = 0;
  for (int ph = 1; ph <= nph; ++ph) {
    if (job.phase_pattern_control[ph].contribution[p] == 1 && !magnetic_only(job, ph)) {
      ++crystal_phases;
      only_phase = ph;
    }
  }
  for (int ph = 1; ph <= nph; ++ph) {
    // The symmetry factor is floored at 1, so its square root and the later products never see
    // zero or a negative value.
    const float a = static_cast<float>(std::max(job.phase_control[ph].symmetry_factor, 1));
    results.symmetry_factor[ph] = a;
    results.root_symmetry_factor[ph] = std::sqrt(a);
    phase_pattern_control_record& ppc = job.phase_pattern_control[ph];
    // These two assignments change the job itself. The reset ATZ and the Brindley factor set to 1
    // are what the agreement lines and BRAG records print later.
    if (magnetic_only(job, ph)) ppc.ATZ = 0.0f;
    if (ppc.Brind[p] < 1.0e-4f) ppc.Brind[p] = 1.0f;
    if (ppc.contribution[p] == 1) {
      const double scale = slot(job, ph, 1, p);
      const auto& cell = job.phase_metric_tensors[ph].cell_values[p];
      // cell[1] is the volume and cell[2] its variance; finish_phase_agreement prints
      // sqrt(|cell[2]|) as the volume's sigma. cell[3] enters here divided by scale², as the
      // scale's variance.
      const double volume = cell[1];
      const double atz = crystal_phases == 1 && ph == only_phase && ppc.ATZ == 0.0f ? 1.0 : ppc.ATZ;
      weight[ph] = atz * scale * volume / ppc.Brind[p];
      // Relative variance of W from scale and volume. A zero scale or volume drops its term
      // instead of dividing by zero.
      relative_variance[ph] = (scale != 0.0 ? cell[3] / (scale * scale) : 0.0) +
                              (volume != 0.0 ? cell[2] / (volume * volume) : 0.0);
    }
    s1 += weight[ph] * weight[ph] * relative_variance[ph];
    s2 += weight[ph];
  }
  // When every weight is about 0, ΣW is taken as 1, so all fractions come out 0 rather than
  // dividing by zero.
  if (s2 < 1.0e-11) s2 = 1.0;
  s1 /= s2 * s2;
  for (int ph = 1; ph <= nph; ++ph) {
    const double fraction = 100.0 * weight[ph] / s2;
    results.fraction[ph] = static_cast<float>(fraction);
    // The only crystal phase is the whole pattern whatever its scale and cell: nothing to err.
    const bool whole = crystal_phases == 1 && ph == only_phase;
    results.fraction_sigma[ph] =
        whole ? 0.0f
              : static_cast<float>(fraction * std::sqrt(std::fabs(s1 + relative_variance[ph])));
  }
}

// Must run before the phase's first calc_reflection_values. The sums and the handed_over counter
// start at zero here, and shape_eta starts at slot 17, which the shapes without their own mixing
// case report as the reflection's eta.
void begin_phase_reflections(refinement_job& job, int p, int ph, phase_sums& sums) {
  sums = phase_sums{};
  job.phase_shape_values[ph][p].shape_eta = slot(job, ph, 17, p);
  job.peak_work.phase = ph;
}

bool calc_reflection_values(refinement_job& job, int p, int ph, int r,
                            const reflection_profile_sums& profiles, const phase_results& results,
                            phase_sums& sums, reflection_values& v) {
  reflection_table& table = job.reflections[p];
  const reflection_code_fields f = unpack_reflection_code(table.reflection_code[r - 1]);
  // A reflection of another phase returns before v is reset, so v keeps whatever it held.
  if (f.phase != ph) return false;
  const pattern_control_record& pc = job.pattern_control[p];
  const phase_control_record& phc = job.phase_control[ph];
  const int npr = job.phase_pattern_control[ph].Npr[p] - 1;  // the control file's number
  auto P = [&](int s) { return slot(job, ph, s, p); };
  shape_values& shape = job.phase_shape_values[ph][p];

  v = reflection_values{};
  v.h = f.h;
  v.k = f.k;
  v.l = f.l;
  v.wavelength = f.wavelength;
  v.ivk = table.reflection_kvector[r - 1];
  v.mult = table.reflection_multiplicity[r - 1];
  v.h1 = static_cast<float>(f.h);
  v.h2 = static_cast<float>(f.k);
  v.h3 = static_cast<float>(f.l);
  // The propagation vector is added only when the phase has vectors and the reflection's index
  // lies in 1..NEQV.
  if (phc.Nvk > 0 && v.ivk > 0 && v.ivk <= NEQV) {
    const auto& k = job.propagation_vectors[ph].components[v.ivk];
    v.h1 += k[1];
    v.h2 += k[2];
    v.h3 += k[3];
  }
  // Entry [0] is the FWHM and [1] the position. Entry [2] multiplies the scale as the reflection's
  // intensity factor in every intensity below.
  const float H = table.reflection_peak[r - 1][0];
  const float x0 = table.reflection_peak[r - 1][1];
  const float L = table.reflection_peak[r - 1][2];
  v.fwhm = H;
  v.position = x0;
  v.f2 = table.reflection_f2[r - 1];

  // Left out, as by the Bragg R-factors, when an excluded region takes it.
  if (r > static_cast<int>(profiles.counted.size()) || profiles.counted[r - 1] == 0) return false;
  if (npr == 11) shape.shape_eta_right = P(49) + P(50) * x0;

  // Mixing parameter of the reflection.
  if (npr == 5 || npr == 11 || npr == 12) {
    shape.shape_eta = P(17) + P(15) * x0;
  } else if (npr == 6) {
    // Exponent m = P17 + 100·P15/x0 + 10⁴·P16/x0². At x0 = 50 this gives m = P17 + 2·P15 + 4·P16.
    set_pearson_exponent(job, shape, P(17) + 100.0f * P(15) / x0 + 10000.0f * P(16) / (x0 * x0));
  } else if (npr == 7 || npr == 9) {
    v.hw_g = table.reflection_hwg[r - 1];
    v.hw_l = table.reflection_hwl[r - 1];
    v.eta = table.reflection_eta[r - 1];
    shape.shape_eta = v.eta;
  }
  // For every other shape, the reported eta is whatever shape_eta now holds. For npr 6 that is the
  // Pearson VII exponent.
  if (npr != 7 && npr != 9) v.eta = shape.shape_eta;
  v.hw_right = table.reflection_hwl[r - 1];
  v.eta_right = shape.shape_eta_right;

  const double scale = P(1);
  const double po = table.reflection_po_factor[r - 1];
  const double ls = L * scale;
  // With a calculated pattern, c stays 1 and e stays 0. Fourier Fo then equals Fc with zero sigma.
  double c = 1.0, e = 0.0;
  // A calculated pattern (|Job| ≥ 2) adds nothing to the sums, which is why finish_phase_agreement
  // raises no stop for its zero ΣIobs.
  if (std::abs(pc.Job) >= 2) {
    // A calculated pattern: the observed intensity is the calculated one, without error.
    v.icalc = static_cast<float>(L * v.f2 * scale * po);
    v.imag = static_cast<float>(L * table.reflection_magnetic_f2[r - 1] * scale);
    v.iobs = v.icalc;
    v.fc = ls != 0.0 ? static_cast<float>(std::sqrt(std::fabs(v.icalc / ls))) : 0.0f;
    v.fo = v.fc;
  } else {
    // Uses the Gaussian relation FWHM = sqrt(8·ln2·σ²), with 8·ln2 ≈ 5.545. hw_g is nonzero only
    // for npr 7 and 9.
    if (pc.Uni == 1) v.hw_g = static_cast<float>(std::sqrt(8.0 * std::log(2.0) * v.hw_g));
    // The profile sums of the reflection, those of the last cycle's Bragg R-factors.
    double sn = profiles.calc[r - 1], iacc = profiles.obs[r - 1], sv = profiles.variance[r - 1];
    sv = std::fabs(sv);
    sn = std::fabs(sn);
    // With no observed share, c = 1 and e = sqrt(variance), so Fourier Fo equals Fc.
    if (iacc <= 1.0e-8) {
      iacc = 1.0e-8;
      c = 1.0;
      e = std::sqrt(sv);
    } else {
      // c = sqrt(sn/iacc), so Fourier Fo = Fc/c. For example, sn = 1 and iacc = 4 give c = 0.5 and
      // Fo = 2·Fc. e is the square-root error propagation, dσ/(2·sqrt).
      c = std::sqrt(sn / iacc);
      e = 0.5 * std::sqrt(sv) / (c * iacc);
    }
    if (sn <= 1.0e-8) sn = 1.0e-8;
    // The two profile sums scale one calculated integrated intensity. With ic = 100, sn = 1 and
    // iacc = 1.2, Icalc is 100 and Iobs is 120.
    const double ic = std::fabs(po * v.f2 * ls);
    v.icalc = static_cast<float>(sn * ic);
    v.iobs = static_cast<float>(ic * iacc);
    v.sigma = static_cast<float>(std::sqrt(sv * sn * ic));
    v.imag = static_cast<float>(sn * L * table.reflection_magnetic_f2[r - 1] * scale);
    if (ls != 0.0) {
      v.fc = static_cast<float>(std::sqrt(std::fabs(v.icalc / ls)));
      v.fo = static_cast<float>(std::sqrt(std::fabs(v.iobs / ls)));
      v.sigma_f = static_cast<float>(std::sqrt(v.fc * v.fc + v.sigma / ls) - v.fc);
    }
    sums.sum_iobs += v.iobs;
    sums.sum_diff += std::fabs(v.iobs - v.icalc);
    // Reflections with sigma at or below 1E-6 add nothing to the chi-square but still count in
    // both R-factors.
    if (v.sigma > 1.0e-6f) {
      const double t = (v.iobs - v.icalc) / v.sigma;
      sums.chi2 += t * t;
    }
    sums.sum_fdiff += std::fabs(v.fo - v.fc);
    sums.sum_fo += v.fo;
  }

  // d, Q and sin(theta)/lambda by the abscissa kind.
  switch (pc.Uni) {
    case 0: {
      // d = λ/(2·sinθ), using the second wavelength for wavelength-2 reflections. For example, 2θ
      // = 60° with λ = 1.5406 gives d = 1.5406.
      const float lambda = f.wavelength == 2 ? pc.Lambda2 : pc.lambda1;
      const double s = std::sin(0.5 * x0 * kDegree);
      v.d = s != 0.0 ? static_cast<float>(lambda / (2.0 * s)) : 0.0f;
      break;
    }
    // Kind 1 has x0 = Dtt1·d and kind 2 has x0 = Dtt1/d. Any zero divisor leaves d at 0.
    case 1: v.d = pc.Dtt1 != 0.0f ? x0 / pc.Dtt1 : 0.0f; break;
    case 2: v.d = x0 != 0.0f ? pc.Dtt1 / x0 : 0.0f; break;
    case 3: v.d = x0 != 0.0f ? static_cast<float>(2.0 * kPi / x0) : 0.0f; break;  // Q
    default: v.d = x0 != 0.0f ? 1.0f / x0 : 0.0f; break;                          // s = 1/d
  }
  // With d = 0, q and sin(theta)/lambda stay 0.
  if (v.d != 0.0f) {
    v.q = static_cast<float>(2.0 * kPi / v.d);
    v.stl = 0.5f / v.d;
  }

  // Fourier values and the structure-factor parts left by the structure-factor calculation.
  const float root_a = results.root_symmetry_factor[ph];
  v.structure_factor = std::sqrt(std::fabs(v.f2)) * root_a;
  v.fourier_fc = v.structure_factor;
  v.fourier_fo = static_cast<float>(v.fourier_fc / c);
  v.fourier_sigma = static_cast<float>(e * v.fourier_fc);
  // These three table entries are read here, before the steps below overwrite reflection_sigma and
  // the head entries of the tables.
  v.f_real = table.reflection_iobs[r - 1];
  v.f_imag = table.reflection_sigma[r - 1];
  v.phase_angle = table.reflection_file_value[r - 1];
  // A zero L·scale·po leaves F2obs and its sigma at 0.
  const double divisor = ls * po;
  if (divisor != 0.0) {
    v.f2obs = static_cast<float>(results.symmetry_factor[ph] * v.iobs / divisor);
    v.f2obs_sigma = static_cast<float>(results.symmetry_factor[ph] * v.sigma / divisor);
  }
  if (std::abs(phc.Jbt) == 2) {
    // Jbt 2 reports Iobs (floored at 1E-4) with its sigma. Jbt -2 reports Fo with sigma_f.
    const float w = phc.Jbt == 2 ? 1.0f : 0.0f;
    const float iobs = v.iobs > 1.0e-4f ? v.iobs : 1.0e-4f;
    v.phase_value = w * iobs + (1.0f - w) * v.fo;
    v.phase_sigma = w * v.sigma + (1.0f - w) * v.sigma_f;
  }
  // Hand-over to the later writers.
  table.reflection_sigma[r - 1] = divisor != 0.0 ? static_cast<float>(v.iobs / divisor) : 0.0f;
  // k never exceeds r, so entry k-1 belongs to a reflection already processed. Its earlier values
  // have been read, and file_value keeps r to say which reflection it was.
  if (std::abs(phc.Jbt) == 2 && std::abs(phc.Jvi) == 11 && f.wavelength == 1) {
    const int k = ++sums.handed_over;
    table.reflection_iobs[k - 1] = v.iobs > 1.0e-4f ? v.iobs : 1.0e-4f;
    table.reflection_sigma[k - 1] = v.sigma;
    table.reflection_file_value[k - 1] = static_cast<float>(r);
  }
  return true;
}

// RB = 100·Σ|Iobs−Icalc|/ΣIobs and RF = 100·Σ|Fo−Fc|/ΣFo, with each denominator floored at 1. For
// example, Σ|diff| = 5 and ΣIobs = 100 give 5 %.
void finish_phase_agreement(refinement_job& job, int p, int ph, const phase_sums& sums,
                            phase_results& results) {
  double sum_iobs = sums.sum_iobs;
  if (std::fabs(sum_iobs) < 1.0e-6) {
    // A calculated pattern makes no sums: its empty sum is no sign of missing reflections.
    if (std::abs(job.pattern_control[p].Job) < 2)
      show_stop_box(job, "Sum(Iobs)=0: have you really reflections?", 0);
    sum_iobs = 1.0;
  }
  const double rb = 100.0 * sums.sum_diff / (sum_iobs < 1.0 ? 1.0 : sum_iobs);
  const double rf = 100.0 * sums.sum_fdiff / (sums.sum_fo < 1.0 ? 1.0 : sums.sum_fo);
  results.bragg_r[ph] = static_cast<float>(rb);
  results.rf_factor[ph] = static_cast<float>(rf);
  results.intensity_chi2[ph] = static_cast<float>(sums.chi2);
  results.sum_iobs[ph] = static_cast<float>(sum_iobs);
  std::string lines;
  if (!magnetic_only(job, ph)) {
    const auto& cell = job.phase_metric_tensors[ph].cell_values[p];
    const phase_pattern_control_record& ppc = job.phase_pattern_control[ph];
    lines = common::fmt_widened(
        "(' => Phase:',I3,/,' => Bragg R-factor: ',E9.3,'   Vol:',F9.3,'(',F6.3,')  Fract(%): ',"
        "F7.2,'(',F5.2,')',/,' => Rf-factor=',E9.3,'         ATZ:',F9.3,'          Brindley: "
        "',F7.4)",
        ph, static_cast<float>(rb), cell[1], std::sqrt(std::fabs(cell[2])), results.fraction[ph],
        results.fraction_sigma[ph], static_cast<float>(rf), ppc.ATZ, ppc.Brind[p]);
  } else {
    lines = common::fmt_widened("(' => Phase:',I3,/,' => Magnetic R-factor: ',E9.3)", ph,
                                static_cast<float>(rb));
  }
  write_listing_and_summary(job, lines);
}

// Writes a record for every phase 1..Nph, contributing or not. It takes the table values, which
// are meaningful only after calc_weight_fractions and each phase's finish_phase_agreement have
// filled them.
void write_bragg_records(refinement_job& job, int p, const phase_results& results) {
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) {
    const phase_pattern_control_record& ppc = job.phase_pattern_control[ph];
    write_bragg_record(job, ph, results.bragg_r[ph], results.rf_factor[ph],
                       job.phase_metric_tensors[ph].cell_values[p][1], results.fraction[ph],
                       ppc.ATZ, ppc.Brind[p]);
  }
}

}  // namespace refine::output
