#include "platform/system.h"

#include <algorithm>
#include <spawn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/sendfile.h>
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

namespace {

// Tries for a name of a rewrite's own when the usual name of its temporary file stays taken.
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

// Opens a name that must not exist yet, for writing: an existing name of any kind (a link, a
// dangling one, a FIFO) fails with EEXIST, never opened or followed.
int open_new_file(const std::string& path, mode_t mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                mode);
}

// What stands at a temporary file's name.
enum class StaleName { removed, kept, source };

// Removes what stands at a temporary file's name, but a folder or the file `source` (a copy's
// own source): the name itself (unlink never follows a link).
StaleName remove_stale_name(const std::string& path, const struct stat* source) {
  struct stat there {};
  if (::lstat(path.c_str(), &there) != 0 || S_ISDIR(there.st_mode)) return StaleName::kept;
  if (source != nullptr && there.st_dev == source->st_dev && there.st_ino == source->st_ino)
    return StaleName::source;
  return ::unlink(path.c_str()) == 0 ? StaleName::removed : StaleName::kept;
}

// create_temporary_file; `keeps_target_mode` false: the file takes `new_file_mode` even where
// the target exists (a name that gets a new file). A copy's `source` found at the name is left
// there, and nothing is made (`source_there` then tells so).
std::optional<TemporaryFile> create_temporary(const std::string& target, mode_t new_file_mode,
                                              bool keeps_target_mode,
                                              const struct stat* source = nullptr,
                                              bool* source_there = nullptr) {
  struct stat old {};
  const bool replaces =
      keeps_target_mode && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // Created with no permission beyond those it ends with, so that it is never more open than the
  // file it replaces, not even for a moment.
  const mode_t mode = (replaces ? old.st_mode : new_file_mode) & 0777;
  TemporaryFile file{-1, target + ".tmp~"};
  file.descriptor = open_new_file(file.path, mode);
  if (file.descriptor < 0 && errno == EEXIST) {
    const StaleName stale = remove_stale_name(file.path, source);
    if (stale == StaleName::source) {
      if (source_there != nullptr) *source_there = true;
      return std::nullopt;
    }
    if (stale == StaleName::removed) file.descriptor = open_new_file(file.path, mode);
    for (int attempt = 0; file.descriptor < 0 && attempt < kOwnNameAttempts; ++attempt) {
      if (attempt > 0 && errno != EEXIST) break;
      file.path = target + "." + own_name_letters() + ".tmp~";
      file.descriptor = open_new_file(file.path, mode);
    }
  }
  if (file.descriptor < 0) return std::nullopt;
  // The umask may have taken permissions away that the replaced file has.
  if (replaces) ::fchmod(file.descriptor, old.st_mode & 07777);
  return file;
}

}  // namespace

