// Numbered file units as the programs use them: a unit is opened on a file (by name and status),
// on a window's scrolling text, or on a message box; lines are read and written through it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/line_cursor.h"
#include "platform/file_set.h"
#include "platform/kit.h"
#include "platform/system.h"
#include "platform/write_stream.h"

namespace platform {

enum class FileStatus {
  old_file,  // must exist
  new_file,  // must not exist; created
  unknown,   // opened when it exists, created when missing
  replace,   // created, or written anew when it exists
  append,    // created when missing; writes go to its end
};

class FileUnits {
 public:
  FileUnits() = default;
  FileUnits(const FileUnits&) = delete;
  FileUnits& operator=(const FileUnits&) = delete;
  ~FileUnits();

  // Opens a file on a unit (an open unit is closed first). A unit opened `atomic` writes into a
  // temporary file that replaces the target only when the unit is closed normally, so a file
  // being rewritten is never left half-written: a missing target is not created before then, a
  // symbolic link's target is replaced (not the link), a write-protected target is never
  // replaced (the write stops with an error). The temporary file is made new when the first line
  // goes out (see platform::create_temporary_file: without a name while it is written, so that a
  // run killed on the way leaves none), and nothing standing at its names is removed, opened or
  // followed. A device, FIFO or socket is written in place instead (see
  // platform::written_in_place), by any unit, through one open of it that does not wait for a
  // FIFO's reader (a FIFO that no program reads stops the first write with that reason). Any other
  // unit writes its regular file where it stands, through a platform::FileAddition: each time its
  // text goes out the file is held locked, as the suite's other writers hold it, and the unit
  // knows what it added (a file opened to be added to, or written anew, is opened, and made when
  // missing, at once). Returns false when the file cannot be opened.
  bool open(int unit, const std::string& path, FileStatus status, bool atomic = false);
  // The same, but a failure stops the program with the error, the file and the unit.
  void open_or_stop(int unit, const std::string& path, FileStatus status, bool atomic = false);
  // A unit whose lines go to a window's scrolling text and whose reads wait for a typed line.
  void open_window(int unit, platform::Window window);
  // A unit whose every line written is shown as a message box with this title.
  void open_message_box(int unit, const std::string& title);

  bool is_open(int unit) const;
  // Why the last open() or read_file() failed.
  const std::string& last_error() const { return last_error_; }
  // Reads the file open on the unit now, as its first read would. A file with a line longer than
  // platform::kMaxLineLength is read no further: false then, with the line's number in
  // long_line() and last_error() naming it; a read of the unit then stops the program with that
  // error.
  bool read_file(int unit);
  int long_line() const { return long_line_; }

  // Reads the next line (without its end); false at the end of the file.
  bool read_line(int unit, std::string& line);
  // Reads the rest of a file at once: the text of its lines from the next one to the end, with
  // their ends (common::line_cursor gives them as read_line does); valid until the unit is
  // rewound, written or closed. Empty for a unit that is not a file being read.
  std::string_view read_remaining_lines(int unit);
  // Steps back one line, so the next read gives the last line read again.
  void backspace(int unit);
  // Goes before the line that follows the file's first `line` lines (its end for a file of fewer
  // lines), from where the unit stands or from the start, whichever is nearer: lines_read() then
  // gives `line`. Nothing for a unit that is not a file being read.
  void go_to_line(int unit, std::size_t line);
  void write_line(int unit, std::string_view line);

  // Lines held back while a guard lives: every line written to a unit, a message box's too, is
  // kept in the order written instead of written or shown, until the guard releases them (each
  // line to its unit, each box shown in its turn) or drops them; a guard that ends unreleased
  // (as when a stop unwinds through it) drops them. Guards nest: what an inner guard releases
  // stays held, in its place, for the guard around it; what it drops goes without the outer
  // guard's lines. A unit rewound or closed meanwhile gets its held lines first.
  class HeldLines {
   public:
    explicit HeldLines(FileUnits& units);
    HeldLines(const HeldLines&) = delete;
    HeldLines& operator=(const HeldLines&) = delete;
    ~HeldLines() { drop(); }
    void release();
    void drop();

