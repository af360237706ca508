#include "platform/write_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/system.h"
#include "platform/system_detail.h"

namespace platform {
namespace {

// A file written through a unit goes out in few large writes: a listing file takes tens of
// kilobytes in every cycle of a refinement.
constexpr std::size_t kWriteBuffer = std::size_t{1} << 16;

// How long a writer waits for its file's lock (set_lock_wait_for_testing).
std::chrono::milliseconds lock_wait{kLockWait};

void (*addition_step)() = nullptr;

// One step of an addition done (see on_file_addition_step_for_testing).
void step() {
  if (addition_step != nullptr) addition_step();
}

void unlock_file(int fd) {
  const int error = errno;
  ::flock(fd, LOCK_UN);
  errno = error;
}

// The file at `name` (the final target of the name given, no link) is the one open at `fd`: a
// write-out to `fd` lands in the file at the name.
bool at_its_name(int fd, const std::string& name) {
  struct stat held {}, there {};
  return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &there) == 0 &&
         held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

// Why what stands at the name (`info`) is not added to: not a regular file; another user's file
// found in place of the one opened before (`found`); a file without any write permission (for the
// superuser too). Nothing for a file that may be written.
const char* refusal_of(const struct stat& info, bool found) {
  if (!S_ISREG(info.st_mode)) return detail::not_regular_file(info.st_mode);
  if (found && info.st_uid != ::geteuid()) return "it belongs to another user";
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "write-protected";
  return nullptr;
}

// Writes the bytes whole, at the file's end (`at` negative) or from `at`; `sent` tells how many
// went out. False, errno telling why, when a write fails.
bool write_whole(int fd, const char* data, std::size_t size, off_t at, std::size_t& sent) {
  sent = 0;
  while (sent < size) {
    const ssize_t wrote =
        at < 0 ? ::write(fd, data + sent, size - sent)
               : ::pwrite(fd, data + sent, size - sent, at + static_cast<off_t>(sent));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

void set_lock_wait_for_testing(std::chrono::milliseconds wait) { lock_wait = wait; }

void on_file_addition_step_for_testing(void (*step)()) { addition_step = step; }

bool FileAddition::open_target(bool found) {
  const char* const name = target_.c_str();
  // Not waiting, should a FIFO have taken the file's place, and not through a link put at the
  // name (the name is the final target of the one given).
  const int kFlags = (line_start_ ? O_RDWR : O_WRONLY) | O_APPEND | O_NOCTTY | O_CLOEXEC |
                     O_NONBLOCK | O_NOFOLLOW;
  // Made new where nothing stands, so that the addition knows the file it made; a file that goes
  // between the two opens is made anew.
  made_ = false;
  for (int attempt = 0; fd_ < 0 && attempt < 3; ++attempt) {
    fd_ = ::open(name, kFlags | O_CREAT | O_EXCL, 0666);
    made_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(name, kFlags);
    if (fd_ < 0 && errno != ENOENT) break;
  }
  refusal_.clear();
  struct stat info {};
  if (fd_ < 0) {
    // What stands there may be the reason (a link, a folder, a FIFO that no program reads).
    const int error = errno;
    const char* why = ::lstat(name, &info) == 0 ? refusal_of(info, found) : nullptr;
    if (why != nullptr) refusal_ = why;
    errno = error;
    return false;
  }
  if (::fstat(fd_, &info) != 0) {
    close();
    return false;
  }
  // A file without any write permission is write-protected, for the superuser too; one found at
  // the name in place of the file the addition opened is written only when it is the user's own.
  if (const char* why = refusal_of(info, found && !made_); why != nullptr) {
    if (made_) detail::remove_if_still(target_, info.st_dev, info.st_ino);
    made_ = false;
    close();
    refusal_ = why;
    errno = S_ISREG(info.st_mode) ? EACCES : EINVAL;
    return false;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  device_ = info.st_dev;
  node_ = info.st_ino;
  looked_ = false;
  return true;
}

bool FileAddition::lock() {
  const auto until = std::chrono::steady_clock::now() + (waited_ ? std::chrono::milliseconds(0)
                                                                 : lock_wait);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;  // a file system that keeps no locks (ENOLCK)
    if (std::chrono::steady_clock::now() >= until) {
      waited_ = true;
      errno = EBUSY;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  locked_ = true;
  return true;
}

void FileAddition::look() {
  struct stat now {};
  const off_t size = ::fstat(fd_, &now) == 0 ? now.st_size : 0;
  made_ = made_ && size == 0;
  start_ = end_ = size;
  looked_ = true;
}

std::optional<FileAddition> FileAddition::open(const std::string& path, Start start,
                                               std::string* refused) {
  FileAddition added;
  added.target_ = replacement_target(normalise_path(path));
  added.line_start_ = start == Start::on_a_line_of_its_own;
  if (!added.open_target(false)) {
    if (refused != nullptr) *refused = added.refusal_;
    return std::nullopt;
  }
  step();
  if (start == Start::emptied) {
    // A file that another program keeps locked is refused now, as its first write-out would be.
    if (!added.lock()) return std::nullopt;
    added.unlock();
    added.anew_ = true;
  }
  return added;
}

FileAddition::FileAddition(FileAddition&& other) noexcept { *this = std::move(other); }

FileAddition& FileAddition::operator=(FileAddition&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    target_ = std::move(other.target_);
    device_ = other.device_;
    node_ = other.node_;
    made_ = other.made_;
    looked_ = other.looked_;
    start_ = other.start_;
    end_ = other.end_;
    others_ = other.others_;
    line_start_ = other.line_start_;
    refusal_ = std::move(other.refusal_);
    locked_ = std::exchange(other.locked_, false);
    waited_ = other.waited_;
    anew_ = other.anew_;
  }
  return *this;
}

FileAddition::~FileAddition() { close(); }

bool FileAddition::write_out(const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  step();
  if (!lock()) return false;
  // The file at the name takes the text: where another program's take-back removed the file this
  // addition opened (or it was renamed or replaced), the name is opened again, and the text
  // written so far is no longer in the file at the name.
  for (int attempt = 0; !at_its_name(fd_, target_); ++attempt) {
    close();
    if (attempt == 3 || !open_target(true)) return false;
    others_ = false;
    if (!lock()) return false;
  }
  bool whole = true;
  if (anew_) {
    whole = write_anew(data, size, written);
  } else {
    if (!looked_) {
      look();
    } else {
      struct stat now {};
      if (::fstat(fd_, &now) == 0 && now.st_size != end_) {
        // Another program has written to the file since this addition's last write-out: before
        // any of this addition's text, the addition simply begins after it; after some, the text
        // of this addition is no longer the file's end.
        if (end_ == start_) {
          made_ = false;
          start_ = now.st_size;
        } else {
          others_ = true;
        }
        end_ = now.st_size;
      }
    }
    // Before any text of this addition, a last line without its end gets one: the addition
    // begins on a line of its own. The end is the addition's own, taken back with its text.
    std::size_t ended = 0;
    char last = '\n';
    whole = (!line_start_ || end_ != start_ || end_ == 0 || ::pread(fd_, &last, 1, end_ - 1) != 1 ||
             last == '\n' || write_whole(fd_, "\n", 1, -1, ended)) &&
            write_whole(fd_, data, size, -1, written);
    end_ += static_cast<off_t>(ended + written);
  }
  // A write that failed keeps the lock for its take-back.
  if (whole) unlock();
  step();
  return whole;
}

// What goes past the file's end is added first, and cut back when the file cannot take it whole;
// only then is the rest written over what the file holds, whose end beyond the text is cut away:
// the text has its room before anything that stood is written over. A text longer than the process
// may write to a file (a file-size limit) is refused before anything is written, as the system
// would refuse the writes that make it.
bool FileAddition::write_anew(const char* data, std::size_t size, std::size_t& written) {
  look();
  const off_t stood = start_;
  const auto length = static_cast<off_t>(size);
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      size > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  std::size_t sent = 0;
  bool whole = length <= stood || write_whole(fd_, data + stood, size - stood, -1, sent);
  if (whole) {
    // Written from the start: a descriptor that adds writes only at the end.
    const int flags = ::fcntl(fd_, F_GETFL);
    whole = flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_APPEND) == 0 &&
            write_whole(fd_, data, static_cast<std::size_t>(std::min(length, stood)), 0, sent);
    const int error = errno;
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags);
    errno = error;
    whole = whole && (length >= stood || ::ftruncate(fd_, length) == 0);
  }
  if (!whole) {
    const int error = errno;
    ::ftruncate(fd_, stood);
    errno = error;
    return false;
  }
  anew_ = false;
  start_ = 0;
  end_ = length;
  written = size;
  return true;
}

void FileAddition::begin() {
  // Before the first look, that look decides where the new addition starts.
  if (looked_) start_ = end_;
  made_ = false;
  others_ = false;
}

std::optional<std::string> FileAddition::take_back() {
  // Nothing written and nothing looked at: only a file made by the open, should it be empty.
  const bool wrote = looked_ ? made_ || end_ != start_ : made_;
  step();
  // Closed after its last write (its close failed, or what took the name was refused): the name
  // is opened again to be looked at, never through a link, and only the file written to is kept.
  if (fd_ < 0 && wrote) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    struct stat opened {};
    if (fd_ >= 0 &&
        (::fstat(fd_, &opened) != 0 || opened.st_dev != device_ || opened.st_ino != node_))
      close();
  }
  std::optional<std::string> left;
  if (wrote) {
    struct stat held {};
    if (fd_ >= 0 && !locked_ && !lock())
      left = "another program holds the file locked";
    else if (fd_ < 0 || ::fstat(fd_, &held) != 0 || held.st_dev != device_ ||
             held.st_ino != node_ || !detail::still_the_file(target_, device_, node_))
      left = "the file has been replaced or removed since";
    else if (!looked_ && held.st_size != 0)
      ;  // another program's text in a file that this addition only made: it stays
    else if (looked_ && (others_ || held.st_size > end_))
      left = "another program has added to the file since";
    else if (looked_ && held.st_size != end_)
      left = "another program has changed the file since";
    else if (!made_ || ::unlink(target_.c_str()) != 0)
      // A file made whose name cannot go (its folder no longer writable) is at least emptied.
      ::ftruncate(fd_, made_ ? 0 : start_);
  }
  close();
  step();
  return left;
}

void FileAddition::unlock() {
  if (fd_ >= 0 && locked_) unlock_file(fd_);
  locked_ = false;
}

bool FileAddition::close() {
  locked_ = false;
  if (fd_ < 0) return true;
  return ::close(std::exchange(fd_, -1)) == 0;
}

namespace {

// A put area over a descriptor, or over a file added to where it stands: full, it goes out in one
// write (or as many as the system takes to accept it all). A write that fails fails the stream,
// errno telling why, and keeps what it did not write; a FIFO whose reader has gone fails with
// EPIPE, the programs ignoring SIGPIPE.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer(int descriptor, char* room, std::size_t size) : descriptor_(descriptor) {
    setp(room, room + size);
  }
  DescriptorBuffer(FileAddition addition, char* room, std::size_t size)
      : addition_(std::move(addition)) {
    setp(room, room + size);
  }
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  ~DescriptorBuffer() override { close(); }

