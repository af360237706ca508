// A fixed set of worker threads that share out the pieces of a job. run_chunks(threads, chunks,
// task) calls task(0) .. task(chunks - 1), each once, on the calling thread and up to threads - 1
// workers, each piece taken by whichever thread is free next, and returns when all are done.
// Which thread runs a chunk never changes what the chunk computes, so a caller that gives each
// chunk its own results and adds them in chunk order gets the same result every time.
// run(shares, task) is run_chunks(shares, shares, task).
//
// Between runs the workers and the waiting caller watch for about a millisecond (yielding the
// core to anyone who wants it) before they sleep: the cycles of a refinement start the next run
// well within that, and waking a sleeping thread costs more than most chunks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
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

 private:
  void start(int threads, int chunks, const std::function<void(int)>& task, bool stop_on_failure);
  void take_chunks();
  void work(int index);

  std::vector<std::jthread> threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  // Of the current run (written under the mutex before round_ moves on).
  const std::function<void(int)>* task_ = nullptr;
  int threads_wanted_ = 0;  // workers with an index at or above it sit the run out
  int chunks_ = 0;
  bool stop_on_failure_ = true;
  std::vector<std::exception_ptr> errors_;  // by chunk
  std::atomic<int> next_{0};                // the next chunk to take
  std::atomic<bool> failed_{false};
  std::atomic<long long> round_{0};         // counts the runs, so a worker knows one has begun
  std::atomic<int> pending_{0};             // workers still busy with the current run
  std::atomic<bool> stopping_{false};
};

// The number of threads to split the refinement's work over: the value of the environment
// variable `variable` when it is a whole number from 1 to 256, otherwise the number of cores.
int thread_count_setting(const char* variable);

}  // namespace common
