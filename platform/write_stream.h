// The stream a file unit writes through: one std::ostream over a buffer of its own, over a
// descriptor opened already: of a regular file written where it stands (platform::FileAddition),
// of a device or FIFO (platform::open_in_place), so that such a node is never opened a second
// time, or of a rewrite's temporary file (platform::create_temporary_file), never opened by its
// name.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace platform {

// The longest a writer waits for another to let its file's lock go: the suite's writers hold it
// for a write-out and its take-back, so a lock held longer is some other program's. Past it the
// write fails, errno EBUSY ("another program holds it locked").
inline constexpr std::chrono::milliseconds kLockWait{10000};
// Tests set a shorter wait.
void set_lock_wait_for_testing(std::chrono::milliseconds wait);
// Test seam: called at every step of an addition (its open; each write-out before it takes the
// lock, and once it is done; a failed write, its file still locked; a take-back before it looks
// and once it is done), so that a test may stop the program at each in turn.
void on_file_addition_step_for_testing(void (*step)());

// A regular file written where it stands through a descriptor of its own, every write going to
// its end: an addition to what it holds, or its text written anew in place of what it held. Every
// write-out holds the file locked (flock) as the suite's other writers hold it for theirs, so that
// no other addition comes between the look at where the file ends, the write, and the take-back of
// a write that fails.
//
// The addition knows what is its own from its first look under the lock (its first write-out): a
// file is its own to remove only when the addition made it and it was empty at that look;
// otherwise what the file held then stays, and the addition's text begins after it (a file written
// anew holds that text alone once it is in, and a take-back cuts it to nothing). Its last
// write-out tells where it left the file's end. A write-out finds the file still at its name
// before it writes, under the lock: a file that another program's take-back removed (or that was
// renamed or replaced) is left to its fate, and the name is opened again, so that every addition's
// text lands in the file at the name; only a regular file of the user's own is written there
// (never through a link, nor a FIFO), and anything else fails the write.
class FileAddition {
 public:
  enum class Start {
    at_end,   // what the file holds stays; the addition follows it
    emptied,  // the file is written anew (see write_out)
    // What the file holds stays, and the addition follows it on a line of its own: after a last
    // line without its end, that end comes first (the file is opened for reading too).
    on_a_line_of_its_own,
  };
  // Opens the file at `path` (a link followed to its final target), made when missing. A file
  // that is not regular or that has no write permission (for the superuser too) is refused as it
  // is; nothing then, errno telling why (EACCES for a write-protected file), and `refused` (when
  // given) why in the words of refusal() where what stands at the name is the reason.
  static std::optional<FileAddition> open(const std::string& path, Start start,
                                          std::string* refused = nullptr);
  FileAddition(FileAddition&& other) noexcept;
  FileAddition& operator=(FileAddition&& other) noexcept;
  FileAddition(const FileAddition&) = delete;
  FileAddition& operator=(const FileAddition&) = delete;
  ~FileAddition();

  // Writes the bytes at the end of the file at its name; `written` tells how many went out. False,
  // errno telling why, when a write fails, when the name no longer leads to a regular file that
  // may be written, or when another program holds the file locked past kLockWait (EBUSY, nothing
  // written): after a failed write the file stays locked until take_back() or close(), so that
  // nothing comes between the failure and its take-back.
  //
  // The first write-out of a file written anew (Start::emptied; it may be of no bytes) makes them
  // the file's whole text, or leaves what the file held byte for byte, nothing written: the file
  // is emptied only once its new text is in, so that a start that the file cannot take (a
  // file-size limit, a full disk) loses nothing, whether or not it is taken back.
  bool write_out(const char* data, std::size_t size, std::size_t& written);
  // A file written anew whose first write-out is still to come: until then it holds what it held.
  bool starts_anew() const { return anew_; }
  // Why the last open or write-out refused what it found at the name, as the suite's other
  // refusals say it: "it is a symbolic link", "it is a folder", "it is a FIFO", "it is not a
  // regular file", "it belongs to another user" or "write-protected"; empty when it refused none.
  const std::string& refusal() const { return refusal_; }
  // A new addition begins after what this one has written so far: a take-back goes no further.
  void begin();
  // Takes back what this addition wrote, while the file is still the one it wrote to and still
  // ends where its last write left it: a file that is its own goes, one that stood is cut back to
  // where it ended. Otherwise the file is left as it stands, and the words come back: "another
  // program has added to the file since", "another program has changed the file since", "the file
  // has been replaced or removed since" or "another program holds the file locked". An addition
  // waits for the lock once: after a wait that ran out, its take-back only tries the lock. One
  // whose descriptor was closed (its close failed, or what took the name was refused) looks at
  // the name again only where the file it wrote to stands there: nothing else is opened through
  // it, nor waited for. The descriptor is closed.
  std::optional<std::string> take_back();
  // Lets the lock go that a failed write kept.
  void unlock();
  // Closes the descriptor (releasing the lock); false, errno telling why, when the close fails.
  bool close();

