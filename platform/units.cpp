#include "platform/units.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/fatal.h"
#include "platform/file_set.h"
#include "platform/system.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Opens the file where it stands for a unit's writes (FileAddition): the stream fails, errno
// telling why, when it cannot, and what stands at the name when that is refused (`refused`).
void open_addition(WriteStream& out, const std::string& path, FileAddition::Start start,
                   std::string& refused) {
  std::optional<FileAddition> added = FileAddition::open(path, start, &refused);
  const int error = errno;
  if (added)
    out.open(std::move(*added));
  else
    out.setstate(std::ios::failbit);
  errno = error;
}

}  // namespace

FileUnits::~FileUnits() {
  try {
    close_all();
  } catch (...) {  // a destructor must not throw; a failed final write was already reported
  }
}

bool FileUnits::open(int unit, const std::string& path, FileStatus status, bool atomic) {
  close(unit);
  const std::string p = normalise_path(path);
  const bool exists = file_exists(p);
  last_error_.clear();
  if (p.empty()) {
    last_error_ = "empty file name";
    return false;
  }
  std::error_code folder_error;
  if (fs::is_directory(p, folder_error)) {
    last_error_ = "is a folder";
    return false;
  }
  if (status == FileStatus::old_file && !exists) {
    last_error_ = "file not found";
    return false;
  }
  if (status == FileStatus::new_file && exists) {
    last_error_ = "file already exists";
    return false;
  }
  const std::string target = atomic ? replacement_target(p) : p;
  // A node (a FIFO, a device) is written in place, and a rewrite makes no temporary file beside
  // it.
  const bool in_place = written_in_place(target);
  // A file opened to be added to, or written anew, in place is written from the open: a
  // write-protected one is refused, for the superuser too, as a rewrite refuses it; and a node is
  // opened now, so that a FIFO that no program reads is refused at the open, not at the first
  // line.
  const bool written_now =
      !atomic && (status == FileStatus::append || status == FileStatus::replace);
  if (written_now && !in_place && !file_writable(p)) {
    last_error_ = "write-protected";
    return false;
  }
  std::optional<InPlaceOpen> node;
  if (written_now && in_place) {
    node = open_in_place(target);
    if (node->outcome == InPlaceOpen::failed) {
      last_error_ = node->problem;
      return false;
    }
    // A regular file put in the node's place meanwhile is written as one, from its first line.
    if (node->outcome != InPlaceOpen::opened) node.reset();
  }
  if (atomic && !in_place) {
    // A deferred replacement of the same file gives way to this one.
    drop_deferred(target);
  }
  // A regular file added to, or written anew, where it stands is opened now (made when missing),
  // and knows from then on what its unit wrote to it (FileAddition).
  std::optional<FileAddition> added;
  if (written_now && !node) {
    std::string refused;
    added = FileAddition::open(p,
                               status == FileStatus::replace ? FileAddition::Start::emptied
                                                             : FileAddition::Start::at_end,
                               &refused);
    if (!added) {
      last_error_ = refused.empty() ? write_problem(replacement_target(p), errno) : refused;
      return false;
    }
  } else if (exists) {
    std::ifstream probe(p);
    if (!probe) {
      last_error_ = std::strerror(errno);
      return false;
    }
  } else if (in_place) {
    // Opened when its first line goes out: a FIFO's reader may come until then.
  } else if (atomic) {
    // Only the rename at the close creates the file: its temporary file shows a failure now.
    if (!create_temporary_file(target)) {
      last_error_ = write_problem(target, errno);
      return false;
    }
  } else {
    // Create it now, as opening a missing file does, so that a failure shows at the open.
    std::ofstream create(p, std::ios::app);
    if (!create) {
      last_error_ = write_problem(p, errno);
      return false;
    }
  }
  Unit& u = units_[unit];
  u.kind = Kind::file;
  u.path = p;
  u.status = status;
  u.atomic = atomic;
  u.target = target;
  if (added) u.out.open(std::move(*added));
  if (status == FileStatus::replace || node) start_writing(u, unit, std::move(node));
  return true;
}

