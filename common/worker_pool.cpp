// The worker threads of worker_pool (see worker_pool.h).
#include "common/worker_pool.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace common {

worker_pool::~worker_pool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  threads_.clear();  // joins
}

void worker_pool::work(int share) {
  long long seen = 0;
  for (;;) {
    const std::function<void(int)>* task = nullptr;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
      if (share >= shares_) continue;
      task = task_;
    }
    std::exception_ptr error;
    try {
      (*task)(share);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    errors_[share] = error;
    if (--pending_ == 0) done_.notify_one();
  }
}

void worker_pool::run(int shares, const std::function<void(int)>& task) {
  if (shares <= 1) {
    task(0);
    return;
  }
  while (static_cast<int>(threads_.size()) < shares - 1) {
    const int share = static_cast<int>(threads_.size()) + 1;
    threads_.emplace_back([this, share] { work(share); });
  }
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    shares_ = shares;
    pending_ = shares - 1;
    errors_.assign(shares, nullptr);
    ++round_;
  }
  start_.notify_all();
  std::exception_ptr first;
  try {
    task(0);
  } catch (...) {
    first = std::current_exception();
  }
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
  task_ = nullptr;
  if (!first) {
    for (const std::exception_ptr& e : errors_) {
      if (e) {
        first = e;
        break;
      }
    }
  }
  lock.unlock();
  if (first) std::rethrow_exception(first);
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
