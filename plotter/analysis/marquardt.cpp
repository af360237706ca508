// Marquardt least squares for the profile fit (see marquardt.h).
//
// One cycle: every point's calculated value and derivatives go into the normal matrix alpha
// (lower triangle, mirrored once) and the gradient beta; then, with lambda the damping, the
// matrix scaled by its diagonal, alpha(k, j) / sqrt(alpha(j, j) alpha(k, k)), with 1 + lambda on
// the diagonal, is solved for the step, trial(k) = value(k) + sum_j inverse(k, j) beta(j) /
// sqrt(alpha(j, j) alpha(k, k)). A trial whose chi-square changes by 0.001 per cent or less is
// accepted and sets lambda to 0 (the fit has converged); one whose chi-square does not grow is
// accepted; otherwise lambda grows tenfold. sigma(k) = sqrt(inverse(k, k) / alpha(k, k)).
//
// The normal equations are summed and solved in double precision (common::normal_solver). A
// refined parameter whose derivative is 0 at every point has a zero diagonal: it is left out of
// the solve for that cycle (not moved, sigma 0) and named in the messages. A singular scaled
// matrix counts as a rejected try (more damping); without damping it leaves the standard
// deviations at 0.
//
// The points are split into shares of consecutive blocks by their number alone (kBlocksPerShare
// blocks a share at the least, kMostShares at the most), each share summed from zero and the
// shares' sums added in share order: any number of threads, idle or busy, gives the same numbers
// bit for bit. A fit of fewer than 2 x kBlocksPerShare blocks is one share. The calculated values
// do not depend on the shares.
#include "plotter/analysis/marquardt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <limits>
#include <string>

#include "common/fixed_format.h"
#include "common/normal_solver.h"
#include "common/vector_clones.h"
#include "common/processor_count.h"
#include "common/worker_pool.h"
#include "plotter/analysis/fit_model.h"
#include "plotter/analysis/fit_output.h"
#include "plotter/analysis/normal_accumulation.h"
#include "plotter/analysis/fit_reports.h"

namespace plotter::analysis {

using shell::grv_def;
using shell::marquardt_work_record;

namespace {

constexpr double kStartLambda = 0.001;
constexpr double kStartChi2 = 1e30;
constexpr double kConvergencePercent = 0.001;
constexpr double kLargestLambda = 1e20;
constexpr double kNoDamping = 1e-20;
constexpr int kTryLimit = 50;
constexpr int kTryLimitManyPoints = 10;
constexpr int kManyPoints = 1000;
constexpr int kBlocksPerShare = 8;  // the fewest blocks of points a share of the work takes
constexpr int kMostShares = 32;     // enough for an eight-core machine's threads, four each

void size_work(marquardt_work_record& w, int n) {
  w.order = n;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  w.alpha.assign(nn, 0.0);
  w.scaled.assign(nn, 0.0);
  w.beta.assign(static_cast<std::size_t>(n), 0.0);
  w.solution.assign(static_cast<std::size_t>(n), 0.0);
  w.trial.assign(static_cast<std::size_t>(n), 0.0f);
  w.active.clear();
  w.inverse_valid = 0;
  if (w.solver.capacity < n) w.solver = common::normal_solver_work(n);
}

// The shares the points of a fit are split into, the threads that run them, and the first block of
// share s.
struct point_shares {
  int count = 1, blocks = 0, threads = 1;
  int first_block(int s) const {
    return static_cast<int>(static_cast<long long>(blocks) * s / count);
  }
};

point_shares shares_of(marquardt_work_record& w, int points) {
  point_shares p;
  p.blocks = (points + kFitBlock - 1) / kFitBlock;
  // GRAVENTA_THREADS, or the usable processors (affinity and control-group quota) as far as the
  // points fill them; a share is worth a thread from kBlocksPerShare blocks on.
  const int threads =
      w.thread_count > 0
          ? w.thread_count
          : common::thread_count_for_work("GRAVENTA_THREADS", p.blocks, kBlocksPerShare);
  p.count = std::clamp(p.blocks / kBlocksPerShare, 1, kMostShares);
  p.threads = std::clamp(threads, 1, p.count);
  if (p.threads > 1 && !w.pool) w.pool = std::make_unique<common::worker_pool>();
  return p;
}

void run_shares(marquardt_work_record& w, const point_shares& p,
                const std::function<void(int)>& share) {
  if (p.threads == 1) {
    for (int s = 0; s < p.count; ++s) share(s);
    return;
  }
  // The shares are the same on any number of threads: a count the user gave is used as it is,
  // otherwise the threads the machine has free run them.
  const bool given = w.thread_count > 0 || common::thread_count_given("GRAVENTA_THREADS");
  w.pool->run(p.count, share, w.pool->ticket(p.threads, given));
}

// The point number that calc_fit_profile_block takes for the block from point `from` (from 0)
// once the pass's set-up is done: never 1, so that no block repeats the set-up.
int block_point(int from) { return from == 0 ? 0 : from + 1; }

// The calculated values of the trial values at every point (the same for any shares).
void calculate_trial(grv_def& grv, const point_shares& p, std::span<const float> x, int points,
                     std::span<const float> trial, std::span<float> ycalc) {
  calc_fit_profile_block(grv, {}, 1, trial, {}, {});  // the set-up of the pass
  run_shares(grv.marquardt_work, p, [&](int s) {
    for (int block = p.first_block(s); block < p.first_block(s + 1); ++block) {
      const int from = block * kFitBlock;
      const std::size_t at = static_cast<std::size_t>(from);
      const std::size_t count = static_cast<std::size_t>(std::min(kFitBlock, points - from));
      calc_fit_profile_block(grv, x.subspan(at, count), block_point(from), trial,
                             ycalc.subspan(at, count), {});
    }
  });
}

const std::vector<std::string> kFailureLines = {
    " => Marquardt convergence not reached (F-lambda increased too much).",
    "    If Chi2 is reasonably low, you may have reached the minimum",
    "    within the precision of the machine.                       ",
    "    Otherwise, look at the output file to search for the reason ",
    "    of anomalous behaviour and try to start from new parameters"};

}  // namespace

double chi2_change_percent(double from, double to, double base) {
  if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(base))
    return std::numeric_limits<double>::infinity();
  const double change = std::fabs(from - to);
  if (base == 0) return change == 0 ? 0.0 : std::numeric_limits<double>::infinity();
  return 100.0 * change / std::fabs(base);
}

