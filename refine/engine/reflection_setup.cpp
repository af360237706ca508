// Range, position, Lorentz factor and widths of a reflection entry, shared by generation and
// the reflection-file reader.
#include "refine/engine/reflection_setup.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "common/fixed_format.h"
#include "refine/crystal/intensity_factors.h"
#include "refine/crystal/numeric.h"
#include "refine/engine/broadening.h"
#include "refine/engine/cw_corrections.h"
#include "refine/engine/energy_calculation.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/reflection_quantities.h"
#include "refine/engine/tof_calculation.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;

using namespace refine::crystal;

namespace {

constexpr double kPi = 3.14159265358979323846;
// 8 ln 2 turns a Gaussian variance into the square of its FWHM: H = sqrt(8 ln2 sigma^2).
constexpr float kEightLn2 = 5.54517746f;
constexpr float kRadiansToTwoTheta = 114.59156f;  // 360 / pi
constexpr float kCwDensityFactor = 0.877298f;     // 32 pi^2 / 360

// Profile parameter n (from 1) of the phase in the pattern.
float slot(const refinement_job& job, int phase, int n, int pattern) {
  return job.profile_parameters[phase][n][pattern];
}

// Mean spacing of the pattern's points x[1]..x[n]. For example, 5 points from 10 to 12 give 0.5.
// With fewer than two points it falls back to the pattern's Step.
float mean_step(const refinement_job& job, int pattern) {
  const int n = job.points.point_count[pattern];
  const auto& x = job.points.point_x[pattern];
  if (n < 2) return job.pattern_control[pattern].Step;
  return (x[n] - x[1]) / static_cast<float>(n - 1);
}

// The upper limit of a 2theta or energy pattern: its last excluded region's low edge when Thmax
// lies strictly inside that region.
float upper_limit(const refinement_job& job, int pattern) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  const int nex = pc.Nex;
  if (nex > 0) {
    const excluded_regions_record& ex = job.excluded_regions[pattern];
    // Example: Thmax 120 inside a last region 115..125 gives 115. A Thmax of exactly 125 stays,
    // because both bounds are strict.
    if (ex.low[nex] < pc.Thmax && pc.Thmax < ex.high[nex]) return ex.low[nex];
  }
  return pc.Thmax;
}

// Copies the six coefficients of the symmetry work in the a..f order that the quadratic form uses.
reciprocal_metric metric_of(const symmetry_work& work) {
  const auto& m = work.reciprocal_metric;
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// Fills as many slots as both the array and MPAR allow; any slot left over stays zero.
profile_slots slots_of(const refinement_job& job, int phase, int pattern) {
  profile_slots slots{};
  for (int n = 1; n <= static_cast<int>(slots.size()) && n <= MPAR; ++n)
    slots[n - 1] = slot(job, phase, n, pattern);
  return slots;
}

broadening_reflection broadening_input(int n, const reflection_candidate& c, float wavelength) {
  broadening_reflection r;
  r.index = n;
  r.hkl = c.hkl;
  r.h = {c.h[0], c.h[1], c.h[2]};
  r.satellite = c.kvector != 0;
  r.q = c.q;
  r.wavelength = wavelength;
  r.file_value = c.file_value;
  return r;
}

// A w of 2 selects Lambda2; any other value selects lambda1.
float wavelength_of(const pattern_control_record& pc, int w) {
  return w == 2 ? pc.Lambda2 : pc.lambda1;
}

// Uni 1 is time of flight and 2 is energy. Every other value, including 3 and 4, takes the 2theta
// kind for the strain unit factor.
abscissa_kind kind_of(int uni) {
  if (uni == 1) return abscissa_kind::time_of_flight;
  if (uni == 2) return abscissa_kind::energy;
  return abscissa_kind::two_theta;
}

// Writes the listing line and the message, with the pattern line only when asked, then stops the
// program; it never returns.
[[noreturn]] void stop_bad_width(refinement_job& job, int pattern, int phase, float t,
                                 bool pattern_line) {
  std::string listing = common::fmt_widened(
      "(A,F8.3,A,I4)", " => Square of FWHM <0 at 2theta/TOF/E(KeV): ", t, " for phase no. ", phase);
  if (pattern_line) listing += common::fmt_widened("(A,I4)", " at pattern ", pattern);
  job.units.write_line(listing_unit, listing);
  write_message_value(job, " Square of FWHM <0 at 2theta/TOF/E(KeV): ", 0, t, 2);
  if (pattern_line) write_message_value(job, " For pattern number: ", pattern, 0.0f, 1);
  stop_program(job, " Square of FWHM <0 ");
}

}  // namespace