void FileUnits::open_or_stop(int unit, const std::string& path, FileStatus status, bool atomic) {
  if (!open(unit, path, status, atomic))
    fatal_stop("Error opening file " + path + " on unit " + std::to_string(unit) + ": " + last_error_);
}

void FileUnits::open_window(int unit, platform::Window window) {
  close(unit);
  Unit& u = units_[unit];
  u.kind = Kind::window;
  u.window = window;
}

void FileUnits::open_message_box(int unit, const std::string& title) {
  close(unit);
  Unit& u = units_[unit];
  u.kind = Kind::message;
  u.title = title;
}

bool FileUnits::is_open(int unit) const { return find(unit) != nullptr; }

const FileUnits::Unit* FileUnits::find(int unit) const {
  auto it = units_.find(unit);
  return it == units_.end() ? nullptr : &it->second;
}

FileUnits::Unit& FileUnits::unit_or_stop(int unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) fatal_stop("I/O error: unit " + std::to_string(unit) + " is not open");
  return it->second;
}

void FileUnits::io_failure(const std::string& what, const Unit& u, int unit, int error_number,
                           const std::string& refused) const {
  failure_ = what;
  const std::string& refusal = refused.empty() ? u.out.refusal() : refused;
  if (!refusal.empty())
    failure_ += " (" + refusal + ")";
  else if (error_number != 0)
    failure_ += " (" + (error_number == EBUSY ? write_problem(u.path, error_number)
                                              : std::string(std::strerror(error_number))) + ")";
  std::string text =
      "I/O error: " + failure_ + ", file " + u.path + ", unit " + std::to_string(unit);
  if (u.atomic && !u.in_place) text += ": the file is left as it was";
  fatal_stop(text);
}

// The call's stop for a failed write of the unit's file, as a value; the unit is then closed
// without keeping what it holds back (an atomic unit's temporary file goes).
template <class Call>
std::optional<std::string> FileUnits::failure_of(int unit, Call&& call) {
  failure_.clear();
  left_as_it_stands_.clear();
  taking_back_ = true;
  try {
    call();
    taking_back_ = false;
    return std::nullopt;
  } catch (const FatalStop&) {
    taking_back_ = false;
    if (failure_.empty()) throw;  // not a failed read or write
  }
  std::string failure = std::move(failure_);
  if (auto it = units_.find(unit); it != units_.end()) {
    Unit u = std::move(it->second);
    units_.erase(it);
    take_back(u);
    try {
      finish(u, unit, false);
    } catch (const FatalStop&) {  // the failure is given already
    }
  }
  return failure;
}

void FileUnits::take_back(Unit& u) {
  if (std::optional<std::string> left = u.out.take_back()) left_as_it_stands_ = std::move(*left);
}

std::optional<std::string> FileUnits::open_or_failure(int unit, const std::string& path,
                                                      FileStatus status, bool atomic) {
  bool opened = false;
  if (std::optional<std::string> failure =
          failure_of(unit, [&] { opened = open(unit, path, status, atomic); }))
    return failure;
  if (!opened) return "cannot open (" + last_error_ + ")";
  return std::nullopt;
}

std::optional<std::string> FileUnits::write_line_or_failure(int unit, std::string_view line) {
  unit_or_stop(unit);
  return failure_of(unit, [&] { write_line(unit, line); });
}

std::optional<std::string> FileUnits::flush_or_failure(int unit) {
  Unit& u = unit_or_stop(unit);
  if (u.kind != Kind::file || !u.writing) return std::nullopt;
  return failure_of(unit, [&] {
    errno = 0;
    u.out.flush();
    int error_number = u.out ? 0 : errno;
    if (const int injected = injected_write_out_error(u); injected != 0) error_number = injected;
    if (!u.out || error_number != 0) io_failure("cannot write", u, unit, error_number);
  });
}

