// Bragg R-factors of the phases and the intensity extraction of free-intensity phases.
#include "refine/engine/bragg_r_factors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "common/fixed_format.h"
#include "common/vector_clones.h"
#include "refine/engine/background.h"
#include "refine/engine/cycle_shares.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/point_kernel.h"
#include "refine/engine/reflection_quantities.h"
#include "refine/engine/single_exponentials.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;

namespace {

constexpr double kRadiansPerDegree = 0.0174532925199433;
constexpr double kTwoLn2 = 1.38629436;
// Reflections per share of the profile sums at the least.
constexpr int kReflectionsPerShare = 16;

void write_listing_text(refinement_job& job, const std::string& text) {
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    job.units.write_line(listing_unit, text.substr(start, end - start));
  }
  job.units.write_line(listing_unit, text.substr(start));
}

struct phase_sums {
  double rb_num = 0, rb_den = 0, rf_num = 0, rf_den = 0;
};

// What the sums over the points of reflection k read of its set-up.
struct reflection_reach {
  int reflection = 0;                   // k
  int code = 0;
  float h = 0.0f;
  double t = 0.0;                       // corrected position
  int i_lo = 1, i_hi = 0;               // points within reach
  double tan_theta = 0.0, t2 = 0.0;     // 2theta: tan(theta), tan(2theta)
  double q = 0.0;                       // intensity factor: Lorentz x scale x F^2 x corrections
};

// Sets reflection k of phase ph up for its profile: the work and shape records of the profile,
// its reach and intensity factor; false when an excluded region takes it.
bool set_up_reflection(refinement_job& job, int p, int k, int ph, peak_work& work,
                       shape_values& shape, reflection_reach& reach) {
  const pattern_control_record& c = job.pattern_control[p];
  const reflection_table& table = job.reflections[p];
  const auto& pp = job.profile_parameters[ph];
  auto P = [&](int slot) { return pp[slot][p]; };
  const int code = job.phase_pattern_control[ph].Npr[p];
  reach.reflection = k;
  reach.code = code;
  const float h = table.reflection_peak[k - 1][0];
  reach.h = h;
  const float pos = table.reflection_peak[k - 1][1];
  double r_low = c.Wdt * h, r_high = c.Wdt * h;
  work.asymmetry_active = pos <= c.AsyLim ? 1 : 0;
  if (code == 12) {
    shape.shape_eta_right = P(49) + P(50) * pos;
    r_high = c.Wdt * table.reflection_hwl[k - 1];
    work.right_fwhm = table.reflection_hwl[k - 1];
  } else if (code == 13) {
    work.axial_param1 = P(41);
    work.axial_param2 = P(42);
  }
  const auto& g = job.global_parameters;
  double e = 0.0;
  if (c.Uni == 0) {
    e = g[8][p] * std::cos(pos / 2.0 * kRadiansPerDegree) + g[9][p] * std::sin(pos * kRadiansPerDegree);
  } else if (c.Uni == 1) {
    const double d = pos / c.Dtt1;
    work.tof.tof_d = static_cast<float>(d);
    e = c.Dtt2 * d * d;
    work.asymmetry_active = 0;
    work.tof.tof_alph0 = P(14);
    work.tof.tof_alph1 = P(36);
    work.tof.tof_beta0 = P(35);
    work.tof.tof_beta1 = P(37);
    const double alpha = P(14) + P(36) / d;
    const double beta = P(35) + P(37) / (d * d * d * d);
    r_low = (h + kTwoLn2 / alpha) * c.Wdt;
    r_high = (h + kTwoLn2 / beta) * c.Wdt;
  } else if (c.Uni == 2) {
    const double s = pos / c.Dtt1;
    e = c.Dtt2 * s * s;
    work.asymmetry_active = 0;
  }
  const double t = static_cast<double>(pos) + g[1][p] + e;
  reach.t = t;
  work.corrected_peak_position = static_cast<float>(t);
  const auto& regions = job.excluded_regions[p];
  const double margin = c.dum3_switch;
  for (int r = 1; r <= c.Nex; ++r) {
    if (regions.low[r] - margin * r_low <= t && t <= regions.high[r] + margin * r_high) return false;
  }
  const int npts = job.points.point_count[p];
  reach.i_hi = std::min(point_index_of(job, p, static_cast<float>(t + r_high)), npts);
  reach.i_lo = std::clamp(point_index_of(job, p, static_cast<float>(t - r_low)), 1, std::max(npts, 1));

  if (code == 6 || code == 12 || code == 13) shape.shape_eta = P(17) + P(15) * pos;
  if (code == 7) {
    shape.shape_eta = P(17) + 100.0f * P(15) / pos + 10000.0f * P(16) / (pos * pos);
    std::ostringstream listing;
    calc_pearson_vii_norm(shape, listing);
  }
  if (code == 8) shape.shape_eta = table.reflection_eta[k - 1];
  if (c.Uni == 0) {
    reach.tan_theta = std::tan(pos / 2.0 * kRadiansPerDegree);
    reach.t2 = std::fabs(pos - 90.0f) < 1.0e-5f ? 1.0e38 : std::tan(pos * kRadiansPerDegree);
    if (code == 5) {
      shape.shape_eta = P(17);
      work.satellite_shift = static_cast<float>(reach.tan_theta * P(41) / kRadiansPerDegree);
      work.left_satellite_weight = P(15);
      work.right_satellite_weight = static_cast<float>(P(16) + reach.tan_theta * P(42));
    }
  }
  if (c.Uni == 1) {
    work.tof.tof_sigma2 = table.reflection_hwg[k - 1];
    work.tof.tof_gamma = table.reflection_hwl[k - 1];
    work.tof.tof_eta = table.reflection_eta[k - 1];
  }
  const double lorentz = table.reflection_peak[k - 1][2];
  const double scale = P(1);
  reach.q = lorentz * scale * table.reflection_f2[k - 1] * table.reflection_po_factor[k - 1];
  return true;
}