// For example, 1.5406 and 1.5444 give 2 wavelengths, while a Lambda2 of 0 or one equal to lambda1
// gives 1.
int count_wavelengths(const pattern_control_record& pc) {
  return (std::fabs(pc.Lambda2 - pc.lambda1) < 1e-6f || std::fabs(pc.Lambda2) < 0.001f) ? 1 : 2;
}

// Bounds on s^2 = (sin theta / lambda)^2 = 1/(4d^2) for each abscissa kind, the matching d limits,
// and a density of reflections per step. With generation set, the range is adjusted for excluded
// regions and, in 2theta, for the peak window.
reflection_range calc_reflection_range(refinement_job& job, int pattern, int phase,
                                       bool generation) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  reflection_range r;
  r.cell_volume = calc_cell_volume(job.symmetry_work.cell);
  r.wavelengths = count_wavelengths(pc);
  const float step = mean_step(job, pattern);
  const float volume = static_cast<float>(r.cell_volume);
  const float four_pi = static_cast<float>(4 * kPi);
  switch (pc.Uni) {
    case 0: {
      float upper = pc.Thmax;
      if (generation) {
        upper = upper_limit(job, pattern);
        const float t = static_cast<float>(std::tan(upper * kPi / 360));
        // H^2 is taken from U, V, W of the first wavelength at the upper edge. The edge is then
        // raised by the smaller of Thmax/2 and 10 Wdt H^2, except for |Jbt| = 2, and capped at
        // 180. For example, Wdt 4 and H^2 0.01 add 0.4 degrees.
        const float h2 = pc.current_u[1] * t * t + pc.current_v[1] * t + pc.current_w[1];
        if (std::abs(job.phase_control[phase].Jbt) != 2)
          upper += std::min(pc.Thmax / 2, 10 * pc.Wdt * h2);
        upper = std::min(upper, 180.0f);
      }
      // Bragg's law gives s = sin(2theta/2) / lambda1 at each edge.
      const float smin = sind(pc.Thmin / 2) / pc.lambda1, smax = sind(upper / 2) / pc.lambda1;
      r.s2_min = smin * smin;
      r.s2_max = smax * smax;
      // The range of a second wavelength, when it gives entries (a Lambda2 near 0 is no
      // wavelength and must not widen the index box).
      const float ratio2 = (pc.lambda1 / pc.Lambda2) * (pc.lambda1 / pc.Lambda2);
      // At the same angle, s^2 for Lambda2 is s^2 times (lambda1/Lambda2)^2. A longer Lambda2
      // lowers the lower bound and a shorter one raises the upper bound. For example, lambda1 1
      // and Lambda2 2 multiply s2_min by 0.25.
      if (r.wavelengths == 2 && pc.Lambda2 > pc.lambda1) r.s2_min *= ratio2;
      if (r.wavelengths == 2 && pc.Lambda2 > 0 && pc.Lambda2 < pc.lambda1) r.s2_max *= ratio2;
      r.density = kCwDensityFactor * volume * step / (pc.lambda1 * pc.lambda1 * pc.lambda1);
      break;
    }
    case 1: {
      float lower = pc.Thmin;
      if (generation && pc.Nex > 0) {
        const excluded_regions_record& ex = job.excluded_regions[pattern];
        // When Thmin lies in the first excluded region [low, high), the time range starts at that
        // region's high edge.
        if (ex.low[1] <= pc.Thmin && pc.Thmin < ex.high[1]) lower = ex.high[1];
      }
      // Time of flight is Dtt1 d, so d = t/Dtt1. The longest time gives dmax and thus s2_min.
      const float dmax = pc.Thmax / pc.Dtt1, dmin = lower / pc.Dtt1;
      r.s2_min = 1 / (4 * dmax * dmax);
      r.s2_max = 1 / (4 * dmin * dmin);
      r.density = four_pi * volume * step / pc.Dtt1;
      break;
    }
    case 2: {
      const float upper = generation ? upper_limit(job, pattern) : pc.Thmax;
      // Energy is Dtt1/d, so the lowest energy gives dmax.
      const float dmax = pc.Dtt1 / pc.Thmin, dmin = pc.Dtt1 / upper;
      r.s2_min = 1 / (4 * dmax * dmax);
      r.s2_max = 1 / (4 * dmin * dmin);
      r.density = four_pi * volume * step / pc.Dtt1;
      break;
    }
    case 3:
      // For Uni 3 the abscissa is 4 pi s, so s^2 = x^2/(16 pi^2); for Uni 4 it is 2s, so s^2 =
      // x^2/4.
      r.s2_min = static_cast<float>(pc.Thmin * pc.Thmin / (16 * kPi * kPi));
      r.s2_max = static_cast<float>(pc.Thmax * pc.Thmax / (16 * kPi * kPi));
      r.density = 1;
      break;
    case 4:
      r.s2_min = pc.Thmin * pc.Thmin / 4;
      r.s2_max = pc.Thmax * pc.Thmax / 4;
      r.density = 1;
      break;
    default:
      stop_program(job, " No reflection positions for this abscissa kind (Uni) ");
  }
  // d = 1/(2s). A zero s^2 yields 0 rather than an infinite d.
  r.d_max = r.s2_min > 0 ? 1 / (2 * std::sqrt(r.s2_min)) : 0.0f;
  r.d_min = r.s2_max > 0 ? 1 / (2 * std::sqrt(r.s2_max)) : 0.0f;
  return r;
}

