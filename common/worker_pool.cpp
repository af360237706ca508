// The worker threads of worker_pool (see worker_pool.h).
#include "common/worker_pool.h"

#include "common/processor_count.h"


#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace common {

namespace {

// How long a thread watches for what it waits on before it sleeps: longer than the gaps between
// the runs of a refinement cycle's threads on an idle machine, where waking a sleeping thread can
// take a hundred microseconds (a virtual machine's idle processor). A thread watches only while
// the machine had a processor free for every thread of the run, and stops once a task of the
// machine waits for one: watching never takes a core from another job.
constexpr std::chrono::microseconds kWatch{500};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// How often a watching thread looks whether a task of the machine waits for a processor.
constexpr std::chrono::microseconds kLook{50};

// Watches `value` for up to kWatch while it holds `old` (not at all unless `watch`, and no longer
// once a task of the machine waits for a processor); then sleeps until it changes (counted out of
// `awake` meanwhile, when given).
void wait_while(const std::atomic<int>& value, int old, bool watch,
                std::atomic<int>* awake = nullptr) {
  if (value.load(std::memory_order_acquire) != old) return;
  if (watch) {
    const auto begin = std::chrono::steady_clock::now();
    const auto until = begin + kWatch;
    auto look = begin + kLook;
    for (;;) {
      for (int i = 0; i < 64; ++i) {
        relax();
        if (value.load(std::memory_order_acquire) != old) return;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) break;
      if (now >= look) {
        if (tasks_waiting()) break;
        look = now + kLook;
      }
    }
  }
  if (awake != nullptr) awake->fetch_sub(1, std::memory_order_relaxed);
  while (value.load(std::memory_order_acquire) == old) value.wait(old, std::memory_order_acquire);
  if (awake != nullptr) awake->fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

worker_pool::~worker_pool() {
  stopping_.store(true, std::memory_order_seq_cst);
  for (const auto& word : wake_) {
    word->value.fetch_add(1, std::memory_order_seq_cst);
    word->value.notify_one();
  }
  threads_.clear();  // joins
}

void worker_pool::take_chunks() {
  for (;;) {
    const int chunk = next_.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= chunks_) return;
    // A chunk of the second stage waits for every chunk of the first: they have all been taken,
    // and the second stage's chunks settle only after them.
    if (chunk >= stage_) {
      const bool watch = watch_.load(std::memory_order_relaxed);
      for (int settled = settled_.load(std::memory_order_acquire); settled < stage_;
           settled = settled_.load(std::memory_order_acquire))
        wait_while(settled_, settled, watch);
    }
    if (!stop_on_failure_ || !failed_.load(std::memory_order_relaxed)) {
      try {
        (*task_)(chunk);
      } catch (...) {
        errors_[chunk] = std::current_exception();
        failed_.store(true, std::memory_order_relaxed);
      }
    }
    const int settled = settled_.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (settled == chunks_ || settled == stage_) settled_.notify_all();
  }
}

void worker_pool::wake_workers(int first, int last) {
  for (int index = first; index <= last && index < threads_wanted_; ++index)
    wake_[index - 1]->value.notify_one();
}

void worker_pool::work(int index, std::atomic<int>& wake) {
  int seen = 0;
  for (;;) {
    wait_while(wake, seen, watch_.load(std::memory_order_relaxed), &awake_);
    seen = wake.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_acquire)) return;
    const int round = round_.load(std::memory_order_acquire);
    if ((round & 1) == 0) continue;  // the run closed before this thread came to it
    // Entered only while the run is still open: the caller closes it before it waits for the
    // workers inside, so either it sees this one or this one sees the run closed.
    inside_.fetch_add(1, std::memory_order_seq_cst);
    if (round_.load(std::memory_order_seq_cst) == round && index < threads_wanted_) {
      wake_workers(2 * index + 1, 2 * index + 2);
      take_chunks();
    }
    if (inside_.fetch_sub(1, std::memory_order_acq_rel) == 1) inside_.notify_one();
  }
}