std::optional<std::string> FileUnits::close_or_failure(int unit) {
  return failure_of(unit, [&] { close(unit); });
}

void FileUnits::begin_addition(int unit) {
  Unit& u = unit_or_stop(unit);
  if (u.kind == Kind::file) u.out.begin_addition();
}

std::optional<std::string> FileUnits::take_back(int unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return std::nullopt;
  // Its lines held back go nowhere either.
  std::erase_if(held_, [unit](const HeldLine& h) { return h.unit == unit && !h.box; });
  Unit u = std::move(it->second);
  units_.erase(it);
  left_as_it_stands_.clear();
  take_back(u);
  u.out.drop();
  if (left_as_it_stands_.empty()) return std::nullopt;
  return left_as_it_stands_;
}

void FileUnits::fail_next_write_out_for_testing(const std::string& path, int error_number) {
  failing_write_out_path_ = normalise_path(path);
  failing_write_out_error_ = error_number;
}

// The failure that the test seam puts on this write-out of the unit, once; 0 for none.
int FileUnits::injected_write_out_error(const Unit& u) {
  if (failing_write_out_path_.empty() || failing_write_out_path_ != u.path) return 0;
  failing_write_out_path_.clear();
  return failing_write_out_error_;
}

bool FileUnits::read_text(Unit& u) {
  auto text = std::make_unique<std::string>();
  if (!read_text_file(u.path, *text, &long_line_)) {
    last_error_ = long_line_ > 0 ? "line " + std::to_string(long_line_) + " is longer than " +
                                       std::to_string(kMaxLineLength) + " characters"
                                 : "cannot read";
    return false;
  }
  // The lines are found as they are read: a file of many short lines takes no room by the line.
  // A unit is loaded only before its first line is read, so it starts at the first.
  u.position = common::line_cursor(*text);
  u.text = std::move(text);
  u.loaded = true;
  read_files_.insert(replacement_target(u.path));
  return true;
}

void FileUnits::load(Unit& u, int unit) {
  if (u.loaded) return;
  if (!read_text(u)) io_failure(last_error_, u, unit);
}

bool FileUnits::read_file(int unit) {
  Unit& u = unit_or_stop(unit);
  last_error_.clear();
  long_line_ = 0;
  if (u.kind != Kind::file || u.writing || u.loaded) return true;
  return read_text(u);
}

bool FileUnits::read_line(int unit, std::string& line) {
  Unit& u = unit_or_stop(unit);
  if (u.kind == Kind::window) {
    line = platform::READ_SCROLL_LINE(u.window);
    return true;
  }
  if (u.kind == Kind::message || u.writing) return false;
  load(u, unit);
  std::string_view next;
  if (!u.position.next(next)) return false;
  line = next;
  return true;
}

std::string_view FileUnits::read_remaining_lines(int unit) {
  Unit& u = unit_or_stop(unit);
  if (u.kind != Kind::file || u.writing) return {};
  load(u, unit);
  const std::string_view rest = u.position.rest();
  u.position.to_end();
  return rest;
}

void FileUnits::backspace(int unit) {
  Unit& u = unit_or_stop(unit);
  if (u.kind == Kind::file && !u.writing) u.position.back();
}

void FileUnits::go_to_line(int unit, std::size_t line) {
  Unit& u = unit_or_stop(unit);
  if (u.kind != Kind::file || u.writing) return;
  load(u, unit);
  u.position.go_to(line);
}

