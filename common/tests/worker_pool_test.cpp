// The worker pool: every share runs once per call, the calls can be repeated with more or fewer
// shares, and a failing share's exception reaches the caller (the lowest failing share's); a
// machine seen full is trusted with threads again only after a while.
#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace common {
namespace {

// A run's threads come only from the pool's ticket or one(): no count converts into a ticket.
static_assert(!std::is_constructible_v<run_ticket, int>);
static_assert(!std::is_convertible_v<int, run_ticket>);

TEST(WorkerPool, RunsEveryShareOncePerCallWhateverTheNumberOfShares) {
  worker_pool pool;
  for (int shares : {1, 4, 2, 8, 3}) {
    std::vector<int> runs(shares, 0);
    pool.run(shares, [&](int share) { ++runs[share]; }, pool.ticket(shares, true));
    EXPECT_EQ(runs, std::vector<int>(shares, 1)) << shares << " shares";
  }
  // Fewer threads than shares: still every share once, on no more threads than given.
  std::vector<int> runs(6, 0);
  std::vector<std::thread::id> ran_on(6);
  pool.run(6, [&](int share) {
    ++runs[share];
    ran_on[share] = std::this_thread::get_id();
  }, pool.ticket(2, true));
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
    }, pool.ticket(6, true));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "share 2");
  }
  EXPECT_EQ(finished, 4);
  // The pool is usable after a failure.
  int sum = 0;
  pool.run(1, [&](int share) { sum += share + 1; }, run_ticket::one());
  EXPECT_EQ(sum, 1);
}

TEST(WorkerPool, ChunksRunOnceEachOnAnyNumberOfThreads) {
  worker_pool pool;
  for (const auto& [threads, chunks] : std::vector<std::pair<int, int>>{
           {1, 5}, {4, 4}, {3, 40}, {8, 3}, {2, 1000}, {8, 0}, {0, 2}}) {
    std::vector<std::atomic<int>> runs(chunks);
    pool.run_chunks(pool.ticket(threads, true), chunks, [&](int chunk) { ++runs[chunk]; });
    for (int c = 0; c < chunks; ++c) EXPECT_EQ(runs[c], 1) << threads << " threads, chunk " << c;
  }
  // Repeated runs in quick succession, as the cycles of a refinement make them: each sees its
  // own chunks, and chunk results added in chunk order do not depend on the threads.
  for (int round = 0; round < 200; ++round) {
    std::vector<double> part(16);
    pool.run_chunks(pool.ticket(1 + round % 8, true), 16, [&](int chunk) { part[chunk] = 0.1 * chunk + round; });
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
      pool.run_chunks(pool.ticket(threads, true), 100, [&](int chunk) {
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
      pool.run_chunks_in_stages(pool.ticket(threads, true), first, chunks, [&](int chunk) {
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
      pool.run_chunks_in_stages(pool.ticket(threads, true), 6, 10, [&](int chunk) {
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
    pool.run_chunks(pool.ticket(24, true), 48, [&](int) { ++ran; });
    ASSERT_EQ(ran, 48) << "pool " << pool_number;
  }
}

}  // namespace
}  // namespace common
