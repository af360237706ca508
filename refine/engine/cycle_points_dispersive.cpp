// The points of a time-of-flight or energy pattern in shares on the cycle's threads (see
// dispersive_points.h).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "refine/engine/analytic_background.h"
#include "refine/engine/cycle_shares.h"
#include "refine/engine/dispersive_points.h"
#include "refine/engine/point_calculation.h"
#include "refine/engine/point_kernel.h"
#include "refine/engine/point_normal_equations.h"

namespace refine::engine {

using namespace refine::records;

namespace {

// A time-of-flight or energy pair costs about this many 2theta pairs (some 35 ns): the
// back-to-back exponentials with their complex exponential integrals take some 3 us, an energy
// profile without a prepared reflection some 70 ns.
constexpr long long kTofPairCost = 90;
constexpr long long kEnergyPairCost = 2;

bool is_excluded(const std::array<int, 2>& range) { return range[0] == 0 && range[1] == 1; }

}  // namespace

bool uses_dispersive_points(const refinement_job& job, int p) {
  const int kind = job.pattern_control[p].Uni;
  if (kind != 1 && kind != 2) return false;
  using point_routine = void (*)(refinement_job&, int, int, float);
  using reflection_routine = void (*)(refinement_job&, int, int);
  const auto* point = job.cycle_routines.calc_point[kind].target<point_routine>();
  const auto* reflection = job.cycle_routines.calc_reflection[kind].target<reflection_routine>();
  if (point == nullptr || reflection == nullptr) return false;
  const bool own = kind == 1 ? *point == &calc_point_tof && *reflection == &calc_reflection_tof
                             : *point == &calc_point_energy && *reflection == &calc_reflection_energy;
  if (!own) return false;
  // A point reaching more than NOV reflections reads slots that later reflections have taken:
  // the points then stay between the reflection routines.
  const auto& ranges = job.points.point_reflection_range[p];
  for (int i = 1; i <= job.points.point_count[p]; ++i) {
    const std::array<int, 2>& range = ranges[i];
    if (range[0] != 0 && range[1] != 0 && range[1] - range[0] + 1 > NOV) return false;
  }
  return true;
}

void compute_pattern_points_dispersive(refinement_job& job, int p, bool analytic_background) {
  cycle_work& work = job.cycle_work;
  pattern_statistics_record& stats = job.pattern_statistics;
  const int npts = job.points.point_count[p];
  const auto& ranges = job.points.point_reflection_range[p];
  const int n = job.run_control.refined_count;
  const pattern_control_record& pattern = job.pattern_control[p];
  const bool tof = pattern.Uni == 1;
  const bool refining = std::abs(pattern.Job) <= 1;
  const bool derivatives = refining && n > 0;

  // Each reflection set up in order just as the points first reach it (as the cycle driver
  // does, so a stop comes with the same counts), its overlap slot kept: a slot serves a later
  // reflection after NOV more.
  work.points.clear();
  std::vector<long long> totals;  // the running cost of the points
  long long work_pairs = 0;
  const long long pair_cost = tof ? kTofPairCost : kEnergyPairCost;
  int next = 1;
  for (int i = 1; i <= npts; ++i) {
    const std::array<int, 2> range = ranges[i];
    if (is_excluded(range)) continue;
    const int first = range[0], last = range[1];
    stats.current_last_reflection[p] = last;
    stats.current_first_reflection[p] = first;
    ++stats.points_used[p];
    if (first != 0 && last != 0) {
      ++stats.points_with_bragg[p];
      if (static_cast<int>(work.slots.size()) < last) work.slots.resize(last);
      for (int k = next; k <= last; ++k) {
        if (tof) calc_reflection_tof(job, k, p);
        else calc_reflection_energy(job, k, p);
        work.slots[k - 1] = job.overlap_store[overlap_slot_index(k)];
      }
      next = std::max(next, last + 1);
      work.points.push_back(i);
      work_pairs += pair_cost * (last - first + 1) + point_terms_cost(n);
      totals.push_back(work_pairs);
    } else if (analytic_background) {
      work.points.push_back(i);
      work_pairs += point_terms_cost(n);
      totals.push_back(work_pairs);
    }
  }

  // Neither a pair nor a point's normal equations can stop the program: the points go on the
  // cycle's threads, in shares cut by their cost alone (in share order on one thread).
  const common::run_ticket threads = cycle_ticket(job, work_pairs);
  const std::vector<int> bounds = split_point_shares(totals, kMostShares);
  const int shares = static_cast<int>(bounds.size()) - 1;
  if (static_cast<int>(work.shares.size()) < shares) work.shares.resize(shares);
  std::vector<char> work_written(shares, 0);
  const int last_index = static_cast<int>(work.points.size()) - 1;
  const reflection_slots slots{work.slots.data(), true};

  auto run_share = [&](int t, const share_normal_sums& sums) {
    point_share& share = work.shares[t];
    prepare_point_share(job, share, p);
    dispersive_buffers out;
    out.derivative_vector = share.derivative_vector.data();
    out.work = &share.work;
    for (int ph = 1; ph <= NPHT; ++ph) out.shapes[ph] = &share.shapes[ph];
    for (int index = bounds[t]; index < bounds[t + 1]; ++index) {
      const int i = work.points[index];
      const float xi = job.points.point_x[p][i];
      const int first = ranges[i][0], last = ranges[i][1];
      float y = 0.0f;
      if (first != 0 && last != 0) {
        y = tof ? calc_point_tof_pairs(job, p, xi, first, last, derivatives, slots, out)
                : calc_point_energy_pairs(job, p, xi, first, last, derivatives, slots, out);
      }
      if (derivatives) add_background_derivatives(job, i, p, debye_q(pattern, xi), out.derivative_vector);
      job.points.point_ycalc[p][i] = y;
      // The job's derivative vector as the last point leaves it.
      if (index == last_index && n > 0)
        std::copy_n(out.derivative_vector + 1, n, job.derivative_vector.begin() + 1);
      if (refining) add_point_terms(job, i, p, y, out.derivative_vector, sums.matrix, sums.vector, *sums.block);
    }
    sums.block->flush(sums.matrix);
    work_written[t] = out.work_written ? 1 : 0;
    for (int ph = 1; ph <= NPHT; ++ph) share.shape_used[ph] = out.shape_written[ph] ? 1 : 0;
  };
  // The shares' normal equations added in share order in the same run.
  run_point_shares(job, threads, shares, refining ? n : 0, run_share);

  // The work and shape records as the last pair that wrote them left them.
  for (int t = 0; t < shares; ++t) {
    const point_share& share = work.shares[t];
    for (int ph = 1; ph <= NPHT; ++ph)
      if (share.shape_used[ph] != 0) job.phase_shape_values[ph][p] = share.shapes[ph];
    if (work_written[t] != 0) job.peak_work = share.work;
  }
}

}  // namespace refine::engine