  // Writes what is held and closes the descriptor: false when either fails (errno says why). An
  // addition that fails is kept for its take-back: open, its file locked, after a failed write.
  bool close() {
    if (addition_) {
      if (!write_held() || !addition_->close()) return false;
      addition_.reset();
      return true;
    }
    if (descriptor_ < 0) return true;
    const bool written = write_held();
    const int write_error = errno;
    const bool closed = ::close(std::exchange(descriptor_, -1)) == 0;
    if (!written) errno = write_error;
    return written && closed;
  }

  std::optional<std::string> take_back() {
    if (!addition_) return std::nullopt;
    setp(pbase(), epptr());  // what is held goes nowhere
    std::optional<std::string> left = addition_->take_back();
    addition_.reset();
    return left;
  }

  void begin_addition() {
    if (addition_) addition_->begin();
  }

  // Over a file added to where it stands; after close(), only one that failed, kept for its
  // take-back.
  bool is_addition() const { return addition_.has_value(); }

  const std::string& refusal() const {
    static const std::string none;
    return addition_ ? addition_->refusal() : none;
  }

  void unlock() {
    if (addition_) addition_->unlock();
  }

  // Closes without writing what is held.
  void drop() {
    setp(pbase(), epptr());
    addition_.reset();
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
  }

 protected:
  int_type overflow(int_type c) override {
    if (!write_held()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return write_held() ? 0 : -1; }

 private:
  bool write_held() {
    const char* at = pbase();
    const char* const end = pptr();
    bool written = true;
    if (addition_) {
      // Nothing held, nothing locked; but a file written anew takes its text, even an empty one,
      // at its first write-out.
      if (at < end || addition_->starts_anew()) {
        std::size_t sent = 0;
        written = addition_->write_out(at, static_cast<std::size_t>(end - at), sent);
        at += sent;
      }
    } else {
      while (at < end) {
        const ssize_t wrote = ::write(descriptor_, at, static_cast<std::size_t>(end - at));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
          written = false;
          break;
        }
        at += wrote;
      }
    }
    // What went out leaves the buffer; what did not stays at its start.
    const auto left = static_cast<std::size_t>(end - at);
    const int error = errno;
    std::memmove(pbase(), at, left);
    setp(pbase(), epptr());
    pbump(static_cast<int>(left));
    errno = error;
    return written;
  }