   private:
    FileUnits& units_;
    unsigned long long first_;  // the number of the guard's first line
    unsigned long long ended_;  // the holds ended by drop_held_lines() before the guard began
    bool holding_ = true;
  };
  // Forgets every line and box held and ends every hold: the guards living then do nothing when
  // they end. For a stop, which writes none of them, and whose own box then shows at once.
  void drop_held_lines();
  void rewind(int unit);
  void close(int unit);
  // Closes every unit and makes the deferred replacements; during a fatal stop an atomic unit's
  // temporary file, and every deferred one, is discarded, and so are held lines. Held lines are
  // written first, and every hold ends as drop_held_lines() ends it: a line written afterwards
  // goes out at once.
  void close_all();
  // Closes every unit after a failure: an atomic unit's target stays as it was, and so does the
  // target of every deferred replacement; held lines are dropped.
  void discard_all();

  // Files that are both an input and an output of a run. A unit opened `atomic` and then
  // deferred keeps its finished temporary file at its close: its target is replaced only by
  // make_deferred_replacements(), once every other output is written (a later deferred write of
  // the same target takes the earlier one's place). Deferring a unit that is not open, or not
  // atomic, does nothing. The deferred files go in place as one set (platform::
  // FileSetReplacement): a rename that fails puts back those renamed before it, and the stop
  // says what each file holds; a program ended on the way leaves the set's record, which the
  // next use of any of its files finishes (platform::recover_file_set).
  void defer_replacement(int unit);
  void make_deferred_replacements();
  // True when a file of this name has been read (through a unit) since forget_read_files().
  bool has_read(const std::string& path) const;
  void forget_read_files();
  // Finishes what an earlier replacement of the file's set left unfinished
  // (platform::recover_file_set), the first time a file of this name is asked about since
  // forget_read_files(): a run looks at a file's records once, and nothing comes back after that
  // (make_deferred_replacements() does not look at them again either). What the run's recoveries
  // read stays within one bound, each file read once (platform::FileSetReads), until
  // forget_read_files().
  std::vector<FileSetRecovery> recover_file_set_once(const std::string& path);

  std::string file_name(int unit) const;
  // False when the unit's file exists and its permissions do not let it be written.
  bool writable(int unit) const;
  // Lines read from the unit since it was opened or rewound.
  int lines_read(int unit) const;
  // The whole text of the file open for reading on the unit, read at the first call; lines_read()
  // of its lines are behind the unit's position. Valid until the unit is closed, rewound or
  // written. Empty for a unit that is not a file being read.
  std::string_view text(int unit);

  // For a program that goes on after a failed write (the plotting program): open(), write_line()
  // and close() of a file unit, but a failure that would stop the program comes back as its
  // reason instead, as the stop gives it ("cannot write (No space left on device)"; a file that
  // cannot be opened: "cannot open (" and last_error() ")"), and the unit is closed. An atomic
  // unit's target stays as it was; what a unit added to a file where it stands since its open (or
  // since begin_addition()) is taken back, under the file's lock, while the file is still the one
  // it wrote to and still ends where the unit's last write left it: a file that the unit made
  // goes, one that stood is cut back to where it ended. Otherwise the file is left as it stands,
  // and left_as_it_stands() says why. A file refused at its open is never touched. Nothing comes
  // back on success.
  std::optional<std::string> open_or_failure(int unit, const std::string& path, FileStatus status,
                                             bool atomic = false);
  std::optional<std::string> write_line_or_failure(int unit, std::string_view line);
  // Sends what the unit holds back to its file now, so that a write that the file cannot take (a
  // full disk) is known before the program says the file is written; an atomic unit's target is
  // still replaced only at its close. Nothing for a unit that is not a file being written.
  std::optional<std::string> flush_or_failure(int unit);
  std::optional<std::string> close_or_failure(int unit);
  // Why the file of the last failure of those calls (or of take_back()) was left as it stands
  // rather than taken back: "another program has added to the file since", "another program has
  // changed the file since", "the file has been replaced or removed since" or "another program
  // holds the file locked"; empty when it was taken back, or when the unit had written nothing.
  const std::string& left_as_it_stands() const { return left_as_it_stands_; }
  // What the unit writes from now on is a new addition to its file: a failure takes back no
  // further than what the unit has sent to the file so far (flush_or_failure()).
  void begin_addition(int unit);
  // Closes the unit, taking back what it added to its file as a failure of those calls does (its
  // lines held back are dropped); nothing when taken back, else why the file is left as it stands.
  std::optional<std::string> take_back(int unit);

