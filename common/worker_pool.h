// A fixed set of worker threads that run one task on every share of a job at once: run(n, task)
// calls task(0) .. task(n - 1), share 0 on the calling thread and the others on the workers, and
// returns when all are done. Which share runs where never changes what a share computes, so a
// caller that splits its work by share and adds the shares' results in share order gets the same
// result every time. An exception thrown by a share is rethrown by run (the lowest share's first).
#pragma once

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

  // Runs task(0..shares-1); starts the workers it lacks (shares - 1 of them) on first use.
  void run(int shares, const std::function<void(int)>& task);
  int workers() const { return static_cast<int>(threads_.size()); }

 private:
  void work(int share);

  std::vector<std::jthread> threads_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  const std::function<void(int)>* task_ = nullptr;
  int shares_ = 0;         // shares of the current run (workers with a higher share sit out)
  long long round_ = 0;    // counts the runs, so a worker knows a new one has begun
  int pending_ = 0;        // workers still busy with the current run
  bool stopping_ = false;
  std::vector<std::exception_ptr> errors_;
};

// The number of shares to split the refinement's work into: the value of the environment
// variable `variable` when it is a whole number from 1 to 256, otherwise the number of cores.
int thread_count_setting(const char* variable);

}  // namespace common
