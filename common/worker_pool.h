// A fixed set of worker threads that share out the pieces of a job. run_chunks(ticket, chunks,
// task) calls task(0) .. task(chunks - 1), each once, on the calling thread and up to the
// ticket's threads less one workers, each piece taken by whichever thread is free next, and
// returns when all are done. Which thread runs a chunk never changes what the chunk computes, so a
// caller that gives each chunk its own results and adds them in chunk order gets the same result
// every time. run(shares, task, ticket) runs every share even when another fails.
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
// A run's threads come on a ticket (run_ticket) that the pool gives: ticket(threads, count_set)
// gives a count that the user set as it is, and otherwise the threads the machine has processors
// free for at the moment, unless a look in the last tenth of a second or so found it full
// (steady_free_count). On a machine that other jobs keep busy, a processor free at one look is
// most often one whose job has paused for a moment and is about to take it back; a worker given a
// chunk there loses its processor in the middle of it and holds the whole run up for the other
// job's time slice, many times what the run takes. So a machine seen full is believed to have
// processors to spare only once it has stayed short of full for a whole window (kSteadyWindow).
// How many threads run the chunks never changes what they compute: the caller cuts its work into
// chunks by the work alone.
//
// Both looks at the machine are measured to pay: in a batch of eight refinement jobs on eight
// cores, runs on every usable processor without them made the batch some 40 % slower than one
// thread each, and watching threads that do not stop when a task waits, some 75 %.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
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

// The threads of a run (at least 1): worker_pool::ticket gives them, or one() a run on the calling
// thread alone.
class run_ticket {
 public:
  static constexpr run_ticket one() { return run_ticket(1); }
  constexpr int threads() const { return threads_; }

 private:
  friend class worker_pool;
  constexpr explicit run_ticket(int count) : threads_(count < 1 ? 1 : count) {}
  int threads_;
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
  // Runs task(0..shares-1) on the ticket's threads; every share runs even when another fails (the
  // lowest failing share's exception is rethrown).
  void run(int shares, const std::function<void(int)>& task, run_ticket ticket);
  // The ticket of a run of at most `threads` threads: all of them when `count_set` (a count that
  // the user set holds whatever the machine's load), otherwise those the machine has processors
  // free for at the moment, as steady_free_count grants them.
  run_ticket ticket(int threads, bool count_set);
  // How long a machine seen full must stay short of full before a ticket uses its processors.
  // A tenth of a second: in a batch of jobs, the processors that a job leaves free while it waits
  // for its files, or as it ends, are soon needed again by the jobs still running (on a virtual
  // machine, whose processors share the host's cores, at once), and threads that take them slow
  // those jobs by more than they speed up their own; with a window of 10 ms they made such a batch
  // some 2 % slower than one thread each.
  static constexpr std::chrono::milliseconds kSteadyWindow{100};

 private:
  // The ticket of the next run of at most `wanted` threads: the free processors as
  // steady_free_count grants them.
  run_ticket threads_now(int wanted);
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

}  // namespace common
