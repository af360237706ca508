// The points of a 2theta pattern in shares on the cycle's threads (see point_kernel.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/processor_count.h"
#include "common/worker_pool.h"
#include "refine/crystal/reflection_structure_factor.h"
#include "refine/engine/analytic_background.h"
#include "refine/engine/cycle_shares.h"
#include "refine/engine/peak_shapes.h"
#include "refine/engine/reflection_quantities.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/point_kernel.h"
#include "refine/engine/point_normal_equations.h"

namespace refine::engine {

using namespace refine::records;

namespace {

constexpr double kDegreesPerRadian = 57.2957795130823;
// Reflections set up per share at the least.
constexpr long long kReflectionsPerShare = 32;

bool is_excluded(const std::array<int, 2>& range) { return range[0] == 0 && range[1] == 1; }

// The reflections whose profile the pairs cannot evaluate off the main thread: a Pearson VII
// exponent below its limit, or the axial profile without its tables, stop the program, and must
// do so at the same pair as in a run on one thread.
bool stops_possible(const refinement_job& job, const prepared_reflection& r, int p) {
  if (r.kind != prepared_reflection::other_shape) return false;
  if (r.code == 13) return job.quadrature_tables.loaded == 0;
  if (r.code == 7) {
    const auto& pp = job.profile_parameters[r.phase];
    const float tt = r.position;
    const float m = pp[17][p] + 100.0f * pp[15][p] / tt + 10000.0f * pp[16][p] / (tt * tt);
    return !(m >= 0.6f);
  }
  return false;
}

// What the points ask of the prepared reflections: whether a pair could stop the program (the
// points then stay on this thread), and whether one needs the numerical shapes.
struct reflection_needs {
  bool main_thread_only = false;
  bool numerical = false;
};

void note_needs(const refinement_job& job, const prepared_reflection& r, int p,
                reflection_needs& needs) {
  needs.main_thread_only = needs.main_thread_only || stops_possible(job, r, p);
  needs.numerical = needs.numerical || (r.kind == prepared_reflection::other_shape && r.code == 9);
}

// Reflections 1 .. count of pattern p set up and prepared into work.reflections, to the records
// of the set-up in order: in shares of contiguous stretches cut by their number alone, each with
// its own work buffers and its own derivative and dense entries, which its reflections point
// into. On the cycle's threads (`ticket`) where the structure factors only read the job; where a
// phase's routine writes it, on this thread in share order with the job's derivatives. A
// reflection that would stop the program is set up again on this thread, the first in order that
// would, and stops it with its messages. Notes the reflections' needs in `needs`.
void set_up_reflections(refinement_job& job, int p, int count, common::run_ticket ticket,
                        reflection_needs& needs) {
  if (count <= 0) return;
  cycle_work& work = job.cycle_work;
  const int shares = static_cast<int>(
      std::clamp<long long>(count / kReflectionsPerShare, 1, kMostShares));
  const bool read_only = refine::crystal::structure_factors_read_only(job, p);
  if (!read_only) ticket = common::run_ticket::one();
  if (static_cast<int>(work.shares.size()) < shares) work.shares.resize(shares);
  std::vector<reflection_needs> share_needs(shares);
  cycle_pool(job).run_chunks(ticket, shares, [&](int t) {
    point_share& share = work.shares[t];
    share.setup_columns.clear();
    share.setup_dense.clear();
    share.setup_stopped = 0;
    // On this thread, nothing is set up past a reflection that stops the program.
    if (!read_only) {
      for (int s = 0; s < t; ++s)
        if (work.shares[s].setup_stopped != 0) return;
    }
    if (read_only) share.setup_derivatives.resize(MSZ + 1);
    const std::span<float> derivatives =
        read_only ? std::span<float>(share.setup_derivatives) : std::span<float>(job.derivative_vector);
    const int begin = 1 + static_cast<int>(static_cast<long long>(count) * t / shares);
    const int end = static_cast<int>(static_cast<long long>(count) * (t + 1) / shares);
    for (int k = begin; k <= end; ++k) {
      std::fill(derivatives.begin(), derivatives.end(), 0.0f);
      if (!setup_reflection_2theta(job, k, p, derivatives.data(), share.setup_slot, true)) {
        share.setup_stopped = k;
        return;
      }
      prepare_reflection_2theta(job, p, k, share.setup_slot, work.reflections[k - 1],
                                share.setup_columns, &share.setup_dense);
    }
    for (int k = begin; k <= end; ++k) {
      prepared_reflection& r = work.reflections[k - 1];
      place_entries(r, share.setup_columns, share.setup_dense);
      note_needs(job, r, p, share_needs[t]);
    }
  });
  for (int t = 0; t < shares; ++t) {
    if (const int k = work.shares[t].setup_stopped; k != 0) {
      calc_reflection_2theta(job, k, p);  // stops the program
      return;
    }
  }
  for (const reflection_needs& share : share_needs) {
    needs.main_thread_only = needs.main_thread_only || share.main_thread_only;
    needs.numerical = needs.numerical || share.numerical;
  }
  // The job's derivative vector as the last reflection left it.
  if (read_only) {
    const std::vector<float>& last = work.shares[shares - 1].setup_derivatives;
    std::copy_n(last.begin(), std::min(last.size(), job.derivative_vector.size()),
                job.derivative_vector.begin());
  }
}

}  // namespace

int cycle_thread_count(const refinement_job& job) {
  if (job.cycle_work.thread_count > 0) return job.cycle_work.thread_count;
  return common::thread_count_setting("KALTRIX_THREADS");
}

bool uses_fast_points(const refinement_job& job, int p) {
  if (job.pattern_control[p].Uni != 0) return false;
  using point_routine = void (*)(refinement_job&, int, int, float);
  using reflection_routine = void (*)(refinement_job&, int, int);
  const auto* point = job.cycle_routines.calc_point[0].target<point_routine>();
  const auto* reflection = job.cycle_routines.calc_reflection[0].target<reflection_routine>();
  return point != nullptr && *point == &calc_point_2theta && reflection != nullptr &&
         *reflection == &calc_reflection_2theta;
}

void compute_pattern_points_2theta(refinement_job& job, int p, bool analytic_background) {
  cycle_work& work = job.cycle_work;
  pattern_statistics_record& stats = job.pattern_statistics;
  const int npts = job.points.point_count[p];
  const auto& ranges = job.points.point_reflection_range[p];
  const int n = job.run_control.refined_count;
  const pattern_control_record& pattern = job.pattern_control[p];
  const bool refining = std::abs(pattern.Job) <= 1;
  const bool derivatives = refining && n > 0;

  // The points to compute with their costs, and the threads the pattern's work pays for (its
  // reflections' set-up grows with it too).
  std::vector<int>& points = work.points;
  points.resize(std::max(npts, 0));
  std::vector<long long> totals(points.size());  // the running cost of the points
  int computed = 0, reached = 0, used = 0, with_bragg = 0;
  std::array<int, 2> last_range{};
  long long work_pairs = 0;
  const int terms_cost = point_terms_cost(n);
  for (int i = 1; i <= npts; ++i) {
    const std::array<int, 2> range = ranges[i];
    if (is_excluded(range)) continue;
    ++used;
    last_range = range;
    const bool bragg = range[0] != 0 && range[1] != 0;
    if (!bragg && !analytic_background) continue;
    if (bragg) {
      ++with_bragg;
      reached = std::max(reached, range[1]);
    }
    // Written only where it changed: the points' threads hold the list from the last cycle, and a
    // write takes its line from them.
    if (points[computed] != i) points[computed] = i;
    work_pairs += bragg ? range[1] - range[0] + 1 + terms_cost : terms_cost;
    totals[computed++] = work_pairs;
  }
  points.resize(computed);
  totals.resize(computed);
  stats.points_used[p] += used;
  stats.points_with_bragg[p] += with_bragg;
  if (used > 0) {
    stats.current_first_reflection[p] = last_range[0];
    stats.current_last_reflection[p] = last_range[1];
  }
  // The threads the pattern's work pays for (its reflections' set-up grows with it too).
  const common::run_ticket pattern_ticket = cycle_ticket(job, work_pairs);
  // The atoms and species read once for all the reflections' structure factors.
  std::optional<refine::crystal::structure_factor_tables_scope> tables;
  tables.emplace(job, p);
  // Every reflection up to the last that a point reaches. Each entry is prepared afresh: those
  // kept from the last cycle need no clearing.
  work.reflections.resize(reached);
  reflection_needs needs;
  set_up_reflections(job, p, reached, pattern_ticket, needs);
  const bool main_thread_only = needs.main_thread_only;
  tables.reset();
  // The numerical shapes read once for every pair that needs them.
  std::unique_ptr<numerical_profile> numerical;
  if (needs.numerical) numerical = std::make_unique<numerical_profile>(numerical_profile_of(job));

  // The points' shares by their cost alone, on the threads free (in share order on one). Points
  // whose pairs could stop the program stay in one share on this thread, to stop at the pair of
  // the points in order.
  const common::run_ticket threads = main_thread_only ? common::run_ticket::one() : pattern_ticket;
  const std::vector<int> bounds = split_point_shares(totals, main_thread_only ? 1 : kMostShares);
  const int shares = static_cast<int>(bounds.size()) - 1;
  if (static_cast<int>(work.shares.size()) < shares) work.shares.resize(shares);

  const bool debye = background_derivatives_use_q(pattern);
  std::array<int, 12> polynomial{};
  const bool polynomial_only = polynomial_background_numbers(job, p, polynomial);
  // The analytic background of every point, the points from one share's first point up to the
  // next share's in that share (the first from point 1, the last to the last point).
  auto background_from = [&](int t) {
    if (t == 0) return 1;
    return bounds[t] < computed ? work.points[bounds[t]] : npts + 1;
  };
  auto run_share = [&](int t, const share_normal_sums& sums) {
    if (analytic_background) {
      const int background_last = t + 1 < shares ? background_from(t + 1) - 1 : npts;
      calc_analytic_background(job, p, background_from(t), background_last);
    }
    point_share& share = work.shares[t];
    prepare_point_share(job, share, p);
    point_buffers out;
    out.derivative_vector = share.derivative_vector.data();
    out.work = &share.work;
    out.numerical = numerical.get();
    for (int ph = 1; ph <= NPHT; ++ph) out.shapes[ph] = &share.shapes[ph];
    // The reflections first .. last whose phases are marked used: each reflection is looked at
    // once while the points' ranges move on together.
    int marked_first = 1, marked_last = 0;
    auto mark = [&](int from, int to) {
      for (int k = from; k <= to; ++k) {
        const prepared_reflection& r = work.reflections[k - 1];
        if (r.kind != prepared_reflection::skipped) share.shape_used[r.phase] = 1;
      }
    };
    for (int index = bounds[t]; index < bounds[t + 1]; ++index) {
      const int i = work.points[index];
      const float xi = job.points.point_x[p][i];
      const int first = ranges[i][0], last = ranges[i][1];
      double y = 0.0;
      share.work.point_abscissa = xi;
      if (first != 0 && last != 0) {
        y = calc_point_2theta_pairs(job, p, xi, first, last, work.reflections.data(), out);
        if (first < marked_first || last > marked_last) {
          // A range apart from the marked one starts it afresh.
          if (first > marked_last + 1 || last < marked_first - 1) {
            marked_first = first;
            marked_last = first - 1;
          }
          mark(first, std::min(last, marked_first - 1));
          mark(std::max(first, marked_last + 1), last);
          marked_first = std::min(marked_first, first);
          marked_last = std::max(marked_last, last);
        }
      }
      if (derivatives && polynomial_only) {
        add_polynomial_background_derivatives(polynomial, xi, pattern.Bkpos, out.derivative_vector);
      } else if (derivatives) {
        float q = 0.0f;
        if (debye) {
          const double theta = 0.5 * xi / kDegreesPerRadian;
          q = static_cast<float>(12.566371 * std::sin(theta) / pattern.lambda1);
        }
        add_background_derivatives(job, i, p, q, out.derivative_vector);
      }
      job.points.point_ycalc[p][i] = static_cast<float>(y);
      if (refining) {
        add_point_terms(job, i, p, static_cast<float>(y), out.derivative_vector, sums.matrix,
                        sums.vector, *sums.block);
      }
    }
    sums.block->flush(sums.matrix);
  };
  // The shares' normal equations added in share order in the same run.
  run_point_shares(job, threads, shares, refining ? n : 0, run_share);

  // The work records as the last pair left them.
  int last_share = -1;
  for (int t = 0; t < shares; ++t) {
    const point_share& share = work.shares[t];
    for (int ph = 1; ph <= NPHT; ++ph)
      if (share.shape_used[ph] != 0) job.phase_shape_values[ph][p] = share.shapes[ph];
    if (bounds[t + 1] > bounds[t]) last_share = t;
  }
  if (last_share >= 0) job.peak_work = work.shares[last_share].work;
}

}  // namespace refine::engine
