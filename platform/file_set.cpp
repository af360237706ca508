#include "platform/file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/system.h"
#include "platform/system_detail.h"

namespace platform {
namespace fs = std::filesystem;
using detail::open_new_file;
using detail::remove_stale_name;
using detail::StaleName;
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

}  // namespace platform
