// The least-squares cycle driver: per cycle the profiles and their normal equations, the
// agreement and the cycle's chi2, the restraints, the solution, damped shifts, the cycle results,
// the divergence and convergence tests; after convergence a final pass without shifts.
#include "refine/engine/cycle_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/normal_solver.h"
#include "common/text_helpers.h"
#include "platform/fatal.h"
#include "platform/units.h"
#include "refine/engine/analytic_background.h"
#include "refine/engine/cycle_routines.h"
#include "refine/engine/dispersive_points.h"
#include "refine/engine/engine_services.h"
#include "refine/engine/point_kernel.h"
#include "refine/records/messages.h"

namespace refine::engine {

using namespace refine::records;

namespace {

constexpr int kFinalPass = 123;
constexpr int kRangeFactor = 6000;  // a range is stored as first + 6000 x last
// Writes the records of a formatted text (separated by '\n') to the listing.
void write_listing_records(refinement_job& job, const std::string& text) {
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    job.units.write_line(listing_unit, text.substr(start, end - start));
  job.units.write_line(listing_unit, text.substr(start));
}

bool is_excluded(const std::array<int, 2>& range) { return range[0] == 0 && range[1] == 1; }

// The state of one call of the driver.
struct cycle_state {
  int n = 0;                          // refined parameters
  std::vector<float> previous_shift;  // the kept shift of every parameter, 1..n
  float previous_chi2 = 1e38f;
  per_pattern<int> analytic_background{};
  per_pattern<int> next_reflection{};
  int final_pass_code = 0;
  std::string control_line;
  per_pattern<std::string> pattern_lines{};
  common::normal_solver_work solver_work{1};  // sized to the refined parameters
};

int pattern_count(const refinement_job& job) { return job.run_control.pattern_count; }

double& matrix(refinement_job& job, int i, int j) { return job.normal_matrix[normal_index(i, j)]; }

void write_cycle_header(refinement_job& job, const cycle_state& s, int cycle) {
  write_message(job, "   ");
  write_message_value(job, " ===================>>> CYCLE:", cycle, 0.0f, 1);
  write_message(job, "   ");
  write_message(job, s.control_line);
  for (int p = 1; p <= pattern_count(job); ++p) write_message(job, s.pattern_lines[p]);
}

void clear_normal_equations(refinement_job& job, int n) {
  for (int i = 1; i <= n; ++i) {
    job.normal_vector[i] = 0.0f;
    for (int j = 1; j <= n; ++j) matrix(job, i, j) = 0.0f;
  }
}

// The points of one pattern: each reflection is computed once, just before the first point that
// it reaches; a point no reflection reaches is computed only on an analytic background.
void calc_pattern_points(refinement_job& job, cycle_state& s, int p) {
  s.next_reflection[p] = 1;
  write_message_value(job, " Calculation for pattern:", p, 0.0f, 1);
  const int kind = job.pattern_control[p].Uni;
  if (kind < 0 || kind > 2) return;
  if (uses_fast_points(job, p)) {
    compute_pattern_points_2theta(job, p, s.analytic_background[p] != 0);
    return;
  }
  if (uses_dispersive_points(job, p)) {
    compute_pattern_points_dispersive(job, p, s.analytic_background[p] != 0);
    return;
  }
  const auto& reflection_routine = job.cycle_routines.calc_reflection[kind];
  const auto& point_routine = job.cycle_routines.calc_point[kind];
  auto& stats = job.pattern_statistics;
  for (int i = 1; i <= job.points.point_count[p]; ++i) {
    const std::array<int, 2> range = job.points.point_reflection_range[p][i];
    if (is_excluded(range)) continue;
    const int first = range[0], last = range[1];
    stats.current_last_reflection[p] = last;
    stats.current_first_reflection[p] = first;
    ++stats.points_used[p];
    if (first != 0 && last != 0) {
      ++stats.points_with_bragg[p];
      for (int k = s.next_reflection[p]; k <= last; ++k) reflection_routine(job, k, p);
      s.next_reflection[p] = std::max(s.next_reflection[p], last + 1);
      point_routine(job, i, p, job.points.point_x[p][i]);
    } else if (s.analytic_background[p] != 0) {
      point_routine(job, i, p, job.points.point_x[p][i]);
    }
  }
}

void calc_profiles(refinement_job& job, cycle_state& s, int cycle) {
  const int patterns = pattern_count(job);
  if (job.run_control.Ias == 1 || cycle == 1) {
    for (int p = 1; p <= patterns; ++p) {
      write_message_value(job, " Ordering reflections contributing to each point for pattern:", p,
                          0.0f, 1);
      job.cycle_routines.order_contributing_reflections(job, p, job.points.point_count[p]);
    }
  }
  for (int p = 1; p <= patterns; ++p) {
    job.pattern_statistics.points_used[p] = 0;
    job.pattern_statistics.points_with_bragg[p] = 0;
    // The fast points compute their pattern's background in their own shares.
    if (s.analytic_background[p] != 0 && !uses_fast_points(job, p))
      calc_analytic_background(job, p);
  }
  write_message(job, " Calculation of Yi for all points + Normal Matrix & Vector...");
  for (int p = 1; p <= patterns; ++p) calc_pattern_points(job, s, p);
}

// Agreement factors of every pattern and the sums of the global chi2 and weighted residual. The
// chi2 divides by the points with Bragg contribution less the refined parameters; where that
// leaves no degree of freedom, the divisor is 1.
void sum_profile_chi2(refinement_job& job, const cycle_state& s, int cycle) {
  auto& stats = job.pattern_statistics;
  float chi2 = 0.0f;
  stats.global_weighted_residual = 0.0f;
  for (int p = 1; p <= pattern_count(job); ++p) {
    job.cycle_routines.calc_agreement_factors(job, p, cycle, s.final_pass_code);
    const float weighted = job.pattern_control[p].W_PAT * stats.weighted_residual_sum[p];
    const int freedom = std::max(stats.points_with_bragg[p] - s.n, 1);
    chi2 += weighted / static_cast<float>(freedom);
    stats.global_weighted_residual += weighted;
  }
  stats.global_chi2 = chi2;
}

// The cycle's chi2: from the profiles, from the integrated intensities, or both.
float calc_cycle_chi2(refinement_job& job, const cycle_state& s, int cycle) {
  const run_control_record& rc = job.run_control;
  write_message(job, " Solving L.S. equations...");
  float chi2 = 0.0f;
  int sets = 0;
  job.pattern_statistics.global_weighted_residual = 0.0f;
  if (rc.Cry == 0) {
    sum_profile_chi2(job, s, cycle);
    chi2 = job.pattern_statistics.global_chi2;
    sets = 1;
  } else {
    for (int ph = 1; ph <= rc.Nph; ++ph)
      if (job.cycle_routines.write_integrated_intensity_results)
        job.cycle_routines.write_integrated_intensity_results(job, 1, ph, 2);
  }
  if (rc.integrated_observations != 0) {
    for (int p = 1; p <= pattern_count(job); ++p) {
      if (job.pattern_control[p].Iwg == 2) {
        chi2 = 1.0f;
        continue;
      }
      float phase_chi2 = 0.0f;
      for (int ph = 1; ph <= rc.Nph; ++ph) {
        const int irf = job.phase_pattern_control[ph].Irf[p];
        if (irf == 4 || irf == -4) {
          ++sets;
          phase_chi2 += job.intensity_chi2[ph];
        }
      }
      // No set of observations yet: nothing to average.
      if (sets > 0) chi2 = (chi2 + phase_chi2) / static_cast<float>(sets);
    }
  }
  return chi2;
}

void mirror_normal_matrix(refinement_job& job, int n) {
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) matrix(job, j, i) = matrix(job, i, j);
}

void list_matrix_diagonal(refinement_job& job, int n, int cycle) {
  write_listing_records(job, common::fmt("(/,A,I5,/)",
                                      " => Diagonal of LSQ matrix before inversion at cycle:", cycle));
  std::string line;
  for (int i = 1; i <= n; ++i) {
    common::fmt_append(line, "(I3,A,E9.2)", i, ":", matrix(job, i, i));
    if (i % 8 == 0 || i == n) {
      job.units.write_line(listing_unit, line);
      line.clear();
    }
  }
}

// A diagonal element below 1e-30 stops the program. One that is not finite never comes here:
// the cycle stops on normal equations that are not finite before their diagonal is listed or
// checked (stop_on_non_finite_normal_equations).
void check_diagonal(refinement_job& job, int n) {
  for (int i = 1; i <= n; ++i) {
    if (matrix(job, i, i) >= 1e-30f) continue;
    const std::string text = " ==> Singular matrix!!, problem with parameter no.:";
    job.units.write_line(listing_unit, text + common::fmt("(I5)", i));
    write_message_value(job, text, i, 0.0f, 1);
    stop_program(job, " Singular Matrix!! ");
  }
}

// The number of parameters lies in 1..MSZ, so the only failure of the solver is a singular
// matrix: its lines go to the listing and the window before the stop box.
void solve(refinement_job& job, cycle_state& s, int n) {
  const common::status solved = common::solve_normal_equations(
      job.normal_matrix, std::span(job.normal_vector).subspan(1, n), n, MSZ,
      job.pattern_statistics.condition_estimate, s.solver_work);
  if (solved) return;
  job.units.write_line(listing_unit, " ==> Singular matrix!!, fix some parameters!");
  write_message(job, " Singular matrix!!, fix some parameters!");
  stop_program(job, " Singular Matrix!! ");
}

void scale_to_covariance(refinement_job& job, int n, float chi2) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) matrix(job, i, j) *= chi2;
}