// What the profile sums read of a point, taken once for all the reflections that reach it (each
// entry written whole by fill_point_shares).
struct point_share {
  double width;     // the step to the next point (to the previous at the last)
  double obs;       // width x net observed count / calculated count (not below 1)
  double variance;  // variance / calculated count^2
  float x;          // abscissa
  bool shared;      // a reflection's calculated count holds it (its range is not empty)
};

// Points first .. last of pattern p as the profile sums read them, entry i for point i.
void fill_point_shares(const refinement_job& job, int p, int first, int last,
                       point_share* shares) {
  const auto& pts = job.points;
  const int npts = pts.point_count[p];
  for (int i = first; i <= last; ++i) {
    point_share& s = shares[i];
    s = point_share{};
    s.shared = pts.point_reflection_range[p][i][0] != 0;
    if (!s.shared) continue;
    s.x = pts.point_x[p][i];
    s.width = i < npts ? pts.point_x[p][i + 1] - pts.point_x[p][i]
                       : (npts > 1 ? pts.point_x[p][i] - pts.point_x[p][i - 1] : 0.0);
    double count = pts.point_ycalc[p][i];
    if (count <= 1.0) count = 1.0;
    const float net = pts.point_yobs[p][i] - get_background_at_point(job, i, p);
    s.obs = net * s.width / count;
    s.variance = pts.point_variance[p][i] / (count * count);
  }
}

constexpr double kFourLn2 = 2.77258873;
constexpr double kTwoOverPi = 0.636619747;
constexpr double kGaussPeak = 0.93943727;  // 2 sqrt(ln2 / pi)

// Omega of a block of points of a symmetric pseudo-Voigt reflection (eta, 1 / H) from their
// x = (delta / H)^2.
SUITE_AVX2_CLONES void pseudo_voigt_omegas(const double* __restrict x, double eta, double inverse_h,
                                           double* __restrict omega, int count) {
  for (int b = 0; b < count; ++b) omega[b] = -kFourLn2 * x[b];
  double_exponentials_in_place(omega, count);
  for (int b = 0; b < count; ++b)
    omega[b] = (eta * kTwoOverPi / (1.0 + 4.0 * x[b]) + (1.0 - eta) * kGaussPeak * omega[b]) * inverse_h;
}