 private:
  FileAddition() = default;
  // Opens the file at target_ (made when missing: made_), refusing what is no regular file that
  // may be written, and a file `found` at the name in place of the one opened before that is not
  // the user's own; false, errno telling why.
  bool open_target(bool found);
  // Takes the file's lock (locked_): waiting for it up to kLockWait, only once an addition; false,
  // errno EBUSY, when another program keeps it.
  bool lock();
  // The first look under the lock: what the file holds now is not the addition's.
  void look();
  // The first write-out of a file written anew, under the lock (see write_out).
  bool write_anew(const char* data, std::size_t size, std::size_t& written);

  int fd_ = -1;
  std::string target_;  // the file's name, links followed
  dev_t device_ = 0;
  ino_t node_ = 0;
  bool made_ = false;    // the addition made the file (its own when empty at the first look)
  bool looked_ = false;  // the first look under the lock is done
  off_t start_ = 0;      // where the file ended at the first look
  off_t end_ = 0;        // where the addition's last write-out left the file's end
  bool others_ = false;  // another program added to the file after this addition's text
  bool line_start_ = false;  // Start::on_a_line_of_its_own
  std::string refusal_;      // why what stood at the name was refused
  bool locked_ = false;  // the file is held locked (after a failed write)
  bool waited_ = false;  // a wait for the lock ran out: the addition waits no more
  bool anew_ = false;    // written anew, its first write-out still to come
};

// Why add_to_file() failed.
struct AdditionFailure {
  WriteStage stage = WriteStage::writing;
  std::string problem;  // FileAddition::refusal(), "write-protected", or the system's reason
  std::string left;     // why what was written could not be taken back (FileAddition::take_back)
};
// Adds the text to the end of the file at `path` (made when missing) in one write-out, on a line
// of its own (FileAddition, Start::on_a_line_of_its_own): what the file holds stays, and so does
// what another program adds meanwhile; a write that fails takes back what it wrote. A
// write-protected file is refused; a device or FIFO takes the text in place, opened without
// waiting (one that no program reads is refused). Nothing when the text is added.
std::optional<AdditionFailure> add_to_file(const std::string& path, std::string_view text);

class WriteStream : public std::ostream {
 public:
  WriteStream();
  WriteStream(WriteStream&& other) noexcept;
  WriteStream& operator=(WriteStream&&) = delete;

  // Writes through the open descriptor, which the stream now owns.
  void open(int descriptor);
  // Writes to the file where it stands, each write-out locked (FileAddition).
  void open(FileAddition addition);
  bool is_open() const { return buffer_ != nullptr; }
  // Writes what the buffer holds and closes the descriptor; false when either fails, errno then
  // telling why. A stream that is not open closes without failing. An addition whose write failed
  // keeps its descriptor, and the file locked, for take_back().
  bool close();
  // For a stream over a FileAddition: what the buffer holds is dropped, and what the addition
  // wrote is taken back (FileAddition::take_back: the words when it is left as it stands); the
  // stream is closed. Nothing for another stream.
  std::optional<std::string> take_back();
  // For a stream over a FileAddition: a new addition begins after what the stream has sent to the
  // file (FileAddition::begin). Nothing for another stream.
  void begin_addition();
  // For a stream over a FileAddition whose write failed: the file is no longer held locked, as
  // no take-back follows at once.
  void unlock();
  // Closes the stream without writing what it holds.
  void drop();
  // For a stream over a FileAddition: FileAddition::refusal(). Empty for another stream.
  const std::string& refusal() const;

 private:
  void take_room();

  // The room of the buffer, taken at the first open and kept by the later ones; it must outlive
  // the buffer.
  std::unique_ptr<char[]> room_;
  std::unique_ptr<std::streambuf> buffer_;  // over a descriptor, while one is written
};

}  // namespace platform
