// Files that belong together (a result and the input that made it), replaced as one, and the
// recovery of such a replacement that a program left unfinished.
#pragma once

#include <sys/types.h>

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace platform {

// Files that belong together, replaced as one: each new text written whole to a temporary file
// of its own beside its file (as create_temporary_file makes one: without a name while it is
// written), and none put in place before all are written; then all are renamed into place, one
// after the other, each earlier file kept under a second name until the set stands. The earlier
// file is what stands at the name as the renames begin (not as the set began: another program's
// set may have been put in place meanwhile), and a put-back restores that.
//
// The replacement survives the program's end at any moment: before any file of the set is named,
// a record of the set is made beside each of its files. A record is made whole before it takes
// its name, and lists the files of its own folder by their names (never a path), with the size
// and a checksum of each new text and of each earlier one, and the names the replacement gives
// them; it says later when every new text is whole (then the renames begin) and when the renames
// are being undone. Every name the replacement makes is the first free one of a small family
// beside the file: <name>.set~ for the record, <name>.tmp~ for the temporary file and <name>.old~
// for the second name, or the same with ".1" ... ".9" before the suffix (the next free one when
// another program takes a name first, the records then written again to say so). Whatever stands
// at a taken name (a file of the user's, a link, a FIFO, a folder) stays as it is.
//
// A replacement holds its records locked while it stands, and removes a name it made (a record,
// a temporary file, a second name) only while the name is still the file it made there.
//
// Two programs that replace the same files take turns: a replacement puts nothing in place while
// another program's replacement of any of its files stands (a record of it that its program holds
// locked, or a temporary file that a rewrite of one file holds locked, as every temporary file is
// from its making: create_temporary_file), and fails instead, saying so; so does the rewrite of a
// single file (TemporaryFile::put_in_place). Whichever of two looks second sees the other, as each
// holds its names locked before it looks, so that the files are always one program's whole set.
// The look tests the lock of every record and temporary file beside the files at that moment,
// whatever this run's recoveries found of them before: a record that a recovery left as it
// stands may have been taken up by another program's recovery since.
//
// The next use of any of the files (recover_file_set) finishes what a record tells, so that the set
// is either all earlier or all new, never mixed. It looks only at the family's names of the record
// beside the file asked about, and reads a record only when it is a regular file of the running
// user's, not a symbolic link, of at most kMaxFileSetRecord bytes (opened without waiting); a
// record that a replacement still holds locked is that program's to finish, and is left to it. It
// reads the names of the file asked about first, and the other files of the set only when one of
// those names holds a text that the record gives it; only a file of a size that the record gives,
// and nothing of a record that gives more than kMaxFileSetText. What the recoveries of one run read
// together, records and files, stays within kMaxFileSetText, and each file is read once a run
// however many records list it (FileSetReads): a record whose reading would pass that bound is left
// as it stands. It acts only on the names that the record gives its own files (a temporary file or
// a second name only when it is the running user's), each a regular file whose text is the one that
// the record says it is, and renames or removes a name only while it is the file it found there
// holding that text. Such a file is taken for what the record says whatever else is true of it: a
// temporary file with another (hard) link elsewhere is finished as any other, and so is a record
// that came with a folder copied in, when its files hold the texts it gives. Anything else it
// leaves as it stands, and says so.
struct FileText {
  std::string path;
  std::string text;
};
// The largest record of a set that a recovery reads.
inline constexpr std::size_t kMaxFileSetRecord = 64 * 1024;
// The most files in one set.
inline constexpr std::size_t kMaxFileSetFiles = 128;
// The most text that the files of one set hold, their new texts and their earlier ones together:
// a larger set is not replaced as one, and a record that gives more makes a recovery read
// nothing. It is also the most that the recoveries of one run read together.
inline constexpr std::uint64_t kMaxFileSetText = std::uint64_t{1} << 30;
// What the recoveries of one run (a job of kaltrix, a session of graventa) have read: the
// checksum of each file whose text a record was checked against, so that a file is read once
// however many records list it, and the bytes read, records and files together, which stay
// within kMaxFileSetText. A run keeps one and hands it to each of its recoveries.
struct FileSetReads {
  // A file as it was read: a change of its text gives another key.
  struct File {
    dev_t device = 0;
    ino_t node = 0;
    off_t size = 0;
    time_t changed = 0;
    long changed_ns = 0;
    auto operator<=>(const File&) const = default;
  };
  struct Sum {
    std::uint64_t size = 0, sum = 0;
    bool operator==(const Sum&) const = default;
  };
  std::map<File, std::optional<Sum>> sums;  // nothing: the file could not be read
  std::uint64_t bytes = 0;
};
// Why a set was not put in place: the file at fault (its path as given) and the reason. When a
// rename failed after others had been made and an earlier file could not be put back,
// `new_files` names the files that hold their new text (the others hold their earlier one).
struct FileSetFailure {
  std::string path;
  std::string problem;
  std::vector<std::string> new_files;
};
// What recover_file_set found at one record and did:
// - completed: every file now holds its new text;
// - undone: files had been replaced, and every one now holds its earlier text (or is missing as
//   it was);
// - cleared: no file had been replaced yet: only what the replacement had made beside them went;
// - failed: the set could be neither completed nor undone, and is left as it stands with its
//   record (`problem` says why, `new_files` which files hold their new text, perhaps none);
// - ignored: not a record of a set that can be finished here (a link, a FIFO, a folder, another
//   user's file, a file too large, one that is not a whole record, that names a path, does not
//   list the file asked about or gives more text than a set holds, or whose files do not hold
//   the texts it records), or the record of a replacement that another program is making now,
//   or of a set whose files another program is replacing now (`to_another_program`): nothing
//   was done, and it stays.
// `done` says what was done to which file, in order ("job.new.tmp~ renamed job.new",
// "job.new.old~ removed"), the names in `folder`.
struct FileSetRecovery {
  enum Outcome { none, completed, undone, cleared, failed, ignored };
  Outcome outcome = none;
  bool to_another_program = false;  // ignored: another program is replacing the files now
  std::string folder;               // the record's folder, from the root, with its final '/'
  std::string record;               // the record's path (folder and name)
  std::vector<std::string> paths;   // the set's files (folder and name); empty when ignored
  std::vector<std::string> done;
  std::string problem;
  std::vector<std::string> new_files;
};
// Finishes the replacements of sets of the file at `path` that programs left unfinished: one
// result for each record found beside it (none when there is none), what it reads counted in the
// run's `reads`. Every reader of such a file calls it first, and says what it did.
std::vector<FileSetRecovery> recover_file_set(const std::string& path, FileSetReads& reads);
// The words of a recovery for a message, in two parts: who ("job.new and job.tvx were being
// replaced when the program stopped:", or "/data/job.new.set~ is left as it stands:") and what
// ("the replacement has been completed (in /data/: job.new.tmp~ renamed job.new, job.new.old~
// removed)", or why it was ignored or failed). The caller adds what the files now hold.
struct FileSetRecoveryWords {
  std::string who, what;
};
FileSetRecoveryWords file_set_recovery_words(const FileSetRecovery& recovery);

class FileSetReplacement {
 public:
  // A replacement whose recoveries (prepare) count what they read in the run's `reads`; without
  // it, in reads of its own.
  FileSetReplacement() : reads_(&own_reads_) {}
  explicit FileSetReplacement(FileSetReads& reads) : reads_(&reads) {}
  FileSetReplacement(const FileSetReplacement&) = delete;
  FileSetReplacement& operator=(const FileSetReplacement&) = delete;
  ~FileSetReplacement();  // discard()
  // Finishes first what an earlier replacement of any of the files left (recovered() tells what),
  // then writes every text to its temporary file and the record. A file that cannot be written
  // (write-protected, a folder, a full disk, a FIFO that no program reads, a second name of
  // another file of the set), a set left failed by an earlier replacement, or a family of names
  // with none free fails the set: false, and nothing is left of it. A device, FIFO or socket at a
  // name is opened here and written in place at put_in_place. `recovered`: the caller has
  // finished what earlier replacements of these files left (recover_file_set) in this command
  // already, and their records are not looked at again.
  bool prepare(std::vector<FileText> files, FileSetFailure* failure = nullptr,
               bool recovered = false);
  // A file whose new text its writer has finished already, in a temporary file for it
  // (create_temporary_file).
  struct WrittenFile {
    std::string path;
    TemporaryFile temporary;
  };
  // The same for such files: the set takes their temporary files over, and they go with the set
  // when it fails. A device, FIFO or socket at a name is replaced by the rename as a regular file
  // is. `recovered` as for prepare (here: in this run).
  bool prepare_written(std::vector<WrittenFile> files, FileSetFailure* failure = nullptr,
                       bool recovered = false);
  const std::vector<FileSetRecovery>& recovered() const { return recovered_; }
  // Puts the prepared files in place: the nodes written in place first, then the renames. While
  // another program's replacement of any of the files stands, nothing is put in place: false,
  // the problem saying that another program is replacing them, and the set goes. A rename
  // that fails puts the files renamed before it back as they were (an earlier file from its second
  // name, a file that did not exist removed), so the set stays as it was; false then, with the
  // files that could not be put back named. On true the new files stand, and the earlier ones
  // stay kept until discard() (the set is done) or put_back().
  bool put_in_place(FileSetFailure* failure = nullptr);
  // After put_in_place: puts every earlier file back (a file that did not exist removed), as a
  // failed rename does; false, with the files that could not be put back, when one cannot be.
  bool put_back(FileSetFailure* failure = nullptr);
  // Before put_in_place: removes the temporary files and the records of a prepared set and closes
  // its nodes, and nothing changes. After it: the set is done, the earlier files' second names
  // and the records go.
  void discard();

 private:
  struct Entry {
    std::string path;        // as given
    std::string target;      // from the root, links followed
    std::string folder, name;  // of the target
    TemporaryFile temporary;   // of a file renamed into place
    int node = -1;             // a device, FIFO or socket written in place
    std::string text;          // what is written to it
    // Something stands at the name: as the set began, and from put_in_place on, as the rename
    // finds it (what a put-back restores).
    bool existed = false;
    bool kept = false;  // the earlier file has its second name, while the renames are made
    int record_k = 0, temporary_k = 0, kept_k = -1;  // the family's names taken (-1: none)
    std::uint64_t new_size = 0, new_sum = 0, old_size = 0, old_sum = 0;
    FileSetReads::File old_file;  // the earlier file as its text was summed
    // The files made, held open: the earlier file under its second name, and the new one (the
    // temporary file, renamed), so that a name is removed or renamed back only while it is still
    // that file.
    int kept_file = -1, new_file = -1;
    bool renamed() const { return node < 0; }
  };
  // A record's name, and the file the replacement made there (held open in records_).
  struct RecordName {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  // The part of prepare() before the new texts: the recovery and the entries (a node at a name is
  // opened when `nodes` is true). False, with nothing left, when it fails.
  bool list_files(const std::vector<std::string>& paths, bool nodes, bool recover,
                  FileSetFailure* failure);
  // The part after them: the earlier texts' checksums, the names, the records, and the temporary
  // files named.
  bool record_and_name(FileSetFailure* failure);
  // The record of the set's files in one folder, as their names stand now.
  std::string record_text(const std::string& folder) const;
  // Writes the records again, once a file of the set has taken another name of its family.
  bool rewrite_records();
  // Before the renames: what stands at the file's name now is what a put-back restores, kept
  // under its second name with its text recorded, or nothing. False, errno telling why, when the
  // records cannot be written again.
  bool keep_what_stands(Entry& e);
  // Gives a file the next free name of a family after its k-th, where another program took that
  // one first: false when none is free (k then -1) or the records cannot be written again.
  bool take_next_name(Entry& e, int& k, std::string_view suffix);
  // The words for another program's replacement of a file of the set that stands now
  // ("another program is replacing a and b"), or nothing.
  std::optional<std::string> replaced_by_another() const;
  // Taken by value: `path` is often an entry's own, which discard() frees.
  bool fail(std::string path, std::string problem, FileSetFailure* failure);
  std::vector<Entry> entries_;
  std::vector<int> records_;  // descriptors of the set's records, each locked while it stands
  std::vector<std::string> record_folders_;  // the folder of each
  std::vector<RecordName> record_names_;  // their names
  bool placed_ = false;  // put in place, the earlier files still kept
  // Some files could not be put back: the set is left with its record and second names, which
  // the next use of its files finishes (or names).
  bool left_mixed_ = false;
  std::vector<FileSetRecovery> recovered_;
  FileSetReads own_reads_;
  FileSetReads* reads_;
};
// Prepares the files and puts them in place at once.
bool write_files_together(std::vector<FileText> files, FileSetFailure* failure = nullptr);
// The files of a set as a message names them ("a", "a and b", "a, b and c"): by their paths as
// given, or by their names alone (without their folders) when `names_only`.
std::string file_set_names(const std::vector<std::string>& paths, bool names_only = false);
// Test seam: called at every step of a set's replacement and recovery (each file, record, rename
// or second name made or removed, and a recovery's set once it has looked at its files, before
// it acts on them), so that a test may stop the program at each in turn.
void on_file_set_step_for_testing(void (*step)());

}  // namespace platform
