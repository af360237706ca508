#include "platform/file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "platform/system_detail.h"

namespace platform {
namespace fs = std::filesystem;
using detail::family_name;
using detail::kFamilyNames;
using detail::open_new_file;
using detail::write_all;

namespace {

void (*file_set_step)() = nullptr;

// One step of a set's replacement or recovery done (see on_file_set_step_for_testing).
void set_step() {
  if (file_set_step != nullptr) file_set_step();
}

std::string reason_of(int error, const char* otherwise) {
  return error != 0 ? std::strerror(error) : otherwise;
}

constexpr std::string_view kRecordSuffix = ".set~";
constexpr std::string_view kTemporarySuffix = ".tmp~";
constexpr std::string_view kKeptSuffix = ".old~";

// ---- The checksum of a text: 64 bits over its bytes, taken eight at a time, fed piece by piece.
class TextSum {
 public:
  void add(const char* data, std::size_t size) {
    size_ += size;
    while (size > 0) {
      const std::size_t take = std::min(size, sizeof word_ - held_);
      std::memcpy(word_ + held_, data, take);
      held_ += take;
      data += take;
      size -= take;
      if (held_ == sizeof word_) {
        mix(load(word_, sizeof word_));
        held_ = 0;
      }
      // Whole words straight from the text.
      while (held_ == 0 && size >= sizeof word_) {
        mix(load(data, sizeof word_));
        data += sizeof word_;
        size -= sizeof word_;
      }
    }
  }
  std::uint64_t value() const {
    std::uint64_t h = state_;
    if (held_ > 0) h = step(h, load(word_, held_));
    h ^= size_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
  }
  std::uint64_t size() const { return size_; }

 private:
  static std::uint64_t load(const char* bytes, std::size_t count) {
    std::uint64_t w = 0;
    for (std::size_t k = 0; k < count; ++k)
      w |= std::uint64_t{static_cast<unsigned char>(bytes[k])} << (8 * k);
    return w;
  }
  static std::uint64_t rotate(std::uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }
  static std::uint64_t step(std::uint64_t h, std::uint64_t w) {
    w *= 0x87c37b91114253d5ULL;
    w = rotate(w, 31) * 0x4cf5ad432745937fULL;
    return rotate(h ^ w, 27) * 5 + 0x52dce729;
  }
  void mix(std::uint64_t w) { state_ = step(state_, w); }

  std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
  std::uint64_t size_ = 0;
  char word_[8] = {};
  std::size_t held_ = 0;
};

struct text_sum {
  std::uint64_t size = 0, sum = 0;
  bool operator==(const text_sum&) const = default;
};

text_sum sum_of(std::string_view text) {
  TextSum s;
  s.add(text.data(), text.size());
  return {s.size(), s.value()};
}

// The checksum of what a descriptor reads from its start; nothing when it cannot be read.
std::optional<text_sum> sum_of_descriptor(int fd) {
  constexpr std::size_t kPiece = 1 << 16;
  const auto piece = std::make_unique_for_overwrite<char[]>(kPiece);
  TextSum s;
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, piece.get(), kPiece, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    s.add(piece.get(), static_cast<std::size_t>(got));
    at += got;
  }
  return text_sum{s.size(), s.value()};
}

// Opens a name found on disk for reading: never through a link, never waiting for a FIFO's
// writer, and only a regular file. -1 otherwise.
int open_regular(const std::string& path, struct stat* info = nullptr) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat there {};
  if (::fstat(fd, &there) != 0 || !S_ISREG(there.st_mode)) {
    ::close(fd);
    return -1;
  }
  if (info != nullptr) *info = there;
  return fd;
}

// A file as its text is read: another text, or another file at the name, gives another key.
FileSetReads::File file_read(const struct stat& there) {
  return {there.st_dev, there.st_ino, there.st_size, there.st_mtim.tv_sec, there.st_mtim.tv_nsec};
}

// What stands at a name of a set, held against a text that the record says it holds.
enum class Holds { missing, text, other };

// The names of a set as a recovery finds them. Each file is read once however many names and
// looks it has (a file is known by its device, node, size and change of text), and each name
// keeps the file it was seen to be when it held its text, held open, so that nothing is renamed
// or removed that is no longer that file.
class NamesSeen {
 public:
  explicit NamesSeen(FileSetReads& reads) : reads_(reads) {}
  NamesSeen(const NamesSeen&) = delete;
  NamesSeen& operator=(const NamesSeen&) = delete;
  ~NamesSeen() {
    for (const auto& [path, fd] : seen_)
      if (fd >= 0) ::close(fd);
  }
  // What stands at `path` against `expected`. A name that a replacement makes beside its file
  // (`made`: a temporary file or a second name) holds the text only when it is the running
  // user's own file.
  Holds holds(const std::string& path, const text_sum& expected, bool made) {
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0) return errno == ENOENT ? Holds::missing : Holds::other;
    if (!S_ISREG(there.st_mode) || static_cast<std::uint64_t>(there.st_size) != expected.size ||
        (made && there.st_uid != ::geteuid()))
      return Holds::other;
    const auto [sum, fd] = sum_of(path, there);
    if (!sum || *sum != expected) {
      if (fd >= 0) ::close(fd);
      return Holds::other;
    }
    const auto it = seen_.try_emplace(path, -1).first;
    if (it->second >= 0) ::close(it->second);
    it->second = fd >= 0 ? fd : open_same(path, there);
    return Holds::text;
  }
  // True while `path` is the file that it was last seen to be holding a text.
  bool still(const std::string& path) const {
    const auto it = seen_.find(path);
    return it != seen_.end() && detail::still_the_file(path, it->second);
  }
  // A file was not read because the run's reads would have passed their bound: what holds() said
  // of it tells nothing.
  bool past_bound() const { return past_bound_; }

 private:
  // A descriptor of the file at `path` while it is still the one `there` tells (-1 otherwise).
  static int open_same(const std::string& path, const struct stat& there) {
    struct stat opened {};
    const int fd = open_regular(path, &opened);
    if (fd >= 0 && (opened.st_dev != there.st_dev || opened.st_ino != there.st_ino)) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  // The checksum of the file at `path` (nothing when it cannot be read), with a descriptor of it
  // when it was opened (-1 when the checksum was known).
  std::pair<std::optional<text_sum>, int> sum_of(const std::string& path, const struct stat& there) {
    const FileSetReads::File key = file_read(there);
    const auto known = reads_.sums.find(key);
    if (known != reads_.sums.end()) {
      if (!known->second) return {std::nullopt, -1};
      return {text_sum{known->second->size, known->second->sum}, -1};
    }
    const auto size = static_cast<std::uint64_t>(there.st_size);
    if (size > kMaxFileSetText - reads_.bytes) {
      past_bound_ = true;
      return {std::nullopt, -1};
    }
    const int fd = open_same(path, there);
    if (fd < 0) return {std::nullopt, -1};
    reads_.bytes += size;
    const std::optional<text_sum> sum = sum_of_descriptor(fd);
    reads_.sums[key] = sum ? std::optional<FileSetReads::Sum>({sum->size, sum->sum}) : std::nullopt;
    return {sum, fd};
  }
  FileSetReads& reads_;
  bool past_bound_ = false;
  std::map<std::string, int> seen_;  // a descriptor of the file each name held a text in
};