// The profile sums of reflection k over the points within its reach (work and shape as its
// set-up left them).
void sum_reflection_profile(const refinement_job& job, int p, int ph, const reflection_reach& reach,
                            const point_share* shares, peak_work& work,
                            const shape_values& shape, double& i_obs, double& i_calc,
                            double& variance) {
  const pattern_control_record& c = job.pattern_control[p];
  const auto& pp = job.profile_parameters[ph];
  auto P = [&](int slot) { return pp[slot][p]; };
  const int code = reach.code;
  const float h = reach.h;
  const double t = reach.t;
  std::unique_ptr<numerical_profile> numerical;
  if (code == 9) numerical = std::make_unique<numerical_profile>(numerical_profile_of(job));
  const profile_tables tables{numerical.get(), &job.quadrature_tables};
  const auto& ranges = job.points.point_reflection_range[p];
  double sum_obs = 0.0, sum_calc = 0.0, sum_variance = 0.0;
  work.fwhm = h;
  const double window = c.Wdt * c.Wdt;
  const bool peak_asymmetry = work.asymmetry_active != 0 && c.Asym == 0;
  // The pseudo-Voigt shapes directly from their one exponential; the work record's slope is set
  // from the last point, as the shape library leaves it.
  const bool pseudo_voigt =
      (code == 6 || code == 8) && h > 0.0f && !(work.asymmetry_active != 0 && c.Asym == 1);
  const double eta = shape.shape_eta;
  const double inverse_h = 1.0 / static_cast<double>(h);
  const double inverse_h2 = inverse_h * inverse_h;
  const double asymmetry_theta[2] = {P(14) / reach.tan_theta, P(35) / reach.tan_theta};
  const double asymmetry_2theta[2] = {P(36) / reach.t2, P(37) / reach.t2};
  double last_x = -1.0;
  const bool in_blocks = pseudo_voigt && !peak_asymmetry;
  if (in_blocks) {
    // The points within the window gathered a block at a time, their profile values together,
    // the sums in point order.
    constexpr int kBlock = 64;
    alignas(32) double block_x[kBlock], block_omega[kBlock];
    int block_point[kBlock];
    int count = 0;
    auto add_block = [&] {
      pseudo_voigt_omegas(block_x, eta, inverse_h, block_omega, count);
      for (int b = 0; b < count; ++b) {
        const point_share& s = shares[block_point[b]];
        const double omega = block_omega[b];
        sum_calc += s.width * omega;
        sum_obs += s.obs * omega;
        sum_variance += s.variance * omega * omega;
      }
      count = 0;
    };
    for (int i = reach.i_lo; i <= reach.i_hi; ++i) {
      const point_share& s = shares[i];
      if (!s.shared || reach.reflection < ranges[i][0] || reach.reflection > ranges[i][1]) continue;
      const double delta = s.x - t;
      work.distance = static_cast<float>(delta);
      work.point_abscissa = s.x;
      const double x = delta * delta * inverse_h2;
      if (!(x <= window)) continue;
      block_x[count] = x;
      block_point[count++] = i;
      last_x = x;
      if (count == kBlock) add_block();
    }
    if (count > 0) add_block();
  }
  for (int i = in_blocks ? reach.i_hi + 1 : reach.i_lo; i <= reach.i_hi; ++i) {
    // A point shares its counts with the reflections its calculated count holds: those of its
    // contributing range (none at an excluded point or one that no reflection reaches).
    const point_share& s = shares[i];
    if (!s.shared || reach.reflection < ranges[i][0] || reach.reflection > ranges[i][1]) continue;
    const double delta = s.x - t;
    work.distance = static_cast<float>(delta);
    work.point_abscissa = s.x;
    const double hx = (code == 12 && delta > 0.0) ? work.right_fwhm : h;
    const double x = pseudo_voigt ? delta * delta * inverse_h2 : delta * delta / (hx * hx);
    if (!(x <= window)) continue;
    double a = 1.0;
    if (peak_asymmetry) {
      float fa = 0.0f, fb = 0.0f;
      calc_asymmetry_functions(static_cast<float>(delta * inverse_h), fa, fb);
      a = 1.0 - (asymmetry_theta[0] * fa + asymmetry_theta[1] * fb +
                 (asymmetry_2theta[0] * fa + asymmetry_2theta[1] * fb));
      if (a <= 0.0) a = 1.0e-4;
    }
    double omega;
    if (pseudo_voigt) {
      const double shape_value =
          eta * kTwoOverPi / (1.0 + 4.0 * x) + (1.0 - eta) * kGaussPeak * std::exp(-kFourLn2 * x);
      omega = a * shape_value * inverse_h;
      last_x = x;
    } else if (work.asymmetry_active != 0 && c.Asym == 1) {
      omega = eval_asymmetric_profile(delta, h, P(14), reach.t2, shape.shape_eta, work);
    } else {
      omega = a * eval_profile_function(code, x, static_cast<float>(t), work, shape, tables);
    }
    sum_calc += s.width * omega;
    sum_obs += s.obs * omega;
    sum_variance += s.variance * omega * omega;
  }
  i_obs = sum_obs;
  i_calc = sum_calc;
  variance = sum_variance;
  if (last_x >= 0.0) eval_profile_function(code, last_x, static_cast<float>(t), work, shape, tables);
}