void FileUnits::start_writing(Unit& u, int unit, std::optional<InPlaceOpen> opened) {
  const bool appending = u.status == FileStatus::append;
  std::string refused;  // what stood at the name, refused as the addition opened it
  if (u.atomic && !file_writable(u.target)) io_failure("write-protected, not replaced", u, unit);
  u.in_place = opened || written_in_place(u.target);
  // A file written where it stands is refused when write-protected, for the superuser too.
  if (!u.atomic && !u.in_place && !file_writable(u.path))
    io_failure("cannot open (write-protected)", u, unit);
  if (u.in_place) {
    // The node is opened once, without waiting for a FIFO's reader, and the stream writes through
    // that descriptor: a second open of a FIFO would wait for a reader again, however long, once
    // the first one has gone.
    const InPlaceOpen node = opened ? std::move(*opened) : open_in_place(u.target);
    switch (node.outcome) {
      case InPlaceOpen::opened: u.out.open(node.descriptor); break;
      case InPlaceOpen::regular_file:
        // A regular file has taken the node's place, and is written as one.
        u.in_place = false;
        drop_deferred(u.target);
        break;
      case InPlaceOpen::failed: io_failure("cannot write (" + node.problem + ")", u, unit);
    }
  }
  if (appending && (!u.atomic || u.in_place)) {
    if (!u.in_place && !u.out.is_open())
      open_addition(u.out, u.path, FileAddition::Start::at_end, refused);
  } else {
    // A sequential write replaces what follows the current position.
    if (u.position.line() > 0 || appending) load(u, unit);
    const std::size_t keep = appending ? std::string_view::npos : u.position.line();
    if (u.atomic && !u.in_place) {
      // A rewrite goes to a temporary file made new for it, written through its descriptor.
      std::optional<TemporaryFile> temporary = create_temporary_file(u.target);
      const int fd = temporary ? temporary->writer() : -1;
      if (fd < 0) io_failure("cannot write (" + write_problem(u.target, errno) + ")", u, unit);
      u.temporary = std::move(*temporary);
      u.out.open(fd);
    } else if (!u.in_place && !u.out.is_open()) {
      open_addition(u.out, u.path, FileAddition::Start::emptied, refused);
    }
    if (u.text) {
      common::line_cursor kept(*u.text);
      std::string_view line;
      for (std::size_t i = 0; i < keep && kept.next(line); ++i) u.out << line << '\n';
    }
  }
  const int open_error = errno;
  // Written from now on: a failure closes what was opened, and a temporary file goes.
  u.writing = true;
  u.loaded = false;
  if (!u.out)
    write_failed(!refused.empty()   ? "cannot write (" + refused + ")"
                 : open_error != 0 ? "cannot write (" + write_problem(u.path, open_error) + ")"
                                   : std::string("cannot write"),
                 u, unit);
}

void FileUnits::write_line(int unit, std::string_view line) {
  Unit& u = unit_or_stop(unit);
  if (holds_ > 0) {
    const bool box = u.kind == Kind::message;
    held_.push_back({lines_held_++, unit, std::string(line), box ? u.title : std::string(), box});
    return;
  }
  write_now(u, unit, line);
}

void FileUnits::write_now(Unit& u, int unit, std::string_view line) {
  switch (u.kind) {
    case Kind::window: platform::WRITE_SCROLL_LINE(u.window, std::string(line)); return;
    case Kind::message: platform::message_box(std::string(line), u.title, platform::kStyleOk); return;
    case Kind::file: break;
  }
  if (!u.writing) start_writing(u, unit);
  errno = 0;
  u.out.write(line.data(), static_cast<std::streamsize>(line.size()));
  u.out.put('\n');
  if (!u.out) write_failed("cannot write", u, unit, errno);
}

void FileUnits::write_failed(const std::string& what, Unit& u, int unit, int error_number) {
  // The file of a write that a stop leaves is let go at once; a take-back (for a program that
  // goes on) comes before anything else.
  if (!taking_back_) u.out.unlock();
  io_failure(what, u, unit, error_number);
}

FileUnits::HeldLines::HeldLines(FileUnits& units)
    : units_(units), first_(units.lines_held_), ended_(units.holds_ended_) {
  ++units_.holds_;
}

void FileUnits::HeldLines::release() {
  if (!holding_ || ended_ != units_.holds_ended_) return;
  holding_ = false;
  if (--units_.holds_ == 0) units_.write_all_held_lines();
}