// A shift that turns back on the kept shift with a size within 20 % of it is halved and not
// kept; any other shift is used and kept.
void damp_shifts(refinement_job& job, cycle_state& s) {
  for (int i = 1; i <= s.n; ++i) {
    const float shift = job.normal_vector[i];
    float& kept = s.previous_shift[i];
    if (std::fabs(shift) > 1.2f * std::fabs(kept) || std::fabs(shift) < 0.8f * std::fabs(kept) ||
        std::signbit(shift) == std::signbit(kept)) {
      kept = shift;
    } else {
      job.normal_vector[i] = shift / 2.0f;
    }
  }
}

// A rise of chi2 stops the program; a chi2 equal to the last cycle's (a stationary refinement)
// goes on.
void test_divergence(refinement_job& job, cycle_state& s, int& stop_flag, int cycle, float chi2) {
  if (chi2 > s.previous_chi2) {
    write_message_value(job, " STOP at cycle", cycle, 0.0f, 1);
    write_message(job, " because of divergence");
    stop_flag = 1;
    stop_program(job, " STOP because of divergence");
  }
  s.previous_chi2 = chi2;
}

// ---- A refinement that ran away: a cycle whose chi2, a shift, a standard deviation or a refined
// value is no longer a finite number stops the run, whatever Dum says; the convergence test could
// never tell (a comparison with NaN is false), and the output would be NaN and infinities.