// The work and shape records as setting up every reflection of phase ph in order leaves them:
// what the set-up writes before its excluded-region test as the phase's last reflection `last`
// wrote it, the rest as the last reflection that passed the test (`last_counted`, 0 for none).
void leave_records_set_up(refinement_job& job, int p, int ph, int last_counted, int last) {
  if (last == 0) return;
  reflection_reach reach;
  shape_values& shape = job.phase_shape_values[ph][p];
  if (last_counted != 0 && last_counted != last)
    set_up_reflection(job, p, last_counted, ph, job.peak_work, shape, reach);
  set_up_reflection(job, p, last, ph, job.peak_work, shape, reach);
}

// Whether phase ph enters the R-factors of pattern p.
bool phase_summed(const refinement_job& job, int p, int ph) {
  const phase_pattern_control_record& control = job.phase_pattern_control[ph];
  return std::abs(control.Irf[p]) != 4 && control.contribution[p] != 0;
}

// Whether the profile sums of a reflection of a pattern of abscissa kind `kind` (0 2theta, 1 time
// of flight, 2 energy) with profile code `code` depend on its own set-up alone, and cannot stop
// the program: not so for Pearson VII (its norm may stop), the axial profile (its tables), the
// tripled pseudo-Voigt outside 2theta (its mixing comes from the last 2theta reflection), or the
// time-of-flight shape outside time of flight.
bool profile_of_its_own(int kind, int code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 6: case 8: case 9: case 12:
      return kind >= 0 && kind <= 2;
    case 5:
      return kind == 0;
    case 10: case 11:
      return kind == 1;
    default:
      return false;
  }
}

// Points per stretch of the points' entries at the least.
constexpr int kPointsPerStretch = 1000;

