// The worker threads of worker_pool (see worker_pool.h).
#include "common/worker_pool.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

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

std::string file_text(const std::string& path);
// The text of /proc/loadavg, read through a descriptor kept open (one system call a look).
std::string_view loadavg_text(char (&buffer)[128]);
// Whether more tasks run or wait to run than the machine has processors.
bool tasks_waiting();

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
  const int threads = std::min(ticket.threads, chunks);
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

run_ticket worker_pool::threads_now(int wanted) {
  if (wanted <= 1) return 1;
  const auto now = std::chrono::steady_clock::now();
  // After a look of this window that found the machine full, no look is needed: the answer is one
  // alone.
  if (steady_free_.full_for_now(now)) {
    watch_.store(false, std::memory_order_relaxed);
    return 1;
  }
  // Every look counts all the free processors, however few this run wants: a machine with one
  // free for this thread alone is full, whatever the run wants.
  const int free = std::min(wanted, steady_free_.look(threads_free(1 << 20), now));
  // Watching costs nothing while every thread has a processor of its own.
  watch_.store(free >= wanted, std::memory_order_relaxed);
  return free;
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
  ticket.threads = std::max(ticket.threads, 1);
  start(ticket, chunks, task, true, chunks);
}

void worker_pool::run_chunks_in_stages(run_ticket ticket, int first_stage, int chunks,
                                       const std::function<void(int)>& task) {
  if (chunks <= 0) return;
  ticket.threads = std::max(ticket.threads, 1);
  start(ticket, chunks, task, true, std::clamp(first_stage, 0, chunks));
}

void worker_pool::run(int shares, const std::function<void(int)>& task, run_ticket ticket) {
  if (shares <= 0) return;
  if (ticket.threads <= 0) ticket.threads = shares;
  start(ticket, shares, task, false, shares);
}

int processors_of_cpu_max(const std::string& text) {
  std::istringstream in(text);
  std::string quota;
  long long period = 0;
  if (!(in >> quota >> period) || quota == "max" || period <= 0) return 0;
  long long q = 0;
  const auto [stop, error] = std::from_chars(quota.data(), quota.data() + quota.size(), q);
  if (error != std::errc() || stop != quota.data() + quota.size() || q <= 0) return 0;
  return static_cast<int>(std::clamp<long long>((q + period - 1) / period, 1, 1 << 20));
}

namespace {

// The text of a small file of the kernel's (empty when it cannot be read).
std::string file_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// The smallest quota of the groups from `folder` up to `root` (0 for none); `quota` reads one
// group's folder.
template <class Quota>
int smallest_quota(const std::string& root, std::string path, const Quota& quota) {
  int smallest = 0;
  for (;;) {
    const int q = quota(root + path);
    if (q > 0 && (smallest == 0 || q < smallest)) smallest = q;
    if (path.empty() || path == "/") return smallest;
    const std::size_t slash = path.find_last_of('/');
    path = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
  }
}

// The processors the CPU quota of this process's control groups allows, 0 for no quota.
int quota_processors() {
  std::istringstream groups(file_text("/proc/self/cgroup"));
  int smallest = 0;
  auto keep = [&smallest](int q) {
    if (q > 0 && (smallest == 0 || q < smallest)) smallest = q;
  };
  for (std::string line; std::getline(groups, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {  // cgroup v2
      keep(smallest_quota("/sys/fs/cgroup", path, [](const std::string& folder) {
        return processors_of_cpu_max(file_text(folder + "/cpu.max"));
      }));
      continue;
    }
    bool cpu = false;
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) cpu = cpu || name == "cpu";
    if (!cpu) continue;
    for (const char* mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"}) {
      keep(smallest_quota(mount, path, [](const std::string& folder) {
        const std::string quota = file_text(folder + "/cpu.cfs_quota_us");
        const std::string period = file_text(folder + "/cpu.cfs_period_us");
        return quota.empty() || period.empty() ? 0 : processors_of_cpu_max(quota + " " + period);
      }));
    }
  }
  return smallest;
}

int affinity_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 1024u));
}

bool read_thread_count(const char* variable, int& value) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return false;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  return error == std::errc() && stop == end && value >= 1 && value <= 256;
}

}  // namespace

namespace {

// The processors online, read once per process: the count is read at every look of a watching
// thread, and reading it costs several system calls.
int online_processors() {
  static const int online = [] {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(std::min(count, 1L << 20)) : 1 << 20;
  }();
  return online;
}

std::string_view loadavg_text(char (&buffer)[128]) {
  static const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? std::string_view(buffer, static_cast<std::size_t>(got)) : std::string_view();
  }
}

// The tasks running or ready to run from the text of /proc/loadavg (its fourth field,
// "running/existing"), -1 when the text does not hold them.
int running_tasks(std::string_view loadavg) {
  int field = 0;
  std::size_t at = 0;
  while (field < 3 && at < loadavg.size()) {
    while (at < loadavg.size() && loadavg[at] == ' ') ++at;
    while (at < loadavg.size() && loadavg[at] != ' ') ++at;
    ++field;
  }
  while (at < loadavg.size() && loadavg[at] == ' ') ++at;
  int running = 0;
  const char* first = loadavg.data() + at;
  const char* last = loadavg.data() + loadavg.size();
  const auto [stop, error] = std::from_chars(first, last, running);
  if (field < 3 || error != std::errc() || stop == first || stop == last || *stop != '/') return -1;
  return running;
}

bool tasks_waiting() {
  char buffer[128];
  const int running = running_tasks(loadavg_text(buffer));
  return running > online_processors();
}

}  // namespace

int usable_processors() {
  static const int quota = quota_processors();  // the groups' files read once per process
  const int affinity = affinity_processors();
  return std::max(1, quota > 0 ? std::min(affinity, quota) : affinity);
}

int worker_pool::threads_free(int wanted) const {
  return threads_free_now(wanted, awake_.load(std::memory_order_relaxed));
}

int threads_free_of(std::string_view loadavg, int usable, int online, int wanted, int own) {
  if (wanted <= 1) return 1;
  const int running = running_tasks(loadavg);  // this thread too
  if (running < 0) return wanted;
  // The other tasks may run on any processor of the machine, those this process may not use too.
  const int free = std::min(usable, online - std::max(running - 1 - own, 0));
  return std::clamp(free, 1, wanted);
}

int threads_free_now(int wanted, int own) {
  if (wanted <= 1) return 1;
  char buffer[128];
  return threads_free_of(loadavg_text(buffer), usable_processors(), online_processors(), wanted,
                         own);
}

bool thread_count_given(const char* variable) {
  int value = 0;
  return read_thread_count(variable, value);
}

int thread_count_setting(const char* variable) {
  int value = 0;
  if (read_thread_count(variable, value)) return value;
  return std::min(usable_processors(), 256);
}

int thread_count_for_work(const char* variable, long long work, long long per_thread) {
  int value = 0;
  if (read_thread_count(variable, value)) return value;
  const long long filled = per_thread > 0 ? work / per_thread : work;
  if (filled <= 1) return 1;  // whatever the processors
  return static_cast<int>(std::min<long long>(filled, std::min(usable_processors(), 256)));
}

}  // namespace common
