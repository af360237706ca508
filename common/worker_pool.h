// A fixed set of worker threads that share out the pieces of a job. run_chunks(threads, chunks,
// task) calls task(0) .. task(chunks - 1), each once, on the calling thread and up to threads - 1
// workers, each piece taken by whichever thread is free next, and returns when all are done.
// Which thread runs a chunk never changes what the chunk computes, so a caller that gives each
// chunk its own results and adds them in chunk order gets the same result every time.
// run(shares, task) is run_chunks(shares, shares, task).
//
// The caller takes chunks itself and waits only for the chunks that are running: a worker that
// the machine has not yet given a core to when the chunks run out sits the run out, so a busy
// machine never holds a run up for a thread that has nothing left to do. Between runs the workers
// (and the caller, for the last chunks) watch for a few tens of microseconds, the gap between the
// runs of a cycle, and then sleep on a futex until they are woken: a sleeping thread takes no
// core from the other jobs of the machine.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace common {

class worker_pool {
 public:
  worker_pool() = default;
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;
  ~worker_pool();

  // Runs every chunk; an exception thrown by a chunk is rethrown here (the lowest failing
  // chunk's), and once a chunk has failed no further chunk is started.
  void run_chunks(int threads, int chunks, const std::function<void(int)>& task);
  // Runs task(0..shares-1), each on a thread of its own where the shares are few enough; every
  // share runs even when another fails (the lowest failing share's exception is rethrown).
  void run(int shares, const std::function<void(int)>& task);
  int workers() const { return static_cast<int>(threads_.size()); }
  // Of `wanted` threads, those the machine has processors free for at the moment (at least 1),
  // this pool's own workers that are still watching for work not counted as busy.
  int threads_free(int wanted) const;

 private:
  void start(int threads, int chunks, const std::function<void(int)>& task, bool stop_on_failure);
  void take_chunks();
  void work(int index);

  std::vector<std::jthread> threads_;
  // Of the current run (written before round_ opens it, read by a worker that has entered it).
  const std::function<void(int)>* task_ = nullptr;
  int threads_wanted_ = 0;  // workers with an index at or above it sit the run out
  int chunks_ = 0;
  bool stop_on_failure_ = true;
  std::vector<std::exception_ptr> errors_;  // by chunk
  std::atomic<int> next_{0};                // the next chunk to take
  std::atomic<int> settled_{0};             // chunks run (or passed over after a failure)
  std::atomic<bool> failed_{false};
  // Odd while a run is open, even between runs; it moves on by one at each opening and closing.
  std::atomic<int> round_{0};
  std::atomic<int> inside_{0};  // workers that have entered the open run
  std::atomic<int> awake_{0};   // workers not asleep
  std::atomic<bool> stopping_{false};
};

// The processors this process may run on: the CPU set of its affinity, bounded by the CPU quota
// of its control group (cgroup v2 "cpu.max", v1 "cpu.cfs_quota_us" over "cpu.cfs_period_us", of
// its own group and every group above it), at least 1. The affinity is that of the calling
// thread now; the quota is read once per process.
int usable_processors();

// The processors a CPU quota allows: quota over period rounded up, 0 for no quota. The text is a
// cgroup v2 "cpu.max" ("max 100000", "150000 100000").
int processors_of_cpu_max(const std::string& text);

// Of `wanted` threads, those the machine has processors free for at the moment (at least 1): the
// usable processors less the tasks of the machine that are running besides the calling thread
// and `own` others of this process (from /proc/loadavg); `wanted` when that cannot be read.
int threads_free_now(int wanted, int own = 0);

// The number of threads to split work over: the value of the environment variable `variable`
// when it is a whole number from 1 to 256, otherwise the usable processors (at most 256).
int thread_count_setting(const char* variable);

// Whether `variable` holds a thread count (a whole number from 1 to 256).
bool thread_count_given(const char* variable);

// The threads worth starting for `work` units of work where a thread pays from `per_thread`
// units on: the count the variable gives when it gives one, otherwise the usable processors but
// no more than the work fills (1 for work too small for a second thread).
int thread_count_for_work(const char* variable, long long work, long long per_thread);

}  // namespace common