std::string non_finite_text(double value) {
  if (std::isnan(value)) return "NaN";
  return value > 0 ? "Infinity" : "-Infinity";
}

// Where a refined parameter acts, for the stop message: the first model value it drives.
std::string parameter_place(const refinement_job& job, int n) {
  const run_control_record& rc = job.run_control;
  const int patterns = std::min(rc.pattern_count, NPATT);
  int atom = 0;
  for (int ph = 1; ph <= std::min(rc.Nph, NPHT); ++ph) {
    for (int a = atom + 1; a <= atom + job.phase_control[ph].Nat && a <= NATS; ++a) {
      for (int j = 1; j <= NAT_P; ++j) {
        if (job.atom_parameter_numbers[a][j] != n) continue;
        static constexpr const char* kColumns[] = {"", "x", "y", "z", "B", "occ"};
        const std::string column = j <= 5 ? kColumns[j] : "parameter " + std::to_string(j);
        return column + " of atom " + std::string(common::trim_right(job.atom_labels[a]));
      }
    }
    atom += job.phase_control[ph].Nat;
  }
  for (int ph = 1; ph <= std::min(rc.Nph, NPHT); ++ph)
    for (int p = 1; p <= patterns; ++p)
      for (int j = 1; j <= MPAR; ++j)
        if (job.profile_parameter_numbers[ph][j][p] == n)
          return (j == 1 ? std::string("scale") : "profile parameter " + std::to_string(j)) +
                 " of phase " + std::to_string(ph) + ", pattern " + std::to_string(p);
  for (int ph = 1; ph <= std::min(rc.Nph, NPHT); ++ph)
    for (int k = 1; k <= std::min(job.phase_control[ph].Nvk, NEQV); ++k)
      for (int c = 1; c <= 3; ++c)
        if (job.propagation_vectors[ph].numbers[k][c] == n)
          return "propagation vector " + std::to_string(k) + " of phase " + std::to_string(ph);
  for (int p = 1; p <= patterns; ++p)
    for (int j = 1; j <= NGL; ++j)
      if (job.global_parameter_numbers[j][p] == n)
        return (j == 1 ? std::string("zero-point") : "global parameter " + std::to_string(j)) +
               " of pattern " + std::to_string(p);
  return {};
}

