// The worker threads of worker_pool (see worker_pool.h).
#include "common/worker_pool.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace common {

namespace {

// How long a thread watches for what it waits on before it sleeps.
constexpr std::chrono::microseconds kWatch{1000};

// Watches `ready` for up to kWatch, giving the core away between looks; true when it came.
template <class Ready>
bool watch(const Ready& ready) {
  if (ready()) return true;
  const auto until = std::chrono::steady_clock::now() + kWatch;
  do {
    std::this_thread::yield();
    if (ready()) return true;
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

}  // namespace

worker_pool::~worker_pool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  threads_.clear();  // joins
}

void worker_pool::take_chunks() {
  for (;;) {
    if (stop_on_failure_ && failed_.load(std::memory_order_relaxed)) return;
    const int chunk = next_.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= chunks_) return;
    try {
      (*task_)(chunk);
    } catch (...) {
      errors_[chunk] = std::current_exception();
      failed_.store(true, std::memory_order_relaxed);
    }
  }
}

void worker_pool::work(int index) {
  long long seen = 0;
  for (;;) {
    auto begun = [&] {
      return stopping_.load(std::memory_order_acquire) ||
             round_.load(std::memory_order_acquire) != seen;
    };
    bool take = false;
    {
      const bool came = watch(begun);
      std::unique_lock lock(mutex_);
      if (!came) start_.wait(lock, begun);
      if (stopping_) return;
      seen = round_;
      take = index < threads_wanted_;
    }
    if (!take) continue;
    take_chunks();
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard lock(mutex_);
      done_.notify_one();
    }
  }
}

void worker_pool::start(int threads, int chunks, const std::function<void(int)>& task,
                        bool stop_on_failure) {
  threads = std::min(threads, chunks);
  if (threads <= 1) {
    // All on this thread, in chunk order.
    std::exception_ptr first;
    for (int chunk = 0; chunk < chunks; ++chunk) {
      try {
        task(chunk);
      } catch (...) {
        if (!first) first = std::current_exception();
        if (stop_on_failure) break;
      }
    }
    if (first) std::rethrow_exception(first);
    return;
  }
  while (static_cast<int>(threads_.size()) < threads - 1) {
    const int index = static_cast<int>(threads_.size()) + 1;
    threads_.emplace_back([this, index] { work(index); });
  }
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    threads_wanted_ = threads;
    chunks_ = chunks;
    stop_on_failure_ = stop_on_failure;
    errors_.assign(chunks, nullptr);
    next_.store(0, std::memory_order_relaxed);
    failed_.store(false, std::memory_order_relaxed);
    pending_.store(threads - 1, std::memory_order_relaxed);
    round_.fetch_add(1, std::memory_order_release);
  }
  start_.notify_all();
  take_chunks();
  auto finished = [&] { return pending_.load(std::memory_order_acquire) == 0; };
  if (!watch(finished)) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, finished);
  }
  std::exception_ptr first;
  {
    std::lock_guard lock(mutex_);
    task_ = nullptr;
    for (const std::exception_ptr& e : errors_) {
      if (e) {
        first = e;
        break;
      }
    }
  }
  if (first) std::rethrow_exception(first);
}

void worker_pool::run_chunks(int threads, int chunks, const std::function<void(int)>& task) {
  if (chunks <= 0) return;
  start(std::max(threads, 1), chunks, task, true);
}

void worker_pool::run(int shares, const std::function<void(int)>& task) {
  if (shares <= 0) return;
  start(shares, shares, task, false);
}

int thread_count_setting(const char* variable) {
  if (const char* text = std::getenv(variable)) {
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error == std::errc() && stop == end && value >= 1 && value <= 256) return value;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 256u));
}

}  // namespace common