common::status invert_fit_matrix(std::span<double> matrix, std::span<double> rhs, int n,
                                 common::normal_solver_work& work) {
  double cond = 0;
  return common::solve_normal_equations(matrix, rhs, n, n, cond, work);
}

marquardt_cycle_result run_marquardt_cycle(grv_def& grv, std::span<const float> x,
                                           std::span<const float> observed,
                                           std::span<float> weights, int points,
                                           std::span<float> values, std::span<float> sigma,
                                           double& lambda, std::span<float> ycalc) {
  marquardt_cycle_result result;
  marquardt_work_record& w = grv.marquardt_work;
  const int n = static_cast<int>(values.size());
  size_work(w, n);
  w.accepted = 0;
  w.increases = 0;
  w.degrees_of_freedom = points - n;
  const int try_limit = points > kManyPoints ? kTryLimitManyPoints : kTryLimit;
  const bool weights_from_model = grv.fit_control.Weight == 1;

  // The normal equations at the current values, a block of points at a time and a share of the
  // blocks per thread: the lower triangle, tile by tile, and the gradient.
  const point_shares shares = shares_of(w, points);
  const int stride = padded_stride(n);
  w.shares.resize(static_cast<std::size_t>(std::max(shares.count, static_cast<int>(w.shares.size()))));
  {
    // The set-up of the pass, with derivatives.
    float none = 0;
    calc_fit_profile_block(grv, {}, 1, values, {}, std::span<float>(&none, 1));
  }
  run_shares(w, shares, [&](int s) {
    marquardt_work_record::share_work& sw = w.shares[static_cast<std::size_t>(s)];
    sw.tiles.assign(normal_tiles_size(n), 0.0);
    sw.beta.assign(static_cast<std::size_t>(n), 0.0);
    sw.columns.resize(static_cast<std::size_t>(std::max(n, 1)) * kFitBlock);
    sw.rows.assign(static_cast<std::size_t>(stride) * kFitBlock, 0.0);
    sw.weighted_rows.assign(sw.rows.size(), 0.0);
    double weighted_residual[kFitBlock], weight[kFitBlock];
    for (int block = shares.first_block(s); block < shares.first_block(s + 1); ++block) {
      const int from = block * kFitBlock;
      const int count = std::min(kFitBlock, points - from);
      const std::size_t at = static_cast<std::size_t>(from);
      calc_fit_profile_block(grv, x.subspan(at, static_cast<std::size_t>(count)), block_point(from),
                             values, ycalc.subspan(at, static_cast<std::size_t>(count)),
                             std::span<float>(sw.columns.data(), static_cast<std::size_t>(n) * count));
      for (int b = 0; b < count; ++b) {
        const float yc = ycalc[at + static_cast<std::size_t>(b)];
        if (weights_from_model && yc != 0) weights[at + static_cast<std::size_t>(b)] = 1.0f / yc;
        weight[b] = weights[at + static_cast<std::size_t>(b)];
        weighted_residual[b] = (static_cast<double>(observed[at + static_cast<std::size_t>(b)]) - yc) * weight[b];
      }
      spread_block_rows(sw.columns.data(), count, n, weight, stride, sw.rows.data(),
                        sw.weighted_rows.data());
      accumulate_normal_equations(sw.tiles.data(), sw.beta.data(), sw.rows.data(),
                                  sw.weighted_rows.data(), stride, weighted_residual, n, count);
    }
  });
  // The shares' sums in share order.
  std::vector<double>& tiles = w.shares[0].tiles;
  w.beta = w.shares[0].beta;
  for (int s = 1; s < shares.count; ++s) {
    const marquardt_work_record::share_work& sw = w.shares[static_cast<std::size_t>(s)];
    for (std::size_t e = 0; e < tiles.size(); ++e) tiles[e] += sw.tiles[e];
    for (int k = 0; k < n; ++k) w.beta[static_cast<std::size_t>(k)] += sw.beta[static_cast<std::size_t>(k)];
  }
  for (int k = 0; k < n; ++k)
    for (int j = 0; j <= k; ++j) {
      const double a = normal_tile_element(tiles.data(), k, j);
      w.alpha[static_cast<std::size_t>(j) * n + k] = a;
      w.alpha[static_cast<std::size_t>(k) * n + j] = a;
    }
  w.ycalc_current.assign(ycalc.begin(), ycalc.begin() + points);
  const double chi2_old = calc_fit_chi2(w.degrees_of_freedom, points, observed, weights, ycalc);
  result.chi2 = result.chi2_values = chi2_old;
  std::fill(sigma.begin(), sigma.end(), 0.0f);
  if (!std::isfinite(chi2_old)) {
    result.no_profile = 1;
    result.failure = 1;
    return result;
  }

  // Parameters that enter the solve: those with a non-zero diagonal.
  std::vector<double>& root = w.root;
  root.assign(static_cast<std::size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) {
    const double a = w.alpha[static_cast<std::size_t>(k) * n + k];
    if (a > 0 && std::isfinite(a)) {
      w.active.push_back(k);
      root[static_cast<std::size_t>(k)] = std::sqrt(a);
    } else {
      result.idle.push_back(k + 1);
    }
  }
  const int m = static_cast<int>(w.active.size());
  std::vector<double>& matrix = w.matrix;
  std::vector<double>& rhs = w.rhs;
  rhs.resize(static_cast<std::size_t>(m));
  // The scaled matrix once for the cycle; each try puts its damping on the diagonal.
  w.undamped.resize(static_cast<std::size_t>(m) * static_cast<std::size_t>(m));
  for (int b = 0; b < m; ++b) {
    const int kb = w.active[static_cast<std::size_t>(b)];
    for (int a = 0; a < m; ++a) {
      const int ka = w.active[static_cast<std::size_t>(a)];
      w.undamped[static_cast<std::size_t>(b) * m + a] =
          a == b ? 0.0
                 : w.alpha[static_cast<std::size_t>(kb) * n + ka] /
                       (root[static_cast<std::size_t>(ka)] * root[static_cast<std::size_t>(kb)]);
    }
  }

  double chi2 = chi2_old;
  for (int attempt = 1;; ++attempt) {
    bool solved = false;
    if (m > 0) {
      matrix.assign(w.undamped.begin(), w.undamped.end());
      for (int b = 0; b < m; ++b) {
        const int kb = w.active[static_cast<std::size_t>(b)];
        matrix[static_cast<std::size_t>(b) * m + b] = 1.0 + lambda;
        rhs[static_cast<std::size_t>(b)] =
            w.beta[static_cast<std::size_t>(kb)] / root[static_cast<std::size_t>(kb)];
      }
      solved = invert_fit_matrix(matrix, rhs, m, w.solver).ok();
      w.inverse_valid = solved ? 1 : 0;
      if (solved) std::swap(w.scaled, matrix);
    }
    if (lambda < kNoDamping) {
      if (m > 0 && !solved) result.singular = 1;
      chi2 = chi2_old;
      break;
    }
    if (m == 0) {
      chi2 = chi2_old;
      break;
    }
    if (solved) {
      for (int k = 0; k < n; ++k) w.trial[static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(k)];
      for (int b = 0; b < m; ++b) {
        const int kb = w.active[static_cast<std::size_t>(b)];
        w.trial[static_cast<std::size_t>(kb)] = static_cast<float>(
            values[static_cast<std::size_t>(kb)] +
            rhs[static_cast<std::size_t>(b)] / root[static_cast<std::size_t>(kb)]);
      }
      calculate_trial(grv, shares, x, points, w.trial, ycalc);
      chi2 = calc_fit_chi2(w.degrees_of_freedom, points, observed, weights, ycalc);
      if (chi2_change_percent(chi2_old, chi2, chi2_old) <= kConvergencePercent) {
        lambda = 0;
        w.accepted = 1;
        break;
      }
    } else {
      chi2 = std::numeric_limits<double>::infinity();  // a singular try is a rejected one
    }
    if (try_limit > 1 && (attempt == try_limit || lambda > kLargestLambda)) {
      result.failure = 1;
      break;
    }
    if (chi2_old - chi2 >= 0) {
      w.accepted = 1;
      break;
    }
    lambda *= 10;
    ++w.increases;
  }

  if (w.inverse_valid != 0)
    for (int b = 0; b < m; ++b) {
      const int kb = w.active[static_cast<std::size_t>(b)];
      const double inverse = w.scaled[static_cast<std::size_t>(b) * m + b];
      sigma[static_cast<std::size_t>(kb)] = static_cast<float>(
          std::sqrt(std::max(inverse, 0.0)) / root[static_cast<std::size_t>(kb)]);
    }
  if (w.accepted != 0) {
    std::copy(w.trial.begin(), w.trial.end(), values.begin());
    lambda *= 0.1;
    result.chi2 = result.chi2_values = chi2;
  } else {
    // The values stay: so do their calculated values.
    std::copy(w.ycalc_current.begin(), w.ycalc_current.end(), ycalc.begin());
    result.chi2 = result.failure != 0 ? chi2 : chi2_old;
    result.chi2_values = chi2_old;
  }
  return result;
}