  int descriptor_ = -1;
  std::optional<FileAddition> addition_;
};

}  // namespace

WriteStream::WriteStream() : std::ostream(nullptr) {}

WriteStream::WriteStream(WriteStream&& other) noexcept
    : std::ostream(std::move(other)),
      room_(std::move(other.room_)),
      buffer_(std::move(other.buffer_)) {
  set_rdbuf(buffer_.get());
  other.set_rdbuf(nullptr);
}

void WriteStream::take_room() {
  if (!room_) room_ = std::make_unique_for_overwrite<char[]>(kWriteBuffer);
}

void WriteStream::open(int descriptor) {
  take_room();
  buffer_ = std::make_unique<DescriptorBuffer>(descriptor, room_.get(), kWriteBuffer);
  rdbuf(buffer_.get());
}

void WriteStream::open(FileAddition addition) {
  take_room();
  buffer_ = std::make_unique<DescriptorBuffer>(std::move(addition), room_.get(), kWriteBuffer);
  rdbuf(buffer_.get());
}

bool WriteStream::close() {
  if (!buffer_) return true;
  auto& buffer = static_cast<DescriptorBuffer&>(*buffer_);
  const bool closed = buffer.close();
  const int error = errno;
  if (!closed) setstate(std::ios::failbit);
  if (!buffer.is_addition()) {
    set_rdbuf(nullptr);
    buffer_.reset();
  }
  errno = error;
  return closed;
}