bool name_free(const std::string& path) {
  struct stat there {};
  return ::lstat(path.c_str(), &there) != 0 && errno == ENOENT;
}

// The first free name of a family beside `target`, other than `taken`; -1 when all are taken.
int free_family_name(const std::string& target, std::string_view suffix, int taken = -1) {
  for (int k = 0; k < kFamilyNames; ++k)
    if (k != taken && name_free(family_name(target, k, suffix))) return k;
  return -1;
}

// ---- The record. Its lines: the header; one line per file of the set,
//   "file " existed (1 or 0) " " record k " " temporary k " " second name k (- for none) " "
//   new size " " new checksum " " earlier size " " earlier checksum " " name
// (the checksums in 16 hexadecimal digits, the name last, so that it may hold blanks); "end";
// later "whole" once every new text is whole and the renames begin, and "undo" once they are
// being undone. Every line ends with "\n": a text that does not is no whole record.
constexpr std::string_view kRecordHeader = "files replaced together, by name";
constexpr std::string_view kRecordFile = "file ";
constexpr std::string_view kRecordEnd = "end";
constexpr std::string_view kRecordWhole = "whole";
constexpr std::string_view kRecordUndo = "undo";

struct record_member {
  std::string name;
  bool existed = false;
  int record_k = 0, temporary_k = 0, kept_k = -1;
  text_sum new_text, old_text;
  bool operator==(const record_member&) const = default;
};

std::string hex16(std::uint64_t v) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
  return buffer;
}

std::string member_line(const record_member& m) {
  std::string line(kRecordFile);
  line += m.existed ? "1 " : "0 ";
  line += std::to_string(m.record_k) + " " + std::to_string(m.temporary_k) + " ";
  line += (m.kept_k < 0 ? std::string("-") : std::to_string(m.kept_k)) + " ";
  line += std::to_string(m.new_text.size) + " " + hex16(m.new_text.sum) + " ";
  line += std::to_string(m.old_text.size) + " " + hex16(m.old_text.sum) + " ";
  return line + m.name + "\n";
}

struct parsed_record {
  std::vector<record_member> members;
  bool whole = false, undo = false;
  std::string problem;  // why it is not a record of a set (empty when it is)
};

// A name of a file in the record's own folder.
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool read_number(std::string_view& rest, std::uint64_t& value, int base, std::size_t digits) {
  const std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos || blank == 0 || blank > digits) return false;
  value = 0;
  for (const char c : rest.substr(0, blank)) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  rest.remove_prefix(blank + 1);
  return true;
}

bool read_k(std::string_view& rest, int& k, bool may_be_none) {
  if (rest.size() < 2 || rest[1] != ' ') return false;
  if (may_be_none && rest[0] == '-')
    k = -1;
  else if (rest[0] >= '0' && rest[0] < '0' + kFamilyNames)
    k = rest[0] - '0';
  else
    return false;
  rest.remove_prefix(2);
  return true;
}

std::optional<record_member> parse_member(std::string_view line) {
  if (!line.starts_with(kRecordFile)) return std::nullopt;
  std::string_view rest = line.substr(kRecordFile.size());
  record_member m;
  if (rest.size() < 2 || (rest[0] != '0' && rest[0] != '1') || rest[1] != ' ') return std::nullopt;
  m.existed = rest[0] == '1';
  rest.remove_prefix(2);
  if (!read_k(rest, m.record_k, false) || !read_k(rest, m.temporary_k, false) ||
      !read_k(rest, m.kept_k, true) || !read_number(rest, m.new_text.size, 10, 19) ||
      !read_number(rest, m.new_text.sum, 16, 16) || !read_number(rest, m.old_text.size, 10, 19) ||
      !read_number(rest, m.old_text.sum, 16, 16))
    return std::nullopt;
  m.name = std::string(rest);
  return m;
}

parsed_record parse_record(std::string_view text) {
  parsed_record record;
  const auto refuse = [&record](const char* why) {
    record.members.clear();
    record.problem = why;
    return record;
  };
  if (text.empty() || text.back() != '\n') return refuse("it is not a whole record of a set");
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines[0] != kRecordHeader) return refuse("it is not a record of a set");
  std::size_t k = 1;
  for (; k < lines.size() && lines[k] != kRecordEnd; ++k) {
    const std::optional<record_member> m = parse_member(lines[k]);
    if (!m) return refuse("it is not a whole record of a set");
    if (!plain_name(m->name)) return refuse("it names a path, not a file of its own folder");
    for (const record_member& other : record.members)
      if (other.name == m->name) return refuse("it names a file twice");
    record.members.push_back(*m);
  }
  if (k == lines.size() || record.members.empty() ||
      record.members.size() > kMaxFileSetFiles)
    return refuse("it is not a whole record of a set");
  for (++k; k < lines.size(); ++k) {
    if (lines[k] == kRecordWhole)
      record.whole = true;
    else if (lines[k] == kRecordUndo)
      record.undo = true;
    else
      return refuse("it is not a record of a set");
  }
  return record;
}

// The words for a record whose reading would take the run's reads past their bound.
constexpr std::string_view kPastTheBound =
    "reading it and its files would pass the 1 GiB that one run reads of sets";

// The text of a record open on a descriptor, from its start: false when it is larger than a
// record can be.
bool read_record_text(int fd, std::string& text) {
  text.assign(kMaxFileSetRecord + 1, '\0');
  std::size_t held = 0;
  while (held < text.size()) {
    const ssize_t got = ::pread(fd, text.data() + held, text.size() - held, static_cast<off_t>(held));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    held += static_cast<std::size_t>(got);
  }
  text.resize(held);
  return held <= kMaxFileSetRecord;
}

