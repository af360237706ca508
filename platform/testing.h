// Test support: a fresh scratch folder per test, so tests that write files can run in parallel.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/program_main.h"

namespace platform {

// Sets an environment variable for the programs' routines (and the programs they start) to read.
inline void set_environment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace platform

namespace platform::testing {

// Creates <current folder>/<suite>.<test>/ (emptied first) and makes it the current folder for
// the lifetime of the object.
class ScratchFolder {
 public:
  ScratchFolder() : previous_(std::filesystem::current_path()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = previous_ / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string path() const { return path_.string() + "/"; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Saves the environment variables named and puts them back (set or unset as they were) when it
// goes, so a test may change them freely.
class SavedEnvironment {
 public:
  explicit SavedEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
    }
  }
  ~SavedEnvironment() {
    for (const Variable& v : saved_) {
      if (v.was_set)
        ::setenv(v.name.c_str(), v.value.c_str(), 1);
      else
        ::unsetenv(v.name.c_str());
    }
  }
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;
  // The value the variable had (empty when it was unset).
  std::string value(const std::string& name) const {
    for (const Variable& v : saved_)
      if (v.name == name) return v.value;
    return {};
  }

 private:
  struct Variable {
    std::string name;
    bool was_set;
    std::string value;
  };
  std::vector<Variable> saved_;
};

// A FIFO made at `path` whose reader leaves early: its read end is open from the start, so that a
// writer finds a reader; once the first bytes arrive it reads a few and closes. A writer with more
// than the pipe holds (made as small as the system allows: a page) to write then finds the reader
// gone. Without a byte in a minute the reader leaves all the same.
class FifoReaderThatLeaves {
 public:
  explicit FifoReaderThatLeaves(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) == 0)
      fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    capacity_ = fd_ >= 0 ? ::fcntl(fd_, F_SETPIPE_SZ, 4096) : -1;
    reader_ = std::thread([this] {
      pollfd arrival{fd_, POLLIN, 0};
      char few[10];
      if (fd_ >= 0 && ::poll(&arrival, 1, 60000) == 1) read_ = ::read(fd_, few, sizeof few);
      if (fd_ >= 0) ::close(fd_);
    });
  }
  ~FifoReaderThatLeaves() { left(); }
  FifoReaderThatLeaves(const FifoReaderThatLeaves&) = delete;
  FifoReaderThatLeaves& operator=(const FifoReaderThatLeaves&) = delete;
  // The FIFO was made and its read end opened.
  bool ready() const { return fd_ >= 0; }
  // What the pipe holds, in bytes.
  long capacity() const { return capacity_; }
  // Waits until the reader has left: the number of bytes it read (-1 for none).
  long left() {
    if (reader_.joinable()) reader_.join();
    return read_;
  }

 private:
  int fd_ = -1;
  long capacity_ = -1;
  long read_ = -1;
  std::thread reader_;
};

// A FIFO made at `path` and read as `cat` reads it: its read end is open from the start, so that
// a writer finds a reader, and it reads until its first writer has closed it (or until a minute
// has passed without a byte), then leaves.
class FifoReaderToTheEnd {
 public:
  explicit FifoReaderToTheEnd(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) == 0)
      fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    reader_ = std::thread([this] {
      pollfd arrival{fd_, POLLIN, 0};
      char piece[4096];
      while (fd_ >= 0 && ::poll(&arrival, 1, 60000) == 1) {
        const ssize_t got = ::read(fd_, piece, sizeof piece);
        if (got > 0)
          text_.append(piece, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EAGAIN)
          break;
      }
      if (fd_ >= 0) ::close(fd_);
    });
  }
  ~FifoReaderToTheEnd() { text(); }
  FifoReaderToTheEnd(const FifoReaderToTheEnd&) = delete;
  FifoReaderToTheEnd& operator=(const FifoReaderToTheEnd&) = delete;
  // The FIFO was made and its read end opened.
  bool ready() const { return fd_ >= 0; }
  // Waits until the reader has left: what it read.
  const std::string& text() {
    if (reader_.joinable()) reader_.join();
    return text_;
  }

 private:
  int fd_ = -1;
  std::string text_;
  std::thread reader_;
};

// What may stand at the name of a rewrite's temporary file, put there by anyone who may write the
// folder, and what must come of it.
enum class Planted {
  link,           // to a file of the user's, which must stay as it was (text and permissions)
  dangling_link,  // to a name where no file must appear
  fifo,           // read by a program, so that a writer that opened it would not wait
  folder,         // which no rewrite can remove
};

inline const char* planted_name(Planted what) {
  switch (what) {
    case Planted::link: return "a link";
    case Planted::dangling_link: return "a dangling link";
    case Planted::fifo: return "a FIFO";
    case Planted::folder: return "a folder";
  }
  return "";
}