void worker_pool::start(run_ticket ticket, int chunks, const std::function<void(int)>& task,
                        bool stop_on_failure, int first_stage) {
  const int threads = std::min(ticket.threads(), chunks);
  if (threads <= 1) {
    // All on this thread, in chunk order (the first stage before the second).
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
    wake_.push_back(std::make_unique<wake_word>());
    awake_.fetch_add(1, std::memory_order_relaxed);
    // The word handed over, not looked up in wake_ by the new thread: wake_ may grow meanwhile.
    std::atomic<int>* word = &wake_.back()->value;
    threads_.emplace_back([this, index, word] { work(index, *word); });
  }
  task_ = &task;
  threads_wanted_ = threads;
  chunks_ = chunks;
  stage_ = first_stage;
  stop_on_failure_ = stop_on_failure;
  errors_.assign(chunks, nullptr);
  next_.store(0, std::memory_order_relaxed);
  settled_.store(0, std::memory_order_relaxed);
  failed_.store(false, std::memory_order_relaxed);
  round_.fetch_add(1, std::memory_order_seq_cst);  // open
  // Every worker of the run told, the first two woken here and each woken worker w waking
  // workers 2w + 1 and 2w + 2: the run's threads start in a few steps of wake-ups, not one by one.
  for (int index = 1; index < threads; ++index)
    wake_[index - 1]->value.fetch_add(1, std::memory_order_seq_cst);
  wake_workers(1, 2);
  take_chunks();
  const bool watch = watch_.load(std::memory_order_relaxed);
  for (int settled = settled_.load(std::memory_order_acquire); settled < chunks;
       settled = settled_.load(std::memory_order_acquire))
    wait_while(settled_, settled, watch);
  round_.fetch_add(1, std::memory_order_seq_cst);  // closed: no worker enters any more
  for (int inside = inside_.load(std::memory_order_seq_cst); inside > 0;
       inside = inside_.load(std::memory_order_seq_cst))
    wait_while(inside_, inside, watch);
  task_ = nullptr;
  for (const std::exception_ptr& e : errors_)
    if (e) std::rethrow_exception(e);
}

run_ticket worker_pool::ticket(int threads, bool count_set) {
  if (threads <= 1 || count_set) return run_ticket(threads);
  return threads_now(threads);
}

run_ticket worker_pool::threads_now(int wanted) {
  if (wanted <= 1) return run_ticket(1);
  const auto now = std::chrono::steady_clock::now();
  // After a look of this window that found the machine full, no look is needed: the answer is one
  // alone.
  if (steady_free_.full_for_now(now)) {
    watch_.store(false, std::memory_order_relaxed);
    return run_ticket(1);
  }
  // Every look counts all the free processors, however few this run wants: a machine with one
  // free for this thread alone is full, whatever the run wants.
  const int free = std::min(wanted, steady_free_.look(threads_free(1 << 20), now));
  // Watching costs nothing while every thread has a processor of its own.
  watch_.store(free >= wanted, std::memory_order_relaxed);
  return run_ticket(free);
}

int steady_free_count::look(int free, clock::time_point now) {
  free = std::max(free, 1);
  if (!started_ || now - window_start_ >= window_) {
    full_before_ = started_ && full_now_;
    full_now_ = false;
    window_start_ = now;
    started_ = true;
  }
  full_now_ = full_now_ || free <= 1;
  return full_before_ || full_now_ ? 1 : free;
}

void worker_pool::run_chunks(run_ticket ticket, int chunks, const std::function<void(int)>& task) {
  if (chunks <= 0) return;
  start(ticket, chunks, task, true, chunks);
}

void worker_pool::run_chunks_in_stages(run_ticket ticket, int first_stage, int chunks,
                                       const std::function<void(int)>& task) {
  if (chunks <= 0) return;
  start(ticket, chunks, task, true, std::clamp(first_stage, 0, chunks));
}

void worker_pool::run(int shares, const std::function<void(int)>& task, run_ticket ticket) {
  if (shares <= 0) return;
  start(ticket, shares, task, false, shares);
}

int worker_pool::threads_free(int wanted) const {
  return threads_free_now(wanted, awake_.load(std::memory_order_relaxed));
}

}  // namespace common