bool place_reflection(refinement_job& job, int pattern, int phase, int w,
                      const reflection_candidate& c, const reflection_range& range,
                      const pattern_offsets& offsets, reflection_place& place) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  const reciprocal_metric g = metric_of(job.symmetry_work);
  const float lambda = wavelength_of(pc, w);
  const float shift = static_cast<float>(calc_hkl_shift(
      broadening_model_of(job, phase, pattern), slots_of(job, phase, pattern),
      broadening_input(0, c, lambda), g));
  // place is reset first, so a false return leaves no values from a previous call. x is the
  // position plus the hkl shift, and t adds Zero and the displacement.
  place = reflection_place{};
  place.d = 1 / std::sqrt(c.q);
  float displacement = 0;
  switch (pc.Uni) {
    case 0: {
      // Bragg: sin^2 theta = lambda^2 q / 4. The negated test also rejects NaN, values at or above
      // 1 (2theta beyond 180) and near-zero angles.
      const float sin2 = c.q / 4 * lambda * lambda;
      if (!(sin2 >= 1e-10f && sin2 < 1)) return false;
      place.sin2 = sin2;
      place.tan2 = sin2 / (1 - sin2);
      place.cos_theta = std::sqrt(1 - sin2);
      place.tan_theta = std::sqrt(place.tan2);
      // 2theta in degrees is (360/pi) atan(tan theta). For example, q = 0.25 and lambda 1.5406
      // give sin^2 0.148 and 2theta about 45.3.
      place.x = kRadiansToTwoTheta * std::atan(place.tan_theta) + shift;
      const float cos2theta = 1 - 2 * sin2;
      // 2theta lies in 0..180, so the non-negative root is sin 2theta.
      const float sin2theta = std::sqrt(1 - cos2theta * cos2theta);
      displacement = offsets.sycos * place.cos_theta + offsets.sysin * sin2theta;
      place.local_density = range.density * sin2 * place.cos_theta;
      break;
    }
    case 1:
      // Time of flight: t = Dtt1 d + Dtt2 d^2. Energy uses Dtt1/d + Dtt2 q, with q = 1/d^2.
      place.x = pc.Dtt1 * place.d + shift;
      displacement = pc.Dtt2 * place.d * place.d;
      place.local_density = range.density / (place.d * place.d * place.d * place.d);
      break;
    case 2:
      place.x = pc.Dtt1 / place.d + shift;
      displacement = pc.Dtt2 * c.q;
      place.local_density = range.density * c.q;
      break;
    case 3:
      place.x = static_cast<float>(2 * kPi) / place.d + shift;
      place.local_density = 1;
      break;
    case 4:
      place.x = 1 / place.d + shift;
      place.local_density = 1;
      break;
    default:
      return false;
  }
  // The bounds are inclusive. x itself, without Zero and the displacement, is what goes into the
  // reflection's peak record.
  place.t = offsets.zero + place.x + displacement;
  return pc.Thmin <= place.t && place.t <= pc.Thmax;
}

