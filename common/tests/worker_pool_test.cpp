// The worker pool: every share runs once per call, the calls can be repeated with more or fewer
// shares, and a failing share's exception reaches the caller (the lowest failing share's); the
// threads of a run follow the processors free on the machine.
#include "common/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace common {
namespace {

TEST(WorkerPool, RunsEveryShareOncePerCallWhateverTheNumberOfShares) {
  worker_pool pool;
  for (int shares : {1, 4, 2, 8, 3}) {
    std::vector<int> runs(shares, 0);
    pool.run(shares, [&](int share) { ++runs[share]; });
    EXPECT_EQ(runs, std::vector<int>(shares, 1)) << shares << " shares";
  }
  EXPECT_EQ(pool.workers(), 7);
  // Fewer threads than shares: still every share once, on no more threads than given.
  std::vector<int> runs(6, 0);
  std::vector<std::thread::id> ran_on(6);
  pool.run(6, [&](int share) {
    ++runs[share];
    ran_on[share] = std::this_thread::get_id();
  }, 2);
  EXPECT_EQ(runs, std::vector<int>(6, 1));
  std::sort(ran_on.begin(), ran_on.end());
  EXPECT_LE(std::unique(ran_on.begin(), ran_on.end()) - ran_on.begin(), 2);
}

TEST(WorkerPool, RethrowsTheLowestFailingSharesException) {
  worker_pool pool;
  std::atomic<int> finished = 0;
  try {
    pool.run(6, [&](int share) {
      if (share == 2 || share == 4) throw std::runtime_error("share " + std::to_string(share));
      ++finished;
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "share 2");
  }
  EXPECT_EQ(finished, 4);
  // The pool is usable after a failure.
  int sum = 0;
  pool.run(1, [&](int share) { sum += share + 1; });
  EXPECT_EQ(sum, 1);
}

TEST(WorkerPool, ChunksRunOnceEachOnAnyNumberOfThreads) {
  worker_pool pool;
  for (const auto& [threads, chunks] : std::vector<std::pair<int, int>>{
           {1, 5}, {4, 4}, {3, 40}, {8, 3}, {2, 1000}, {8, 0}, {0, 2}}) {
    std::vector<std::atomic<int>> runs(chunks);
    pool.run_chunks(threads, chunks, [&](int chunk) { ++runs[chunk]; });
    for (int c = 0; c < chunks; ++c) EXPECT_EQ(runs[c], 1) << threads << " threads, chunk " << c;
  }
  // Repeated runs in quick succession, as the cycles of a refinement make them: each sees its
  // own chunks, and chunk results added in chunk order do not depend on the threads.
  for (int round = 0; round < 200; ++round) {
    std::vector<double> part(16);
    pool.run_chunks(1 + round % 8, 16, [&](int chunk) { part[chunk] = 0.1 * chunk + round; });
    double sum = 0.0, expected = 0.0;
    for (int c = 0; c < 16; ++c) {
      sum += part[c];
      expected += 0.1 * c + round;
    }
    ASSERT_EQ(sum, expected) << "round " << round;
  }
}

TEST(WorkerPool, RethrowsTheLowestFailingChunksExceptionAndTakesNoChunkAfterIt) {
  worker_pool pool;
  for (int threads : {1, 4}) {
    std::atomic<int> after = 0;
    try {
      pool.run_chunks(threads, 100, [&](int chunk) {
        if (chunk == 3 || chunk == 7) throw std::runtime_error("chunk " + std::to_string(chunk));
        if (chunk > 3 + threads + 8) ++after;  // well after the failure was seen
      });
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "chunk 3") << threads << " threads";
    }
    EXPECT_LT(after, 90) << threads << " threads";
    if (threads == 1) {
      EXPECT_EQ(after, 0);
    }
  }
}

// A run in two stages: every chunk of the second stage starts after every chunk of the first has
// finished, and sees what they wrote, on any number of threads; a failing first-stage chunk
// leaves the second stage unrun.
TEST(WorkerPool, SecondStageChunksSeeEveryFirstStageChunk) {
  worker_pool pool;
  for (const auto& [threads, first, chunks] : std::vector<std::array<int, 3>>{
           {1, 5, 8}, {2, 7, 9}, {4, 13, 17}, {8, 32, 40}, {8, 3, 4}, {3, 6, 6}, {3, 0, 4}}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> written(first);
      std::vector<int> seen(chunks - first, -1);
      std::atomic<int> second_runs = 0;
      pool.run_chunks_in_stages(threads, first, chunks, [&](int chunk) {
        if (chunk < first) {
          // Later chunks of the first stage finish last, some after a pause.
          if ((chunk + round) % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          written[chunk].store(chunk + 1, std::memory_order_relaxed);
          return;
        }
        ++second_runs;
        int sum = 0;
        for (int c = 0; c < first; ++c) sum += written[c].load(std::memory_order_relaxed);
        seen[chunk - first] = sum;
      });
      ASSERT_EQ(second_runs, chunks - first) << threads << " threads, round " << round;
      EXPECT_EQ(seen, std::vector<int>(chunks - first, first * (first + 1) / 2))
          << threads << " threads, " << first << " + " << chunks - first << " chunks, round " << round;
    }
  }
  for (int threads : {1, 4}) {
    std::atomic<int> second_runs = 0;
    try {
      pool.run_chunks_in_stages(threads, 6, 10, [&](int chunk) {
        if (chunk == 2) throw std::runtime_error("chunk 2");
        if (chunk >= 6) ++second_runs;
      });
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "chunk 2") << threads << " threads";
    }
    EXPECT_EQ(second_runs, 0) << threads << " threads";
  }
}