// Plants one of those at `path`: the link leads to `path` + ".victim", a file of the user's (mode
// 0600), the dangling link to `path` + ".nowhere". A FIFO's reader takes whatever arrives until the
// object goes.
class PlantedAtName {
 public:
  static constexpr const char* kVictimText = "a file of the user's\n";

  PlantedAtName(Planted what, const std::string& path)
      : what_(what), victim_(path + ".victim"), nowhere_(path + ".nowhere") {
    namespace fs = std::filesystem;
    const std::string victim_name = fs::path(victim_).filename().string();
    switch (what) {
      case Planted::link:
        std::ofstream(victim_) << kVictimText;
        fs::permissions(victim_, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_symlink(victim_name, path);
        break;
      case Planted::dangling_link:
        fs::create_symlink(fs::path(nowhere_).filename(), path);
        break;
      case Planted::fifo:
        if (::mkfifo(path.c_str(), 0600) == 0)
          fifo_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fifo_ >= 0 && ::pipe(stop_) == 0)
          reader_ = std::thread([this] {
            pollfd ends[2] = {{fifo_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            char piece[4096];
            while (::poll(ends, 2, -1) > 0 && (ends[1].revents & POLLIN) == 0) {
              if ((ends[0].revents & POLLIN) != 0 && ::read(fifo_, piece, sizeof piece) > 0)
                continue;
              ::usleep(1000);  // a writer has closed it: nothing more comes before the stop
            }
          });
        break;
      case Planted::folder:
        fs::create_directory(path);
        break;
    }
  }
  ~PlantedAtName() {
    if (reader_.joinable()) {
      const char stop = 's';
      if (::write(stop_[1], &stop, 1) == 1) reader_.join();
      else reader_.detach();
    }
    for (int fd : {fifo_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  PlantedAtName(const PlantedAtName&) = delete;
  PlantedAtName& operator=(const PlantedAtName&) = delete;

  // Planted as asked (a FIFO with its reader).
  bool ready() const { return what_ != Planted::fifo || reader_.joinable(); }
  // What a writer did through the name: empty when the user's file is as it was and nothing
  // appeared where the dangling link leads.
  std::string harm() const {
    namespace fs = std::filesystem;
    std::string harm;
    if (what_ == Planted::link) {
      std::ifstream in(victim_);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text != kVictimText) harm += "the user's file now holds \"" + text + "\"; ";
      std::error_code ec;
      if (fs::status(victim_, ec).permissions() != (fs::perms::owner_read | fs::perms::owner_write))
        harm += "the user's file changed its permissions; ";
    }
    std::error_code ec;
    if (what_ == Planted::dangling_link && fs::exists(fs::symlink_status(nowhere_, ec)))
      harm += "a file appeared where the dangling link leads; ";
    return harm;
  }

 private:
  Planted what_;
  std::string victim_, nowhere_;
  int fifo_ = -1;
  int stop_[2] = {-1, -1};
  std::thread reader_;
};

// How a program run under a file-size limit ended.
struct LimitedRun {
  int status = -1;     // its exit status, or 128 plus the signal that ended it (a shell's "$?":
                       // 153 for SIGXFSZ), or -1 when it could not be started
  std::string output;  // what it wrote to its standard output
};

// Runs a program (argv[0] its path) in the current folder and waits for its end, as run_program
// does, but with its files unable to grow beyond `bytes` (`ulimit -f`) and with SIGXFSZ and
// SIGPIPE at their defaults, as from a shell: a program that let the system end it for a write
// would die of it. Its standard output comes through a pipe, which no limit cuts; its standard
// input is empty. `permissions_apply`: run by root, it runs without the rights by which root
// reads and writes any file and folder, so that a folder without write permission is read-only
// to it as to any user; status 126 when they cannot be given up.
inline LimitedRun run_with_file_size_limit(const std::vector<std::string>& argv, rlim_t bytes,
                                           bool permissions_apply = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  LimitedRun run;
  int out[2];
  if (::pipe(out) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{bytes, bytes};
    ::signal(SIGXFSZ, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    const int nothing = ::open("/dev/null", O_RDONLY);  // a line asked for is an empty one
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    if (permissions_apply && ::geteuid() == 0)
      for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if (::prctl(PR_CAPBSET_DROP, right, 0, 0, 0) != 0) ::_exit(126);
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char piece[4096];
  for (ssize_t got; child > 0 && (got = ::read(out[0], piece, sizeof piece)) != 0;) {
    if (got > 0)
      run.output.append(piece, static_cast<std::size_t>(got));
    else if (errno != EINTR)
      break;
  }
  ::close(out[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return run;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
  return run;
}

// Runs `call` in a child process, which the test may kill on its way (SIGKILL, as a user ends a
// program); true when it was so ended, false when it ran to its end.
template <class Call>
bool killed_in_child(Call&& call) {
  const pid_t child = ::fork();
  if (child == 0) {
    call();
    ::_exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}

// Runs `call`, which gives a text, in a child process, after `prepare` there: the text, or nothing
// when the child did not end normally (or `prepare` gave false).
template <class Prepare, class Call>
std::optional<std::string> text_from_child(Prepare&& prepare, Call&& call) {
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    if (!prepare()) ::_exit(1);
    try {
      const std::string text = call();
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t wrote = ::write(ends[1], text.data() + at, text.size() - at);
        if (wrote <= 0) ::_exit(1);
        at += static_cast<std::size_t>(wrote);
      }
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string text;
  char piece[4096];
  for (ssize_t got; child > 0 && (got = ::read(ends[0], piece, sizeof piece)) != 0;) {
    if (got > 0)
      text.append(piece, static_cast<std::size_t>(got));
    else if (errno != EINTR)
      break;
  }
  ::close(ends[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

// Runs `call`, which gives a text, in a child process whose files cannot grow beyond `bytes`, and
// which lets refused writes fail as the programs do (platform::fail_refused_writes): a write past
// that size fails (EFBIG) as it would on a disk that takes no more. The text the call gave, or
// nothing when the child did not end normally.
template <class Call>
std::optional<std::string> in_child_with_file_size_limit(rlim_t bytes, Call&& call) {
  return text_from_child(
      [bytes] {
        const rlimit limit{bytes, bytes};
        platform::fail_refused_writes();
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      std::forward<Call>(call));
}

// Runs `call`, which gives a text, in a child process that the system ends after `seconds`: the
// text, or nothing when the child did not end normally in time (a wait for a FIFO, a run that
// reads a huge file whole), so that a test fails rather than hangs.
template <class Call>
std::optional<std::string> in_child_within(unsigned seconds, Call&& call) {
  return text_from_child(
      [seconds] {
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        return true;
      },
      std::forward<Call>(call));
}

// The most RAM of the process, in KiB, since the system last reset it (Linux: VmHWM).
inline long peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The RAM that the call took at its most beyond what the process held when it began, in KiB;
// nothing where the system cannot start the count afresh.
template <class Call>
std::optional<long> peak_growth_kib(Call&& call) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    if (!(reset << "5" << std::flush)) return std::nullopt;
  }
  const long before = peak_resident_kib();
  if (before < 0) return std::nullopt;
  call();
  return peak_resident_kib() - before;
}

// Standard output that does something when a text first passes through it, and passes what it
// is given on to `also` (when given; else keeps nothing): with the main window's lines echoed
// there, " => START Date:" passes once a run has opened its control file, long before it rewrites
// that file.
class OutputThatActsOn : public std::streambuf {
 public:
  OutputThatActsOn(std::string text, std::function<void()> act, std::streambuf* also = nullptr)
      : text_(std::move(text)), act_(std::move(act)), also_(also) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (also_ != nullptr && traits_type::eq_int_type(also_->sputc(traits_type::to_char_type(c)),
                                                     traits_type::eof()))
      return traits_type::eof();
    if (!act_) return c;
    seen_.push_back(traits_type::to_char_type(c));
    if (seen_.ends_with(text_)) std::exchange(act_, nullptr)();
    if (seen_.size() > 4 * text_.size()) seen_.erase(0, seen_.size() - text_.size());
    return c;
  }
  int sync() override { return also_ != nullptr ? also_->pubsync() : 0; }

 private:
  std::string text_, seen_;
  std::function<void()> act_;
  std::streambuf* also_;
};

// The opens of a file and the reads of its text, watched (inotify) from now on, each open counted
// apart: its closes are watched too, so that no two opens that come one after the other are told
// as one event. Reads that come one after the other within an open are told as one.
class OpensWatched {
 public:
  explicit OpensWatched(const std::string& path)
      : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (watch_ >= 0 &&
        ::inotify_add_watch(watch_, path.c_str(), IN_OPEN | IN_CLOSE | IN_ACCESS) < 0) {
      ::close(watch_);
      watch_ = -1;
    }
  }
  OpensWatched(const OpensWatched&) = delete;
  OpensWatched& operator=(const OpensWatched&) = delete;
  ~OpensWatched() {
    if (watch_ >= 0) ::close(watch_);
  }
  bool watching() const { return watch_ >= 0; }
  // The opens since the watch began, or since the last call.
  int opens() {
    take_events();
    return std::exchange(opens_, 0);
  }
  // The reads since the watch began, or since the last call.
  int reads() {
    take_events();
    return std::exchange(reads_, 0);
  }

 private:
  void take_events() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; watch_ >= 0 && (got = ::read(watch_, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        opens_ += (event->mask & IN_OPEN) != 0;
        reads_ += (event->mask & IN_ACCESS) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
  }
  int watch_;
  int opens_ = 0, reads_ = 0;
};

}  // namespace platform::testing