// The profile sums of reflections 1..n of pattern p (of the phases that enter the R-factors), in
// shares of contiguous reflections cut by their number alone, after the points' entries, filled in
// stretches cut by the points' number alone. Where every summed phase's profile is of its own, a
// share starts from copies of the job's work and shape records, so that a reflection's sums depend
// only on its own set-up, and the shares run on the cycle's threads; otherwise the shares run in
// order on this thread on the job's own records, each reflection taking them as the one before
// left them.
void sum_profiles(refinement_job& job, int p, int n, point_share* points,
                  reflection_profile_sums& sums) {
  const int kind = job.pattern_control[p].Uni;
  bool own = true;
  for (int ph = 1; ph <= job.run_control.Nph && ph <= NPHT; ++ph) {
    if (phase_summed(job, p, ph) && !profile_of_its_own(kind, job.phase_pattern_control[ph].Npr[p]))
      own = false;
  }
  const int shares = std::clamp(n / kReflectionsPerShare, 1, kMostShares);
  const int npts = job.points.point_count[p];
  const int stretches = std::clamp(npts / kPointsPerStretch, 1, kMostShares);
  common::run_ticket ticket = common::run_ticket::one();
  if (own && shares > 1) {
    // A reflection's profile sums cost some tens of pairs, and about half a pair for each point
    // in its reach: together about half the pattern's point-reflection pairs (not counted where
    // the thread count is set).
    long long pairs = 0;
    const auto& ranges = job.points.point_reflection_range[p];
    const int counted_points = cycle_thread_count_set(job) ? 0 : npts;
    for (int i = 1; i <= counted_points; ++i)
      if (ranges[i][0] != 0 && ranges[i][1] >= ranges[i][0]) pairs += ranges[i][1] - ranges[i][0] + 1;
    ticket = cycle_ticket(job, std::max(32LL * n, pairs / 2));
  }
  const reflection_table& table = job.reflections[p];
  cycle_pool(job).run_chunks_in_stages(ticket, stretches, stretches + shares, [&](int chunk) {
    if (chunk < stretches) {
      fill_point_shares(job, p, 1 + static_cast<int>(static_cast<long long>(npts) * chunk / stretches),
                        static_cast<int>(static_cast<long long>(npts) * (chunk + 1) / stretches),
                        points);
      return;
    }
    const int t = chunk - stretches;
    peak_work own_work;
    std::array<shape_values, NPHT + 1> own_shapes;
    if (own) {
      own_work = job.peak_work;
      for (int ph = 1; ph <= NPHT; ++ph) own_shapes[ph] = job.phase_shape_values[ph][p];
    }
    peak_work& work = own ? own_work : job.peak_work;
    const int begin = 1 + static_cast<int>(static_cast<long long>(n) * t / shares);
    const int end = static_cast<int>(static_cast<long long>(n) * (t + 1) / shares);
    for (int k = begin; k <= end; ++k) {
      const int ph = unpack_reflection_code(table.reflection_code[k - 1]).phase;
      if (ph < 1 || ph > job.run_control.Nph || ph > NPHT || !phase_summed(job, p, ph)) continue;
      shape_values& shape = own ? own_shapes[ph] : job.phase_shape_values[ph][p];
      reflection_reach reach;
      if (!set_up_reflection(job, p, k, ph, work, shape, reach)) continue;
      sums.counted[k - 1] = 1;
      sums.factor[k - 1] = reach.q;
      sum_reflection_profile(job, p, ph, reach, points, work, shape, sums.obs[k - 1],
                             sums.calc[k - 1], sums.variance[k - 1]);
    }
  });
}

void report_phase(refinement_job& job, int ph, double rb, double rf, int listing_flag) {
  const int jbt = std::abs(job.phase_control[ph].Jbt);
  if (jbt == 1 || jbt == 5) {
    if (listing_flag != 0) {
      write_listing_text(job,
                         common::fmt_widened("(A,I3,/,A,E9.3)", " => Phase:", ph,
                                             " => Magnetic R-factor:", static_cast<float>(rb)));
    }
    write_message_value(job, " => Phase:", ph, 0.0f, 1);
    write_message_value(job, " => Magnetic R-factor:", 0, static_cast<float>(rb), 2);
    return;
  }
  if (listing_flag != 0) {
    write_listing_text(job, common::fmt_widened("(A,I3,/,A,E9.3,/,A,E9.3)", " => Phase:", ph,
                                                " =>    Bragg R-factor:", static_cast<float>(rb),
                                                " =>    RF-factor     :", static_cast<float>(rf)));
  }
  write_message_value(job, " => Phase:", ph, 0.0f, 1);
  write_message_value(job, " =>    Bragg R-factor:", 0, static_cast<float>(rb), 2);
  write_message_value(job, " =>    RF-factor     :", 0, static_cast<float>(rf), 2);
}

}  // namespace