// The same quadratic form as begin_reflection, in float.
float calc_reflection_q(const std::array<float, 6>& g, const std::array<float, 3>& h) {
  return g[0] * h[0] * h[0] + g[1] * h[1] * h[1] + g[2] * h[2] * h[2] + g[3] * h[1] * h[2] +
         g[4] * h[0] * h[2] + g[5] * h[0] * h[1];
}

void start_reflection_entry(refinement_job& job, int pattern, int n,
                            const std::array<int, 3>& code_hkl, int phase, int w,
                            int multiplicity, int kvector, float file_value) {
  const auto [h, k, l] = code_hkl;
  // Each index must fit the signed 8-bit range of the packed code, or the program stops before
  // anything is written.
  for (int index : code_hkl) {
    if (index < -128 || index > 127) {
      const std::string text = common::fmt_widened("(A,3I5,A)", " => Reflection (", h, k, l,
                                                   ") has an index outside -128..127");
      job.units.write_line(listing_unit, text);
      write_message(job, text);
      stop_program(job, " Reflection indices outside the packed code's range ");
    }
  }
  reflection_table& t = job.reflections[pattern];
  const int i = n - 1;
  t.reflection_code[i] = pack_reflection_code(h, k, l, phase, w);
  t.reflection_multiplicity[i] = multiplicity;
  t.reflection_kvector[i] = kvector;
  t.reflection_file_value[i] = file_value;
  // Derived fields start empty, and the preferred orientation factor starts at the neutral 1.
  t.reflection_f2[i] = 0;
  t.reflection_po_factor[i] = 1;
  t.reflection_iobs[i] = 0;
  t.reflection_sigma[i] = 0;
  t.reflection_integrated_data[i] = 0;
  t.reflection_magnetic_f2[i] = 0;
}

