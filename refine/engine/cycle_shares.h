// How a cycle cuts its work into shares for its threads. A pattern's points (or reflections) are
// cut into contiguous shares by the work alone: a share holds a fixed amount of work, and there
// are never more than kMostShares, whatever the threads. The threads take the shares as they come
// free (a thread slowed by the machine holds up only its current share), and one thread takes
// them all in order. Each share has its own buffers and partial sums, added in share order, so
// the work alone fixes the order of operations: the same input gives the same bits on any number
// of threads, idle or busy.
#pragma once

#include <functional>
#include <vector>

#include "common/worker_pool.h"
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

// The threads worth starting for a piece of a cycle's work of about `pairs` pairs (a point's
// normal-equation terms counted as point_terms_cost pairs): job.cycle_work.thread_count when set,
// else KALTRIX_THREADS when it holds a count, else as many of the usable processors as the work
// fills at kPairsPerThread pairs each, so that work too small for a second thread stays on one.
int cycle_threads_for(const records::refinement_job& job, long long pairs);

// Whether the job or KALTRIX_THREADS sets the cycle's thread count (which cycle_threads_for then
// gives whatever the work).
bool cycle_thread_count_set(const records::refinement_job& job);

// cycle_threads_for work whose shares keep a few sums each (no normal equations), which a thread
// pays for from a quarter of the pairs.
int cycle_threads_for_sums(const records::refinement_job& job, long long pairs);

// The ticket of a run of the cycle's work on at most `threads` threads: all of them when the job
// or KALTRIX_THREADS sets the count, otherwise as many as the machine has processors free at the
// moment and has not been seen full for a while (worker_pool::threads_now). The threads never
// change what the run computes.
common::run_ticket cycle_threads_now(records::refinement_job& job, int threads);

// The cycle's worker pool, started on first use.
common::worker_pool& cycle_pool(records::refinement_job& job);

// Readies share `index` of pattern p for its points: zeroed derivatives, the job's work and
// shape records, and (refining, index > 0) zeroed partial normal equations of the n refined
// parameters; share 0 adds to the job's own normal equations.
void prepare_point_share(records::refinement_job& job, records::point_share& share, int index,
                         int p, bool refining, int n);

// Runs share_task(0) .. share_task(shares - 1) on the cycle's pool on the ticket's threads (on
// this thread alone for one share, in share order on one thread) and adds the partial normal
// equations of shares 1 .. shares - 1 of the n refined parameters (none for n = 0) to the job's,
// share by share in order for every term. The matrix's columns are split over the same run's
// threads once every share is done, so one start of the threads serves both.
void run_point_shares(records::refinement_job& job, common::run_ticket ticket, int shares, int n,
                      const std::function<void(int)>& share_task);

}  // namespace refine::engine
