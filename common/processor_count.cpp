// The processors a process may use and those the machine has free (see processor_count.h).
#include "common/processor_count.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace common {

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

}  // namespace

bool tasks_waiting() {
  char buffer[128];
  const int running = running_tasks(loadavg_text(buffer));
  return running > online_processors();
}

int usable_processors() {
  static const int quota = quota_processors();  // the groups' files read once per process
  const int affinity = affinity_processors();
  return std::max(1, quota > 0 ? std::min(affinity, quota) : affinity);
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