void setup_reflection_entry(refinement_job& job, int pattern, int phase, int n, int w,
                            const reflection_candidate& c, const reflection_place& place,
                            bool from_file) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  reflection_table& t = job.reflections[pattern];
  const int i = n - 1;
  const int uni = pc.Uni;
  // The Lorentz-polarisation factor takes sin^2 theta for 2theta and d for every other kind.
  const float lp = calc_lorentz_polarisation(job, pattern, uni == 0 ? place.sin2 : place.d,
                                             place.cos_theta, place.x);
  t.reflection_instrumental_hg2[i] = 0;
  t.reflection_instrumental_hl[i] = 0;
  // Instrumental widths come from the resolution function only when Res is set; otherwise they
  // stay 0.
  if (pc.Res != 0) {
    resolution_widths widths;
    widths.wavelength = w;
    widths.position = place.x;
    widths.tan_theta = place.tan_theta;
    eval_resolution_function(job, pattern, 2, widths);
    t.reflection_instrumental_hg2[i] = widths.gaussian;
    t.reflection_instrumental_hl[i] = widths.lorentzian;
  }
  const float ihg2 = t.reflection_instrumental_hg2[i], ihl = t.reflection_instrumental_hl[i];

  const broadening_model model = broadening_model_of(job, phase, pattern);
  const profile_slots slots = slots_of(job, phase, pattern);
  const broadening_reflection br = broadening_input(n, c, wavelength_of(pc, w));
  const reciprocal_metric g = metric_of(job.symmetry_work);
  const float strain = static_cast<float>(calc_strain_broadening(
      model, slots, br, g, strain_unit_factor(kind_of(uni), job.global_parameters[8][pattern])));
  const float size = static_cast<float>(calc_size_broadening(model, slots, br, g));

  const int code = job.phase_pattern_control[phase].Npr[pattern];
  const float gauss_size = slot(job, phase, 28, pattern);
  const float u = pc.current_u[w], v = pc.current_v[w], wv = pc.current_w[w];
  const float d = place.d, x = place.x, tan2 = place.tan2, tan1 = place.tan_theta;
  const float cos2 = place.cos_theta * place.cos_theta;
  float fwhm = 0;
  // Code 8 for Uni 0..2 builds a Gaussian H^2 and a Lorentzian H separately. calc_tch_widths
  // combines them into the total FWHM and eta.
  if (code == 8 && uni <= 2) {
    float hg2 = 0, hl = 0;
    if (uni == 0) {
      hg2 = (strain + u) * tan2 + v * tan1 + wv + gauss_size / cos2 + ihg2;
      hl = (size + pc.current_y) / place.cos_theta + pc.current_x * tan1 + ihl;
    } else if (uni == 1) {
      hg2 = ((gauss_size + u) * d * d + v) * d * d + wv + strain;
      hl = ((size + pc.current_y) * d + pc.current_x) * d + ihl;
    } else {
      hg2 = ((strain + u) * x + v) * x + wv + gauss_size + ihg2;
      hl = pc.current_x * x + pc.current_y + size + ihl;
    }
    // Stops on a non-positive or NaN Gaussian square, or on a negative Lorentzian width.
    if (!(hg2 > 0) || hl < 0) stop_bad_width(job, pattern, phase, place.t, from_file);
    const float hg = std::sqrt(hg2);
    float q = 0, eta = 0;
    calc_tch_widths(0, hg, hl, fwhm, q, &eta);
    t.reflection_hwg[i] = hg;
    t.reflection_hwl[i] = hl;
    t.reflection_eta[i] = eta;
  } else if (uni == 1) {
    const float sigma2 = ((gauss_size + u) * d * d + v + strain) * d * d + wv;
    const float gamma = (size + slot(job, phase, 46, pattern)) * d * d +
                        (slot(job, phase, 49, pattern) + slot(job, phase, 47, pattern)) * d +
                        slot(job, phase, 48, pattern);
    // A negative variance or Lorentzian width has no profile.
    if (sigma2 < 0 || gamma < 0 || !(sigma2 + gamma > 0))
      stop_bad_width(job, pattern, phase, place.t, from_file);
    float q = 0, eta = 0;
    calc_tch_widths(0, std::sqrt(kEightLn2 * sigma2), gamma, fwhm, q, &eta);
    // This entry keeps sigma^2 and gamma in the hwg and hwl fields, not widths. The Gaussian FWHM
    // is sqrt(8 ln2 sigma^2); for example, sigma^2 = 1 gives 2.355.
    t.reflection_hwg[i] = sigma2;
    t.reflection_hwl[i] = gamma;
    t.reflection_eta[i] = eta;
  } else {
    float h2 = 0;
    if (uni == 0) {
      h2 = (strain + u) * tan2 + v * tan1 + wv + gauss_size / cos2;
      // The low side of code 12 takes slot 41 / tan^2 theta only at or below 90.
      if (code == 12 && place.t <= 90) h2 += slot(job, phase, 41, pattern) / tan2;
    } else if (uni == 2) {
      h2 = ((strain + u) * x + v) * x + wv + size + gauss_size;
    } else {
      // The width is linear in 1/d, multiplied by 2 pi for Uni 3, then squared to give H^2.
      float h = ((1 / d) * u + v + strain) * (1 / d) + wv + size + gauss_size;
      if (uni == 3) h *= static_cast<float>(2 * kPi);
      h2 = h * h;
    }
    // The high side of code 12 in 2theta uses slots 46..48 in place of U, V, W, and adds slot 42 /
    // tan^2 above 90. Its FWHM is stored in hwl.
    if (code == 12 && uni == 0) {
      float high2 = (slot(job, phase, 46, pattern) + strain) * tan2 +
                    slot(job, phase, 47, pattern) * tan1 + slot(job, phase, 48, pattern) +
                    gauss_size / cos2;
      if (place.t > 90) high2 += slot(job, phase, 42, pattern) / tan2;
      if (!(high2 > 0)) stop_bad_width(job, pattern, phase, place.t, from_file);
      t.reflection_hwl[i] = std::sqrt(high2);
    }
    if (!(h2 > 0)) stop_bad_width(job, pattern, phase, place.t, from_file);
    fwhm = std::sqrt(h2);
  }
  // Stores the FWHM, the uncorrected position x, and the Lorentz-polarisation factor times the
  // phase's reduced-set factor.
  t.reflection_peak[i] = {fwhm, x, static_cast<float>(job.phase_symmetry[phase].reduced_set_factor) * lp};
}

