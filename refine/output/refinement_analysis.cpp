// The analysis of a pattern's refinement in the summary: global indicators, effective number of
// reflections, phase-dependent indicators, standard deviations, correlated parameters and advice.
#include "refine/output/refinement_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/crystal/numeric.h"
#include "refine/crystal/random_deviates.h"
#include "refine/output/profile_file.h"
#include "refine/records/file_lines.h"
#include "refine/records/random_numbers.h"
#include "refine/records/run_accumulation.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::crystal;

namespace {

constexpr double kPi = 3.14159265358979;
// Half-widths of the resolution window as multiples of a reflection's FWHM; index 0 is p=1, the
// pessimistic view, and index 2 is p=0.25, the optimistic view.
constexpr float kLevels[3] = {1.0f, 0.5f, 0.25f};

// no_class is 0, so a parameter still marked no_class has not yet been met at any place.
enum parameter_class { no_class = 0, global_class, profile_class, intensity_class };

void summary(refinement_job& job, const std::string& text) { write_summary(job, text); }

// Point index of an abscissa: from Thmin and Step for constant steps, else by bisection.
int point_at(const refinement_job& job, int p, float x) {
  // With a constant step, (x-Thmin)/Step+1.5 truncated gives the nearest 1-based point. Example:
  // Thmin 10, Step 0.02, x 10.05 gives 2.5+1.5 = 4. Without one, the search runs over points
  // 1..npts.
  const pattern_control_record& pc = job.pattern_control[p];
  const int npts = job.points.point_count[p];
  if (pc.constant_step != 0 && pc.Step != 0.0f)
    return static_cast<int>((x - pc.Thmin) / pc.Step + 1.5f);
  return locate(npts, std::span<const float>(job.points.point_x[p].data() + 1, npts), x);
}

// The classes of the refined parameters and the places that carry each number.
struct parameter_census {
  // All vectors are indexed by parameter number 1..n; index 0 is unused.
  std::vector<int> kind, phase, occurrences, distinct;
  int global = 0, profile = 0, intensity = 0;
  per_phase<int> phase_profile{}, phase_intensity{};
  bool preferred_orientation = false;
};

// Parameters numbered outside 1..n are ignored. The first place where a number appears fixes its
// class and phase; each later place of another class adds to distinct, and every place adds to
// occurrences.
parameter_census classify_parameters(const refinement_job& job, int p, int n) {
  parameter_census c;
  c.kind.assign(n + 1, no_class);
  c.phase.assign(n + 1, 0);
  c.occurrences.assign(n + 1, 0);
  c.distinct.assign(n + 1, 0);
  // Every place with its number, class and phase, in the order of the search.
  struct place {
    int number, kind, phase, slot;
  };
  std::vector<place> places;
  // Global places carry phase 0 and slot 0.
  for (int g = 1; g <= NGL; ++g) places.push_back({job.global_parameter_numbers[g][p], global_class, 0, 0});
  int atom = 0;
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) {
    for (int s = 1; s <= MPAR; ++s) {
      // Profile slots 12 and 13 count as intensity parameters; a number first met there also marks
      // preferred orientation.
      const int kind = (s == 12 || s == 13) ? intensity_class : profile_class;
      places.push_back({job.profile_parameter_numbers[ph][s][p], kind, ph, s});
    }
    // Vector components and atom parameters stop at the table bounds NEQV and NATS, even when Nvk
    // or Nat is larger.
    for (int v = 1; v <= job.phase_control[ph].Nvk && v <= NEQV; ++v)
      for (int k = 1; k <= 3; ++k)
        places.push_back({job.propagation_vectors[ph].numbers[v][k], profile_class, ph, 0});
    for (int a = 1; a <= job.phase_control[ph].Nat && atom + a <= NATS; ++a)
      for (int k = 1; k <= NAT_P; ++k)
        places.push_back({job.atom_parameter_numbers[atom + a][k], intensity_class, ph, 0});
    // Atoms of all phases share one table, so each phase's atoms start after those of the earlier
    // phases.
    atom += job.phase_control[ph].Nat;
  }
  for (const place& pl : places) {
    if (pl.number < 1 || pl.number > n) continue;
    ++c.occurrences[pl.number];
    if (c.kind[pl.number] == no_class) {
      c.kind[pl.number] = pl.kind;
      c.phase[pl.number] = pl.phase;
      if (pl.slot == 12 || pl.slot == 13) c.preferred_orientation = true;
    } else if (c.kind[pl.number] != pl.kind) {
      ++c.distinct[pl.number];
    }
  }
  // Per-phase counts use the phase of the first place; global parameters are counted only in the
  // total.
  for (int i = 1; i <= n; ++i) {
    const int ph = c.phase[i];
    switch (c.kind[i]) {
      case global_class: ++c.global; break;
      case profile_class: ++c.profile; ++c.phase_profile[ph]; break;
      case intensity_class: ++c.intensity; ++c.phase_intensity[ph]; break;
      default: break;
    }
  }
  return c;
}

}  // namespace

