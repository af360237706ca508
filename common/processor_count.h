// How many processors a process may use and how many the machine has free: the CPU quota of its
// control groups, its affinity, the processors online, the running tasks of /proc/loadavg, and
// thread counts given in environment variables.
#pragma once

#include <string>
#include <string_view>

namespace common {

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

// Whether more tasks run or wait to run than the machine has processors online (/proc/loadavg;
// false when it cannot be read). One system call: cheap enough for a thread that watches.
bool tasks_waiting();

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