// "parameter no. n", with where it acts when that is known.
std::string parameter_text(const refinement_job& job, int n) {
  std::string text = "parameter no. " + std::to_string(n);
  if (const std::string place = parameter_place(job, n); !place.empty())
    text += " (" + place + ")";
  return text;
}

std::string parameter_reason(const refinement_job& job, const char* what, int n, double value) {
  return std::string(what) + " of " + parameter_text(job, n) + " is " + non_finite_text(value);
}

// The first of the cycle's chi2 and, parameter by parameter, its damped shift and its standard
// deviation that is not finite; empty when all are. The standard deviation is taken as the cycle
// results take it, from the single-precision variance.
std::string non_finite_solution(const refinement_job& job, const cycle_state& s, float chi2) {
  if (!std::isfinite(chi2)) return "Chi2 is " + non_finite_text(chi2);
  for (int i = 1; i <= s.n; ++i) {
    const float shift = job.normal_vector[i];
    if (!std::isfinite(shift)) return parameter_reason(job, "the shift", i, shift);
    const float variance = static_cast<float>(job.normal_matrix[normal_index(i, i)]);
    if (!std::isfinite(variance))
      return parameter_reason(job, "the standard deviation", i, std::sqrt(std::fabs(variance)));
  }
  return {};
}

// The refined parameter of lowest number whose new value (any model value it drives) is not
// finite; empty when there is none.
std::string non_finite_value(const refinement_job& job, int n) {
  const run_control_record& rc = job.run_control;
  const int patterns = std::min(rc.pattern_count, NPATT);
  int first = n + 1;
  float bad = 0.0f;
  auto check = [&](int number, float value) {
    if (number >= 1 && number < first && !std::isfinite(value)) {
      first = number;
      bad = value;
    }
  };
  int atoms = 0;
  for (int ph = 1; ph <= std::min(rc.Nph, NPHT); ++ph) {
    atoms += job.phase_control[ph].Nat;
    for (int p = 1; p <= patterns; ++p)
      for (int j = 1; j <= MPAR; ++j)
        check(job.profile_parameter_numbers[ph][j][p], job.profile_parameters[ph][j][p]);
    const propagation_vector_record& vectors = job.propagation_vectors[ph];
    for (int k = 1; k <= std::min(job.phase_control[ph].Nvk, NEQV); ++k)
      for (int c = 1; c <= 3; ++c) check(vectors.numbers[k][c], vectors.components[k][c]);
  }
  for (int a = 1; a <= std::min(atoms, NATS); ++a)
    for (int j = 1; j <= NAT_P; ++j)
      check(job.atom_parameter_numbers[a][j], job.atom_parameters[a][j]);
  for (int p = 1; p <= patterns; ++p)
    for (int j = 1; j <= NGL; ++j)
      check(job.global_parameter_numbers[j][p], job.global_parameters[j][p]);
  if (first > n) return {};
  return parameter_reason(job, "the new value", first, bad);
}

// The stop for a refinement that ran away: the reason goes to the window and the stop box, which
// ends the program before any final output or rewritten control file (the job driver puts the
// stop line in the listing and the summary).
void stop_diverged(refinement_job& job, int cycle, const std::string& reason) {
  write_message_value(job, " STOP at cycle", cycle, 0.0f, 1);
  write_message(job, " because of divergence: " + reason);
  stop_program(job, " STOP because of divergence at cycle " + std::to_string(cycle) + ": " +
                        reason);
}