// The same, counted in the run's reads: false, with nothing read, when the record would take them
// past their bound (`text` then empty).
bool read_counted_record_text(int fd, std::string& text, FileSetReads& reads) {
  struct stat info {};
  const std::uint64_t size = ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (std::min<std::uint64_t>(size, kMaxFileSetRecord + 1) > kMaxFileSetText - reads.bytes) {
    text.clear();
    return false;
  }
  const bool read = read_record_text(fd, text);
  reads.bytes += std::min<std::uint64_t>(text.size(), kMaxFileSetText - reads.bytes);
  return read;
}

// Reads a record found at a name: a regular file of the running user's, not a link, of a bounded
// size, opened without waiting, within what the run reads (`reads`). Its descriptor (the caller's
// to close), or -1, `problem` telling why, for anything else.
int read_record(const std::string& path, std::string& text, std::string& problem,
                FileSetReads& reads) {
  struct stat there {};
  if (::lstat(path.c_str(), &there) != 0) {
    problem = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(there.st_mode)) {
    problem = detail::not_regular_file(there.st_mode);
    return -1;
  }
  struct stat info {};
  const int fd = open_regular(path, &info);
  if (fd < 0) {
    problem = errno != 0 ? std::strerror(errno) : "it is not a regular file";
    return -1;
  }
  const auto refuse = [fd, &problem](std::string why) {
    ::close(fd);
    problem = std::move(why);
    return -1;
  };
  // Another user's record (in a folder that others may write) is no record of this user's sets.
  if (info.st_uid != ::geteuid()) return refuse("it belongs to another user");
  if (static_cast<std::uint64_t>(info.st_size) > kMaxFileSetRecord)
    return refuse("it is larger than a record of a set can be (" + std::to_string(info.st_size) +
                  " bytes)");
  if (!read_counted_record_text(fd, text, reads)) {
    if (text.size() > kMaxFileSetRecord)
      return refuse("it is larger than a record of a set can be");
    return refuse(std::string(kPastTheBound));
  }
  return fd;
}

// A file known by its device and node numbers, held open (so that no other file takes them).
struct file_id {
  dev_t dev = 0;
  ino_t ino = 0;
  bool is(const struct stat& info) const { return info.st_dev == dev && info.st_ino == ino; }
};

// Whether the name `path` is, now, a file that another program holds locked while it replaces
// files: a regular file of the running user's, not a link (opened without waiting), that is none
// of `own` (the names this program holds itself, which its own locks would show as held). The
// text of such a record goes to `text` when given.
bool held_by_another(const std::string& path, const std::vector<file_id>& own,
                     std::string* text = nullptr) {
  const auto not_own = [&own](const struct stat& info) {
    return info.st_uid == ::geteuid() &&
           std::none_of(own.begin(), own.end(), [&info](const file_id& f) { return f.is(info); });
  };
  struct stat there {};
  if (::lstat(path.c_str(), &there) != 0 || !S_ISREG(there.st_mode) || !not_own(there))
    return false;
  struct stat info {};
  const int fd = open_regular(path, &info);
  if (fd < 0) return false;
  bool held = not_own(info);
  // A lock taken here is shared, and goes at the close at once.
  held = held && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (held && text != nullptr && !read_record_text(fd, *text)) text->clear();
  ::close(fd);
  return held;
}

// The words for the replacement that another program is making now of the set that holds the
// file at `target` (from the root, links followed), found by its records beside the file; with
// `temporaries`, by a temporary file held locked beside it too (the rewrite of that one file).
// Nothing when none stands.
std::optional<std::string> being_replaced(const std::string& target,
                                          const std::vector<file_id>& own, bool temporaries) {
  for (int k = 0; k < kFamilyNames; ++k) {
    std::string text;
    if (held_by_another(family_name(target, k, kRecordSuffix), own, &text)) {
      std::vector<std::string> names;
      for (const record_member& m : parse_record(text).members) names.push_back(m.name);
      if (names.empty()) names.push_back(fs::path(target).filename().string());
      return "another program is replacing " + file_set_names(names);
    }
  }
  for (int k = 0; temporaries && k < kFamilyNames; ++k)
    if (held_by_another(family_name(target, k, kTemporarySuffix), own))
      return "another program is replacing " + fs::path(target).filename().string();
  return std::nullopt;
}

