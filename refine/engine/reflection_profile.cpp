// The profile of one reflection at one point and the reflection's place (see reflection_profile.h).
#include "refine/engine/reflection_profile.h"

#include <cmath>
#include <sstream>
#include <string>

namespace refine::engine {

using namespace refine::records;

namespace {

// Dividing an angle in degrees by this gives radians.
constexpr double kDegreesPerRadian = 57.2957795130823;
// Profile codes that are named here because the energy points set their eta differently.
constexpr int kPseudoVoigt = 6;
constexpr int kThompsonCoxHastings = 8;

// Refreshes the Pearson VII values when the exponent has changed; a stop leaves its lines in
// the listing.
void refresh_pearson_vii(refinement_job& job, shape_values& shape, float m) {
  // Recomputes the norm only when the exponent has changed or no norm has been computed yet.
  if (shape.shape_eta == m && shape.pvii_norm != 0.0f) return;
  shape.shape_eta = m;
  // Lines written while computing the norm are discarded on success and copied to the job listing
  // only when it throws.
  std::ostringstream listing;
  try {
    calc_pearson_vii_norm(shape, listing);
  } catch (...) {
    std::istringstream lines(listing.str());
    for (std::string line; std::getline(lines, line);) job.units.write_line(listing_unit, line);
    throw;
  }
}

// Codes whose shape the energy points compute; the others contribute nothing.
bool energy_shape_supported(int code) {
  // Codes 1 to 4, 6, 8 and 9 are accepted.
  return (code >= 1 && code <= 4) || code == kPseudoVoigt || code == kThompsonCoxHastings ||
         code == 9;
}

}  // namespace

reflection_place place_of_overlap_slot(const overlap_slot& store) {
  return {store.corrected_position, store.tan_theta, store.tan_2theta};
}

reflection_place place_2theta(const refinement_job& job, int p, double two_theta, double tan_theta) {
  const auto& g = job.global_parameters;
  const double rad = two_theta / kDegreesPerRadian;
  reflection_place place;
  // Zero shift plus cos(theta) and sin(2theta) terms; at 2theta 60, both cos 30 and sin 60 are
  // about 0.866.
  place.corrected_position = two_theta + g[1][p] + g[8][p] * std::cos(rad / 2.0) + g[9][p] * std::sin(rad);
  place.tan_theta = tan_theta;
  // Near 90 degrees tan(2theta) is set to 1e38, so terms divided by it vanish instead of growing
  // without bound.
  place.tan_2theta = std::fabs(two_theta - 90.0) < 1.0e-5 ? 1.0e38 : std::sin(rad) / std::cos(rad);
  return place;
}

double corrected_position_dispersive(const refinement_job& job, int p, float position,
                                     double ratio) {
  // With ratio = position / Dtt1, the Dtt2 term grows with the square of that ratio.
  return position + job.global_parameters[1][p] + job.pattern_control[p].Dtt2 * ratio * ratio;
}

reflection_place place_of_reflection(const refinement_job& job, int p, int k) {
  // k is a 1-based reflection number.
  const float position = job.reflections[p].reflection_peak[k - 1][1];
  const pattern_control_record& pc = job.pattern_control[p];
  // Uni 0 is a 2theta pattern; for the other units only the corrected position is filled in.
  if (pc.Uni == 0) {
    return place_2theta(job, p, position, std::tan(0.5 * position / kDegreesPerRadian));
  }
  // A zero Dtt1 gives ratio 0, which avoids a division by zero and drops the Dtt2 term.
  const double ratio = pc.Dtt1 != 0.0f ? position / pc.Dtt1 : 0.0;
  reflection_place place;
  place.corrected_position = corrected_position_dispersive(job, p, position, ratio);
  return place;
}

bool eval_profile_2theta(refinement_job& job, int p, int k, float xi, const reflection_place& place,
                         shape_values& shape, peak_work& work, const profile_tables& tables,
                         point_profile& f) {
  const pattern_control_record& pattern = job.pattern_control[p];
  const reflection_table& table = job.reflections[p];
  const int ph = unpack_reflection_code(table.reflection_code[k - 1]).phase;
  const auto& pp = job.profile_parameters[ph];
  auto P = [&](int slot) { return pp[slot][p]; };
  f = point_profile{};
  const float h_total = table.reflection_peak[k - 1][0];
  // The negated test also rejects a NaN width.
  if (!(h_total > 0.0f)) return false;  // beyond 180 degrees in this cycle
  f.code = job.phase_pattern_control[ph].Npr[p];
  const float tt = table.reflection_peak[k - 1][1];
  f.tan_theta = place.tan_theta;
  f.tan_2theta = place.tan_2theta;
  work.point_abscissa = xi;

  // 1. Shape set-up of the phase at this reflection.
  if (f.code == 6 || f.code == 12 || f.code == 13) shape.shape_eta = P(17) + P(15) * tt;
  if (f.code == 12) shape.shape_eta_right = P(49) + P(50) * tt;
  if (f.code == 7) {
    // The Pearson VII exponent is P17 + 100 P15 / tt + 10000 P16 / tt squared.
    refresh_pearson_vii(job, shape, P(17) + 100.0f * P(15) / tt + 10000.0f * P(16) / (tt * tt));
  }
  // 2.-3. Asymmetry flag, corrected position and distance.
  f.asymmetric = tt <= pattern.AsyLim;
  work.asymmetry_active = f.asymmetric ? 1 : 0;
  f.corrected = place.corrected_position;
  f.delta = xi - f.corrected;
  work.corrected_peak_position = static_cast<float>(f.corrected);
  work.distance = static_cast<float>(f.delta);
  work.fwhm = h_total;
  work.phase = ph;
  f.h = f.h_total = h_total;
  // 4. Code-specific widths.
  if (f.code == 8) {
    shape.shape_eta = table.reflection_eta[k - 1];
    f.hg = table.reflection_hwg[k - 1];
  } else if (f.code == 12) {
    f.h_left = h_total;
    f.h_right = table.reflection_hwl[k - 1];
    work.right_fwhm = static_cast<float>(f.h_right);
    // Each side contributes its own width and eta to the area.
    f.split_area = 0.25 * (f.h_left * (kSplitArea + kSplitAreaEta * shape.shape_eta) +
                           f.h_right * (kSplitArea + kSplitAreaEta * shape.shape_eta_right));
    f.high_side = f.delta > 0.0;
    // Above the peak the right width is used for the window and the profile.
    if (f.high_side) f.h = f.h_right;
  } else if (f.code == 13) {
    work.axial_param1 = P(41);
    work.axial_param2 = P(42);
  }
  f.eta = shape.shape_eta;
  // 5. Window.
  f.x = f.delta * f.delta / (f.h * f.h);
  // x compares (delta / h) squared with Wdt squared; with h 0.1 and Wdt 10, points more than 1.0
  // from the peak are skipped.
  if (f.x > pattern.Wdt * pattern.Wdt) return false;
  // 6. Satellites of code 5.
  if (f.code == 5) {
    // Code 5 sets eta and its satellites only after the window test, so the window uses the base
    // width.
    shape.shape_eta = P(17);
    f.eta = shape.shape_eta;
    work.satellite_shift = static_cast<float>(kDegreesPerRadian * f.tan_theta * P(41));
    work.left_satellite_weight = P(15);
    work.right_satellite_weight = static_cast<float>(P(16) + f.tan_theta * P(42));
  }
  // 7.-8. Shape and asymmetry factor.
  if (f.asymmetric && pattern.Asym == 0) {
    float fa = 0.0f, fb = 0.0f;
    calc_asymmetry_functions(static_cast<float>(f.delta / f.h), fa, fb);
    f.fa = fa;
    f.fb = fb;
    f.asymmetry_sum = (P(14) * fa + P(35) * fb) / f.tan_theta + (P(36) * fa + P(37) * fb) / f.tan_2theta;
    f.a = 1.0 - f.asymmetry_sum;
    // Keeps the asymmetry factor positive when the correction sum reaches or exceeds 1.
    if (f.a <= 0.0) f.a = 1.0e-4;
    f.omega = eval_profile_function(f.code, f.x, static_cast<float>(f.corrected), work, shape, tables);
  } else if (f.asymmetric && pattern.Asym == 1) {
    // In this branch the asymmetric function itself carries the asymmetry, instead of a factor a.
    f.omega = eval_asymmetric_profile(f.delta, f.h, P(14), f.tan_2theta, shape.shape_eta, work);
    f.alternative_asymmetry = true;
  } else {
    f.omega = eval_profile_function(f.code, f.x, static_cast<float>(f.corrected), work, shape, tables);
  }
  return true;
}

double eval_profile_tof(const refinement_job& job, int p, int k, float x,
                        const reflection_place& place, bool derivatives, peak_work& work) {
  const reflection_table& table = job.reflections[p];
  const int phase = unpack_reflection_code(table.reflection_code[k - 1]).phase;
  const auto& pp = job.profile_parameters[phase];
  // The distance is in the pattern's own abscissa units.
  const float delta = x - static_cast<float>(place.corrected_position);
  tof_peak_block& b = work.tof;
  b.tof_sigma2 = table.reflection_hwg[k - 1];
  b.tof_gamma = table.reflection_hwl[k - 1];
  b.tof_eta = table.reflection_eta[k - 1];
  // d is the peak position divided by Dtt1.
  b.tof_d = table.reflection_peak[k - 1][1] / job.pattern_control[p].Dtt1;
  b.tof_alph0 = pp[14][p];
  b.tof_alph1 = pp[36][p];
  b.tof_beta0 = pp[35][p];
  b.tof_beta1 = pp[37][p];
  work.point_abscissa = x;
  work.fwhm = table.reflection_peak[k - 1][0];
  work.distance = delta;
  work.phase = phase;
  // The TCH eta derivatives are computed only when derivatives are requested.
  if (derivatives) {
    calc_tch_derivatives(b.tof_sigma2, b.tof_gamma, work.fwhm, b.tof_deta_dsig2, b.tof_deta_dgam);
  }
  return eval_tof_profile(delta, derivatives, b);
}

bool eval_profile_energy(const refinement_job& job, int p, int k, float x,
                         const reflection_place& place, shape_values& shape, peak_work& work,
                         float& omega, float& x2) {
  const reflection_table& table = job.reflections[p];
  const int phase = unpack_reflection_code(table.reflection_code[k - 1]).phase;
  const int code = job.phase_pattern_control[phase].Npr[p];
  // Unsupported codes are reported as contributing nothing.
  if (!energy_shape_supported(code)) return false;
  const auto& pp = job.profile_parameters[phase];
  const float position = table.reflection_peak[k - 1][1];
  const float t = static_cast<float>(place.corrected_position);
  const float delta = x - t;
  const float h = table.reflection_peak[k - 1][0];
  if (code == kPseudoVoigt) shape.shape_eta = pp[17][p] + pp[15][p] * position;
  if (code == kThompsonCoxHastings) shape.shape_eta = table.reflection_eta[k - 1];
  x2 = delta * delta / (h * h);
  const float wdt = job.pattern_control[p].Wdt;
  if (x2 > wdt * wdt) return false;
  work.point_abscissa = x;
  work.corrected_peak_position = t;
  work.distance = delta;
  work.fwhm = h;
  work.phase = phase;
  // Energy points evaluate with empty profile tables.
  omega = static_cast<float>(eval_profile_function(code, x2, t, work, shape, profile_tables{}));
  return true;
}

double calc_reflection_profile_value(refinement_job& job, int p, int k, float x,
                                     const reflection_place& place, shape_values& shape,
                                     peak_work& work, const profile_tables& tables) {
  // Reflections with a zero or negative width contribute nothing, for any unit.
  if (!(job.reflections[p].reflection_peak[k - 1][0] > 0.0f)) return 0.0;
  // Uni 0 is 2theta, 1 is time of flight, and any other value is treated as energy.
  switch (job.pattern_control[p].Uni) {
    case 0: {
      point_profile f;
      return eval_profile_2theta(job, p, k, x, place, shape, work, tables, f) ? f.a * f.omega : 0.0;
    }
    case 1:
      return eval_profile_tof(job, p, k, x, place, false, work);
    default: {
      float omega = 0.0f, x2 = 0.0f;
      return eval_profile_energy(job, p, k, x, place, shape, work, omega, x2) ? omega : 0.0;
    }
  }
}

}  // namespace refine::engine