void set_profile_matching_corrections(refinement_job& job, int pattern, int phase, int n, int w,
                                      const reflection_candidate& c,
                                      const reflection_place& place) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  // Only the preferred orientation factor is kept; the f2 outputs are discarded. Uni 3 and 4 keep
  // the factor 1.
  float po = 1;
  if (pc.Uni == 0) {
    const intensity_correction_inputs in = reflection_correction_inputs(job, phase, pattern);
    float f2 = 0;
    po = calc_intensity_corrections_2theta(in, w, c.q, c.q / 4, {c.h[0], c.h[1], c.h[2]},
                                           metric_of(job.symmetry_work), place.sin2, f2, {},
                                           false);
  } else if (pc.Uni == 1 || pc.Uni == 2) {
    float f2 = 0;
    const std::array<double, 3> h = {c.h[0], c.h[1], c.h[2]};
    po = pc.Uni == 1 ? calc_intensity_corrections_tof(job, pattern, n, phase, c.q, c.q / 4, h,
                                                      metric_of(job.symmetry_work), f2, false)
                     : calc_preferred_orientation_energy(job, pattern, n, phase, c.q, c.q / 4, h,
                                                         metric_of(job.symmetry_work), f2, false);
  }
  job.reflections[pattern].reflection_po_factor[n - 1] = po;
}

float observed_net_intensity(const refinement_job& job, int pattern, float t) {
  const pattern_control_record& pc = job.pattern_control[pattern];
  const int count = job.points.point_count[pattern];
  if (count < 1) return 0;
  int j = 0;
  if (pc.constant_step == 0) {
    // With a constant step, the index is round((t - Thmin)/Step) + 1. For example, Thmin 10, Step
    // 0.02 and t 10.05 give 2.5 + 1.5 = 4.
    j = locate(count, std::span<const float>(job.points.point_x[pattern].data() + 1, count), t);
  } else {
    j = static_cast<int>((t - pc.Thmin) / pc.Step + 1.5f);
  }
  j = std::clamp(j, 1, count);  // a position before the first point takes the first
  // Returns the absolute net count, observed minus background.
  return std::fabs(job.points.point_yobs[pattern][j] - job.points.point_background[pattern][j]);
}

void stop_too_many_reflections(refinement_job& job, int pattern, bool listing,
                               bool pattern_line) {
  // Reports the capacity IRS before stopping; the listing line is written only when asked.
  if (listing)
    job.units.write_line(listing_unit,
                         common::fmt_widened("(1X,I4,A)", IRS, "  Too many reflections"));
  write_message_value(job, " Too many reflections", IRS, 0.0f, 1);
  if (pattern_line) write_message_value(job, " For pattern number: ", pattern, 0.0f, 1);
  stop_program(job, " Too many reflections ");
}

}  // namespace refine::engine
