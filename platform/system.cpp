#include "platform/system.h"
#include "platform/system_detail.h"
#include "platform/program_main.h"

#include <algorithm>
#include <spawn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <utility>

extern char** environ;

namespace platform {
namespace fs = std::filesystem;
namespace {

std::vector<std::string>& arguments_store() {
  static std::vector<std::string> args;
  return args;
}

ProgramWaiter*& program_waiter() {
  static ProgramWaiter* waiter = nullptr;
  return waiter;
}

std::mt19937_64& generator() {
  static std::mt19937_64 engine(12345);
  return engine;
}

}  // namespace

void set_command_line(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  set_command_line(args);
}

void set_command_line(const std::vector<std::string>& arguments) { arguments_store() = arguments; }

const std::vector<std::string>& command_arguments() { return arguments_store(); }

std::string command_line() {
  std::string line;
  for (const std::string& a : arguments_store()) {
    if (!line.empty()) line += ' ';
    line += a;
  }
  return line;
}

std::optional<std::string> get_environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

void unset_environment(const std::string& name) { ::unsetenv(name.c_str()); }

std::string normalise_path(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string current_folder() {
  std::error_code ec;
  std::string folder = fs::current_path(ec).string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

namespace {

// The folder that each of the last changes of the current folder replaced, the latest last.
struct folder_changes_record {
  std::uint64_t count = 0;
  std::deque<std::string> replaced;
};
constexpr std::size_t kRememberedFolderChanges = 64;

folder_changes_record& folder_changes() {
  static folder_changes_record changes;
  return changes;
}

}  // namespace

bool set_current_folder(const std::string& folder) {
  std::string replaced = current_folder();
  std::error_code ec;
  fs::current_path(normalise_path(folder), ec);
  if (ec) return false;
  folder_changes_record& changes = folder_changes();
  changes.replaced.push_back(std::move(replaced));
  if (changes.replaced.size() > kRememberedFolderChanges) changes.replaced.pop_front();
  ++changes.count;
  return true;
}

std::uint64_t current_folder_changes() { return folder_changes().count; }

std::optional<std::string> current_folder_at(std::uint64_t changes) {
  const folder_changes_record& now = folder_changes();
  if (changes == now.count) return current_folder();
  if (changes > now.count || now.count - changes > now.replaced.size()) return std::nullopt;
  return now.replaced[now.replaced.size() - (now.count - changes)];
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(normalise_path(path), ec);
}

std::string whole_path(const std::string& path) {
  const std::string normal = normalise_path(path);
  return normal.starts_with('/') ? normal : current_folder() + normal;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(normalise_path(a).c_str(), &first) == 0 &&
         ::stat(normalise_path(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::optional<std::string> find_file_ignoring_case(const std::string& path) {
  if (file_exists(path)) return path;
  const std::string normal = normalise_path(path);
  const std::size_t cut = normal.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : normal.substr(0, cut + 1);
  const std::string name = normal.substr(cut == std::string::npos ? 0 : cut + 1);
  if (name.empty()) return std::nullopt;
  const auto lower = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  const std::string wanted = lower(name);
  std::optional<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (lower(candidate) != wanted || !file_exists(folder + candidate)) continue;
    if (!found || candidate < *found) found = candidate;
  }
  if (!found) return std::nullopt;
  return folder + *found;
}

bool folder_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(normalise_path(path), ec);
}

bool delete_file(const std::string& path) {
  std::error_code ec;
  return fs::remove(normalise_path(path), ec) && !ec;
}

bool make_folder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(normalise_path(path), ec);
  return !ec && folder_exists(path);
}

namespace {

// A file of known size is read with one read of its size and one byte more, which meets its end,
// into a text of exactly that size; a larger one in pieces of this size into the same room, each
// looked at as it arrives, so that a text refused early (a file of NUL bytes) is not read further.
// A read may give less than it was asked (a network or FUSE file system, a signal): the reading
// goes on from there. The file has ended when a read gives nothing, or when the read that asks
// for the rest of its size and one byte more gives exactly that rest, unless an earlier read came
// back short: a file system that hands a file over bit by bit may give exactly the rest with more
// to come (the file grew while it was read), so there only a read that gives nothing ends it.
constexpr std::size_t kReadPiece = std::size_t{4} << 20;
// Room taken at once for a file of known size at most this large: a larger (a sparse) file grows
// its text as it is read.
constexpr std::size_t kLargestRoom = std::size_t{1} << 30;
// A file of unknown size (a pipe, a /proc file that reports size 0) arrives in pieces of this size.
constexpr std::size_t kStreamPiece = std::size_t{1} << 16;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

enum class TextRead { whole, refused, failed };

// Reads a whole file into `text`. `look(text, at_end)` is asked after every piece, at_end once the
// end of the file is met; its false stops the reading with what has been read (`refused`).
// `failed`: the file cannot be opened or read.
template <class Look>
TextRead read_file_text(const std::string& path, std::string& text, Look look) {
  text.clear();
  const FileDescriptor fd(::open(normalise_path(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return TextRead::failed;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return TextRead::failed;
  std::string read;  // sized here, so that a string handed in keeps no room of its own
  bool at_end = false;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    read.reserve(std::min(size, kLargestRoom));
    bool grown = false;  // the file had more than its size: read on as a stream
    bool cut = false;    // a read gave less than it asked
    std::size_t held = 0;  // what has arrived; the room past it is made once, piece by piece
    while (!at_end && !grown) {
      const std::size_t piece = std::min(size - held, kReadPiece);
      const bool last = held + piece == size;
      if (read.size() < held + piece) read.resize(held + piece);
      char beyond = 0;
      iovec room[2] = {{read.data() + held, piece}, {&beyond, 1}};
      const ssize_t got = ::readv(fd.get(), room, last ? 2 : 1);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return TextRead::failed;
      const auto count = static_cast<std::size_t>(got);
      at_end = count == 0 || (last && count == piece && !cut);
      cut = cut || count < piece + (last ? 1 : 0);
      grown = count > piece;
      held += std::min(count, piece);
      if (grown) {
        read.resize(held);
        read.push_back(beyond);
        ++held;
      }
      if (!look(std::string_view(read.data(), held), at_end)) {
        read.resize(held);
        text = std::move(read);
        return TextRead::refused;
      }
    }
    read.resize(held);
  }
  if (!at_end) {
    auto piece = std::make_unique_for_overwrite<char[]>(kStreamPiece);
    while (!at_end) {
      const ssize_t got = ::read(fd.get(), piece.get(), kStreamPiece);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return TextRead::failed;
      read.append(piece.get(), static_cast<std::size_t>(got));
      at_end = got == 0;
      if (!look(std::string_view(read), at_end)) {
        text = std::move(read);
        return TextRead::refused;
      }
    }
  }
  // A text that grew as it came keeps no room beyond its end.
  read.shrink_to_fit();
  text = std::move(read);
  return TextRead::whole;
}

// The bound of a line checked over a text that grows piece by piece. A line is short enough when
// a line end lies within kMaxLineLength characters of its start (one more for the "\n" of a
// "\r\n"). The last line end within that reach starts the next line to check: the lines between
// are shorter still, so the check jumps over them.
class LineBound {
 public:
  // False for a line too long; true when the lines so far are all short enough, the last one
  // perhaps not yet complete (unless at_end).
  bool holds(std::string_view text, bool at_end) {
    for (;;) {
      const std::string_view reach =
          text.substr(line_start_, std::min(text.size() - line_start_, kMaxLineLength + 2));
      const std::size_t last = reach.rfind('\n');
      if (last == std::string_view::npos) {
        if (reach.size() == kMaxLineLength + 2) return false;
        if (!at_end) return true;
        return reach.size() - (!reach.empty() && reach.back() == '\r' ? 1 : 0) <= kMaxLineLength;
      }
      if (last == kMaxLineLength + 1 && reach[last - 1] != '\r' &&
          reach.substr(0, last).rfind('\n') == std::string_view::npos)
        return false;
      line_start_ += last + 1;
    }
  }
  // The first line not yet checked: after a refusal, the long line.
  std::size_t line_start() const { return line_start_; }

 private:
  std::size_t line_start_ = 0;
};

}  // namespace

bool read_whole_file(const std::string& path, std::string& text) {
  return read_file_text(path, text, [](std::string_view, bool) { return true; }) ==
         TextRead::whole;
}

bool read_text_file(const std::string& path, std::string& text, int* long_line) {
  if (long_line != nullptr) *long_line = 0;
  LineBound bound;
  const TextRead result = read_file_text(
      path, text, [&](std::string_view read, bool at_end) { return bound.holds(read, at_end); });
  if (result != TextRead::refused) return result == TextRead::whole;
  // The lines before the long one are kept.
  const std::size_t kept = bound.line_start();
  if (long_line != nullptr)
    *long_line = 1 + static_cast<int>(std::count(text.data(), text.data() + kept, '\n'));
  text.resize(kept);
  text.shrink_to_fit();
  return false;
}

LineRead read_bounded_line(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf* buffer = in.good() ? in.rdbuf() : nullptr;
  if (buffer == nullptr) return LineRead::end;
  bool any = false;
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      break;
    }
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
    // One character more than the bound may still be the "\r" of a "\r\n" end.
    if (line.size() > kMaxLineLength && (line.size() > kMaxLineLength + 1 || line.back() != '\r')) {
      line.resize(kMaxLineLength);
      return LineRead::too_long;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any ? LineRead::line : LineRead::end;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::string replacement_target(const std::string& path) {
  std::error_code ec;
  fs::path target = path;
  // A chain of links, followed a bounded number of steps (a loop of links ends it).
  for (int step = 0; step < 40 && fs::is_symlink(target, ec); ++step) {
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

bool file_writable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return true;  // missing: it may be created
  // A file without any write permission is write-protected, for the superuser too.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0;
}

std::string write_problem(const std::string& path, int error) {
  if (error == EBUSY) return "another program holds it locked";
  std::string problem = std::strerror(error);
  if (error != EACCES && error != EPERM && error != EROFS) return problem;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (::access(folder.c_str(), W_OK) == 0) return problem;
  std::error_code ec;
  std::string named = fs::absolute(folder, ec).lexically_normal().string();
  if (ec) named = folder;
  if (!named.ends_with('/')) named += '/';
  return problem + ": its folder " + named + " cannot be written";
}

namespace detail {

const char* not_regular_file(mode_t mode) {
  return S_ISLNK(mode)    ? "it is a symbolic link"
         : S_ISDIR(mode)  ? "it is a folder"
         : S_ISFIFO(mode) ? "it is a FIFO"
                          : "it is not a regular file";
}

int open_new_file(const std::string& path, mode_t mode) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                mode);
}

bool write_all(int fd, const char* data, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    const ssize_t wrote = ::write(fd, data + at, size - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    at += static_cast<std::size_t>(wrote);
  }
  return true;
}

std::string family_name(const std::string& target, int k, std::string_view suffix) {
  std::string name = target;
  if (k > 0) name.append(".").append(std::to_string(k));
  return name.append(suffix);
}

int open_unnamed_file(const std::string& folder, mode_t mode) {
#ifdef O_TMPFILE
  // The name is given through the descriptor's entry in /proc: without /proc it could not be.
  static const bool named_through_proc = ::access("/proc/self/fd", X_OK) == 0;
  if (!named_through_proc) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
#else
  (void)folder;
  (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

bool name_unnamed_file(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool still_the_file(const std::string& path, dev_t dev, ino_t ino) {
  struct stat there {};
  return ::lstat(path.c_str(), &there) == 0 && there.st_dev == dev && there.st_ino == ino;
}

bool remove_if_still(const std::string& path, dev_t dev, ino_t ino) {
  return still_the_file(path, dev, ino) && ::unlink(path.c_str()) == 0;
}

bool still_the_file(const std::string& path, int fd) {
  struct stat held {};
  return fd >= 0 && ::fstat(fd, &held) == 0 && still_the_file(path, held.st_dev, held.st_ino);
}

bool remove_if_still(const std::string& path, int fd) {
  return still_the_file(path, fd) && ::unlink(path.c_str()) == 0;
}

}  // namespace detail

using detail::family_name;
using detail::open_new_file;
using detail::write_all;

namespace {

// Tries for a name of a rewrite's own when every name of the family of its temporary file is
// taken.
constexpr int kOwnNameAttempts = 64;

// Letters that make a temporary file's name its rewrite's own: not to be guessed by another
// program, so drawn from the system's source of randomness (never from the seedable generator
// that the programs' searches use).
std::string own_name_letters() {
  static std::mt19937_64 draw(std::random_device{}());
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string letters(8, ' ');
  for (char& c : letters) c = kLetters[draw() % (sizeof kLetters - 1)];
  return letters;
}

// The folder of a path, with its '/'; empty for a name in the current folder.
std::string folder_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Makes a file new at the first free name of the family of `target`'s temporary files, then at a
// name of its own; `make(name)` gives its descriptor or -1 (errno EEXIST: the name is taken).
// Whatever stands at a taken name stays as it is.
template <class Make>
bool at_free_temporary_name(const std::string& target, std::string& name, Make make) {
  for (int k = 0; k < detail::kFamilyNames; ++k) {
    name = family_name(target, k, ".tmp~");
    if (make(name)) return true;
    if (errno != EEXIST) return false;
  }
  for (int attempt = 0; attempt < kOwnNameAttempts; ++attempt) {
    name = target + "." + own_name_letters() + ".tmp~";
    if (make(name)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

std::optional<TemporaryFile> create_temporary_file(const std::string& target,
                                                   unsigned new_file_mode,
                                                   bool keeps_target_mode) {
  struct stat old {};
  const bool replaces =
      keeps_target_mode && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // Created with no permission beyond those it ends with, so that it is never more open than the
  // file it replaces, not even for a moment.
  const mode_t mode = (replaces ? old.st_mode : static_cast<mode_t>(new_file_mode)) & 0777;
  TemporaryFile file;
  file.target_ = target;
  file.handle_ = detail::open_unnamed_file(folder_part(target), mode);
  if (file.handle_ < 0) {
    // A file system without unnamed files: the file is made under its name at once.
    std::string name;
    if (!at_free_temporary_name(target, name, [&](const std::string& at) {
          return (file.handle_ = open_new_file(at, mode)) >= 0;
        }))
      return std::nullopt;
    file.path_ = name;
  }
  // Held locked while it stands (see TemporaryFile): a new file, so the lock is had at once.
  ::flock(file.handle_, LOCK_EX | LOCK_NB);
  // The umask may have taken permissions away that the replaced file has.
  if (replaces) ::fchmod(file.handle_, old.st_mode & 07777);
  return file;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      path_(std::move(other.path_)),
      target_(std::move(other.target_)) {
  other.path_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    discard();
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
    target_ = std::move(other.target_);
  }
  return *this;
}

TemporaryFile::~TemporaryFile() { discard(); }

int TemporaryFile::writer() const { return handle_ < 0 ? -1 : ::fcntl(handle_, F_DUPFD_CLOEXEC, 0); }

bool TemporaryFile::name_as(const std::string& name) {
  if (handle_ < 0) {
    errno = EBADF;
    return false;
  }
  if (path_.empty()) {
    if (!detail::name_unnamed_file(handle_, name)) return false;
  } else if (path_ != name) {
    // Made under a name already: it moves to the new one, which must be free.
    if (::link(path_.c_str(), name.c_str()) != 0) return false;
    detail::remove_if_still(path_, handle_);
  }
  path_ = name;
  return true;
}

bool TemporaryFile::put_in_place(const std::string& target, std::string* problem) {
  const auto failed = [problem](const std::string& why) {
    if (problem != nullptr) *problem = why;
    return false;
  };
  if (handle_ < 0) {
    errno = EBADF;
    return failed(std::strerror(errno));
  }
  // Named (and held locked) before it looks, so that a set's replacement that looks after it sees
  // this one.
  if (!name_for_its_place()) return failed(std::strerror(errno));
  if (const std::optional<std::string> another = detail::replaced_by_another_program(target)) {
    errno = EBUSY;
    return failed(*another);
  }
  if (rename_in_place(target)) return true;
  return failed(std::strerror(errno));
}

bool TemporaryFile::name_for_its_place() {
  if (path_.empty()) {
    std::string name;
    if (!at_free_temporary_name(target_, name, [&](const std::string& at) {
          return detail::name_unnamed_file(handle_, at);
        }))
      return false;
    path_ = name;
  }
  return true;
}

bool TemporaryFile::rename_in_place(const std::string& target) {
  if (handle_ < 0) {
    errno = EBADF;
    return false;
  }
  if (!name_for_its_place() || !rename_into_place(path_, target)) return false;
  path_.clear();
  discard();
  return true;
}

void TemporaryFile::discard() {
  // Its name goes only while it is still this file: once renamed away, the name may be another's.
  if (!path_.empty()) detail::remove_if_still(path_, handle_);
  path_.clear();
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
}

bool rename_into_place(const std::string& temporary, const std::string& target) {
  return ::rename(temporary.c_str(), target.c_str()) == 0;
}

bool written_in_place(const std::string& target) {
  struct stat info {};
  return ::stat(target.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) ||
                                                S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode));
}

InPlaceOpen open_in_place(const std::string& target) {
  InPlaceOpen result;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
    result.problem = "it is a socket";
    return result;
  }
  // Without O_NONBLOCK the open of a FIFO would wait for a reader, however long.
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.problem = errno == ENXIO && S_ISFIFO(info.st_mode) ? "no program reads the FIFO"
                                                              : std::strerror(errno);
    return result;
  }
  // What was opened decides, not what the name led to a moment before: a regular file put in the
  // node's place meanwhile is replaced as every regular file is, not written over in place.
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    ::close(fd);
    result.outcome = InPlaceOpen::regular_file;
    return result;
  }
  // The writes then wait for the reader as an ordinary write does.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  result.outcome = InPlaceOpen::opened;
  result.descriptor = fd;
  return result;
}

namespace {

// A refusal: the reason goes to the caller that asked for it.
bool refused(std::string* problem, const std::string& reason) {
  if (problem != nullptr) *problem = reason;
  return false;
}

// How replace_whole puts its file in place.
struct replacement {
  mode_t new_file_mode = 0666;  // of a new file, within the umask
  bool name_replaced = false;   // CopyTarget::replaced
};

// Puts in the place of the file that a path names what `write` writes to a descriptor (false,
// errno telling why, when it fails), whole or not at all, as write_file_atomically tells; a
// refusal says where it came (`stage`, when given).
template <class Write>
bool replace_whole(const std::string& path, Write write, const replacement& how,
                   std::string* problem, WriteStage* stage = nullptr) {
  const auto refused_at = [&](WriteStage where, const std::string& reason) {
    if (stage != nullptr) *stage = where;
    return refused(problem, reason);
  };
  std::string target = normalise_path(path);
  if (how.name_replaced) {
    // Only a regular file at the name is refused when write-protected: whatever else stands
    // there gives way to the new file.
    struct stat there {};
    if (::lstat(target.c_str(), &there) == 0 && S_ISREG(there.st_mode) && !file_writable(target))
      return refused_at(WriteStage::opening, "write-protected");
  } else {
    target = replacement_target(target);
    if (!file_writable(target)) return refused_at(WriteStage::opening, "write-protected");
    if (written_in_place(target)) {
      const InPlaceOpen node = open_in_place(target);
      if (node.outcome == InPlaceOpen::failed) return refused_at(WriteStage::opening, node.problem);
      if (node.outcome == InPlaceOpen::opened) {
        const FileDescriptor fd(node.descriptor);
        // A FIFO whose reader has gone fails the write (EPIPE: the programs ignore SIGPIPE).
        return write(fd.get()) || refused_at(WriteStage::writing, std::strerror(errno));
      }
      // A regular file has taken the node's place, and is replaced as one.
    }
  }
  std::optional<TemporaryFile> temporary =
      create_temporary_file(target, how.new_file_mode, !how.name_replaced);
  if (!temporary) return refused_at(WriteStage::opening, write_problem(target, errno));
  // A full disk may show only at the close (a network file system).
  const int fd = temporary->writer();
  if (fd < 0) return refused_at(WriteStage::opening, std::strerror(errno));
  bool written = write(fd);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) {
    std::string refusal;
    if (temporary->put_in_place(target, &refusal)) return true;
    return refused_at(WriteStage::writing, refusal);
  }
  return refused_at(WriteStage::writing, error != 0 ? std::strerror(error) : "cannot replace it");
}

// What one call asks the system to send of a file (it sends at most about 2 GiB at once).
constexpr std::size_t kSendPiece = std::size_t{1} << 30;

// Sends the rest of a file to a descriptor; false, errno telling why, when a read or a write
// fails. The system sends it where it can; a file that it cannot send (a /proc file) goes
// through a buffer. Either way the file is read to its end, which may lie beyond the size it
// told.
bool send_file(int in, int out) {
  for (;;) {
    const ssize_t sent = ::sendfile(out, in, nullptr, kSendPiece);
    if (sent > 0) continue;
    if (sent == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    break;
  }
  auto piece = std::make_unique_for_overwrite<char[]>(kStreamPiece);
  for (;;) {
    const ssize_t got = ::read(in, piece.get(), kStreamPiece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    if (!write_all(out, piece.get(), static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

bool write_file_atomically(const std::string& path, const std::string& text, std::string* problem,
                           WriteStage* failed_at) {
  return replace_whole(
      path, [&text](int fd) { return write_all(fd, text.data(), text.size()); }, replacement{},
      problem, failed_at);
}

bool copy_file(const std::string& from, const std::string& to, std::string* problem,
               CopyTarget target) {
  // Opened without waiting, should a FIFO have taken the file's place; what was opened decides.
  const FileDescriptor in(::open(normalise_path(from).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0) return refused(problem, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return refused(problem, "it is not a regular file");
  ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
  const replacement how{static_cast<mode_t>(info.st_mode & 0777), target == CopyTarget::replaced};
  return replace_whole(to, [&in](int fd) { return send_file(in.get(), fd); }, how, problem);
}

DateTime now() {
  const auto t = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
}

std::string date_yyyymmdd(const DateTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", t.year % 10000, t.month % 100, t.day % 100);
  return buffer;
}

std::string time_hhmmss_sss(const DateTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d.%03d", t.hour % 100, t.minute % 100,
                t.second % 100, t.millisecond % 1000);
  return buffer;
}

int hundredths_since_midnight(const DateTime& t) {
  return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.millisecond / 10;
}

long days_between(const DateTime& from, const DateTime& to) {
  using namespace std::chrono;
  const sys_days a = year{from.year} / month{unsigned(from.month)} / day{unsigned(from.day)};
  const sys_days b = year{to.year} / month{unsigned(to.month)} / day{unsigned(to.day)};
  return static_cast<long>((b - a).count());
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void seed_random(std::uint64_t seed) { generator().seed(seed); }

double uniform_random() {
  return std::generate_canonical<double, 53>(generator());
}

std::string program_folder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return current_folder();
  std::string folder = self.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

namespace {

bool is_program_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    const std::string path = name[0] == '/' ? name : current_folder() + name;
    if (is_program_file(path)) return path;
    return std::nullopt;
  }
  if (const std::string beside = program_folder() + name; is_program_file(beside)) return beside;
  const std::string path = get_environment("PATH").value_or("");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder[0] != '/') continue;
    if (folder.back() != '/') folder += '/';
    if (is_program_file(folder + name)) return folder + name;
  }
  return std::nullopt;
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::string& folder,
                       const std::string& ran) {
  ProgramRun run;
  if (argv.empty() || argv[0].empty()) {
    run.message = "Cannot start a program: no program was named";
    return run;
  }
  const std::string& name = argv[0];
  const std::optional<std::string> file = find_program(name);
  if (!file) {
    run.message = name.find('/') != std::string::npos
                      ? "Cannot start the program \"" + name + "\": there is no such program file"
                      : "Cannot start the program \"" + name + "\": it is neither beside " +
                            program_folder() + " nor in a folder of PATH";
    return run;
  }
  const std::string where = normalise_path(folder);
  if (!where.empty() && !folder_exists(where)) {
    run.message = "Cannot start the program \"" + name + "\": the folder " + where + " does not exist";
    return run;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!where.empty()) posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
  // The suite's programs ignore SIGPIPE and SIGXFSZ (see run_main); an ignored signal would stay
  // ignored in the program started, which gets the defaults back, as from a shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t refused_writes;
  sigemptyset(&refused_writes);
  sigaddset(&refused_writes, SIGPIPE);
  sigaddset(&refused_writes, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &refused_writes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, file->c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    run.message = "Cannot start the program \"" + name + "\" (" + *file + "): " + std::strerror(error);
    return run;
  }
  run.started = true;
  const std::string& started = ran.empty() ? name : ran;
  int status = 0;
  ProgramWaiter* waiter = program_waiter();
  if (waiter) waiter->begin();
  const bool polls = waiter && waiter->polls();
  bool ended = false;
  while (true) {
    const pid_t done = waitpid(pid, &status, polls ? WNOHANG : 0);
    if (done == pid) {
      ended = true;
      break;
    }
    if (done < 0 && errno != EINTR) {
      run.message = "The end of the program \"" + started +
                    "\" could not be awaited: " + std::strerror(errno);
      break;
    }
    if (done == 0) {
      waiter->poll();
      ::usleep(10000);
    }
  }
  if (waiter) waiter->end();
  if (!ended) return run;
  if (WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
    if (run.exit_status != 0)
      run.message =
          "The program \"" + started + "\" ended with status " + std::to_string(run.exit_status);
  } else if (WIFSIGNALED(status)) {
    run.message = "The program \"" + started + "\" was stopped by signal " +
                  std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
  }
  return run;
}

void set_program_waiter(ProgramWaiter* waiter) { program_waiter() = waiter; }

int run_program(const std::vector<std::string>& argv) { return run_program(argv, "").exit_status; }

std::size_t longest_argument() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return 32 * static_cast<std::size_t>(page > 0 ? page : 4096) - 1;
}

ProgramRun run_command(const std::string& command) {
  const auto comspec = get_environment("COMSPEC");
  if (comspec && !comspec->empty()) return run_program({*comspec, "/c", command}, "", command);
  return run_program({"/bin/sh", "-c", command}, "", command);
}

}  // namespace platform
