// Reads of regular files in pieces (see piecewise_reads.h).
#include "platform/tests/piecewise_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace {

std::atomic<std::size_t> piece_size{0};  // 0: reads as the system gives them
std::atomic<bool> interrupt_next{false};
std::string appended_at_first_read;  // added to the file at the next read of a regular file

// Adds the text waiting to the end of the file open on fd, through a descriptor of its own.
void append_waiting_text(int fd) {
  if (appended_at_first_read.empty()) return;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int out = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (out >= 0) {  // a failure shows as a text without the addition
    [[maybe_unused]] const ssize_t written =
        ::write(out, appended_at_first_read.data(), appended_at_first_read.size());
    ::close(out);
  }
  appended_at_first_read.clear();
}

// The bytes a read of `count` may give: all of them, or at most a piece of a regular file.
// A read of a regular file that gets a piece is interrupted first.
bool interrupted(int fd, std::size_t& count) {
  const std::size_t piece = piece_size.load();
  struct stat info {};
  if (piece == 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  append_waiting_text(fd);
  if (interrupt_next.exchange(false)) {
    errno = EINTR;
    return true;
  }
  interrupt_next = true;
  count = std::min(count, piece);
  return false;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  if (interrupted(fd, count)) return -1;
  return ::syscall(SYS_read, fd, buffer, count);
}

extern "C" ssize_t readv(int fd, const iovec* room, int rooms) {
  std::size_t asked = 0;
  for (int i = 0; i < rooms; ++i) asked += room[i].iov_len;
  std::size_t count = asked;
  if (interrupted(fd, count)) return -1;
  std::vector<iovec> cut(room, room + std::max(rooms, 0));
  for (iovec& r : cut) {
    r.iov_len = std::min(r.iov_len, count);
    count -= r.iov_len;
  }
  return ::syscall(SYS_readv, fd, cut.data(), rooms);
}

namespace platform::testing {

PiecewiseReads::PiecewiseReads(std::size_t piece, std::string appended) {
  appended_at_first_read = std::move(appended);
  interrupt_next = true;
  piece_size = piece;
}

PiecewiseReads::~PiecewiseReads() {
  piece_size = 0;
  appended_at_first_read.clear();
}

}  // namespace platform::testing