// Makes a record holding `text` at `path`, which must be free: whole before it has its name where
// the file system allows, and locked from the start, so that a recovery leaves the record of a
// replacement that is still going on alone. Its descriptor (open for appending; the lock lasts
// until it is closed), or -1 with errno telling why.
int make_record(const std::string& folder, const std::string& path, const std::string& text) {
  int fd = detail::open_unnamed_file(folder, 0666);
  const bool unnamed = fd >= 0;
  if (!unnamed) fd = open_new_file(path, 0666);
  if (fd < 0) return -1;
  ::flock(fd, LOCK_EX);
  bool made = write_all(fd, text.data(), text.size());
  if (made && unnamed) made = detail::name_unnamed_file(fd, path);
  if (!made) {
    const int error = errno;
    if (!unnamed) detail::remove_if_still(path, fd);
    ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
  return fd;
}

// Appends a line to every record of the set, before the step that it announces is taken. What
// a program wrote stands when it is ended, so that nothing is sent to the disk at once (a power
// cut is not provided against, as by no other write of the programs).
bool append_to_records(const std::vector<int>& records, std::string_view line) {
  const std::string text = std::string(line) + "\n";
  bool written = true;
  for (const int fd : records) written = write_all(fd, text.data(), text.size()) && written;
  return written;
}

// The full path of a file that a set replaces: the target of its links, from the root.
std::string set_target(const std::string& path) {
  std::string target = replacement_target(normalise_path(path));
  std::error_code ec;
  const fs::path absolute = fs::absolute(target, ec);
  return ec ? target : absolute.lexically_normal().string();
}

// A record's name, and the file it was when it was read, held open.
struct record_name {
  std::string path;
  int fd = -1;
};

// ---- The recovery of one record.
class RecordRecovery {
 public:
  RecordRecovery(std::string folder, std::string name, int k, FileSetReads& reads)
      : folder_(std::move(folder)), name_(std::move(name)), k_(k), reads_(reads), names_(reads) {
    result_.folder = folder_;
    result_.record = record_path(name_, k_);
  }

  RecordRecovery(const RecordRecovery&) = delete;
  RecordRecovery& operator=(const RecordRecovery&) = delete;
  ~RecordRecovery() {
    for (const record_name& r : records_) ::close(r.fd);  // the lock goes with the first
  }

  FileSetRecovery run() {
    std::string text;
    const int record_fd = read_record(result_.record, text, result_.problem, reads_);
    if (record_fd < 0) return ignored();
    records_.push_back({result_.record, record_fd});
    // A replacement holds its record locked while it stands (and may be writing it again): its
    // set is not one left unfinished.
    if (::flock(record_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      const parsed_record live = parse_record(text);
      std::vector<std::string> names;
      for (const record_member& m : live.members) names.push_back(m.name);
      result_.problem = "another program is replacing " +
                        (names.empty() ? std::string("its files") : file_set_names(names));
      result_.to_another_program = true;
      return ignored();
    }
    // The replacement may have ended while the record was read, its name gone or taken again;
    // locked now, its text stands as it is read again.
    if (!detail::still_the_file(result_.record, record_fd)) return FileSetRecovery{};
    if (!read_counted_record_text(record_fd, text, reads_)) {
      result_.problem = text.empty() ? std::string(kPastTheBound)
                                     : "it is larger than a record of a set can be";
      return ignored();
    }
    parsed_record record = parse_record(text);
    if (!record.problem.empty()) {
      result_.problem = record.problem;
      return ignored();
    }
    members_ = std::move(record.members);
    const auto asked = std::find_if(members_.begin(), members_.end(),
                                    [&](const record_member& m) { return m.name == name_; });
    if (asked == members_.end() || asked->record_k != k_) {
      result_.problem = "it does not list " + name_;
      return ignored();
    }
    // No set of these programs holds more text than that: a record that says otherwise makes
    // nothing read.
    std::uint64_t recorded = 0;
    for (const record_member& m : members_) recorded += m.new_text.size + m.old_text.size;
    if (recorded > kMaxFileSetText) {
      result_.problem = "it records more text than a set can hold (" + std::to_string(recorded) +
                        " bytes)";
      return ignored();
    }
    // Another program is replacing some of these files now: they are its to put in place, and
    // this record waits for a later use (the record itself, which this recovery holds locked,
    // is no other program's).
    struct stat record_file {};
    if (::fstat(record_fd, &record_file) == 0) {
      const std::vector<file_id> own{{record_file.st_dev, record_file.st_ino}};
      for (const record_member& m : members_)
        if (std::optional<std::string> another = being_replaced(folder_ + m.name, own, true)) {
          result_.problem = std::move(*another);
          result_.to_another_program = true;
          return ignored();
        }
    }
    // The file asked about first: when none of its names holds a text that the record gives it,
    // nothing shows that the record is of these files, and no other file is read.
    const seen asked_seen = look_at(*asked);
    if (names_.past_bound()) return past_bound();
    if (!holds_a_recorded_text(asked_seen)) return none_recorded();
    // The records of the other files: the same set's, whose lines may be further on (a file
    // system without links keeps a record of its own for each file).
    for (const record_member& m : members_) {
      const std::string other = record_path(m.name, m.record_k);
      if (other == result_.record) continue;
      std::string other_text, problem;
      const int fd = read_record(other, other_text, problem, reads_);
      if (fd < 0 && problem == kPastTheBound) return past_bound();
      if (fd < 0) continue;
      const parsed_record same = parse_record(other_text);
      if (same.members != members_) {
        ::close(fd);
        continue;
      }
      record.whole = record.whole || same.whole;
      record.undo = record.undo || same.undo;
      records_.push_back({other, fd});
    }
    for (const record_member& m : members_) result_.paths.push_back(folder_ + m.name);
    look();
    if (names_.past_bound()) return past_bound();
    // The set is this recovery's to act on now: locked, no other program replacing its files, and
    // what each of its names holds seen.
    set_step();
    const bool complete = record.whole && !record.undo;
    if (!record.whole) return clear();
    if (complete ? can_complete() : can_undo()) return complete ? this->complete() : undo();
    if (complete ? can_undo() : can_complete()) return complete ? undo() : this->complete();
    return cannot("its files hold neither all their earlier texts nor all their new ones");
  }

 private:
  struct seen {
    Holds file = Holds::other;  // against the new text
    bool file_earlier = false;  // the file holds its earlier text
    bool temporary_new = false, kept_earlier = false;
  };

  std::string record_path(const std::string& name, int k) const {
    return family_name(folder_ + name, k, kRecordSuffix);
  }
  std::string temporary_of(const record_member& m) const {
    return family_name(folder_ + m.name, m.temporary_k, kTemporarySuffix);
  }
  std::string kept_of(const record_member& m) const {
    return m.kept_k < 0 ? std::string() : family_name(folder_ + m.name, m.kept_k, kKeptSuffix);
  }
  static std::string base_name(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
  }

  // What stands at a file's names.
  seen look_at(const record_member& m) {
    seen s;
    const std::string file = folder_ + m.name;
    s.file = names_.holds(file, m.new_text, false);
    s.file_earlier = m.existed ? names_.holds(file, m.old_text, false) == Holds::text
                               : s.file == Holds::missing;
    s.temporary_new = names_.holds(temporary_of(m), m.new_text, true) == Holds::text;
    s.kept_earlier =
        m.existed && m.kept_k >= 0 && names_.holds(kept_of(m), m.old_text, true) == Holds::text;
    return s;
  }
  // A name of the file holds a text that the record names (a file that did not exist and is
  // still missing is as the record says it was).
  static bool holds_a_recorded_text(const seen& s) {
    return s.file == Holds::text || s.file_earlier || s.temporary_new || s.kept_earlier;
  }
  // Its files could not all be read within what the run reads: nothing is told of them.
  FileSetRecovery past_bound() {
    result_.paths.clear();
    result_.problem = kPastTheBound;
    return ignored();
  }
  FileSetRecovery none_recorded() {
    result_.paths.clear();
    result_.problem = name_ + " holds none of the texts that it records";
    return ignored();
  }
  // What stands at each file's names.
  void look() {
    seen_.clear();
    for (const record_member& m : members_) seen_.push_back(look_at(m));
  }
  // A file of the set that was there and is gone (taken away by hand, or a folder put there
  // that has gone since) loses nothing to a rename: it may take either of its texts.
  bool gone(std::size_t k) const {
    return seen_[k].file == Holds::missing && members_[k].existed;
  }
  // A file whose temporary file still holds its new text was not renamed over: whatever stands
  // at its name (the earlier file, or what was put there meanwhile) is not the set's to undo.
  bool not_renamed(std::size_t k) const {
    return seen_[k].temporary_new && seen_[k].file != Holds::text;
  }
  bool can_complete() const {
    for (std::size_t k = 0; k < members_.size(); ++k) {
      const seen& s = seen_[k];
      if (s.file != Holds::text && !(s.temporary_new && (s.file_earlier || gone(k)))) return false;
    }
    return true;
  }
  // Undone, a file that holds its new text goes back to its earlier one (from its second name) or
  // away (it did not exist); any other file was not renamed over, or is no longer what the set
  // made it, and stays as it is.
  bool can_undo(std::vector<std::size_t>* not_back = nullptr) const {
    bool can = true;
    for (std::size_t k = 0; k < members_.size(); ++k) {
      const seen& s = seen_[k];
      if (s.file != Holds::text || s.file_earlier || not_renamed(k) || s.kept_earlier ||
          !members_[k].existed)
        continue;
      can = false;
      if (not_back != nullptr) not_back->push_back(k);
    }
    return can;
  }
  // A name is renamed or removed only while it is the file that was seen holding its text.
  bool rename(const std::string& from, const std::string& to) {
    if (!names_.still(from)) {
      errno = ENOENT;
      return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    result_.done.push_back(base_name(from) + " renamed " + base_name(to));
    set_step();
    return true;
  }
  bool remove(const std::string& path) {
    if (!names_.still(path) || ::unlink(path.c_str()) != 0) return false;
    result_.done.push_back(base_name(path) + " removed");
    set_step();
    return true;
  }
  void remove_record(const record_name& r) {
    if (!detail::remove_if_still(r.path, r.fd)) return;
    result_.done.push_back(base_name(r.path) + " removed");
    set_step();
  }
  // What the replacement made beside the files and no longer needs: the temporary files that hold
  // the new texts and the second names that hold the earlier ones, once each file holds one of its
  // texts.
  // A temporary file that holds its new text goes, and so does a second name that holds its
  // earlier text beside a file that holds one of its texts (where the file is gone, or something
  // else stands at its name, it keeps the only earlier text).
  void remove_leftovers() {
    look();
    for (std::size_t k = 0; k < members_.size(); ++k) {
      const seen& s = seen_[k];
      if (s.temporary_new) remove(temporary_of(members_[k]));
      if (s.kept_earlier && (s.file == Holds::text || s.file_earlier))
        remove(kept_of(members_[k]));
    }
  }
  FileSetRecovery finish(FileSetRecovery::Outcome outcome) {
    remove_leftovers();
    for (const record_name& r : records_) remove_record(r);
    result_.outcome = outcome;
    return result_;
  }
  FileSetRecovery clear() { return finish(FileSetRecovery::cleared); }
  FileSetRecovery complete() {
    for (std::size_t k = 0; k < members_.size(); ++k) {
      if (seen_[k].file == Holds::text) continue;
      const record_member& m = members_[k];
      if (rename(temporary_of(m), folder_ + m.name)) continue;
      // A rename that fails: the set goes back to its earlier texts.
      result_.problem = m.name + ": " + std::strerror(errno);
      for (const record_name& r : records_) {
        const int fd =
            ::open(r.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (detail::still_the_file(r.path, r.fd)) append_to_records({fd}, kRecordUndo);
        ::close(fd);
      }
      set_step();
      look();
      return undo();
    }
    return finish(FileSetRecovery::completed);
  }
  FileSetRecovery undo() {
    std::vector<std::size_t> not_back;
    if (!can_undo(&not_back)) {
      result_.outcome = FileSetRecovery::failed;
      for (const std::size_t k : not_back) result_.new_files.push_back(folder_ + members_[k].name);
      if (result_.problem.empty()) result_.problem = "their earlier texts are not kept";
      return result_;
    }
    bool any = false;
    for (std::size_t k = 0; k < members_.size(); ++k) {
      const seen& s = seen_[k];
      // A file that holds its new text, or is gone where its earlier text is kept.
      const bool renamed_over = s.file == Holds::text && !s.file_earlier && !not_renamed(k);
      if (!renamed_over && !(gone(k) && s.kept_earlier)) continue;
      const record_member& m = members_[k];
      const std::string file = folder_ + m.name;
      if (m.existed ? rename(kept_of(m), file) : remove(file)) {
        any = true;
        continue;
      }
      result_.outcome = FileSetRecovery::failed;
      result_.problem = m.name + ": " + std::strerror(errno);
      look();
      for (std::size_t j = 0; j < members_.size(); ++j)
        if (seen_[j].file == Holds::text && !seen_[j].file_earlier)
          result_.new_files.push_back(folder_ + members_[j].name);
      return result_;
    }
    return finish(any ? FileSetRecovery::undone : FileSetRecovery::cleared);
  }
  FileSetRecovery cannot(const std::string& problem) {
    // Files that hold their new text beside others that hold their earlier one are a set left
    // mixed: it fails. Otherwise nothing shows that these files were replaced at all.
    std::vector<std::string> new_files;
    bool any_earlier = false;
    for (std::size_t k = 0; k < members_.size(); ++k) {
      if (seen_[k].file == Holds::text && !seen_[k].file_earlier)
        new_files.push_back(folder_ + members_[k].name);
      any_earlier = any_earlier || (seen_[k].file_earlier && seen_[k].file != Holds::text);
    }
    result_.problem = problem;
    if (new_files.empty() || !any_earlier) {
      result_.paths.clear();
      return ignored();
    }
    result_.outcome = FileSetRecovery::failed;
    result_.new_files = std::move(new_files);
    return result_;
  }
  FileSetRecovery ignored() {
    result_.outcome = FileSetRecovery::ignored;
    return result_;
  }

  std::string folder_, name_;
  int k_;
  FileSetReads& reads_;
  FileSetRecovery result_;
  std::vector<record_member> members_;
  std::vector<seen> seen_;
  NamesSeen names_;
  // The set's records found, held open: the first, the record asked about, locked while the
  // recovery acts.
  std::vector<record_name> records_;
};

std::string folder_of_target(const std::string& target) {
  return target.substr(0, target.rfind('/') + 1);
}

}  // namespace

void on_file_set_step_for_testing(void (*step)()) { file_set_step = step; }

namespace detail {

std::optional<std::string> replaced_by_another_program(const std::string& target) {
  return being_replaced(target, {}, false);
}

}  // namespace detail

std::vector<FileSetRecovery> recover_file_set(const std::string& path, FileSetReads& reads) {
  std::vector<FileSetRecovery> found;
  const std::string asked = set_target(path);
  const std::string folder = folder_of_target(asked);
  const std::string name = asked.substr(folder.size());
  if (!plain_name(name)) return found;
  for (int k = 0; k < kFamilyNames; ++k) {
    struct stat there {};
    if (::lstat(family_name(asked, k, kRecordSuffix).c_str(), &there) != 0) continue;
    RecordRecovery record(folder, name, k, reads);
    FileSetRecovery recovery = record.run();
    // (none: the record went while it was read, its replacement done)
    if (recovery.outcome != FileSetRecovery::none) found.push_back(std::move(recovery));
  }
  return found;
}

FileSetRecoveryWords file_set_recovery_words(const FileSetRecovery& recovery) {
  FileSetRecoveryWords words;
  if (recovery.outcome == FileSetRecovery::ignored) {
    words.who = recovery.record + " is left as it stands:";
    words.what = recovery.problem + "; no file was changed";
    return words;
  }
  words.who = file_set_names(recovery.paths, true) + (recovery.paths.size() > 1 ? " were" : " was") +
              " being replaced when the program stopped:";
  std::string done;
  for (std::size_t k = 0; k < recovery.done.size(); ++k)
    done += (k == 0 ? "" : ", ") + recovery.done[k];
  const std::string in_folder = " (in " + recovery.folder + ": " + done + ")";
  switch (recovery.outcome) {
    case FileSetRecovery::completed:
      words.what = "the replacement has been completed" + in_folder;
      break;
    case FileSetRecovery::undone:
      words.what = "the replacement has been undone" + in_folder +
                   (recovery.problem.empty() ? "" : ", as " + recovery.problem);
      break;
    case FileSetRecovery::cleared:
      words.what = "no file had been replaced yet" + in_folder;
      break;
    default:
      words.what = "it could be neither completed nor undone (" + recovery.problem + "); " +
                   (done.empty() ? "no file was changed" : done) + ", and its record " +
                   recovery.record + " is kept";
      break;
  }
  return words;
}

FileSetReplacement::~FileSetReplacement() { discard(); }

void FileSetReplacement::discard() {
  // A set left mixed keeps its records and its earlier texts' second names for the next use of
  // its files to finish; whatever else it made goes, each name only while it is still the file
  // made there, and the records' names before the records are closed (while they are locked).
  for (Entry& e : entries_) {
    if (e.node >= 0) ::close(e.node);
    e.node = -1;
    const bool named = !e.temporary.path().empty();
    e.temporary.discard();
    if (named) set_step();
    if (e.kept && !left_mixed_ &&
        detail::remove_if_still(family_name(e.target, e.kept_k, kKeptSuffix), e.kept_file))
      set_step();
    for (int* held : {&e.kept_file, &e.new_file})
      if (*held >= 0) ::close(std::exchange(*held, -1));
  }
  if (!left_mixed_)
    for (const RecordName& name : record_names_)
      if (detail::remove_if_still(name.path, name.dev, name.ino)) set_step();
  for (const int fd : records_) ::close(fd);
  records_.clear();
  record_folders_.clear();
  record_names_.clear();
  entries_.clear();
  placed_ = false;
  left_mixed_ = false;
}

bool FileSetReplacement::fail(std::string path, std::string problem, FileSetFailure* failure) {
  discard();
  if (failure != nullptr) *failure = FileSetFailure{std::move(path), std::move(problem), {}};
  return false;
}

bool FileSetReplacement::list_files(const std::vector<std::string>& paths, bool nodes,
                                    bool recover, FileSetFailure* failure) {
  discard();
  recovered_.clear();
  // What an earlier replacement of any of the files left is finished first.
  for (std::size_t k = 0; recover && k < paths.size(); ++k) {
    for (FileSetRecovery& recovery : recover_file_set(paths[k], *reads_)) {
      recovered_.push_back(recovery);
      if (recovery.outcome == FileSetRecovery::failed)
        return fail(paths[k],
                    "an earlier replacement of it is unfinished (" + recovery.problem + ")",
                    failure);
    }
  }
  if (paths.size() > kMaxFileSetFiles) return fail(paths.back(), "too many files for one set", failure);
  for (const std::string& path : paths) {
    Entry& e = entries_.emplace_back();
    e.path = path;
    e.target = set_target(path);
    e.folder = folder_of_target(e.target);
    e.name = e.target.substr(e.folder.size());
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
    if (e.target.find('\n') != std::string::npos || !plain_name(e.name))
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
    struct stat there {};
    e.existed = ::lstat(e.target.c_str(), &there) == 0;
  }
  return true;
}

namespace {

// The first free name of a family beside `target` after its k-th; -1 when all are taken.
int next_free_family_name(const std::string& target, std::string_view suffix, int k) {
  for (int j = k + 1; j < kFamilyNames; ++j)
    if (name_free(family_name(target, j, suffix))) return j;
  return -1;
}

}  // namespace

std::string FileSetReplacement::record_text(const std::string& folder) const {
  std::string text = std::string(kRecordHeader) + "\n";
  for (const Entry& e : entries_)
    if (e.renamed() && e.folder == folder)
      text += member_line({e.name, e.existed, e.record_k, e.temporary_k, e.kept_k,
                           {e.new_size, e.new_sum}, {e.old_size, e.old_sum}});
  return text + std::string(kRecordEnd) + "\n";
}

bool FileSetReplacement::rewrite_records() {
  // Locked while this is done, the records are not read by a recovery meanwhile.
  for (std::size_t k = 0; k < records_.size(); ++k) {
    const std::string text = record_text(record_folders_[k]);
    if (::ftruncate(records_[k], 0) != 0 || !write_all(records_[k], text.data(), text.size()))
      return false;
  }
  return true;
}

bool FileSetReplacement::keep_what_stands(Entry& e) {
  // What stood when the set began may have gone or been replaced since (another program's set put
  // in place meanwhile): the put-back restores what the rename replaces, decided now. The record
  // says it before the second name is made.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const record_member before{e.name, e.existed, e.record_k, e.temporary_k, e.kept_k,
                               {}, {e.old_size, e.old_sum}};
    struct stat there {};
    int fd = -1;
    e.existed = ::lstat(e.target.c_str(), &there) == 0 || errno != ENOENT;
    if (e.existed) fd = open_regular(e.target, &there);
    if (fd >= 0 && !(e.kept_k >= 0 && e.old_file == file_read(there))) {
      // Another file, or another text: summed now. One that cannot be read is not kept, as at
      // the set's start.
      const std::optional<text_sum> sum = sum_of_descriptor(fd);
      if (sum) {
        e.old_size = sum->size;
        e.old_sum = sum->sum;
        e.old_file = file_read(there);
        if (e.kept_k < 0) e.kept_k = free_family_name(e.target, kKeptSuffix);
      } else {
        ::close(std::exchange(fd, -1));
      }
    }
    if (fd < 0) {
      e.kept_k = -1;  // nothing there, or nothing that can be kept
      e.old_size = e.old_sum = 0;
    }
    const record_member now{e.name, e.existed, e.record_k, e.temporary_k, e.kept_k,
                            {}, {e.old_size, e.old_sum}};
    if (!(now == before) && !rewrite_records()) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    if (fd < 0) return true;
    for (;;) {
      const std::string kept = family_name(e.target, e.kept_k, kKeptSuffix);
      if (::link(e.target.c_str(), kept.c_str()) == 0) {
        struct stat made {};
        const bool named = ::lstat(kept.c_str(), &made) == 0;
        if (named && made.st_dev == there.st_dev && made.st_ino == there.st_ino) {
          e.kept = true;
          e.kept_file = fd;
          set_step();
          return true;
        }
        // Another file took the name between the look and the link: looked at again.
        if (named) detail::remove_if_still(kept, made.st_dev, made.st_ino);
        break;
      }
      if (errno == ENOENT) break;  // the file went meanwhile: looked at again
      // Another program took the name: the next free one, or no second name at all.
      e.kept_k = errno == EEXIST ? next_free_family_name(e.target, kKeptSuffix, e.kept_k) : -1;
      if (!rewrite_records()) {
        ::close(fd);
        return false;
      }
      if (e.kept_k < 0) {
        ::close(fd);
        return true;
      }
    }
    ::close(fd);
  }
  // The name keeps changing: nothing is kept of it.
  e.kept_k = -1;
  return rewrite_records();
}

bool FileSetReplacement::take_next_name(Entry& e, int& k, std::string_view suffix) {
  k = next_free_family_name(e.target, suffix, k);
  return k >= 0 && rewrite_records();
}

bool FileSetReplacement::record_and_name(FileSetFailure* failure) {
  // The earlier texts' checksums, and the free names of each file's family.
  bool any = false;
  for (Entry& e : entries_) {
    if (!e.renamed()) continue;
    any = true;
    if (e.existed) {
      // An earlier file that cannot be read is not kept under a second name: the set can be
      // completed, not undone, once the renames have begun.
      struct stat there {};
      const int fd = open_regular(e.target, &there);
      const std::optional<text_sum> sum = fd >= 0 ? sum_of_descriptor(fd) : std::nullopt;
      if (fd >= 0) ::close(fd);
      if (sum) {
        e.old_size = sum->size;
        e.old_sum = sum->sum;
        e.old_file = file_read(there);
        e.kept_k = free_family_name(e.target, kKeptSuffix);
      }
    }
    e.record_k = free_family_name(e.target, kRecordSuffix);
    if (e.record_k < 0) return fail(e.path, "every name of its record is taken", failure);
    const std::string& named = e.temporary.path();
    e.temporary_k = -1;
    for (int k = 0; k < kFamilyNames && e.temporary_k < 0; ++k)
      if (named.empty() ? name_free(family_name(e.target, k, kTemporarySuffix))
                        : named == family_name(e.target, k, kTemporarySuffix))
        e.temporary_k = k;
    if (e.temporary_k < 0 && !named.empty())
      e.temporary_k = free_family_name(e.target, kTemporarySuffix);
    if (e.temporary_k < 0)
      return fail(e.path, "every name of its temporary file is taken", failure);
  }
  if (!any) return true;
  std::uint64_t recorded = 0;
  for (const Entry& e : entries_) recorded += e.new_size + e.old_size;
  if (recorded > kMaxFileSetText)
    return fail(entries_.front().path,
                "its set holds more text than one set can (" + std::to_string(recorded) +
                    " bytes)",
                failure);
  // The records, before any file of the set has a name: one beside each file, a link to the
  // first of its folder where the file system allows. A name found free may be taken before the
  // set takes it (another program replacing the same files at the same moment): the set takes
  // the next free one of the family, and its records say so.
  const auto taken = [&](Entry& e, int& k, std::string_view suffix, const char* none) {
    if (take_next_name(e, k, suffix)) return true;
    return fail(e.path, k < 0 ? none : std::strerror(errno), failure);
  };
  std::map<std::string, RecordName> first_of_folder;
  for (Entry& e : entries_) {
    if (!e.renamed()) continue;
    for (;;) {
      const std::string name = family_name(e.target, e.record_k, kRecordSuffix);
      const auto first = first_of_folder.find(e.folder);
      if (first != first_of_folder.end()) {
        if (::link(first->second.path.c_str(), name.c_str()) == 0) {
          record_names_.push_back({name, first->second.dev, first->second.ino});
          set_step();
          break;
        }
        if (errno == EEXIST) {
          if (!taken(e, e.record_k, kRecordSuffix, "every name of its record is taken"))
            return false;
          continue;
        }
        // A file system without links: a record of its own.
      }
      const int fd = make_record(e.folder, name, record_text(e.folder));
      if (fd < 0 && errno == EEXIST) {
        if (!taken(e, e.record_k, kRecordSuffix, "every name of its record is taken"))
          return false;
        continue;
      }
      if (fd < 0) return fail(e.path, std::strerror(errno), failure);
      records_.push_back(fd);
      record_folders_.push_back(e.folder);
      struct stat made {};
      ::fstat(fd, &made);
      record_names_.push_back({name, made.st_dev, made.st_ino});
      first_of_folder.emplace(e.folder, record_names_.back());
      set_step();
      break;
    }
  }
  // Then the temporary files take their names.
  for (Entry& e : entries_) {
    if (!e.renamed()) continue;
    while (!e.temporary.name_as(family_name(e.target, e.temporary_k, kTemporarySuffix))) {
      if (errno != EEXIST) return fail(e.path, std::strerror(errno), failure);
      if (!taken(e, e.temporary_k, kTemporarySuffix, "every name of its temporary file is taken"))
        return false;
    }
    set_step();
  }
  return true;
}

bool FileSetReplacement::prepare(std::vector<FileText> files, FileSetFailure* failure,
                                 bool recovered) {
  std::vector<std::string> paths;
  for (const FileText& file : files) paths.push_back(file.path);
  if (!list_files(paths, true, !recovered, failure)) return false;
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    Entry& e = entries_[k];
    if (!e.renamed()) {
      e.text = std::move(files[k].text);  // written to the node at put_in_place
      continue;
    }
    const std::string& text = files[k].text;
    std::optional<TemporaryFile> temporary = create_temporary_file(e.target);
    if (!temporary) return fail(e.path, write_problem(e.target, errno), failure);
    e.temporary = std::move(*temporary);
    const int fd = e.temporary.writer();
    bool written = fd >= 0 && write_all(fd, text.data(), text.size());
    int error = errno;
    // A full disk may show only at the close (a network file system).
    if (fd >= 0 && ::close(fd) != 0 && written) {
      written = false;
      error = errno;
    }
    if (!written) return fail(e.path, reason_of(error, "cannot write it"), failure);
    const text_sum sum = sum_of(text);
    e.new_size = sum.size;
    e.new_sum = sum.sum;
    set_step();
    std::string().swap(files[k].text);
  }
  return record_and_name(failure);
}