// Writes the results of a cycle (or of the final pass) once its new values are known to be
// finite: every line of them, to the window, listing, summary and run-accumulation file, and any
// warning box among them, is held back until then, and a cycle whose values ran away stops the
// run with none of them written or shown.
void write_checked_cycle_results(refinement_job& job, const cycle_state& s, int cycle) {
  platform::FileUnits::HeldLines held(job.units);  // a stop inside the results writes none
  if (s.final_pass_code != kFinalPass)
    write_message_value(job, " Writing results for cycle", cycle, 0.0f, 1);
  job.cycle_routines.write_cycle_results(job, cycle, s.final_pass_code);
  if (const std::string reason = non_finite_value(job, s.n); !reason.empty()) {
    held.drop();
    stop_diverged(job, cycle, reason);
  }
  held.release();
}

// ---- A calculation that overflows: the intensities and profiles that the final output writes
// are checked before it, so that no file gets a value that is not a finite number.

std::string reflection_text(const refinement_job& job, int p, int k) {
  const reflection_table& table = job.reflections[p];
  const reflection_code_fields f = unpack_reflection_code(table.reflection_code[k - 1]);
  const int vector = table.reflection_kvector[k - 1];
  return "reflection " + std::to_string(k) + " (" + std::to_string(f.h) + " " +
         std::to_string(f.k) + " " + std::to_string(f.l) + ")" +
         (vector > 0 ? "+k" + std::to_string(vector) : "") + " of pattern " + std::to_string(p);
}

std::string point_text(const refinement_job& job, int p, int i) {
  static constexpr const char* kAbscissa[] = {"2theta", "TOF", "energy"};
  const int kind = job.pattern_control[p].Uni;
  const std::string abscissa = kind >= 0 && kind <= 2 ? kAbscissa[kind] : "x";
  char x[48];
  std::snprintf(x, sizeof x, "%.4f", static_cast<double>(job.points.point_x[p][i]));
  return "point " + std::to_string(i) + " (" + abscissa + " " + x + ") of pattern " +
         std::to_string(p);
}

// The phase of a reflection of pattern p when it takes part in the profile (0 for none).
int profile_phase(const refinement_job& job, int p, int k) {
  const int ph = unpack_reflection_code(job.reflections[p].reflection_code[k - 1]).phase;
  if (ph < 1 || ph > std::min(job.run_control.Nph, NPHT)) return 0;
  const phase_pattern_control_record& ppc = job.phase_pattern_control[ph];
  return ppc.contribution[p] != 0 && std::abs(ppc.Irf[p]) != 4 ? ph : 0;
}

// The first reflection intensity (Lorentz factor x scale x F^2 x corrections, and its magnetic
// part), then the first profile point with its background, that is not a finite number; empty
// when all are. At a point the background is named when it is the one that is not finite, the
// profile of the phase first reaching the point when that is, and both when only their sum
// overflows.
std::string non_finite_calculation(const refinement_job& job) {
  const run_control_record& rc = job.run_control;
  for (int p = 1; p <= std::min(rc.pattern_count, NPATT); ++p) {
    const reflection_table& table = job.reflections[p];
    int ntot = 0;
    for (int ph = 1; ph <= std::min(rc.Nph, NPHT); ++ph)
      ntot += job.phase_pattern_control[ph].phase_reflection_count[p];
    for (int k = 1; k <= std::min(ntot, IRS); ++k) {
      const int ph = profile_phase(job, p, k);
      if (ph == 0) continue;
      const double ls = static_cast<double>(table.reflection_peak[k - 1][2]) *
                        job.profile_parameters[ph][1][p];
      for (const double value : {ls * table.reflection_f2[k - 1] * table.reflection_po_factor[k - 1],
                                 ls * table.reflection_magnetic_f2[k - 1]}) {
        const float intensity = static_cast<float>(value);
        if (!std::isfinite(intensity))
          return "the calculated intensity of phase " + std::to_string(ph) + " is " +
                 non_finite_text(intensity) + " at " + reflection_text(job, p, k);
      }
    }
    for (int i = 1; i <= job.points.point_count[p]; ++i) {
      const float profile = job.points.point_ycalc[p][i];
      const float background = get_background_at_point(job, i, p);
      const float y = profile + background;
      if (std::isfinite(y)) continue;
      std::string what;
      float bad = y;
      if (!std::isfinite(background)) {
        what = "background";
        bad = background;
      } else {
        const std::array<int, 2>& range = job.points.point_reflection_range[p][i];
        int ph = 0;
        for (int k = range[0]; k >= 1 && k <= range[1] && k <= ntot && ph == 0; ++k)
          ph = profile_phase(job, p, k);
        what = ph != 0 ? "profile of phase " + std::to_string(ph) : "profile";
        if (std::isfinite(profile))
          what += " plus the background";
        else
          bad = profile;
      }
      return "the calculated " + what + " is " + non_finite_text(bad) + " at " +
             point_text(job, p, i);
    }
  }
  return {};
}

