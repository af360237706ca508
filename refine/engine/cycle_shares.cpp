// The shares of a cycle's work (see cycle_shares.h).
#include "refine/engine/cycle_shares.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "common/processor_count.h"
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

// The threads worth starting for `pairs` pairs of the cycle's work: the count set, or as many of
// the usable processors as the work fills.
int cycle_threads_for(const refinement_job& job, long long pairs) {
  if (job.cycle_work.thread_count > 0) return job.cycle_work.thread_count;
  return common::thread_count_for_work("KALTRIX_THREADS", pairs, kPairsPerThread);
}

// The block of share `slot` for n refined parameters, adding to columns `column_stride` apart.
normal_block& share_block(cycle_work& work, int slot, int n, int column_stride) {
  std::shared_ptr<normal_block>& block = work.shares[slot].normal_terms;
  if (!block || block->size() != n) block = std::make_shared<normal_block>(n, column_stride);
  block->retarget(column_stride);
  return *block;
}

// A share's n x n matrix and vector, zeroed (the matrix mapped when its size changes).
void zero_share_sums(point_share& share, int n) {
  share.normal_vector.assign(MSZ + 1, 0.0);
  const std::size_t size = static_cast<std::size_t>(n) * n;
  if (share.normal_matrix.size() != size) {
    share.normal_matrix = make_zeroed_column<double>(
        size, std::make_shared<zeroed_block>(sizeof(double) * std::max<std::size_t>(size, 1)));
  } else {
    std::fill(share.normal_matrix.begin(), share.normal_matrix.end(), 0.0);
  }
}

}  // namespace

common::run_ticket cycle_ticket(refinement_job& job, long long pairs) {
  const int threads = cycle_threads_for(job, pairs);
  if (threads <= 1) return common::run_ticket::one();
  return cycle_pool(job).ticket(threads, cycle_thread_count_set(job));
}

common::run_ticket cycle_ticket_for_sums(refinement_job& job, long long pairs) {
  // Only the wake-up of a thread to pay for: a quarter of the work of a thread with matrices.
  return cycle_ticket(job, 4 * pairs);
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

common::worker_pool& cycle_pool(refinement_job& job) {
  if (!job.cycle_work.pool) job.cycle_work.pool = std::make_unique<common::worker_pool>();
  return *job.cycle_work.pool;
}

void prepare_point_share(refinement_job& job, point_share& share, int p) {
  share.derivative_vector.assign(MSZ + 1, 0.0f);
  share.work = job.peak_work;
  for (int ph = 1; ph <= NPHT; ++ph) share.shapes[ph] = job.phase_shape_values[ph][p];
  share.shape_used.fill(0);
}

void add_share_normal_sums(refinement_job& job, int n, std::span<const point_share> sources,
                           int first, int end) {
  if (first == 1) {
    for (const point_share& source : sources)
      for (int j = 1; j <= n; ++j) job.normal_vector[j] += source.normal_vector[j];
  }
  for (int j = first; j < end; ++j) {
    double* target = job.normal_matrix.data() + normal_index(1, j);
    for (const point_share& source : sources) {
      const double* column = source.normal_matrix.data() + static_cast<std::size_t>(j - 1) * n;
      for (int i = 0; i < j; ++i) target[i] += column[i];
    }
  }
}

void run_point_shares(refinement_job& job, common::run_ticket ticket, int shares, int n,
                      const std::function<void(int, const share_normal_sums&)>& share_task) {
  if (shares <= 0) return;
  cycle_work& work = job.cycle_work;
  const int threads = std::min(ticket.threads(), shares);
  if (static_cast<int>(work.shares.size()) < shares) work.shares.resize(shares);
  const int refined = job.run_control.refined_count;
  // Share 0 adds to the job's own equations, any other (where n > 0) to zeroed n x n buffers: on
  // one thread share 1's for every share, with share 0's block for all; on several, each share
  // to its own with its own block.
  auto sums_of = [&](int t) {
    const bool alone = threads <= 1;
    normal_block* block = nullptr;
    if (t == 0 || n <= 0) {
      block = &share_block(work, alone ? 0 : t, refined, MSZ);
      return share_normal_sums{job.normal_matrix.data(), MSZ, job.normal_vector.data(), block};
    }
    point_share& buffers = work.shares[alone ? 1 : t];
    zero_share_sums(buffers, n);
    block = &share_block(work, alone ? 0 : t, refined, n);
    return share_normal_sums{buffers.normal_matrix.data(), n, buffers.normal_vector.data(), block};
  };
  if (threads <= 1) {
    // The shares in order, each share's sums added to the job's as soon as it is done: the same
    // additions, term by term, as after a run on several threads.
    for (int t = 0; t < shares; ++t) {
      share_task(t, sums_of(t));
      if (t > 0 && n > 0) add_share_normal_sums(job, n, std::span(&work.shares[1], 1), 1, n + 1);
    }
    return;
  }
  common::worker_pool& pool = cycle_pool(job);
  if (n <= 0) {
    pool.run_chunks(ticket, shares, [&](int t) { share_task(t, sums_of(t)); });
    return;
  }
  // Columns in stretches of about equal numbers of terms (column j has j of them), one for each
  // thread where the terms to add are enough to share.
  const long long terms = static_cast<long long>(n) * (n + 1) / 2;
  const int stretches = static_cast<int>(
      std::clamp<long long>((shares - 1) * terms / kTermsPerStretch, 1, std::min(threads, n)));
  std::vector<int> first(stretches + 1, n + 1);
  first[0] = 1;
  for (int c = 1, j = 1; c < stretches; ++c) {
    const long long want = terms * c / stretches;
    while (j <= n && static_cast<long long>(j) * (j + 1) / 2 < want) ++j;
    first[c] = std::max(j, first[c - 1]);
  }
  const std::span<const point_share> sources(work.shares.data() + 1, shares - 1);
  pool.run_chunks_in_stages(ticket, shares, shares + stretches, [&](int chunk) {
    if (chunk < shares) {
      share_task(chunk, sums_of(chunk));
    } else {
      const int c = chunk - shares;
      add_share_normal_sums(job, n, sources, first[c], first[c + 1]);
    }
  });
}

}  // namespace refine::engine