TEST(WorkerPool, ThreadCountFromTheEnvironmentOrTheUsableProcessors) {
  const char* name = "WORKER_POOL_TEST_THREADS";
  ::setenv(name, "3", 1);
  EXPECT_EQ(thread_count_setting(name), 3);
  EXPECT_TRUE(thread_count_given(name));
  // A given count holds whatever the work.
  EXPECT_EQ(thread_count_for_work(name, 0, 1000), 3);
  for (const char* ignored : {"0", "-2", "abc", "3x", "", "1000"}) {
    ::setenv(name, ignored, 1);
    EXPECT_FALSE(thread_count_given(name)) << ignored;
    EXPECT_EQ(thread_count_setting(name), std::min(usable_processors(), 256)) << ignored;
  }
  ::unsetenv(name);
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  EXPECT_LE(usable_processors(), CPU_COUNT(&set));
  EXPECT_GE(usable_processors(), 1);
}

TEST(WorkerPool, DefaultThreadsFollowTheWorkAndTheAffinity) {
  const char* name = "WORKER_POOL_TEST_UNSET";
  ::unsetenv(name);
  const int processors = usable_processors();
  EXPECT_EQ(thread_count_for_work(name, 0, 1000), 1);
  EXPECT_EQ(thread_count_for_work(name, 1999, 1000), 1);  // too small for a second thread
  EXPECT_EQ(thread_count_for_work(name, 2000, 1000), std::min(2, processors));
  EXPECT_EQ(thread_count_for_work(name, 1000000000, 1000), std::min(processors, 256));
  // A process allowed one processor runs on one thread whatever the work.
  cpu_set_t before, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  EXPECT_EQ(usable_processors(), 1);
  EXPECT_EQ(thread_count_for_work(name, 1000000000, 1000), 1);
  EXPECT_EQ(thread_count_setting(name), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
}

// The running tasks of /proc/loadavg's fourth field ("running/existing") count this thread and
// `own` others of the process as not taking a processor.
TEST(WorkerPool, ThreadsFreeFromTheRunningTasks) {
  struct free_case {
    const char* loadavg;
    int usable, online, wanted, own, free;
  };
  const std::vector<free_case> cases = {
      {"0.50 0.40 0.30 1/180 4242\n", 8, 8, 8, 0, 8},   // this thread alone: all free
      {"0.50 0.40 0.30 3/180 4242\n", 8, 8, 8, 0, 6},   // two other tasks running
      {"7.90 6.00 5.00 9/180 4242\n", 8, 8, 8, 0, 1},   // every processor taken: this thread only
      {"7.90 6.00 5.00 30/180 4242\n", 8, 8, 4, 0, 1},  // more tasks than processors
      {"7.90 6.00 5.00 8/180 4242\n", 8, 8, 8, 7, 8},   // the others are this process's workers
      {"7.90 6.00 5.00 8/180 4242\n", 8, 8, 8, 3, 4},
      {"0.10 0.10 0.10 1/180 4242\n", 2, 8, 8, 0, 2},   // no more than the usable processors
      {"0.10 0.10 0.10 1/180 4242\n", 8, 8, 1, 0, 1},
      // Five of eight processors usable, three tasks running elsewhere: the five are free.
      {"3.00 3.00 3.00 4/180 4242\n", 5, 8, 5, 0, 5},
      {"5.00 5.00 5.00 6/180 4242\n", 5, 8, 5, 0, 3},
      // Unreadable: the wanted count.
      {"", 8, 8, 6, 0, 6}, {"0.10 0.10 0.10", 8, 8, 6, 0, 6},
      {"0.10 0.10 0.10 x/180 1", 8, 8, 6, 0, 6}, {"0.10 0.10 0.10 3", 8, 8, 6, 0, 6}};
  for (const free_case& c : cases)
    EXPECT_EQ(threads_free_of(c.loadavg, c.usable, c.online, c.wanted, c.own), c.free)
        << "'" << c.loadavg << "' usable " << c.usable << " of " << c.online << ", wanted "
        << c.wanted << " own " << c.own;
}

// A machine seen full is trusted with threads again only once it has stayed short of full for a
// whole window; a count that falls is granted at once.
TEST(WorkerPool, SteadyFreeCountTrustsAMachineSeenFullOnlyAfterAWindow) {
  using ms = std::chrono::milliseconds;
  struct look_case {
    const char* what;
    std::vector<std::pair<int, int>> looks;  // (milliseconds, free) in time order
    std::vector<int> granted;
    int spared;  // looks that full_for_now spares
  };
  const std::vector<look_case> cases = {
      {"idle from the start: the first window has none before it",
       {{0, 8}, {1, 7}, {4, 6}, {5, 8}},
       {8, 7, 6, 8},
       0},
      {"full, then free for a moment",
       {{0, 1}, {1, 1}, {2, 7}, {3, 7}, {4, 1}, {5, 1}},
       {1, 1, 1, 1, 1, 1},
       3},
      {"free from 4 ms on: granted once a window and the one before saw it short of full",
       {{0, 1}, {3, 1}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {9, 6}, {10, 5}},
       {1, 1, 1, 1, 1, 1, 6, 5},
       2},
      {"one look finds it full", {{0, 8}, {1, 1}, {2, 8}, {4, 8}, {7, 8}}, {8, 1, 1, 1, 8}, 1},
      {"a fall is granted at once", {{0, 8}, {1, 2}, {2, 8}}, {8, 2, 8}, 0},
      {"a long gap: the last window seen still counts",
       {{0, 1}, {100, 8}, {104, 8}},
       {1, 1, 8},
       0},
      {"never below one", {{0, 0}, {1, -3}, {4, 0}}, {1, 1, 1}, 1}};
  for (const look_case& c : cases) {
    steady_free_count count(ms(3));
    // The same looks, sparing each that full_for_now says cannot change a grant.
    steady_free_count sparing(ms(3));
    const auto start = steady_free_count::clock::time_point{} + std::chrono::hours(1);
    std::vector<int> granted, granted_sparing;
    int spared = 0;
    for (const auto& [at, free] : c.looks) {
      const auto now = start + ms(at);
      granted.push_back(count.look(free, now));
      const bool spare = sparing.full_for_now(now);
      spared += spare ? 1 : 0;
      granted_sparing.push_back(spare ? 1 : sparing.look(free, now));
    }
    EXPECT_EQ(granted, c.granted) << c.what;
    EXPECT_EQ(granted_sparing, c.granted) << c.what << " (sparing looks)";
    EXPECT_EQ(spared, c.spared) << c.what;
  }
}

// Workers started together, each while the pool still adds the next: every one finds its own
// wake word (a new thread that looked it up in the growing table read freed memory).
TEST(WorkerPool, WorkersStartedTogetherEachFindTheirWakeWord) {
  for (int pool_number = 0; pool_number < 200; ++pool_number) {
    worker_pool pool;
    std::atomic<int> ran = 0;
    pool.run_chunks(24, 48, [&](int) { ++ran; });
    ASSERT_EQ(ran, 48) << "pool " << pool_number;
  }
}

TEST(WorkerPool, ThreadsFreeNowAreBetweenOneAndTheWantedCount) {
  EXPECT_EQ(threads_free_now(1), 1);
  for (int wanted : {2, 8, 300}) {
    const int free = threads_free_now(wanted);
    EXPECT_GE(free, 1) << wanted;
    EXPECT_LE(free, wanted) << wanted;
    // Every running task this process's own: the usable processors are free.
    EXPECT_EQ(threads_free_now(wanted, 1 << 20), std::min(wanted, usable_processors())) << wanted;
  }
}

TEST(WorkerPool, ProcessorsOfACpuQuota) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"max 100000\n", 0},   {"200000 100000\n", 2}, {"150000 100000", 2},
      {"50000 100000", 1},    {"100000 100000", 1},    {"-1 100000", 0},
      {"", 0},                {"abc 100000", 0},       {"100000 0", 0}};
  for (const auto& [text, processors] : cases) EXPECT_EQ(processors_of_cpu_max(text), processors) << text;
}

}  // namespace
}  // namespace common
