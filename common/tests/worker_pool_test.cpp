// The worker pool: every share runs once per call, the calls can be repeated with more or fewer
// shares, and a failing share's exception reaches the caller (the lowest failing share's).
#include "common/worker_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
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

TEST(WorkerPool, ThreadsFreeNowAreBetweenOneAndTheWantedCount) {
  EXPECT_EQ(threads_free_now(1), 1);
  for (int wanted : {2, 8, 300}) {
    const int free = threads_free_now(wanted);
    EXPECT_GE(free, 1) << wanted;
    EXPECT_LE(free, wanted) << wanted;
    // Every running task this process's own: the usable processors are free.
    EXPECT_EQ(threads_free_now(wanted, 1 << 20), std::min(wanted, usable_processors())) << wanted;
  }
  worker_pool pool;
  EXPECT_EQ(pool.threads_free(1), 1);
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