bool FileSetReplacement::prepare_written(std::vector<WrittenFile> files, FileSetFailure* failure,
                                         bool recovered) {
  std::vector<std::string> paths;
  for (const WrittenFile& file : files) paths.push_back(file.path);
  if (!list_files(paths, false, !recovered, failure)) return false;
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    Entry& e = entries_[k];
    e.temporary = std::move(files[k].temporary);
    const std::optional<text_sum> sum = sum_of_descriptor(e.temporary.handle());
    if (!sum) return fail(e.path, reason_of(errno, "cannot read it back"), failure);
    e.new_size = sum->size;
    e.new_sum = sum->sum;
  }
  return record_and_name(failure);
}

namespace {

// Puts the renamed files back as they were before their replacement, the first `renamed` having
// been renamed into place: an earlier file renamed back from its second name, a file that did not
// exist removed; of the others, the second name goes. Each name is renamed or removed only while
// it is still the file that the replacement made there. The files that could not be put back
// (they hold their new text, and keep their second names).
template <class Entry>
std::vector<std::size_t> put_entries_back(const std::vector<Entry*>& entries, std::size_t renamed) {
  std::vector<std::size_t> not_back;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    Entry& e = *entries[k];
    const std::string kept = e.kept ? family_name(e.target, e.kept_k, kKeptSuffix) : "";
    if (k >= renamed) {
      if (e.kept && detail::remove_if_still(kept, e.kept_file)) set_step();
    } else if (e.kept) {
      if (!detail::still_the_file(kept, e.kept_file) ||
          !rename_into_place(kept, e.target)) {
        not_back.push_back(k);
        continue;
      }
      set_step();
    } else if (!e.existed) {
      if (detail::remove_if_still(e.target, e.new_file))
        set_step();
      else if (detail::still_the_file(e.target, e.new_file))
        not_back.push_back(k);
    } else {
      not_back.push_back(k);  // renamed over, its earlier file not kept
    }
    e.kept = false;
  }
  return not_back;
}

}  // namespace

