// The shares of a cycle's work (see cycle_shares.h).
#include "refine/engine/cycle_shares.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "refine/engine/point_kernel.h"
#include "refine/engine/point_normal_equations.h"

namespace refine::engine {

using namespace refine::records;

namespace {
// A share is worth taking from about this many pairs on; fewer points make fewer shares.
constexpr long long kPairsPerShare = 2000;
// A thread pays from about this many pairs on (some 0.3 ms of work): waking it, and adding its
// partial sums, cost far less.
constexpr long long kPairsPerThread = 8000;
// A stretch of the shares' matrices to add is worth a thread from about this many terms on.
constexpr long long kTermsPerStretch = 2048;
}  // namespace

int cycle_threads_for(const refinement_job& job, long long pairs) {
  if (job.cycle_work.thread_count > 0) return job.cycle_work.thread_count;
  return common::thread_count_for_work("KALTRIX_THREADS", pairs, kPairsPerThread);
}

int cycle_threads_for_sums(const refinement_job& job, long long pairs) {
  // Only the wake-up of a thread to pay for: a quarter of the work of a thread with matrices.
  return cycle_threads_for(job, 4 * pairs);
}

std::vector<int> split_point_shares(const std::vector<long long>& totals, int shares) {
  const long long total = totals.empty() ? 0 : totals.back();
  shares = static_cast<int>(std::clamp<long long>(total / kPairsPerShare, 1, shares));
  std::vector<int> bounds(shares + 1, static_cast<int>(totals.size()));
  bounds[0] = 0;
  // Share t - 1 ends with the first point whose running total reaches t / shares of the whole.
  for (int t = 1; t < shares; ++t) {
    const auto end = std::partition_point(totals.begin(), totals.end(),
                                          [&](long long sum) { return sum * shares < total * t; });
    if (end != totals.end()) bounds[t] = static_cast<int>(end - totals.begin()) + 1;
  }
  return bounds;
}

int point_terms_cost(int n) { return 4 + n * n / 256; }

bool cycle_thread_count_set(const refinement_job& job) {
  return job.cycle_work.thread_count > 0 || common::thread_count_given("KALTRIX_THREADS");
}

common::run_ticket cycle_threads_now(refinement_job& job, int threads) {
  if (threads <= 1) return 1;
  if (cycle_thread_count_set(job)) return threads;
  return cycle_pool(job).threads_now(threads);
}

common::worker_pool& cycle_pool(refinement_job& job) {
  if (!job.cycle_work.pool) job.cycle_work.pool = std::make_unique<common::worker_pool>();
  return *job.cycle_work.pool;
}

void prepare_point_share(refinement_job& job, point_share& share, int index, int p, bool refining,
                         int n) {
  share.derivative_vector.assign(MSZ + 1, 0.0f);
  share.work = job.peak_work;
  for (int ph = 1; ph <= NPHT; ++ph) share.shapes[ph] = job.phase_shape_values[ph][p];
  share.shape_used.fill(0);
  if (index == 0 || !refining) return;
  share.normal_vector.assign(MSZ + 1, 0.0);
  // The share's own matrix holds the n refined parameters alone (column j from (j - 1) n): the
  // shares of a busy machine's cycle touch little memory.
  const std::size_t size = static_cast<std::size_t>(n) * n;
  if (share.normal_matrix.size() != size) {
    share.normal_matrix = make_zeroed_column<double>(
        size, std::make_shared<zeroed_block>(sizeof(double) * std::max<std::size_t>(size, 1)));
  } else {
    std::fill(share.normal_matrix.begin(), share.normal_matrix.end(), 0.0);
  }
}

void run_point_shares(refinement_job& job, common::run_ticket ticket, int shares, int n,
                      const std::function<void(int)>& share_task) {
  if (shares <= 1) {
    if (shares == 1) share_task(0);
    return;
  }
  common::worker_pool& pool = cycle_pool(job);
  if (n <= 0) {
    pool.run_chunks(ticket, shares, share_task);
    return;
  }
  std::vector<point_share>& all = job.cycle_work.shares;
  if (ticket.threads <= 1) {
    // One thread takes the shares in order and adds each share's sums to the job's as soon as it
    // is done: the same additions, term by term, as after a run on several threads. Its buffers
    // then go to the next share, so that the shares' sums keep to one matrix in the cache.
    for (int t = 0; t < shares; ++t) {
      share_task(t);
      if (t == 0) continue;
      for (int j = 1; j <= n; ++j) job.normal_vector[j] += all[t].normal_vector[j];
      for (int j = 1; j <= n; ++j) {
        double* target = job.normal_matrix.data() + normal_index(1, j);
        const double* source = all[t].normal_matrix.data() + static_cast<std::size_t>(j - 1) * n;
        for (int i = 0; i < j; ++i) target[i] += source[i];
      }
      if (t + 1 < shares) {
        std::swap(all[t].normal_matrix, all[t + 1].normal_matrix);
        std::swap(all[t].normal_vector, all[t + 1].normal_vector);
      }
    }
    return;
  }
  // Columns in stretches of about equal numbers of terms (column j has j of them), one for each
  // thread where the terms to add are enough to share.
  const long long terms = static_cast<long long>(n) * (n + 1) / 2;
  const int stretches = static_cast<int>(
      std::clamp<long long>((shares - 1) * terms / kTermsPerStretch, 1, std::min(ticket.threads, n)));
  std::vector<int> first(stretches + 1, n + 1);
  first[0] = 1;
  for (int c = 1, j = 1; c < stretches; ++c) {
    const long long want = terms * c / stretches;
    while (j <= n && static_cast<long long>(j) * (j + 1) / 2 < want) ++j;
    first[c] = std::max(j, first[c - 1]);
  }
  auto add_columns = [&](int c) {
    if (c == 0) {
      for (int t = 1; t < shares; ++t)
        for (int j = 1; j <= n; ++j) job.normal_vector[j] += all[t].normal_vector[j];
    }
    for (int j = first[c]; j < first[c + 1]; ++j) {
      double* target = job.normal_matrix.data() + normal_index(1, j);
      for (int t = 1; t < shares; ++t) {
        const double* source = all[t].normal_matrix.data() + static_cast<std::size_t>(j - 1) * n;
        for (int i = 0; i < j; ++i) target[i] += source[i];
      }
    }
  };
  pool.run_chunks_in_stages(ticket, shares, shares + stretches, [&](int chunk) {
    if (chunk < shares) {
      share_task(chunk);
    } else {
      add_columns(chunk - shares);
    }
  });
}

}  // namespace refine::engine