void FileUnits::HeldLines::drop() {
  if (!holding_ || ended_ != units_.holds_ended_) return;
  holding_ = false;
  --units_.holds_;
  // The guard's lines are the last ones held (a unit closed meanwhile took its own out).
  std::vector<HeldLine>& held = units_.held_;
  held.erase(std::find_if(held.begin(), held.end(),
                          [this](const HeldLine& h) { return h.number >= first_; }),
             held.end());
}

void FileUnits::drop_held_lines() {
  held_.clear();
  end_holds();
}

void FileUnits::end_holds() {
  if (holds_ == 0) return;
  holds_ = 0;
  ++holds_ended_;
}

// Every held line to its unit and every held box shown, in order.
void FileUnits::write_all_held_lines() {
  std::vector<HeldLine> held = std::move(held_);
  held_.clear();
  for (const HeldLine& h : held) {
    if (h.box)
      platform::message_box(h.text, h.box_title, platform::kStyleOk);
    else
      write_now(unit_or_stop(h.unit), h.unit, h.text);
  }
}

// The held lines of a unit written now (not its boxes, which need no unit).
void FileUnits::write_held_lines(int unit) {
  if (held_.empty()) return;
  Unit& u = unit_or_stop(unit);
  std::vector<HeldLine> kept;
  for (HeldLine& h : held_) {
    if (h.unit == unit && !h.box)
      write_now(u, unit, h.text);
    else
      kept.push_back(std::move(h));
  }
  held_ = std::move(kept);
}

void FileUnits::finish(Unit& u, int unit, bool keep) {
  if (!u.writing) return;
  // A buffered write that finds the disk full fails only here, when the buffer goes out. The test
  // seam fails it once the text has gone out, before the close: a file written where it stands is
  // still open to be taken back.
  errno = 0;
  const int injected = injected_write_out_error(u);
  if (injected == 0)
    u.out.close();
  else
    u.out.flush();
  bool failed = injected != 0 || u.out.fail();
  const int error_number = injected != 0 ? injected : failed ? errno : 0;
  u.writing = false;
  if (!u.atomic || u.in_place) {
    // Said after the take-back, which closes the stream.
    const std::string refused = failed ? u.out.refusal() : std::string();
    if (failed && taking_back_) take_back(u);
    // Nothing more goes out of a failed write; its file is let go.
    if (failed) u.out.drop();
    if (failed && keep) io_failure("cannot write", u, unit, error_number, refused);
    return;
  }
  if (keep && !failed) {
    if (u.deferred) {
      deferred_.push_back({u.target, std::move(u.temporary)});
      return;
    }
    std::string problem;
    if (!u.temporary.put_in_place(u.target, &problem)) {
      u.temporary.discard();
      io_failure("cannot replace (" + problem + ")", u, unit);
    }
    return;
  }
  // The target stays as it was; a failed rewrite is reported, never taken for a finished one.
  u.out.drop();
  u.temporary.discard();
  if (keep) io_failure("cannot write", u, unit, error_number);
}

void FileUnits::rewind(int unit) {
  Unit& u = unit_or_stop(unit);
  if (u.kind != Kind::file) return;
  write_held_lines(unit);
  finish(u, unit, true);
  u.loaded = false;
  u.position = common::line_cursor();
  if (u.status == FileStatus::replace || u.status == FileStatus::append)
    u.status = FileStatus::unknown;
}

void FileUnits::close(int unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return;
  write_held_lines(unit);
  it = units_.find(unit);
  Unit u = std::move(it->second);
  units_.erase(it);
  finish(u, unit, true);
}

void FileUnits::close_all() {
  const bool unwinding = std::uncaught_exceptions() > 0;
  if (unwinding) {
    drop_held_lines();
  } else {
    end_holds();
    write_all_held_lines();
  }
  while (!units_.empty()) {
    auto it = units_.begin();
    const int unit = it->first;
    Unit u = std::move(it->second);
    units_.erase(it);
    try {
      finish(u, unit, !unwinding);
    } catch (...) {
      if (!unwinding) {
        discard_all();
        throw;
      }
    }
  }
  if (unwinding)
    discard_deferred();
  else
    make_deferred_replacements();
}