void write_refinement_analysis(refinement_job& job, int p, int nph, int n, int nrefl,
                               const per_phase<float>& t1, const per_phase<float>& t2,
                               const per_phase<float>& t3, const per_phase<float>& sum_iobs) {
  const pattern_control_record& pc = job.pattern_control[p];
  const pattern_statistics_record& st = job.pattern_statistics;
  const point_tables& pts = job.points;
  const reflection_table& table = job.reflections[p];
  const int npts = pts.point_count[p];

  // Phase fractions of the integrated intensity and the weighted averages.
  per_phase<double> t4{};
  // Each phase's share of the integrated intensity weights its Bragg and RF factors. Example: sums
  // 300 and 100 give shares 0.75 and 0.25, so rb = 0.75*t2[1] + 0.25*t2[2]; a total of 0 makes
  // every share and both averages 0.
  double total = 0.0;
  for (int ph = 1; ph <= nph; ++ph) total += sum_iobs[ph];
  double rb = 0.0, rf = 0.0;
  for (int ph = 1; ph <= nph; ++ph) {
    t4[ph] = total != 0.0 ? sum_iobs[ph] / total : 0.0;
    rb += t4[ph] * t2[ph];
    rf += t4[ph] * t3[ph];
  }

  // Expected R-factors from Poisson draws, and the residual by quarters of the pattern.
  seed_random_generator();
  const uniform_deviate uniform = [] { return draw_random_number(); };
  std::vector<std::array<int, 2>> excluded;
  for (int j = 1; j <= pc.Nex; ++j)
    excluded.push_back({point_at(job, p, job.excluded_regions[p].low[j]),
                        point_at(job, p, job.excluded_regions[p].high[j])});
  double deviation = 0.0;
  std::array<double, 4> quarter{};
  // Point i goes to quarter (i-1)/q, and the tail is folded into the last one. Example: 10 points
  // give q 2, so points 1-2, 3-4 and 5-6 fill quarters 0-2 and points 7-10 go to quarter 3; fewer
  // than 4 points all go to quarter 3.
  const int q = npts / 4;
  for (int i = 1; i <= npts; ++i) {
    const auto& range = pts.point_reflection_range[p][i];
    if (range[0] == 0 && range[1] == 1) continue;  // an excluded point
    // Points with no reflections are also skipped unless Nba is 0 or 1.
    if (range[0] == 0 && range[1] == 0 && pc.Nba != 0 && pc.Nba != 1) continue;
    bool inside = false;
    for (const auto& e : excluded) inside = inside || (e[0] <= i && i <= e[1]);
    if (inside) continue;
    const float yobs = pts.point_yobs[p][i];
    // f scales the observed count to a Poisson mean; a variance of 0 or an f below 1e-4 falls back
    // to 1. The absolute difference between the rescaled draw and Yobs builds the expected Rp.
    float f = pts.point_variance[p][i] != 0.0f ? yobs / pts.point_variance[p][i] : 0.0f;
    if (f < 1.0e-4f) f = 1.0f;
    const float count = GenPoi(f * yobs, uniform);
    deviation += std::fabs(count / f - yobs);
    const int which = q == 0 ? 3 : std::min((i - 1) / q, 3);
    quarter[which] += yobs - pts.point_ycalc[p][i];
  }
  // Both expected values are percentages of the sums over the pattern; a zero sum gives 0 instead
  // of a division.
  const double exrp = st.sum_yobs[p] != 0.0f ? 100.0 * deviation / st.sum_yobs[p] : 0.0;
  const double excrp = st.sum_ynet[p] != 0.0f ? 100.0 * deviation / st.sum_ynet[p] : 0.0;
  const double rp_ratio = exrp != 0.0 ? st.rp[p] / exrp : 0.0;

  // Independent reflections: first wavelength, clear of the excluded regions.
  std::vector<int> independent;
  per_phase<int> phase_independent{};
  double fwhm_sum = 0.0;
  // Corrected positions are computed once for all reflections, 1-based, because the neighbour
  // search below reads them repeatedly.
  std::vector<float> corrected(static_cast<std::size_t>(nrefl) + 1, 0.0f);
  for (int r = 1; r <= nrefl; ++r)
    corrected[r] = corrected_reflection_position(job, p, table.reflection_peak[r - 1][1]);
  for (int r = 1; r <= nrefl; ++r) {
    const reflection_code_fields f = unpack_reflection_code(table.reflection_code[r - 1]);
    // Only first-wavelength reflections count as independent.
    if (f.wavelength != 1) continue;
    // The excluded regions are widened on both sides by this multiple of the reflection's FWHM
    // before the test.
    const float w = pc.dum3_switch * pc.Wdt * table.reflection_peak[r - 1][0];
    bool inside = false;
    for (int j = 1; j <= pc.Nex; ++j)
      inside = inside || (job.excluded_regions[p].low[j] - w <= corrected[r] &&
                          corrected[r] <= job.excluded_regions[p].high[j] + w);
    if (inside) continue;
    independent.push_back(r);
    if (f.phase >= 1 && f.phase <= NPHT) ++phase_independent[f.phase];
    fwhm_sum += table.reflection_peak[r - 1][0];
  }
  const int nind = static_cast<int>(independent.size());
  const double fwhm_average = nind > 0 ? fwhm_sum / nind : 0.0;
  double fwhm_per_step = 0.0;
  // The average FWHM is expressed in points: divided by the step, or otherwise by the mean spacing
  // (x_last - x_first)/(npts-1).
  if (pc.constant_step != 0 && pc.Step != 0.0f) {
    fwhm_per_step = fwhm_average / pc.Step;
  } else if (npts > 1 && pts.point_x[p][npts] != pts.point_x[p][1]) {
    fwhm_per_step = fwhm_average * (npts - 1) / (pts.point_x[p][npts] - pts.point_x[p][1]);
  }

  // Effective number of reflections at the three levels, overall and per phase.
  std::array<double, 3> effective{};
  per_phase<std::array<double, 3>> phase_effective{};
  // For each level, "all" sums the phase shares of every reflection in the point's reflection
  // range that lies within ±p·FWHM, and "own" sums only those of the same phase. Each reflection
  // adds x/max(sum,1). Example: one phase, two reflections inside the window: sum 2, so each adds
  // 0.5.
  for (const int r : independent) {
    const int ph = unpack_reflection_code(table.reflection_code[r - 1]).phase;
    const double x = t4[ph];
    const float fw = table.reflection_peak[r - 1][0];
    // The point index is clamped to 1..npts so a position outside the pattern still reads a valid
    // range.
    const int i = std::clamp(point_at(job, p, corrected[r]), 1, std::max(npts, 1));
    const auto& range = pts.point_reflection_range[p][i];
    for (int level = 0; level < 3; ++level) {
      double all = 0.0, own = 0.0;
      // A range starting at 0 means the point has no reflections, and the loop is skipped.
      for (int j = range[0]; range[0] != 0 && j <= range[1] && j <= nrefl; ++j) {
        if (!test_in_range(corrected[j], corrected[r] - kLevels[level] * fw,
                           corrected[r] + kLevels[level] * fw))
          continue;
        const int phj = unpack_reflection_code(table.reflection_code[j - 1]).phase;
        if (phj < 1 || phj > NPHT) continue;
        all += t4[phj];
        if (phj == ph) own += t4[phj];
      }
      effective[level] += x / std::max(all, 1.0);
      phase_effective[ph][level] += x / std::max(own, 1.0);
    }
  }
  const parameter_census census = classify_parameters(job, p, n);
  const int ni = census.intensity;
  std::array<double, 3> ratio{};
  // The three ratios divide the effective counts by the intensity-parameter count, taken as at
  // least 1.
  for (int level = 0; level < 3; ++level) ratio[level] = effective[level] / std::max(ni, 1);

  // 1.-10. Global indicators.
  const std::string dashes = "       ------------------------------------";
  summary(job, common::fmt_widened("(/,/,A)", dashes));
  summary(job, "       -    ANALYSIS OF THE REFINEMENT    -");
  summary(job, common::fmt_widened("(A,/,/)", dashes));
  summary(job, common::fmt_widened("(A,/)", " => GLOBAL INDICATORS:"));
  // The first and last independent reflections give the range, in raw peak positions; with none
  // both are 0.
  const float t_first = nind > 0 ? table.reflection_peak[independent.front() - 1][1] : 0.0f;
  const float t_last = nind > 0 ? table.reflection_peak[independent.back() - 1][1] : 0.0f;
  // s = 1/d by Uni: Dtt1/t for 1, t/Dtt1 for 2, otherwise 2sinθ/λ with θ = t/2 in degrees. A zero
  // divisor gives 0.
  auto s_at = [&](float t) -> double {
    if (pc.Uni == 1) return t != 0.0f ? pc.Dtt1 / t : 0.0;
    if (pc.Uni == 2) return pc.Dtt1 != 0.0f ? t / pc.Dtt1 : 0.0;
    return pc.lambda1 != 0.0f ? 2.0 * std::sin(0.5 * t * kPi / 180.0) / pc.lambda1 : 0.0;
  };
  const double s1 = s_at(t_first), s2 = s_at(t_last);
  const double d1 = s1 != 0.0 ? 1.0 / s1 : 0.0, d2 = s2 != 0.0 ? 1.0 / s2 : 0.0;
  // sin(θ)/λ is s/2, and Q printed below is 4π times that.
  const double stl1 = d1 != 0.0 ? 0.5 / d1 : 0.0, stl2 = d2 != 0.0 ? 0.5 / d2 : 0.0;
  summary(job, "    The first and last reflections appears at:");
  summary(job, common::fmt_widened("(A,2F14.3)", "  2theta(degrees)/T.O.F(microsecs) => ", t_first,
                                   t_last));
  summary(job, common::fmt_widened("(A,2F10.4)", "    s (angstroms-1) => ", s1, s2));
  summary(job, common::fmt_widened("(A,2F10.4)", "    D (angstroms  ) => ", d1, d2));
  summary(job, common::fmt_widened("(A,2F10.4)", "    sin(theta/lamb) => ", stl1, stl2));
  summary(job, common::fmt_widened("(A,2F10.4,/)", "    Q (angstroms-1) => ", 4.0 * kPi * stl1,
                                   4.0 * kPi * stl2));
  summary(job, common::fmt_widened("(2(A,F8.4))", "    The average FWHM is: ", fwhm_average,
                                   "  Fwhm(av)/step = ", fwhm_per_step));
  summary(job, common::fmt_widened("(/,A,4F11.2,A,/,A,F11.2,/)", " => Sum(Yiobs-Yical): ", quarter,
                                   " <- Four regions", "            Total ->  ",
                                   quarter[0] + quarter[1] + quarter[2] + quarter[3]));
  summary(job, common::fmt_widened("(A,F8.2,A,F8.2)", "  Expected Rp (background uncorrected): ",
                                   exrp, " Observed-> ", st.rp[p]));
  summary(job, common::fmt_widened("(A,F8.2,A,F8.2)", "  Expected cRp(background   corrected): ",
                                   excrp, " Observed-> ", st.rp_conventional[p]));
  summary(job, common::fmt_widened("(A,F8.2)", "  -> Ratio Rp/Exp=cRp/cExp: ", rp_ratio));
  const float chi2 = st.chi2[p];
  summary(job, common::fmt_widened("(A,F8.2)", "  Weighted Average Bragg R-factor: ", rb));
  summary(job, common::fmt_widened("(A,F8.2)", "  Weighted Average      RF-factor: ", rf));
  summary(job, common::fmt_widened("(A,F8.2,/)", "  Reduced Chi-square : ", chi2));
  summary(job,
          common::fmt_widened("(A,I6)", " => Total number of \"independent\" reflections: ", nind));
  summary(job, common::fmt_widened("(A,/,3(A,F6.1,/))",
                                   "    Effective number (account for resolution) of reflections: ",
                                   "                      at level p=1.00  :", effective[0],
                                   "                      at level p=0.50  :", effective[1],
                                   "                      at level p=0.25  :", effective[2]));
  summary(job, common::fmt_widened(
                   "(A,/,A,/,A,/,/,A,/,/,A,/)",
                   "    A reflection contributes as x/(x+nearest), where \"x\"  ",
                   "   is the fraction of the total area of the current phase and ",
                   "   \"nearest\" is the number of adjacent reflections verifying the formula:",
                   "     Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM ",
                   "   \"nearest\" is weighted by the corresponding \"x(s)\" "));
  summary(job, common::fmt_widened(
                   "(3(A,I6,/),A)",
                   " =>             Number of global  refined parameters: ", census.global,
                   "                Number of profile refined parameters: ", census.profile,
                   "    Number of intensity-dependent refined parameters: ", census.intensity,
                   "      (Preferred orientation belongs to this class)   "));
  summary(job, common::fmt_widened(
                   "(/,A,3(/,A,F6.1))",
                   " => (Effective Number of reflections)/(Number of intensity parameters)= refni",
                   "      Ratio ( Optimistic view,p=0.25): ", ratio[2],
                   "      Ratio (Pessimistic view,p=1.00): ", ratio[0],
                   "      Ratio (   Eclectic view,p=0.50): ", ratio[1]));
  // 11.
  write_analysis_records(job, {.expected_rp = exrp,
                               .rp_ratio = rp_ratio,
                               .independent_reflections = nind,
                               .effective_reflections = effective,
                               .global_parameters = census.global,
                               .profile_parameters = census.profile,
                               .intensity_parameters = census.intensity,
                               .solidity = ratio});

  // 12. The sharpest reflection of every phase.
  summary(job, common::fmt_widened("(/,A,/)", " => PHASE DEPENDENT INDICATORS:"));
  summary(job, " => Positions and FWHM of the sharpest reflection");
  summary(job, common::fmt_widened(
                   "(/,A,/)", "     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)"));
  for (int ph = 1; ph <= nph; ++ph) {
    // fw starts at the sentinel 1000; the narrowest independent reflection of the phase replaces
    // it and its position.
    float t = 0.0f, fw = 1000.0f;
    for (const int r : independent) {
      if (unpack_reflection_code(table.reflection_code[r - 1]).phase != ph) continue;
      if (table.reflection_peak[r - 1][0] < fw) {
        fw = table.reflection_peak[r - 1][0];
        t = table.reflection_peak[r - 1][1];
      }
    }
    // A phase with no independent reflection prints t and FWHM as 0.
    if (fw == 1000.0f) fw = 0.0f;  // no reflection of the phase
    double qv = 0.0, dq = 0.0, dd = 0.0;
    if (pc.Uni == 0 && pc.lambda1 != 0.0f) {
      const double half = 0.5 * t * kPi / 180.0;
      qv = 4.0 * kPi * std::sin(half) / pc.lambda1;
      dq = 0.1096622 * fw * std::cos(half) / pc.lambda1;
      dd = qv != 0.0 ? 100.0 * dq / qv : 0.0;
    } else if ((pc.Uni == 1 || pc.Uni == 2) && t != 0.0f) {
      qv = pc.Uni == 1 ? 2.0 * kPi * pc.Dtt1 / t : (pc.Dtt1 != 0.0f ? 2.0 * kPi * t / pc.Dtt1 : 0.0);
      dq = qv * fw / t;
      dd = 100.0 * fw / t;
    }
    const double volume = job.phase_metric_tensors[ph].cell_values[p][1];
    const double delta = qv != 0.0 && volume != 0.0
                             ? 19.739208 * job.phase_control[ph].Nsym / (qv * qv * volume)
                             : 0.0;
    summary(job,
            common::fmt_widened("(I8,2X,F9.2,F9.4,F9.4,2F9.5,F7.3)", ph, t, fw, qv, dq, delta, dd));
  }
  summary(job, common::fmt_widened(
                   "(/,A,/,A,/)", "   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms",
                   " Delta is the expected step between consecutive reflections at Q"));

  // 13. Contributions of the phases.
  summary(job, " Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)");
  summary(job, "                                         R:p=1  R:p=1/2  R:p=1/4");
  for (int ph = 1; ph <= nph; ++ph) {
    const auto& e = phase_effective[ph];
    summary(job, common::fmt_widened("(1X,I5,F8.2,3I8,3F8.2)", ph, 100.0 * t4[ph],
                                     census.phase_intensity[ph], census.phase_profile[ph],
                                     phase_independent[ph], e[0], e[1], e[2]));
    // Per-phase ratios divide by that phase's intensity-parameter count, taken as at least 1.
    const double m = std::max(census.phase_intensity[ph], 1);
    summary(job, common::fmt_widened("(38X,3F8.2)", e[0] / m, e[1] / m, e[2] / m));
  }
  summary(job, common::fmt_widened("(7(A,/))", "  Where:",
                                   "  %Cont: percentage of the total integrated intensity (100x)",
                                   " Nintdp: Number of intensity-dependent refined parameters",
                                   " Nprofp: Number of profile refined parameters",
                                   "   Nref: Number \"independent\" contributing reflections",
                                   "  Enref: Effective Number of reflections for each p-value",
                                   "R:p=1/n: Ratio Enref(Effective)/Nintdp"));

  // 14.-16. Standard deviations.
  summary(job, common::fmt_widened("(/,A,/)", " => ANALYSIS OF STANDARD DEVIATIONS"));
  per_phase<std::array<double, 3>> scor{};
  for (int ph = 1; ph <= nph; ++ph) {
    std::array<double, 3> df{}, c2{};
    for (int level = 0; level < 3; ++level) {
      // Degrees of freedom are at least 1, so the chi-square from integrated intensities stays
      // finite; SCOR needs a positive reduced chi-square, else it is 0.
      df[level] = std::max(phase_effective[ph][level] - census.phase_intensity[ph], 1.0);
      c2[level] = t1[ph] / df[level];
      scor[ph][level] = chi2 > 0.0f ? std::sqrt(c2[level] / chi2) : 0.0;
    }
    summary(job, common::fmt_widened("(A,I2,A,3F8.2)", "    Phase: ", ph,
                                     " Degrees of freedom for p=1, 1/2, 1/4: ", df));
    summary(job, common::fmt_widened("(A,A,3F8.2)", "             ",
                                     " Chi2 based on integrated intensities: ", c2));
  }
  // The sum is cut to a whole number before it enters the three levels.
  const int k = static_cast<int>(census.global + census.profile - st.points_with_bragg[p] +
                                 st.weighted_residual_sum_bragg[p]);
  std::array<double, 3> scott{};
  for (int level = 0; level < 3; ++level) {
    // A level whose effective count equals the intensity-parameter count gives 0 instead of a
    // division by zero.
    const double denominator = effective[level] - ni;
    scott[level] = denominator != 0.0 ? std::fabs(1.0 + k / denominator) : 0.0;
  }
  summary(job, common::fmt_widened("(A,A,3F8.2)", "             ",
                                   " Calculated with Scott'S FORMULA     : ", scott));
  summary(job,
          common::fmt_widened("(/,A,/,A,/,A,/,A)",
                              " => Standard deviations concern the PRECISION of parameters and",
                              "    represent ACCURACY only if there is no systematic errors",
                              "    A better estimate of the accuracy of structural parameters",
                              "    is obtained multipl(n_pat)ying sigmas by the parameter SCOR"));
  summary(job, common::fmt_widened("(A,F8.4,A)", " -> SCOR = ", st.scor[p], " { Berar'S FORMULA}"));
  summary(job, common::fmt_widened("(A,F8.4,A)", " -> SCOR = ", std::sqrt(std::fabs(fwhm_per_step)),
                                   " {Pawley'S FORMULA}"));
  write_pattern_scor_record(job, st.scor[p]);
  summary(job, " -> Application of modified Scott'S FORMULA");
  for (int ph = 1; ph <= nph; ++ph) {
    summary(job, common::fmt_widened("(A,3F8.4)", "    SCOR(p=1,1/2,1/4) = ", scor[ph]));
    write_phase_scor_record(job, ph, scor[ph]);
  }
  std::array<double, 3> expected_scor{};
  for (int level = 0; level < 3; ++level)
    expected_scor[level] = chi2 > 0.0f ? std::sqrt(scott[level] / chi2) : 0.0;
  summary(job, common::fmt_widened("(A,3F8.4)", "    SCOR(expected Si) = ", expected_scor));
  summary(job, common::fmt_widened("(A,/,A)", "   Warning! Do not take into account Scott'S SCOR",
                                   "            These indicators are under test...."));

  // 17. Correlated parameters.
  summary(job, common::fmt_widened("(/,A,/)", " => ANALYSIS OF CORRELATED PARAMETERS "));
  // A number used at more than one place counts once as correlated, however many places carry it.
  int correlated = 0, warnings = 0;
  for (int i = 1; i <= n; ++i) {
    if (census.occurrences[i] <= 1) continue;
    ++correlated;
    summary(job, common::fmt_widened("(A,I4,A,I4,A)", "  -> The parameter: ", i, " appears",
                                     census.occurrences[i], " times"));
  }
  summary(job, common::fmt_widened("(A,I4,/)",
                                   "  -> The number of correlated parameters is :", correlated));
  for (int i = 1; i <= n; ++i) {
    if (census.distinct[i] <= 0) continue;
    summary(job, common::fmt_widened("(A,I4,A)", " => WARNING!!!  Parameter: ", i,
                                     " -> correlation of distinct kind"));
    // Each distinct-kind correlation adds 4, so a single one is enough for the "check carefully"
    // line.
    warnings += 4;
  }

  // 18. Advice.
  auto warning = [&](std::initializer_list<const char*> lines) {
    summary(job, " => WARNING!:");
    for (const char* line : lines) summary(job, line);
  };
  int verdict_good = 0, verdict_high = 0;
  // Each advice warning adds 1; a high chi-square with rb below 8 prints a warning but adds
  // nothing.
  if (chi2 < 0.9f) {
    warning({"  Reduced Chi-square  TOO LOW, probably the standard deviations",
             "  of the data are not correct and/or you are using an excessive",
             "  number of parameters"});
    ++warnings;
  }
  if (census.preferred_orientation && std::abs(pc.Job) == 1) {
    warning({"  Are you really dealing with a preferred orientation problem?"});
    ++warnings;
  }
  if (chi2 > 10.0f) {
    if (rb < 8.0) {
      warning({"  Reduced Chi-square  TOO HIGH, the model is probably good but",
               "  the residuals are dominated by systematic errors in profile."});
      if (rb > 5.0) summary(job, "  Try to improve the peak shape model!");
    } else {
      warning({"  Reduced Chi-square and average R-Bragg are TOO HIGH", "  the model should be improved  "});
      ++warnings;
    }
  } else if (rb < 8.0) {
    verdict_good = 1;
    if (rb < 5.0) verdict_good = chi2 > 3.0f ? 5 : chi2 < 3.0f ? 10 : 1;
  } else {
    verdict_high = 1;
    // A high R-Bragg below 15 together with chi2 below 3 turns the verdict into the
    // weaker-statistics message.
    if (rb < 15.0 && chi2 < 3.0f) verdict_high = 5;
  }
  if (ratio[1] < 4.0) {
    warning({"  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
             "  your intensity-dependent parameters could be rather inaccurate !"});
    ++warnings;
  }
  // Closing lines depend on the warnings count: 4 or more asks for care, fewer than 2 allows the
  // verdict messages, and "very good" needs none at all.
  if (warnings >= 4) summary(job, " => Please, check carefully what are you doing!");
  if (warnings < 2 && verdict_good == 1) summary(job, " => Your refinement could still be improved!");
  if (warnings < 2 && verdict_good == 5) summary(job, " => Your refinement seems to be rather good!");
  if (warnings == 0 && verdict_good == 10) summary(job, " => Your refinement seems to be very good!");
  if (warnings < 2 && verdict_high == 1) {
    summary(job, " => Your Chi-square is NOT HIGH but the model could be improved");
    summary(job, "    if the statistic is good enough!");
  }
  if (warnings < 2 && verdict_high == 5) {
    summary(job, " => Chi-square is LOW but the HIGH R-Bragg factor can be due to");
    summary(job, "    a bad structural model and/or a rather poor statistic");
  }
}

}  // namespace refine::output