void sum_reflection_profiles(refinement_job& job, int p, reflection_profile_sums& sums) {
  int n = 0;
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) n += job.phase_pattern_control[ph].phase_reflection_count[p];
  sums.calc.assign(n, 0.0);
  sums.obs.assign(n, 0.0);
  sums.variance.assign(n, 0.0);
  sums.factor.assign(n, 0.0);
  sums.counted.assign(n, 0);
  const int npts = job.points.point_count[p];
  // Entry i for point i, its pages first touched by the threads that fill it.
  const auto points =
      std::make_unique_for_overwrite<point_share[]>(static_cast<std::size_t>(std::max(npts, 0)) + 1);
  sum_profiles(job, p, n, points.get(), sums);
}

void calc_bragg_r_factors(refinement_job& job, int listing_flag) {
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    if (listing_flag != 0) {
      job.units.write_line(listing_unit, "");
      job.units.write_line(listing_unit,
                           common::fmt_widened("(A,I3)", " => ---------> Pattern#", p));
    }
    write_message_value(job, " => ---------> Pattern#", p, 0.0f, 1);
    int n = 0;
    for (int ph = 1; ph <= job.run_control.Nph; ++ph) n += job.phase_pattern_control[ph].phase_reflection_count[p];
    reflection_table& table = job.reflections[p];
    reflection_profile_sums profiles;
    sum_reflection_profiles(job, p, profiles);
    for (int ph = 1; ph <= job.run_control.Nph; ++ph) {
      phase_pattern_control_record& control = job.phase_pattern_control[ph];
      if (std::abs(control.Irf[p]) == 4) {
        if (job.cycle_routines.write_integrated_intensity_results)
          job.cycle_routines.write_integrated_intensity_results(job, p, ph, 0);
        continue;
      }
      if (control.contribution[p] == 0) continue;
      const bool extract = std::abs(job.phase_control[ph].Jbt) == 2;
      phase_sums sums;
      int last = 0, last_counted = 0;  // the phase's last reflection, and last summed
      for (int k = 1; k <= n; ++k) {
        const reflection_code_fields fields = unpack_reflection_code(table.reflection_code[k - 1]);
        if (fields.phase != ph) continue;
        last = k;
        // Those an excluded region takes were not summed.
        if (profiles.counted[k - 1] == 0) continue;
        last_counted = k;
        double i_calc = profiles.calc[k - 1];
        double i_obs = profiles.obs[k - 1];
        if (i_obs < 0.0) i_obs = 1.0e-6;
        i_obs *= profiles.factor[k - 1];
        i_calc *= profiles.factor[k - 1];
        const double scale = job.profile_parameters[ph][1][p];
        const double sl = scale * table.reflection_peak[k - 1][2];
        const double f_calc = sl != 0.0 ? std::sqrt(std::fabs(i_calc / sl)) : 0.0;
        const double f_obs = sl != 0.0 ? std::sqrt(std::fabs(i_obs / sl)) : 0.0;
        sums.rb_num += std::fabs(i_obs - i_calc);
        sums.rb_den += i_obs;
        sums.rf_num += std::fabs(f_obs - f_calc);
        sums.rf_den += f_obs;
        if (!extract) continue;
        int earlier = 0;
        if (fields.wavelength >= 2) {
          for (int j = k - 1; j >= 1 && earlier == 0; --j) {
            const reflection_code_fields other = unpack_reflection_code(table.reflection_code[j - 1]);
            if (other.phase == ph && other.h == fields.h && other.k == fields.k &&
                other.l == fields.l &&
                table.reflection_kvector[j - 1] == table.reflection_kvector[k - 1]) {
              earlier = j;
            }
          }
        }
        const double divisor = table.reflection_po_factor[k - 1] * sl;
        if (earlier != 0) {
          table.reflection_f2[k - 1] = table.reflection_f2[earlier - 1];
        } else if (divisor != 0.0) {
          table.reflection_f2[k - 1] = static_cast<float>(i_obs / divisor);
        }
      }
      leave_records_set_up(job, p, ph, last_counted, last);
      const double rb = 100.0 * sums.rb_num / std::max(sums.rb_den, 1.0);
      const double rf = 100.0 * sums.rf_num / std::max(sums.rf_den, 1.0);
      control.R_Bragg[p] = static_cast<float>(rb);
      report_phase(job, ph, rb, rf, listing_flag);
    }
  }
}

}  // namespace refine::engine