void FileUnits::discard_all() {
  drop_held_lines();
  while (!units_.empty()) {
    auto it = units_.begin();
    const int unit = it->first;
    Unit u = std::move(it->second);
    units_.erase(it);
    try {
      finish(u, unit, false);
    } catch (...) {  // a failure is being handled already
    }
  }
  discard_deferred();
}

void FileUnits::discard_deferred() {
  deferred_.clear();  // their temporary files go
}

void FileUnits::drop_deferred(const std::string& target) {
  std::erase_if(deferred_, [&target](const Deferred& d) { return d.target == target; });
}

void FileUnits::defer_replacement(int unit) {
  auto it = units_.find(unit);
  if (it != units_.end() && it->second.kind == Kind::file && it->second.atomic)
    it->second.deferred = true;
}

void FileUnits::make_deferred_replacements() {
  if (deferred_.empty()) return;
  std::vector<FileSetReplacement::WrittenFile> files;
  std::vector<std::string> paths;
  for (Deferred& d : deferred_) {
    paths.push_back(d.target);
    files.push_back({d.target, std::move(d.temporary)});
  }
  deferred_.clear();
  // Replaced as one set: a rename that fails puts back the files renamed before it, and a program
  // ended on the way leaves the record that the next use of any of them finishes.
  // Their records were looked at when they were opened, unless a file was opened otherwise.
  const bool looked_at = std::all_of(paths.begin(), paths.end(), [this](const std::string& path) {
    return sets_looked_at_.contains(path);
  });
  FileSetFailure failure;
  FileSetReplacement set(set_reads_);
  if (set.prepare_written(std::move(files), &failure, looked_at) && set.put_in_place(&failure)) {
    set.discard();  // done: the earlier files go
    return;
  }
  std::string left;
  const std::vector<std::string>& new_files = failure.new_files;
  if (paths.size() == 1 && new_files.empty()) {
    left = "the file is left as it was";
  } else {
    std::vector<std::string> others;
    for (const std::string& path : paths)
      if (std::find(new_files.begin(), new_files.end(), path) == new_files.end())
        others.push_back(path);
    if (!new_files.empty())
      left = file_set_names(new_files) + (new_files.size() == 1 ? " holds its" : " hold their") +
             " new text" + (others.empty() ? "" : ", ");
    if (!others.empty())
      left += file_set_names(others) +
              (others.size() == 1 ? " is left as it was" : " are left as they were");
  }
  fatal_stop("I/O error: cannot replace (" + failure.problem + "), file " + failure.path + ": " +
             left);
}

bool FileUnits::has_read(const std::string& path) const {
  return read_files_.contains(replacement_target(normalise_path(path)));
}

void FileUnits::forget_read_files() {
  read_files_.clear();
  sets_looked_at_.clear();
  set_reads_ = {};
}

std::vector<FileSetRecovery> FileUnits::recover_file_set_once(const std::string& path) {
  if (!sets_looked_at_.insert(replacement_target(normalise_path(path))).second) return {};
  return recover_file_set(path, set_reads_);
}

std::string FileUnits::file_name(int unit) const {
  const Unit* u = find(unit);
  return u ? u->path : std::string();
}

bool FileUnits::writable(int unit) const {
  const Unit* u = find(unit);
  return u && file_writable(u->atomic ? u->target : u->path);
}

int FileUnits::lines_read(int unit) const {
  const Unit* u = find(unit);
  return u ? static_cast<int>(u->position.line()) : 0;
}

std::string_view FileUnits::text(int unit) {
  Unit& u = unit_or_stop(unit);
  if (u.kind != Kind::file || u.writing) return {};
  load(u, unit);
  return *u.text;
}

}  // namespace platform