std::optional<std::string> WriteStream::take_back() {
  if (!buffer_ || !static_cast<DescriptorBuffer&>(*buffer_).is_addition()) return std::nullopt;
  std::optional<std::string> kept = static_cast<DescriptorBuffer&>(*buffer_).take_back();
  set_rdbuf(nullptr);
  buffer_.reset();
  return kept;
}

void WriteStream::unlock() {
  if (buffer_) static_cast<DescriptorBuffer&>(*buffer_).unlock();
}

void WriteStream::drop() {
  if (!buffer_) return;
  static_cast<DescriptorBuffer&>(*buffer_).drop();
  set_rdbuf(nullptr);
  buffer_.reset();
}

const std::string& WriteStream::refusal() const {
  static const std::string none;
  return buffer_ ? static_cast<const DescriptorBuffer&>(*buffer_).refusal() : none;
}

void WriteStream::begin_addition() {
  if (buffer_) static_cast<DescriptorBuffer&>(*buffer_).begin_addition();
}

std::optional<AdditionFailure> add_to_file(const std::string& path, std::string_view text) {
  const auto failed = [](WriteStage stage, std::string problem, std::string left = {}) {
    return std::optional<AdditionFailure>(
        AdditionFailure{stage, std::move(problem), std::move(left)});
  };
  const std::string target = replacement_target(normalise_path(path));
  if (!file_writable(target)) return failed(WriteStage::opening, "write-protected");
  if (written_in_place(target)) {
    const InPlaceOpen node = open_in_place(target);
    if (node.outcome == InPlaceOpen::failed) return failed(WriteStage::opening, node.problem);
    if (node.outcome == InPlaceOpen::opened) {
      // A FIFO whose reader has gone fails the write (EPIPE: the programs ignore SIGPIPE).
      const bool sent = detail::write_all(node.descriptor, text.data(), text.size());
      const int error = errno;
      ::close(node.descriptor);
      if (sent) return std::nullopt;
      return failed(WriteStage::writing, std::strerror(error));
    }
    // A regular file has taken the node's place, and is added to as one.
  }
  std::string refused;
  std::optional<FileAddition> added =
      FileAddition::open(target, FileAddition::Start::on_a_line_of_its_own, &refused);
  if (!added)
    return failed(WriteStage::opening, refused.empty() ? write_problem(target, errno) : refused);
  std::size_t sent = 0;
  if (added->write_out(text.data(), text.size(), sent) && added->close()) return std::nullopt;
  const int error = errno;
  std::string problem = !added->refusal().empty() ? added->refusal()
                        : error == EBUSY          ? write_problem(target, error)
                                                  : std::string(std::strerror(error));
  return failed(WriteStage::writing, std::move(problem), added->take_back().value_or(""));
}

}  // namespace platform