std::optional<std::string> FileSetReplacement::replaced_by_another() const {
  // This set's own records and temporary files, which it holds locked itself.
  std::vector<file_id> own;
  for (const RecordName& name : record_names_) own.push_back({name.dev, name.ino});
  for (const Entry& e : entries_) {
    struct stat made {};
    if (e.temporary.handle() >= 0 && ::fstat(e.temporary.handle(), &made) == 0)
      own.push_back({made.st_dev, made.st_ino});
  }
  for (const Entry& e : entries_)
    if (e.renamed())
      if (std::optional<std::string> another = being_replaced(e.target, own, true)) return another;
  return std::nullopt;
}

bool FileSetReplacement::put_in_place(FileSetFailure* failure) {
  std::vector<std::string> new_files;
  const auto fail = [&](const Entry& at, const std::string& problem) {
    if (failure != nullptr) *failure = FileSetFailure{at.path, problem, new_files};
    discard();
    return false;
  };
  // Another program is replacing some of these files: this set waits no turn (that program may
  // be held for as long as it pleases), and goes, leaving the files to that one.
  if (!entries_.empty())
    if (const std::optional<std::string> another = replaced_by_another())
      return fail(entries_.front(), *another);
  for (Entry& e : entries_) {
    if (e.node < 0) continue;
    const bool written = write_all(e.node, e.text.data(), e.text.size());
    const int error = errno;
    ::close(e.node);
    e.node = -1;
    e.temporary.discard();
    if (!written) return fail(e, reason_of(error, "cannot write it"));
    new_files.push_back(e.path);
  }
  std::vector<Entry*> renamed;
  for (Entry& e : entries_)
    if (!e.temporary.path().empty()) renamed.push_back(&e);
  if (renamed.empty()) {
    placed_ = true;
    return true;
  }
  // What stands at each name now, kept under a second name to be put back should a rename fail
  // or the set be put back.
  for (Entry* e : renamed)
    if (!keep_what_stands(*e)) return fail(*e, reason_of(errno, "cannot write its record"));
  if (!append_to_records(records_, kRecordWhole))
    return fail(*renamed[0], reason_of(errno, "cannot write its record"));
  set_step();
  for (std::size_t k = 0; k < renamed.size(); ++k) {
    Entry& e = *renamed[k];
    e.new_file = ::fcntl(e.temporary.handle(), F_DUPFD_CLOEXEC, 0);
    // Renamed, the temporary file has no name of its own left to remove; this set has looked for
    // another program's replacement of its files before its first rename.
    if (e.temporary.rename_in_place(e.target)) {
      set_step();
      continue;
    }
    const std::string problem = reason_of(errno, "cannot replace it");
    append_to_records(records_, kRecordUndo);
    set_step();
    const std::vector<std::size_t> not_back = put_entries_back(renamed, k);
    for (const std::size_t j : not_back) new_files.push_back(renamed[j]->path);
    // Files that could not be put back keep the record, which tells the next use what they hold.
    left_mixed_ = !not_back.empty();
    return fail(e, problem);
  }
  placed_ = true;
  return true;
}

bool FileSetReplacement::put_back(FileSetFailure* failure) {
  if (!placed_) return true;
  std::vector<Entry*> renamed;
  for (Entry& e : entries_)
    if (e.renamed()) renamed.push_back(&e);
  append_to_records(records_, kRecordUndo);
  set_step();
  const std::vector<std::size_t> not_back = put_entries_back(renamed, renamed.size());
  bool back = not_back.empty();
  if (!back && failure != nullptr) {
    *failure = FileSetFailure{renamed[not_back[0]]->path, "cannot put back its earlier text", {}};
    for (const std::size_t k : not_back) failure->new_files.push_back(renamed[k]->path);
  }
  left_mixed_ = !back;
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

}  // namespace platform
