// The worker pool: every share runs once per call, the calls can be repeated with more or fewer
// shares, and a failing share's exception reaches the caller (the lowest failing share's).
#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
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

TEST(WorkerPool, ThreadCountFromTheEnvironmentOrTheCores) {
  const char* name = "WORKER_POOL_TEST_THREADS";
  ::setenv(name, "3", 1);
  EXPECT_EQ(thread_count_setting(name), 3);
  for (const char* ignored : {"0", "-2", "abc", "3x", "", "1000"}) {
    ::setenv(name, ignored, 1);
    EXPECT_GE(thread_count_setting(name), 1) << ignored;
    EXPECT_EQ(thread_count_setting(name), thread_count_setting("WORKER_POOL_TEST_UNSET")) << ignored;
  }
  ::unsetenv(name);
}

}  // namespace
}  // namespace common
