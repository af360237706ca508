// How a cycle cuts its work into shares for its threads. A pattern's points (or reflections) are
// cut into contiguous shares by the work alone: a share holds a fixed amount of work, and there
// are never more than kMostShares, whatever the threads. The threads take the shares as they come
// free (a thread slowed by the machine holds up only its current share), and one thread takes
// the same shares in order. Each share has its own partial sums, added in share order (one thread
// runs every share on one set of buffers, in turn), so the work alone fixes the order of
// operations: the same input gives the same bits on any number of threads, idle or busy.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "common/worker_pool.h"
#include "refine/engine/point_normal_equations.h"
#include "refine/records/job_records.h"

namespace refine::engine {

inline constexpr int shares_per_thread = 4;

// The most shares a piece of a cycle's work is cut into: enough for the threads of an eight-core
// machine to take four each as they come free.
inline constexpr int kMostShares = 32;

// Cuts points into at most `shares` contiguous shares of about equal cost, none much below
// kPairsPerShare pairs unless there is only one: share t holds the indices bounds[t] ..
// bounds[t + 1] - 1. totals[i] is the cost (in pairs, each point's above zero) of points 0 .. i.
std::vector<int> split_point_shares(const std::vector<long long>& totals, int shares);

// The cost of a point's normal-equation terms with n refined parameters, in pairs: about
// n^2 / 256 (a pair costs some 35 ns, each of the n (n + 1) / 2 matrix terms some 0.13 ns).
int point_terms_cost(int n);

// Whether the job or KALTRIX_THREADS sets the cycle's thread count (which then holds whatever the
// work).
bool cycle_thread_count_set(const records::refinement_job& job);

// The ticket of a run of a piece of the cycle's work of about `pairs` pairs (a point's
// normal-equation terms counted as point_terms_cost pairs): job.cycle_work.thread_count when set,
// else KALTRIX_THREADS when it holds a count, else as many of the usable processors as the work
// fills at kPairsPerThread pairs each (work too small for a second thread stays on one) and the
// machine has free at the moment and has not been seen full for a while (worker_pool::ticket).
// The threads never change what the run computes.
common::run_ticket cycle_ticket(records::refinement_job& job, long long pairs);

// cycle_ticket of work whose shares keep a few sums each (no normal equations), which a thread
// pays for from a quarter of the pairs.
common::run_ticket cycle_ticket_for_sums(records::refinement_job& job, long long pairs);

// The cycle's worker pool, started on first use.
common::worker_pool& cycle_pool(records::refinement_job& job);

// Readies a share of pattern p for its points: zeroed derivatives and the job's work and shape
// records.
void prepare_point_share(records::refinement_job& job, records::point_share& share, int p);

// Where a share of the points adds its normal equations: share 0 to the job's own matrix and
// vector, any other to a zeroed n x n matrix and vector that run_point_shares adds to the job's.
// `block` gathers the points' matrix terms for `matrix` (flushed by the share at its end).
struct share_normal_sums {
  double* matrix;     // column j from (j - 1) column_stride
  int column_stride;  // MSZ for the job's matrix, n for a share's own
  double* vector;     // 1..MSZ
  normal_block* block;
};

// Runs share_task(0) .. share_task(shares - 1) on the cycle's pool on the ticket's threads (on
// this thread in share order on one) and adds the partial normal equations of shares 1 .. shares
// - 1 of the n refined parameters (none for n = 0) to the job's, every term share by share in
// order, with add_share_normal_sums. On one thread every share adds to one matrix and vector,
// each share's sums added to the job's as soon as it is done; on several, each share to its own,
// the matrix's columns split over the same run's threads once every share is done (one start of
// the threads serves both). The buffers and blocks are kept from cycle to cycle.
void run_point_shares(records::refinement_job& job, common::run_ticket ticket, int shares, int n,
                      const std::function<void(int, const share_normal_sums&)>& share_task);

// Adds the partial normal equations of `sources` (n x n matrices by columns, with their vectors)
// to the job's, columns first .. end - 1 (and the vector with column 1), each term source by
// source in order.
void add_share_normal_sums(records::refinement_job& job, int n,
                           std::span<const records::point_share> sources, int first, int end);

}  // namespace refine::engine