// ---- Normal equations that are not finite: an overflow in the calculation or in its derivatives
// leaves an infinity or NaN in the sums, which the listing of the diagonal would show and the
// singularity test would take for a singular matrix. The run stops before either.

// True when the normal vector and the normal matrix (its upper triangle, which the mirror copies)
// hold finite numbers only.
bool normal_equations_finite(const refinement_job& job, int n) {
  for (int j = 1; j <= n; ++j) {
    if (!std::isfinite(job.normal_vector[j])) return false;
    const double* column = job.normal_matrix.data() + normal_index(1, j);
    for (int i = 0; i < j; ++i)
      if (!std::isfinite(column[i])) return false;
  }
  return true;
}

// The first element of the normal equations that is not finite, with its parameter: the diagonal
// of lowest parameter number (a derivative that ran away shows there), else the element of the
// normal vector, else the element of the matrix with two parameters; empty when all are finite.
std::string non_finite_normal_element(const refinement_job& job, int n) {
  for (int i = 1; i <= n; ++i)
    if (const double d = job.normal_matrix[normal_index(i, i)]; !std::isfinite(d))
      return parameter_reason(job, "the normal-matrix diagonal", i, d);
  for (int i = 1; i <= n; ++i)
    if (const double b = job.normal_vector[i]; !std::isfinite(b))
      return parameter_reason(job, "the normal-vector element", i, b);
  for (int j = 2; j <= n; ++j)
    for (int i = 1; i < j; ++i)
      if (const double a = job.normal_matrix[normal_index(i, j)]; !std::isfinite(a))
        return "the normal-matrix element of " + parameter_text(job, i) + " and " +
               parameter_text(job, j) + " is " + non_finite_text(a);
  return {};
}

// Stops the run at a cycle whose normal equations are not finite, naming the first culprit: a
// calculated intensity or profile that is not finite; else, where restraints (weighted by chi2)
// were added, a chi2 that is not finite, stopped as a refinement that ran away; else the element of
// the normal equations.
void stop_on_non_finite_normal_equations(refinement_job& job, int n, int cycle, float chi2) {
  std::string reason = job.run_control.Cry == 0 ? non_finite_calculation(job) : std::string();
  if (reason.empty() && job.restraints_present != 0 && !std::isfinite(chi2))
    stop_diverged(job, cycle, "Chi2 is " + non_finite_text(chi2));
  if (reason.empty()) reason = non_finite_normal_element(job, n);
  write_message_value(job, " STOP at cycle", cycle, 0.0f, 1);
  write_message(job, " because " + reason);
  stop_program(job, " STOP at cycle " + std::to_string(cycle) + " because " + reason);
}

// True when every damped shift lies within Eps times its standard deviation (never in cycle NCY
// while the test is on). The first parameter that fails is reported, except in cycle NCY; a
// quotient too wide for its field is widened as in the listing (the line then passes 80
// characters rather than lose a digit).
bool converged(refinement_job& job, const cycle_state& s, int cycle) {
  const run_control_record& rc = job.run_control;
  if (rc.convergence_test != 1) return true;
  for (int i = 1; i <= s.n; ++i) {
    float threshold = rc.Eps * std::sqrt(std::fabs(matrix(job, i, i)));
    if (!(threshold > 1e-7f)) threshold = 1e-7f;
    const float shift = job.normal_vector[i];
    if (std::fabs(shift) > threshold || cycle == rc.NCY) {
      if (cycle != rc.NCY)
        write_message(job, common::fmt_widened("(A,I3,A,F8.2,A)",
                                               " Convergence not reached because Shift-Par(", i,
                                               ")/(eps*Sigma)=", shift / threshold, " abs> 1"));
      return false;
    }
  }
  return true;
}

