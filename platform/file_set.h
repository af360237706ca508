// Files that belong together (a result and the input that made it), replaced as one, and the
// recovery of such a replacement that a program left unfinished.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Files that belong together (a result and the input that made it), replaced as one: each
// written whole to a temporary file of its own beside it (its name + ".tmp~"), as
// write_file_atomically writes, and none put in place before all are written; then all are
// renamed into place, one after the other, each earlier file kept under a second name (its name +
// ".old~") until the set stands. The replacement survives the program's end at any moment: before
// anything else, a record of the set is made beside each of its files (its name + ".set~"); it
// names the files, and says when every new text is whole (then the renames begin) and when the
// renames are being undone. The next use of any of the files (recover_file_set) finishes what the
// record tells, so that the set is either all earlier or all new, never mixed.
struct FileText {
  std::string path;
  std::string text;
};
// Why a set was not put in place: the file at fault (its path as given) and the reason. When a
// rename failed after others had been made and an earlier file could not be put back,
// `new_files` names the files that hold their new text (the others hold their earlier one).
struct FileSetFailure {
  std::string path;
  std::string problem;
  std::vector<std::string> new_files;
};
// What recover_file_set found and did: nothing to do, or a replacement that a program left
// unfinished, completed (every file holds its new text: all were whole) or undone (every file
// holds its earlier text, or is missing as it was), or neither (`problem` says why, and
// `new_files` which files hold their new text). `paths` are the set's files as its record names
// them (full paths), or the file asked about when the record could not be read whole.
struct FileSetRecovery {
  enum Outcome { none, completed, undone, failed };
  Outcome outcome = none;
  std::vector<std::string> paths;
  std::string problem;
  std::vector<std::string> new_files;
};
// Finishes the replacement of the set of the file at `path` that a program left unfinished, if
// any: its temporary files, second names and records are gone afterwards. Every reader of such a
// file calls it first, and says what it did.
FileSetRecovery recover_file_set(const std::string& path);
class FileSetReplacement {
 public:
  FileSetReplacement() = default;
  FileSetReplacement(const FileSetReplacement&) = delete;
  FileSetReplacement& operator=(const FileSetReplacement&) = delete;
  ~FileSetReplacement();  // discard()
  // Finishes first what an earlier replacement of any of the files left (recovered() tells what),
  // then writes the record and every text to its temporary file. A file that cannot be written
  // (write-protected, a folder, a full disk, a FIFO that no program reads, a second name of
  // another file of the set) fails the set: false, and nothing is left of it. A device, FIFO or
  // socket at a name is opened here and written in place at put_in_place.
  bool prepare(std::vector<FileText> files, FileSetFailure* failure = nullptr);
  // A file whose new text its writer has finished already, in a temporary file beside it (as
  // create_temporary_file makes one).
  struct WrittenFile {
    std::string path;
    std::string temporary;
  };
  // The same for such files: the set takes their temporary files over (under its own temporary
  // names once the record stands), and they go with the set when it fails. A device, FIFO or
  // socket at a name is replaced by the rename as a regular file is.
  bool prepare_written(std::vector<WrittenFile> files, FileSetFailure* failure = nullptr);
  const std::vector<FileSetRecovery>& recovered() const { return recovered_; }
  // Puts the prepared files in place: the nodes written in place first, then the renames. A rename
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
    std::string path, target;
    std::string temporary;  // of a file renamed into place; empty for a node
    int node = -1;          // a device, FIFO or socket written in place
    std::string text;  // what is written to it
    bool existed = false;
    bool kept = false;  // the earlier file has its second name, while the renames are made
  };
  // The part of prepare() before the new texts: the recovery, the entries (a node at a name is
  // opened when `nodes` is true) and the record. False, with nothing left, when it fails.
  bool list_files(const std::vector<std::string>& paths, bool nodes, FileSetFailure* failure);
  bool fail(const std::string& path, const std::string& problem, FileSetFailure* failure);
  std::vector<Entry> entries_;
  std::vector<int> records_;  // the descriptors of the set's records, while they stand
  bool placed_ = false;       // put in place, the earlier files still kept
  std::vector<FileSetRecovery> recovered_;
};
// Prepares the files and puts them in place at once.
bool write_files_together(std::vector<FileText> files, FileSetFailure* failure = nullptr);
// The files of a set as a message names them ("a", "a and b", "a, b and c"): by their paths as
// given, or by their names alone (without their folders) when `names_only`.
std::string file_set_names(const std::vector<std::string>& paths, bool names_only = false);
// Test seam: called at every step of a set's replacement and recovery (each file, record, rename
// or second name made or removed), so that a test may stop the program at each in turn.
void on_file_set_step_for_testing(void (*step)());

}  // namespace platform