bool fix_divergent_parameters(grv_def& grv, std::span<float> values, std::span<float> sigma) {
  shell::fit_parameters_record& p = grv.fit_parameters;
  const shell::fit_control_record& c = grv.fit_control;
  const int count = std::min(fit_parameter_count(c), shell::kFitParameters);
  const int first_peak = fit_peak_parameter(c.Nbac, 1);
  const float eta0_start = p.start_value[kFitEta0];
  bool fixed = false;
  int r = 0;
  for (int k = 1; k <= count; ++k) {
    if (p.refine_flag[k] == 0) continue;
    ++r;
    if (k < first_peak || r > static_cast<int>(values.size())) continue;
    const int peak = (k - first_peak) / 4 + 1;
    const int which = (k - first_peak) % 4;
    const float v = values[static_cast<std::size_t>(r - 1)];
    const float p0 = p.start_value[k];
    const float H1 = grv.fit_line_table.H1[static_cast<std::size_t>(std::min(peak, shell::kFitPeaks))];
    bool diverged = false;
    switch (which) {
      case 0:
        diverged = std::fabs(v - p0) > 0.2f * std::fabs(p0);
        break;
      case 1:
        diverged = v < 0;
        break;
      case 2:
        diverged = H1 + v < 0 || v > 10.0f * H1;
        break;
      default:
        diverged = eta0_start + v < 0 || eta0_start + v > 2.0f;
        break;
    }
    if (!diverged) continue;
    p.refine_flag[k] = 0;
    values[static_cast<std::size_t>(r - 1)] = p0;
    sigma[static_cast<std::size_t>(r - 1)] = 0;
    fixed = true;
  }
  return fixed;
}