  // Test seam: the next time the file unit written on `path` (as opened) sends what it holds to
  // the file, at a flush or at its close, the write fails as on a full disk, with the error number
  // given.
  void fail_next_write_out_for_testing(const std::string& path, int error_number);

 private:
  enum class Kind { file, window, message };
  struct Unit {
    Kind kind = Kind::file;
    std::string path;
    FileStatus status = FileStatus::unknown;
    bool atomic = false;
    bool deferred = false;  // atomic: replaced by make_deferred_replacements()
    std::string target;  // atomic: the file the temporary file replaces
    TemporaryFile temporary;  // atomic, while written: the temporary file
    bool in_place = false;  // the target is a device, FIFO or socket, written directly
    std::unique_ptr<std::string> text;  // contents for reading, loaded at the first read ...
    common::line_cursor position;       // ... and the next line to read
    bool loaded = false;
    bool writing = false;
    WriteStream out;  // over the file, or over the node's descriptor when in place
    platform::Window window = 0;
    std::string title;
  };

  Unit& unit_or_stop(int unit);
  const Unit* find(int unit) const;
  void load(Unit& u, int unit);
  bool read_text(Unit& u);
  // `opened`: the target's node, opened for writing already.
  void start_writing(Unit& u, int unit, std::optional<InPlaceOpen> opened = std::nullopt);
  void finish(Unit& u, int unit, bool keep);
  int injected_write_out_error(const Unit& u);
  void discard_deferred();
  void drop_deferred(const std::string& target);  // its temporary file goes
  void write_now(Unit& u, int unit, std::string_view line);
  void write_held_lines(int unit);
  void end_holds();
  void write_all_held_lines();
  // The failure's reason: what the unit's addition refused at the file's name (`refused`, or the
  // stream's refusal), else the system's words for `error_number` (none for 0).
  [[noreturn]] void io_failure(const std::string& what, const Unit& u, int unit,
                               int error_number = 0, const std::string& refused = {}) const;
  // The same for a write that failed as its text went out.
  [[noreturn]] void write_failed(const std::string& what, Unit& u, int unit, int error_number = 0);
  template <class Call>
  std::optional<std::string> failure_of(int unit, Call&& call);
  // What the unit added to its file where it stands goes (FileAddition::take_back).
  void take_back(Unit& u);

  std::map<int, Unit> units_;
  std::string last_error_;
  mutable std::string failure_;  // the reason of the last stop for a failed read or write
  bool taking_back_ = false;  // during a call that gives its failure back: additions taken back
  std::string left_as_it_stands_;
  int long_line_ = 0;
  struct Deferred {
    std::string target;
    TemporaryFile temporary;
  };
  std::vector<Deferred> deferred_;  // finished temporary files waiting
  std::set<std::string> read_files_;
  std::set<std::string> sets_looked_at_;  // files whose records have been looked at
  FileSetReads set_reads_;  // what the recoveries of the run have read
  int holds_ = 0;  // guards living
  unsigned long long holds_ended_ = 0;  // calls of drop_held_lines()
  struct HeldLine {
    unsigned long long number;  // lines held are numbered from 0 in the order written
    int unit;
    std::string text;
    std::string box_title;  // of a message box's line
    bool box = false;
  };
  std::vector<HeldLine> held_;  // in the order written
  unsigned long long lines_held_ = 0;  // the number of the next line held
  std::string failing_write_out_path_;
  int failing_write_out_error_ = 0;
};

}  // namespace platform