// The pass after convergence: zero shifts, the agreement again from the converged profiles, and
// the results of the converged cycle.
void run_final_pass(refinement_job& job, cycle_state& s, int cycle) {
  s.final_pass_code = kFinalPass;
  for (int i = 1; i <= s.n; ++i) job.normal_vector[i] = 0.0f;
  job.run_control.current_cycle = job.run_control.NCY;
  if (job.run_control.Cry == 0) sum_profile_chi2(job, s, cycle);
  write_checked_cycle_results(job, s, cycle);
}

void run_end_block(refinement_job& job) {
  if (job.run_control.Cry == 0) {
    if (const std::string reason = non_finite_calculation(job); !reason.empty())
      stop_program(job, " STOP: " + reason);
    for (int p = 1; p <= pattern_count(job); ++p) {
      for (int i = 1; i <= job.points.point_count[p]; ++i) {
        const std::array<int, 2>& range = job.points.point_reflection_range[p][i];
        job.points.point_counters[p][i] = range[0] + kRangeFactor * range[1];
      }
    }
  }
  write_message(job, " Normal end, final calculations and writing...");
}

cycle_state start_cycles(const refinement_job& job, int n) {
  cycle_state s;
  s.n = n;
  s.previous_shift.assign(n + 1, 0.0f);
  s.solver_work = common::normal_solver_work(std::max(n, 1));
  // The names stand whole: the window cuts its lines at its width, the cyclic mode's log keeps
  // them.
  s.control_line = " Control file *.pcr: " + std::string(common::trim_right(job.job_code));
  for (int p = 1; p <= pattern_count(job); ++p) {
    s.pattern_lines[p] = common::fmt("(A,I3,2X,A)", " Pattern: ", p,
                                     std::string(common::trim_right(job.data_file_names[p])));
    s.analytic_background[p] = has_analytic_background(job.pattern_control[p]) ? 1 : 0;
  }
  return s;
}

}  // namespace

void run_refinement_cycles(refinement_job& job, int& stop_flag, int refined_count) {
  if (refined_count < 0 || refined_count > MSZ)
    stop_program(job, " Number of refined parameters outside 0.." + std::to_string(MSZ) + " ");
  complete_cycle_routines(job.cycle_routines);
  const int n = refined_count;
  cycle_state s = start_cycles(job, n);
  run_control_record& rc = job.run_control;

  for (int cycle = 1; cycle <= rc.NCY; ++cycle) {
    for (auto& sums : job.cycle_phase_sums) sums.fill(0.0f);
    rc.current_cycle = cycle;
    write_cycle_header(job, s, cycle);
    clear_normal_equations(job, n);
    if (rc.Cry == 0) calc_profiles(job, s, cycle);
    if (rc.integrated_observations != 0) {
      for (int p = 1; p <= pattern_count(job); ++p) {
        write_message(job,
                      " Calculation of Integrated intensities + Normal Matrix   vector...");
        if (job.cycle_routines.calc_integrated_intensities)
          job.cycle_routines.calc_integrated_intensities(job, p, n);
      }
    }
    if (std::abs(job.pattern_control[1].Job) > 1) break;  // calculation only

    const float chi2 = calc_cycle_chi2(job, s, cycle);
    if (job.restraints_present != 0) job.cycle_routines.add_distance_restraints(job, chi2);
    mirror_normal_matrix(job, n);
    if (!normal_equations_finite(job, n)) stop_on_non_finite_normal_equations(job, n, cycle, chi2);
    if (rc.Mat == 2) list_matrix_diagonal(job, n, cycle);
    check_diagonal(job, n);
    if (n > 0) solve(job, s, n);
    scale_to_covariance(job, n, chi2);
    damp_shifts(job, s);
    if (const std::string reason = non_finite_solution(job, s, chi2); !reason.empty())
      stop_diverged(job, cycle, reason);

    write_checked_cycle_results(job, s, cycle);
    if (job.pattern_control[1].Ls2 == 4 && job.cycle_routines.plot_refinement_progress)
      job.cycle_routines.plot_refinement_progress(job, rc.current_cycle);
    if (rc.Dum == 2) test_divergence(job, s, stop_flag, cycle, chi2);

    if (!converged(job, s, cycle)) continue;
    if (rc.Dum == 1 && rc.convergence_test == 0) continue;
    run_final_pass(job, s, cycle);
    break;
  }
  run_end_block(job);
}

}  // namespace refine::engine
