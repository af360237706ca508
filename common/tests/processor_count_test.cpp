// The processors a process may use and those the machine has free: thread counts from the
// environment, the affinity and the CPU quota, and the running tasks of /proc/loadavg.
#include "common/processor_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace common {
namespace {

TEST(ProcessorCount, ThreadCountFromTheEnvironmentOrTheUsableProcessors) {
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

TEST(ProcessorCount, DefaultThreadsFollowTheWorkAndTheAffinity) {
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
TEST(ProcessorCount, ThreadsFreeFromTheRunningTasks) {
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

TEST(ProcessorCount, ThreadsFreeNowAreBetweenOneAndTheWantedCount) {
  EXPECT_EQ(threads_free_now(1), 1);
  for (int wanted : {2, 8, 300}) {
    const int free = threads_free_now(wanted);
    EXPECT_GE(free, 1) << wanted;
    EXPECT_LE(free, wanted) << wanted;
    // Every running task this process's own: the usable processors are free.
    EXPECT_EQ(threads_free_now(wanted, 1 << 20), std::min(wanted, usable_processors())) << wanted;
  }
}

TEST(ProcessorCount, ProcessorsOfACpuQuota) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"max 100000\n", 0},   {"200000 100000\n", 2}, {"150000 100000", 2},
      {"50000 100000", 1},    {"100000 100000", 1},    {"-1 100000", 0},
      {"", 0},                {"abc 100000", 0},       {"100000 0", 0}};
  for (const auto& [text, processors] : cases) EXPECT_EQ(processors_of_cpu_max(text), processors) << text;
}

}  // namespace
}  // namespace common
