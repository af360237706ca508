// A fixed set of worker threads that share out the pieces of a job. run_chunks(threads, chunks,
// task) calls task(0) .. task(chunks - 1), each once, on the calling thread and up to threads - 1
// workers, each piece taken by whichever thread is free next, and returns when all are done.
// Which thread runs a chunk never changes what the chunk computes, so a caller that gives each
// chunk its own results and adds them in chunk order gets the same result every time.
// run(shares, task) is run_chunks(shares, shares, task).
//
// The caller takes chunks itself and waits only for the chunks that are running: a worker that
// the machine has not yet given a core to when the chunks run out sits the run out, so a busy
// machine never holds a run up for a thread that has nothing left to do. A run wakes only the
// workers it uses, each on a word of its own, the woken workers waking further ones. Between
// runs the workers (and the caller, for the last chunks) watch for up to half a millisecond,
// longer than the gaps between the runs of a cycle, and then sleep on a futex until they are
// woken. They watch only while the machine had a processor free for every thread of the last
// run, and stop as soon as a task of the machine waits for a processor (/proc/loadavg): watching
// costs nothing on an idle machine, and a sleeping thread takes no core from the other jobs.
//
// threads_now(wanted) gives the threads for a run whose threads the caller did not set: those the
// machine has processors free for at the moment, unless a look in the last tenth of a second or
// so found it full (steady_free_count). On a machine that other jobs keep busy, a processor free
// at one look is most often one whose job has paused for a moment and is about to take it back; a
// worker given a chunk there loses its processor in the middle of it and holds the whole run up
// for the other job's time slice, many times what the run takes. So a machine seen full is
// believed to have processors to spare only once it has stayed short of full for a whole window
// (kSteadyWindow). How many threads run the chunks never changes what they compute: the caller
// cuts its work into chunks by the work alone.
//
// Both looks at the machine are measured to pay: in a batch of eight refinement jobs on eight
// cores, runs on every usable processor without them made the batch some 40 % slower than one
// thread each, and watching threads that do not stop when a task waits, some 75 %. Runs judged
// afterwards by how long they took (one thread for a while after a run whose threads did not pay
// or held it up) made no measurable difference once the looks were there, and are not kept.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace common {

// The free processors worth using, from the counts seen at successive looks: those free at this
// look, but one alone while a look in the window of time this look falls in, or in the window
// before it, found none free besides the calling thread's (the machine full). A machine that was
// full is trusted again only once it has stayed short of full for a whole window; a count that
// falls is granted at once. The first window has no window before it. A window begins at the
// first look past the end of the last one, however long after it.
class steady_free_count {
 public:
  using clock = std::chrono::steady_clock;
  explicit steady_free_count(clock::duration window) : window_(window) {}
  // The count to grant (at least 1) when `free` processors are free at `now`.
  int look(int free, clock::time_point now);
  // Whether a look at `now` would grant one alone and leave every later grant as it is, whatever
  // it found: a look of the window it falls in has found the machine full. Such a look can be
  // spared.
  bool full_for_now(clock::time_point now) const {
    return started_ && full_now_ && now - window_start_ < window_;
  }

 private:
  clock::duration window_;
  clock::time_point window_start_{};
  bool started_ = false;
  bool full_before_ = false;  // whether a look of the window before found the machine full
  bool full_now_ = false;     // whether a look of this window has
};

// The threads of a run, as threads_now or a caller that sets the count gives them.
struct run_ticket {
  constexpr run_ticket(int count) : threads(count) {}
  int threads = 1;
};

class worker_pool {
 public:
  worker_pool() = default;
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;
  ~worker_pool();

  // Runs every chunk; an exception thrown by a chunk is rethrown here (the lowest failing
  // chunk's), and once a chunk has failed no further chunk is started.
  void run_chunks(run_ticket ticket, int chunks, const std::function<void(int)>& task);
  // run_chunks in two stages on the threads of one run: chunks first_stage .. chunks - 1 start
  // only once chunks 0 .. first_stage - 1 have all finished (and see what they wrote); a thread
  // that comes to the second stage early waits for the first. One start of the threads serves
  // both stages.
  void run_chunks_in_stages(run_ticket ticket, int first_stage, int chunks,
                            const std::function<void(int)>& task);
  // Runs task(0..shares-1) on the ticket's threads (0: each share on a thread of its own where the
  // shares are few enough); every share runs even when another fails (the lowest failing share's
  // exception is rethrown).
  void run(int shares, const std::function<void(int)>& task, run_ticket ticket = 0);
  int workers() const { return static_cast<int>(threads_.size()); }
  // How long a machine seen full must stay short of full before threads_now uses its processors.
  // A tenth of a second: in a batch of jobs, the processors that a job leaves free while it waits
  // for its files, or as it ends, are soon needed again by the jobs still running (on a virtual
  // machine, whose processors share the host's cores, at once), and threads that take them slow
  // those jobs by more than they speed up their own; with a window of 10 ms they made such a batch
  // some 2 % slower than one thread each.
  static constexpr std::chrono::milliseconds kSteadyWindow{100};
  // The ticket of the next run of at most `wanted` threads: the free processors as
  // steady_free_count grants them.
  run_ticket threads_now(int wanted);

 private:
  struct wake_word {
    alignas(64) std::atomic<int> value{0};
  };
  void start(run_ticket ticket, int chunks, const std::function<void(int)>& task,
             bool stop_on_failure, int first_stage);
  // Of `wanted` threads, those the machine has processors free for at the moment (at least 1),
  // this pool's own workers that are still watching for work not counted as busy.
  int threads_free(int wanted) const;
  void take_chunks();
  void work(int index, std::atomic<int>& wake);  // worker `index`, woken through `wake`
  void wake_workers(int first, int last);  // those of the open run among first .. last

  std::vector<std::jthread> threads_;
  std::vector<std::unique_ptr<wake_word>> wake_;  // by worker index - 1
  // Of the current run (written before round_ opens it, read by a worker that has entered it).
  const std::function<void(int)>* task_ = nullptr;
  int threads_wanted_ = 0;  // workers with an index at or above it sit the run out
  int chunks_ = 0;
  int stage_ = 0;  // the chunks of the first stage (all of them in a run of one stage)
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
  std::atomic<bool> watch_{true};  // whether waiting threads watch before they sleep
  steady_free_count steady_free_{kSteadyWindow};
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
// processors of the machine less the tasks that are running besides the calling thread and `own`
// others of this process (from /proc/loadavg), no more than the usable processors; `wanted` when
// that cannot be read.
int threads_free_now(int wanted, int own = 0);

// threads_free_now from the text of /proc/loadavg, the usable processors and those online;
// `wanted` when the text does not hold the running tasks.
int threads_free_of(std::string_view loadavg, int usable, int online, int wanted, int own);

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