void iterate_profile_fit(grv_def& grv, int points, std::span<const float> x,
                         std::span<const float> observed, std::span<float> ycalc,
                         std::span<float> weights, int& converged) {
  shell::fit_parameters_record& p = grv.fit_parameters;
  shell::fit_control_record& c = grv.fit_control;
  const int count = std::min(fit_parameter_count(c), shell::kFitParameters);
  double lambda = kStartLambda;
  double chi2_previous = kStartChi2;
  double chi2 = 0;
  converged = 0;
  std::vector<float> values, sigma;
  std::vector<int> refined_numbers;
  bool final_pass_done = false, final_pass_singular = false;
  double final_chi2 = 0;

  // New values, shifts and standard deviations of every parameter from the refined ones.
  auto store_cycle = [&](const std::vector<int>& numbers) {
    for (int k = 1; k <= count; ++k) {
      p.new_value[k] = p.value[k];
      p.shift[k] = 0;
      p.sigma[k] = 0;
    }
    for (std::size_t r = 0; r < numbers.size(); ++r) {
      const int k = numbers[r];
      p.new_value[k] = values[r];
      p.shift[k] = p.new_value[k] - p.value[k];
      p.sigma[k] = sigma[r];
    }
  };

  for (int cycle = 1; cycle <= c.Ncyc; ++cycle) {
    values = collect_refined_values(grv);
    c.refined_count = static_cast<int>(values.size());
    refined_numbers.clear();
    for (int k = 1; k <= count; ++k)
      if (p.refine_flag[k] != 0) refined_numbers.push_back(k);
    sigma.assign(values.size(), 0.0f);
    const bool no_trial = lambda < kNoDamping;
    const marquardt_cycle_result r =
        run_marquardt_cycle(grv, x, observed, weights, points, values, sigma, lambda, ycalc);
    chi2 = r.chi2;
    // A cycle without damping that made no step already is the pass that ends a converged fit.
    final_pass_done = no_trial && r.failure == 0;
    final_pass_singular = r.singular != 0;
    final_chi2 = r.chi2_values;
    if (r.no_profile != 0)
      write_fit_message(grv, {" => The current values give no profile (a width that is not a",
                              "    number: (U tanT + V) tanT + W below 0, or a peak outside"
                              " the range of asin)"});
    for (int idle : r.idle)
      write_fit_message(grv, {" => " + fit_parameter_name(grv, refined_numbers[static_cast<std::size_t>(idle - 1)]) +
                              " does not change the profile: not refined in this cycle"});
    if (r.failure != 0) {
      if (chi2_change_percent(chi2, chi2_previous, chi2) > kConvergencePercent) {
        chi2 = r.chi2_values;
        write_fit_message(grv, kFailureLines);
      } else {
        converged = 1;
      }
      break;
    }
    if (chi2_change_percent(chi2, chi2_previous, chi2) < kConvergencePercent) {
      converged = 1;
      break;
    }
    converged = 0;
    chi2_previous = chi2;
    if (c.constraint_switch != 0 && fix_divergent_parameters(grv, values, sigma))
      write_fit_message(grv, {" => Some parameters have been fixed because of local divergence",
                              "    Look at the NEW file to see what are these parameters."});
    store_cycle(refined_numbers);
    write_fit_cycle_report(grv, cycle, chi2, points, x, observed, ycalc, weights);
    for (int k = 1; k <= count; ++k) p.value[k] = p.new_value[k];
  }

  if (converged != 0) {
    // The last accepted step and the standard deviations without damping are the result: one
    // more pass without damping, unless the converging cycle was that pass.
    if (!final_pass_done) {
      double no_damping = 0;
      const marquardt_cycle_result r =
          run_marquardt_cycle(grv, x, observed, weights, points, values, sigma, no_damping, ycalc);
      final_chi2 = r.chi2_values;
      final_pass_singular = r.singular != 0;
    }
    chi2 = final_chi2;
    if (final_pass_singular)
      write_fit_message(grv, {" => Singular normal matrix: no standard deviations"});
    store_cycle(refined_numbers);
    for (int k = 1; k <= count; ++k) p.value[k] = p.new_value[k];
  }
  write_fit_cycle_report(grv, 0, chi2, points, x, observed, ycalc, weights);
}

}  // namespace plotter::analysis