std::optional<TemporaryFile> create_temporary_file(const std::string& target,
                                                   unsigned new_file_mode) {
  return create_temporary(target, static_cast<mode_t>(new_file_mode), true);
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

// Writes the whole text to the descriptor; false, errno telling why, when a write fails.
bool write_all(int fd, const char* data, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    const ssize_t wrote = ::write(fd, data + at, size - at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    at += static_cast<std::size_t>(wrote);
  }
  return true;
}

// How replace_whole puts its file in place.
struct replacement {
  mode_t new_file_mode = 0666;          // of a new file, within the umask
  const struct stat* source = nullptr;  // a copy's source, which must not be its temporary file
  bool name_replaced = false;           // CopyTarget::replaced
};

// Puts in the place of the file that a path names what `write` writes to a descriptor (false,
// errno telling why, when it fails), whole or not at all, as write_file_atomically tells.
template <class Write>
bool replace_whole(const std::string& path, Write write, const replacement& how,
                   std::string* problem) {
  std::string target = normalise_path(path);
  if (how.name_replaced) {
    // Only a regular file at the name is refused when write-protected: whatever else stands
    // there gives way to the new file.
    struct stat there {};
    if (::lstat(target.c_str(), &there) == 0 && S_ISREG(there.st_mode) && !file_writable(target))
      return refused(problem, "write-protected");
  } else {
    target = replacement_target(target);
    if (!file_writable(target)) return refused(problem, "write-protected");
    if (written_in_place(target)) {
      const InPlaceOpen node = open_in_place(target);
      if (node.outcome == InPlaceOpen::failed) return refused(problem, node.problem);
      if (node.outcome == InPlaceOpen::opened) {
        const FileDescriptor fd(node.descriptor);
        // A FIFO whose reader has gone fails the write (EPIPE: the programs ignore SIGPIPE).
        return write(fd.get()) || refused(problem, std::strerror(errno));
      }
      // A regular file has taken the node's place, and is replaced as one.
    }
  }
  // The temporary file's name is emptied before the copy is made: a source there would go.
  bool source_there = false;
  const std::optional<TemporaryFile> temporary = create_temporary(
      target, how.new_file_mode, !how.name_replaced, how.source, &source_there);
  if (source_there) return refused(problem, "it is the copy's own temporary file");
  if (!temporary) return refused(problem, std::strerror(errno));
  // A full disk may show only at the close (a network file system).
  bool written = write(temporary->descriptor);
  int error = errno;
  if (::close(temporary->descriptor) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) {
    if (rename_into_place(temporary->path, target)) return true;
    error = errno;
  }
  ::unlink(temporary->path.c_str());
  return refused(problem, error != 0 ? std::strerror(error) : "cannot replace it");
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

bool write_file_atomically(const std::string& path, const std::string& text, std::string* problem) {
  return replace_whole(
      path, [&text](int fd) { return write_all(fd, text.data(), text.size()); }, replacement{},
      problem);
}

bool copy_file(const std::string& from, const std::string& to, std::string* problem,
               CopyTarget target) {
  // Opened without waiting, should a FIFO have taken the file's place; what was opened decides.
  const FileDescriptor in(::open(normalise_path(from).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0) return refused(problem, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return refused(problem, "it is not a regular file");
  ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
  const replacement how{static_cast<mode_t>(info.st_mode & 0777), &info,
                        target == CopyTarget::replaced};
  return replace_whole(to, [&in](int fd) { return send_file(in.get(), fd); }, how, problem);
}

namespace {

void (*file_set_step)() = nullptr;

// One step of a set's replacement or recovery done (see on_file_set_step_for_testing).
void set_step() {
  if (file_set_step != nullptr) file_set_step();
}

std::string reason_of(int error, const char* otherwise) {
  return error != 0 ? std::strerror(error) : otherwise;
}

// The names that a set's replacement gives each of its files: the temporary file of its new text,
// the second name of its earlier file, and the record of the set.
std::string set_temporary(const std::string& target) { return target + ".tmp~"; }
std::string set_kept(const std::string& target) { return target + ".old~"; }
std::string set_record(const std::string& target) { return target + ".set~"; }

// The record's lines: the header, one line per file of the set ("1 " or "0 " as the file
// existed, then its full path), the end of the list; later, the line that says every new text is
// whole ("whole " and one "1" or "0" per file as its earlier file was kept under its second
// name), and the line that says the renames are being undone ("undo " and the number of files
// renamed before, the first ones of the set).
constexpr std::string_view kRecordHeader = "files replaced together";
constexpr std::string_view kRecordEnd = "end";
constexpr std::string_view kRecordWhole = "whole ";
constexpr std::string_view kRecordUndo = "undo ";

// A file of a set as the replacement and its record know it.
struct set_member {
  std::string target;
  bool existed = false;
  bool kept = false;
};

struct set_record_text {
  std::vector<set_member> members;
  bool listed = false;  // the list of files ended: the record was written whole
  bool whole = false;
  std::optional<std::size_t> undo;  // the number of files renamed before the undoing began
};

set_record_text parse_set_record(const std::string& text) {
  set_record_text record;
  const std::vector<std::string> lines = split_lines(text);
  if (lines.empty() || lines[0] != kRecordHeader) return record;
  std::size_t k = 1;
  for (; k < lines.size() && lines[k] != kRecordEnd; ++k) {
    const std::string& line = lines[k];
    if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') return record;
    record.members.push_back({line.substr(2), line[0] == '1', false});
  }
  if (k == lines.size() || record.members.empty()) return record;
  record.listed = true;
  for (++k; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.starts_with(kRecordWhole) &&
        line.size() == kRecordWhole.size() + record.members.size()) {
      record.whole = true;
      for (std::size_t m = 0; m < record.members.size(); ++m)
        record.members[m].kept = line[kRecordWhole.size() + m] == '1';
    } else if (line.starts_with(kRecordUndo)) {
      const std::string count = line.substr(kRecordUndo.size());
      if (!count.empty() && count.find_first_not_of("0123456789") == std::string::npos &&
          count.size() < 4)
        record.undo = std::min<std::size_t>(std::stoul(count), record.members.size());
    }
  }
  return record;
}

// Appends a line to every record of the set, before the step that it announces is taken. What
// a program wrote stands when it is ended, so that nothing is sent to the disk at once (a power
// cut is not provided against, as by no other write of the programs).
bool append_to_records(const std::vector<int>& records, const std::string& line) {
  const std::string text = line + "\n";
  bool written = true;
  for (const int fd : records) written = write_all(fd, text.data(), text.size()) && written;
  return written;
}

bool name_exists(const std::string& path) {
  struct stat there {};
  return ::lstat(path.c_str(), &there) == 0;
}

// Removes what a replacement made under a name of its own (a temporary file, a second name); a
// name already gone is no failure.
void remove_made_name(const std::string& path) {
  if (::unlink(path.c_str()) == 0) set_step();
}

// Renames each temporary file that is still there into place, in the order of the set. The
// member whose rename failed, with errno telling why; nothing when all stand.
std::optional<std::size_t> rename_members(const std::vector<set_member>& members) {
  for (std::size_t k = 0; k < members.size(); ++k) {
    const std::string temporary = set_temporary(members[k].target);
    if (!name_exists(temporary)) continue;  // renamed before
    if (!rename_into_place(temporary, members[k].target)) return k;
    set_step();
  }
  return std::nullopt;
}

// Puts every member back as it was before its replacement, the first `renamed` having been
// renamed into place: an earlier file renamed back from its second name, a file that did not exist
// removed; of the others, the temporary file removed. The members that could not be put back
// (they hold their new text).
std::vector<std::size_t> put_members_back(const std::vector<set_member>& members,
                                          std::size_t renamed) {
  std::vector<std::size_t> not_back;
  for (std::size_t k = 0; k < members.size(); ++k) {
    const set_member& m = members[k];
    const std::string temporary = set_temporary(m.target), kept = set_kept(m.target);
    if (k >= renamed) {
      remove_made_name(temporary);
      if (m.kept) remove_made_name(kept);
    } else if (m.kept && name_exists(kept)) {
      if (rename_into_place(kept, m.target))
        set_step();
      else
        not_back.push_back(k);
    } else if (!m.existed) {
      if (::unlink(m.target.c_str()) == 0)
        set_step();
      else if (errno != ENOENT)
        not_back.push_back(k);
    } else if (!m.kept) {
      not_back.push_back(k);  // renamed over, its earlier file not kept
    }
    // An earlier file kept and no longer under its second name has been put back already.
  }
  return not_back;
}

// The set is done: the earlier files' second names and the records go.
void end_set(const std::vector<set_member>& members) {
  for (const set_member& m : members)
    if (m.kept) remove_made_name(set_kept(m.target));
  for (const set_member& m : members) remove_made_name(set_record(m.target));
}

std::vector<std::string> targets_of(const std::vector<set_member>& members,
                                    const std::vector<std::size_t>& which) {
  std::vector<std::string> targets;
  for (const std::size_t k : which) targets.push_back(members[k].target);
  return targets;
}

// A second name made new for a file of the set at `name`: whatever a run that left no record
// left there (not a folder) is removed first. False, errno telling why, when it cannot be made.
bool make_new_name(const std::string& name, const std::function<bool()>& make) {
  if (make()) return true;
  if (errno != EEXIST) return false;
  if (remove_stale_name(name, nullptr) != StaleName::removed) {
    errno = EEXIST;
    return false;
  }
  return make();
}

// The full path of a file that a set replaces: the target of its links, from the root.
std::string set_target(const std::string& path) {
  std::string target = replacement_target(normalise_path(path));
  std::error_code ec;
  const fs::path absolute = fs::absolute(target, ec);
  return ec ? target : absolute.lexically_normal().string();
}

// A record names its files by their full paths. One found beside a file that it does not name
// stands in a folder that was moved or copied since it was made: its files are those at the same
// places from the folder where it stands, so that finishing the set there never touches the
// files of the folder it was made in (nor those of the copy when the original is finished).
void rebase_members(std::vector<set_member>& members, const std::string& asked) {
  const auto named = [&](const set_member& m) { return m.target == asked; };
  if (std::any_of(members.begin(), members.end(), named)) return;
  const fs::path here = fs::path(asked).parent_path();
  const std::string name = fs::path(asked).filename().string();
  const auto same_name = [&](const set_member& m) {
    return fs::path(m.target).filename().string() == name;
  };
  const auto it = std::find_if(members.begin(), members.end(), same_name);
  if (it == members.end()) return;
  const fs::path there = fs::path(it->target).parent_path();
  for (set_member& m : members)
    m.target = (here / fs::path(m.target).lexically_relative(there)).lexically_normal().string();
}

}  // namespace

void on_file_set_step_for_testing(void (*step)()) { file_set_step = step; }

FileSetRecovery recover_file_set(const std::string& path) {
  FileSetRecovery recovery;
  const std::string asked = set_target(path);
  const std::string record_name = set_record(asked);
  if (!name_exists(record_name)) return recovery;
  std::string text;
  read_whole_file(record_name, text);
  set_record_text record = parse_set_record(text);
  if (!record.listed) {
    // Ended while its record was written: nothing else of the replacement was made.
    recovery.paths = {asked};
    recovery.outcome = ::unlink(record_name.c_str()) == 0 || errno == ENOENT
                           ? FileSetRecovery::undone
                           : FileSetRecovery::failed;
    if (recovery.outcome == FileSetRecovery::failed)
      recovery.problem = record_name + ": " + std::strerror(errno);
    return recovery;
  }
  rebase_members(record.members, asked);
  for (const set_member& m : record.members) recovery.paths.push_back(m.target);
  // The record (one file under the name of each file of the set) takes what is done next.
  std::vector<int> records;
  const int fd = ::open(record_name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) records.push_back(fd);
  for (const set_member& m : record.members) {
    if (set_record(m.target) == record_name) continue;
    const int other =
        ::open(set_record(m.target).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    struct stat a {}, b {};
    if (other >= 0 && fd >= 0 && ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      ::close(other);  // the same record under another name
      continue;
    }
    if (other >= 0) records.push_back(other);
  }
  std::optional<std::size_t> undo = record.undo;
  std::vector<std::size_t> not_back;
  if (!record.whole) {
    // Ended before every new text was whole: no file has been renamed, the leftovers go.
    for (const set_member& m : record.members) {
      remove_made_name(set_temporary(m.target));
      if (m.existed) remove_made_name(set_kept(m.target));
    }
    undo = 0;
  } else {
    if (!undo) {
      if (const std::optional<std::size_t> failed = rename_members(record.members)) {
        recovery.problem = record.members[*failed].target + ": " + std::strerror(errno);
        append_to_records(records, std::string(kRecordUndo) + std::to_string(*failed));
        undo = *failed;
      }
    }
    if (undo) not_back = put_members_back(record.members, *undo);
  }
  for (const int r : records) ::close(r);
  end_set(record.members);
  if (!not_back.empty()) {
    recovery.outcome = FileSetRecovery::failed;
    recovery.new_files = targets_of(record.members, not_back);
    if (recovery.problem.empty()) recovery.problem = "their earlier text is not kept";
  } else {
    recovery.outcome = undo ? FileSetRecovery::undone : FileSetRecovery::completed;
  }
  return recovery;
}

FileSetReplacement::~FileSetReplacement() { discard(); }

void FileSetReplacement::discard() {
  std::vector<set_member> members;
  for (Entry& e : entries_) {
    if (e.node >= 0) ::close(e.node);
    if (e.temporary.empty()) continue;
    if (!placed_) remove_made_name(e.temporary);
    members.push_back({e.target, e.existed, e.kept});
  }
  for (const int fd : records_) ::close(fd);
  if (!records_.empty()) end_set(members);
  records_.clear();
  entries_.clear();
  placed_ = false;
}

bool FileSetReplacement::fail(const std::string& path, const std::string& problem,
                              FileSetFailure* failure) {
  discard();
  if (failure != nullptr) *failure = FileSetFailure{path, problem, {}};
  return false;
}

bool FileSetReplacement::list_files(const std::vector<std::string>& paths, bool nodes,
                                    FileSetFailure* failure) {
  discard();
  recovered_.clear();
  // What an earlier replacement of any of the files left is finished first.
  for (const std::string& path : paths) {
    FileSetRecovery recovery = recover_file_set(path);
    if (recovery.outcome == FileSetRecovery::none) continue;
    recovered_.push_back(recovery);
    if (recovery.outcome == FileSetRecovery::failed)
      return fail(path, "an earlier replacement of it is unfinished (" + recovery.problem + ")",
                  failure);
  }
  std::vector<set_member> members;
  std::vector<std::size_t> member_entry;  // the entry of each member
  for (const std::string& path : paths) {
    Entry& e = entries_.emplace_back();
    e.path = path;
    e.target = set_target(path);
    if (folder_exists(e.target)) return fail(path, std::strerror(EISDIR), failure);
    if (!file_writable(e.target)) return fail(path, "write-protected", failure);
    // Two names of one file (a link to another file of the set) would take each other's place.
    struct stat here {};
    const bool exists = ::stat(e.target.c_str(), &here) == 0;
    for (std::size_t k = 0; k + 1 < entries_.size(); ++k) {
      struct stat there {};
      if (entries_[k].target == e.target ||
          (exists && ::stat(entries_[k].target.c_str(), &there) == 0 &&
           there.st_dev == here.st_dev && there.st_ino == here.st_ino))
        return fail(path, "it is the same file as " + entries_[k].path, failure);
    }
    if (e.target.find('\n') != std::string::npos)
      return fail(path, std::strerror(EINVAL), failure);
    if (nodes && written_in_place(e.target)) {
      const InPlaceOpen node = open_in_place(e.target);
      if (node.outcome == InPlaceOpen::failed) return fail(path, node.problem, failure);
      if (node.outcome == InPlaceOpen::opened) {
        e.node = node.descriptor;
        continue;
      }
      // A regular file has taken the node's place, and is replaced as one.
    }
    e.existed = name_exists(e.target);
    e.temporary = set_temporary(e.target);
    members.push_back({e.target, e.existed, false});
    member_entry.push_back(entries_.size() - 1);
  }
  if (members.empty()) return true;
  // The record, before any file is made: under the name of each file of the set.
  std::string text = std::string(kRecordHeader) + "\n";
  for (const set_member& m : members) text += (m.existed ? "1 " : "0 ") + m.target + "\n";
  text += std::string(kRecordEnd) + "\n";
  const std::string first = set_record(members[0].target);
  int fd = -1;
  if (!make_new_name(first, [&] { return (fd = open_new_file(first, 0666)) >= 0; }))
    return fail(entries_[member_entry[0]].path, std::strerror(errno), failure);
  records_.push_back(fd);
  set_step();
  if (!write_all(fd, text.data(), text.size()))
    return fail(entries_[member_entry[0]].path, reason_of(errno, "cannot write it"), failure);
  set_step();
  for (std::size_t k = 1; k < members.size(); ++k) {
    const std::string name = set_record(members[k].target);
    if (make_new_name(name, [&] { return ::link(first.c_str(), name.c_str()) == 0; })) {
      set_step();
      continue;
    }
    // A file system without links: a record of its own.
    int own = -1;
    if (!make_new_name(name, [&] { return (own = open_new_file(name, 0666)) >= 0; }))
      return fail(entries_[member_entry[k]].path, std::strerror(errno), failure);
    records_.push_back(own);
    if (!write_all(own, text.data(), text.size()))
      return fail(entries_[member_entry[k]].path, reason_of(errno, "cannot write it"), failure);
    set_step();
  }
  return true;
}

bool FileSetReplacement::prepare(std::vector<FileText> files, FileSetFailure* failure) {
  std::vector<std::string> paths;
  for (const FileText& file : files) paths.push_back(file.path);
  if (!list_files(paths, true, failure)) return false;
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    Entry& e = entries_[k];
    if (e.temporary.empty()) {
      e.text = std::move(files[k].text);  // written to the node at put_in_place
      continue;
    }
    const std::string& text = files[k].text;
    struct stat old {};
    const bool replaces = ::stat(e.target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = (replaces ? old.st_mode : 0666) & 0777;
    int fd = -1;
    if (!make_new_name(e.temporary, [&] { return (fd = open_new_file(e.temporary, mode)) >= 0; }))
      return fail(e.path, std::strerror(errno), failure);
    set_step();
    // The umask may have taken permissions away that the replaced file has.
    if (replaces) ::fchmod(fd, old.st_mode & 07777);
    bool written = write_all(fd, text.data(), text.size());
    int error = errno;
    // A full disk may show only at the close (a network file system).
    if (::close(fd) != 0 && written) {
      written = false;
      error = errno;
    }
    if (!written) return fail(e.path, reason_of(error, "cannot write it"), failure);
    set_step();
    std::string().swap(files[k].text);
  }
  return true;
}

bool FileSetReplacement::prepare_written(std::vector<WrittenFile> files, FileSetFailure* failure) {
  std::vector<std::string> paths;
  for (const WrittenFile& file : files) paths.push_back(file.path);
  const auto remove_written = [&files] {
    for (const WrittenFile& file : files) ::unlink(file.temporary.c_str());
  };
  if (!list_files(paths, false, failure)) {
    remove_written();
    return false;
  }
  // Each under the set's own temporary name, which the record's recovery knows.
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const Entry& e = entries_[k];
    if (set_target(files[k].temporary) == e.temporary) continue;
    if (!rename_into_place(files[k].temporary, e.temporary)) {
      const std::string problem = std::strerror(errno);
      remove_written();
      return fail(e.path, problem, failure);
    }
    set_step();
  }
  return true;
}

bool FileSetReplacement::put_in_place(FileSetFailure* failure) {
  std::vector<std::string> new_files;
  const auto fail = [&](const Entry& at, const std::string& problem) {
    if (failure != nullptr) *failure = FileSetFailure{at.path, problem, new_files};
    discard();
    return false;
  };
  for (Entry& e : entries_) {
    if (e.node < 0) continue;
    const bool written = write_all(e.node, e.text.data(), e.text.size());
    const int error = errno;
    ::close(e.node);
    e.node = -1;
    if (!written) return fail(e, reason_of(error, "cannot write it"));
    new_files.push_back(e.path);
  }
  std::vector<Entry*> renamed;
  for (Entry& e : entries_)
    if (!e.temporary.empty()) renamed.push_back(&e);
  if (renamed.empty()) {
    placed_ = true;
    return true;
  }
  // The earlier files, kept under a second name to be put back should a rename fail.
  std::string kept_flags;
  for (Entry* e : renamed) {
    const std::string kept = set_kept(e->target);
    e->kept = e->existed &&
              make_new_name(kept, [&] { return ::link(e->target.c_str(), kept.c_str()) == 0; });
    if (e->kept) set_step();
    kept_flags += e->kept ? '1' : '0';
  }
  if (!append_to_records(records_, std::string(kRecordWhole) + kept_flags))
    return fail(*renamed[0], reason_of(errno, "cannot write its record"));
  set_step();
  std::vector<set_member> members;
  for (const Entry* e : renamed) members.push_back({e->target, e->existed, e->kept});
  if (const std::optional<std::size_t> at = rename_members(members)) {
    const std::string problem = reason_of(errno, "cannot replace it");
    append_to_records(records_, std::string(kRecordUndo) + std::to_string(*at));
    for (const std::size_t k : put_members_back(members, *at))
      new_files.push_back(renamed[k]->path);
    return fail(*renamed[*at], problem);
  }
  placed_ = true;
  return true;
}

bool FileSetReplacement::put_back(FileSetFailure* failure) {
  if (!placed_) return true;
  std::vector<set_member> members;
  std::vector<const Entry*> renamed;
  for (const Entry& e : entries_)
    if (!e.temporary.empty()) {
      members.push_back({e.target, e.existed, e.kept});
      renamed.push_back(&e);
    }
  append_to_records(records_, std::string(kRecordUndo) + std::to_string(members.size()));
  const std::vector<std::size_t> not_back = put_members_back(members, members.size());
  bool back = not_back.empty();
  if (!back && failure != nullptr) {
    *failure = FileSetFailure{renamed[not_back[0]]->path, "cannot put back its earlier text", {}};
    for (const std::size_t k : not_back) failure->new_files.push_back(renamed[k]->path);
  }
  discard();
  return back;
}

bool write_files_together(std::vector<FileText> files, FileSetFailure* failure) {
  FileSetReplacement set;
  return set.prepare(std::move(files), failure) && set.put_in_place(failure);
}

std::string file_set_names(const std::vector<std::string>& paths, bool names_only) {
  std::string text;
  for (std::size_t k = 0; k < paths.size(); ++k) {
    text += k == 0 ? "" : k + 1 == paths.size() ? " and " : ", ";
    text += names_only ? fs::path(paths[k]).filename().string() : paths[k];
  }
  return text;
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

ProgramRun run_program(const std::vector<std::string>& argv, const std::string& folder) {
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
      run.message = "The end of the program \"" + name + "\" could not be awaited: " + std::strerror(errno);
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
      run.message = "The program \"" + name + "\" ended with status " + std::to_string(run.exit_status);
  } else if (WIFSIGNALED(status)) {
    run.message = "The program \"" + name + "\" was stopped by signal " + std::to_string(WTERMSIG(status)) +
                  " (" + ::strsignal(WTERMSIG(status)) + ")";
  }
  return run;
}

void set_program_waiter(ProgramWaiter* waiter) { program_waiter() = waiter; }

int run_program(const std::vector<std::string>& argv) { return run_program(argv, "").exit_status; }

int run_command(const std::string& command) {
  const auto comspec = get_environment("COMSPEC");
  if (comspec && !comspec->empty()) return run_program({*comspec, "/c", command});
  return run_program({"/bin/sh", "-c", command});
}

}  // namespace platform
