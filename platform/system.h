// Services of the operating system as the programs use them: command line, environment,
// folders and files, clocks, a seedable uniform random generator, and running programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Command line: main() records it once.
void set_command_line(int argc, char** argv);
void set_command_line(const std::vector<std::string>& arguments);  // arguments after the program
// The arguments after the program name joined by single blanks.
std::string command_line();

// ---- Environment
// The variable's value, or nothing when it is unset.
std::optional<std::string> get_environment(const std::string& name);
void unset_environment(const std::string& name);

// ---- Folders and files. Paths use '/'; a '\' is accepted as a separator too.
std::string normalise_path(const std::string& path);
std::string current_folder();  // ends with '/'
bool set_current_folder(const std::string& folder);
// The changes of the current folder made by set_current_folder, counted: a caller that noted the
// count learns, without asking the system, whether the folder changed since, and which folder was
// current then (remembered for the last 64 changes; nothing for one further back).
std::uint64_t current_folder_changes();
std::optional<std::string> current_folder_at(std::uint64_t changes);
bool file_exists(const std::string& path);
// The path made whole in the current folder (one from '/' as it is); nothing else of it changes,
// so that it names what the path named there, links and "." and ".." alike.
std::string whole_path(const std::string& path);
// Whether two paths name one file, known by its device and inode whatever the spelling of either
// path ("./tof.xy", "/home/me/tof.xy", a link to it); false when either cannot be looked at.
bool same_file(const std::string& a, const std::string& b);
// The file a path names, its name matched without regard to letter case when no file has it
// exactly ("job.PRF" finds "job.prf"; the folder part must match exactly); nothing when none
// matches. Of several case variants the first in byte order is taken.
std::optional<std::string> find_file_ignoring_case(const std::string& path);
bool folder_exists(const std::string& path);
bool delete_file(const std::string& path);
bool make_folder(const std::string& path);  // with missing parents
// Reads a file whole into a text that keeps no room beyond its end. A regular file, whose size
// the system tells, costs one read of its size and one byte more (a file of several mebibytes a
// few reads into the same room); a pipe, or a /proc file that tells no size, is read as it comes.
// A read that gives less than asked (a network or FUSE file system, a signal) before the end of
// the file is followed by the next; after such a read only a read that gives nothing ends the
// file, which may have grown while it was read.
bool read_whole_file(const std::string& path, std::string& text);
// The longest line the programs read from a text file, its end not counted. No layout of theirs
// uses more than a few hundred characters, so a longer line (a file without line ends, a binary
// or sparse file) is refused where it is met, without reading the rest of the file.
inline constexpr std::size_t kMaxLineLength = 16384;
// Reads a text file whole as read_whole_file does, but only up to its first line longer than
// kMaxLineLength: false when the file cannot be read or holds such a line, `long_line` (when
// given) then the number of that line from 1, else 0, and `text` the lines before it. Memory and
// time stay bounded by what is before that line and the few mebibytes read with it.
bool read_text_file(const std::string& path, std::string& text, int* long_line = nullptr);
// The next line of a stream without its end ("\n" or "\r\n"), as std::getline reads it, but
// never more than kMaxLineLength characters: a longer line gives `too_long`, its first
// kMaxLineLength characters in `line` and the stream left inside it.
enum class LineRead { line, end, too_long };
LineRead read_bounded_line(std::istream& in, std::string& line);
// The lines of a text without their ends ("\n" or "\r\n"); no empty line after a final end.
std::vector<std::string> split_lines(const std::string& text);
// The file that rewriting a path replaces: the path itself, or the final target of a symbolic
// link (the link stays a link).
std::string replacement_target(const std::string& path);
// False for an existing file that its permissions do not let this program write.
bool file_writable(const std::string& path);
// The reason (errno `error`) for which a file at `path`, or the temporary file beside it that
// rewrites it, could not be made or opened for writing: the system's words, and the folder named
// when it is the folder that cannot be written ("Permission denied: its folder /home/me/rutile/
// cannot be written"), since the file itself may well be writable; EBUSY, a file whose lock
// another program holds (write_stream.h), is "another program holds it locked".
std::string write_problem(const std::string& path, int error);
// The temporary file of a rewrite, beside the file that it replaces. Where the file system
// allows, it has no name while it is written, so that a program ended on the way leaves nothing
// of it; it is named only to be put in place, at the first free name of target + ".tmp~",
// target + ".1.tmp~" ... target + ".9.tmp~", then at a name of this rewrite's own
// (target + "." + some letters + ".tmp~"). Elsewhere it is made at such a name at once. Whatever
// stands at a taken name (a file of the user's, one that a killed run left, a link, a dangling
// one, a FIFO, a folder) stays as it is: never removed, opened or followed. It is held locked
// (flock) from its making, so that a replacement of a set of files by another program sees that
// the file is being rewritten (file_set.h).
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();  // discard()
  // A descriptor open for writing it, the caller's to close (-1, errno telling why, when none).
  int writer() const;
  // A descriptor for reading it while it stays here (-1 when it is gone).
  int handle() const { return handle_; }
  // Its name; empty while it has none.
  const std::string& path() const { return path_; }
  // Gives it the name `name`, which must be free (false, errno EEXIST, when anything stands
  // there); a file made under a name already moves to it.
  bool name_as(const std::string& name);
  // Puts it in the place of `target` (which it replaces whole), named first when it has no name,
  // unless another program is replacing a set of files that holds the target now: the two take
  // turns, so that a set is never left mixed. False when it cannot be, `problem` (when given)
  // telling why ("another program is replacing a and b", or the system's reason, errno too); it
  // stays here then.
  bool put_in_place(const std::string& target, std::string* problem = nullptr);
  // The same without looking for another program's replacement: for a file of a set, whose
  // replacement has looked for those of all its files before its first rename.
  bool rename_in_place(const std::string& target);
  // It goes, its name too; nothing changes beside it.
  void discard();

 private:
  friend std::optional<TemporaryFile> create_temporary_file(const std::string& target,
                                                            unsigned new_file_mode,
                                                            bool keeps_target_mode);
  // Gives it the first free name of its family when it has none yet.
  bool name_for_its_place();
  int handle_ = -1;
  std::string path_;
  std::string target_;
};
// Creates the temporary file of a rewrite of `target` (a regular file or a missing one). It takes
// the permissions of the target when the target exists (unless `keeps_target_mode` is false: a
// name that gets a new file of its own), else `new_file_mode` within the umask. Nothing when it
// cannot be made (errno then telling why).
std::optional<TemporaryFile> create_temporary_file(const std::string& target,
                                                   unsigned new_file_mode = 0666,
                                                   bool keeps_target_mode = true);
// Renames a file in the place of the target (which it replaces whole).
bool rename_into_place(const std::string& temporary, const std::string& target);
// A rewrite replaces only a regular file, or makes a missing one: a device, a FIFO or a socket
// (a target found through links) is written in place, as an ordinary write reaches it, and stays
// what it is.
bool written_in_place(const std::string& target);
// What opening such a node in place gave.
struct InPlaceOpen {
  enum Outcome {
    opened,        // `descriptor` is open on the node for writing; the caller closes it
    regular_file,  // a regular file was found there (put in the node's place since it was looked
                   // at) and closed again: the caller writes it as any regular file, which a
                   // rewrite replaces through a temporary file
    failed,        // `problem` says why: "no program reads the FIFO", "it is a socket", or the
                   // system's reason
  };
  Outcome outcome = failed;
  int descriptor = -1;
  std::string problem;
};
// Opens such a node for writing as an ordinary open does, except that a FIFO that no program
// reads is refused at once rather than waited for.
InPlaceOpen open_in_place(const std::string& target);
// Writes the whole text to a temporary file beside the target and renames it into place, so the
// target is never left half-written; a link's target is rewritten, and a write-protected file is
// not (false). A device, FIFO or socket is written in place instead (false when it cannot be).
// On false, `problem` (when given) says why ("write-protected", "no program reads the FIFO", or
// the system's reason), and `failed_at` where it failed.
enum class WriteStage {
  opening,  // the file, or the temporary file beside it, could not be opened: a write-protected
            // file, a FIFO that no program reads, a folder where no file can be made
  writing,  // it was open, and the writing failed: a full disk, a file-size limit, a FIFO whose
            // reader has gone, or the close or the rename that puts the file in place
};
bool write_file_atomically(const std::string& path, const std::string& text,
                           std::string* problem = nullptr, WriteStage* failed_at = nullptr);
// What a copy does with what stands at the name it copies to.
enum class CopyTarget {
  rewritten,  // as write_file_atomically does: a link's target is replaced, a device or FIFO is
              // written in place
  replaced,   // the name itself becomes a new regular file (an installed program): a link there
              // (a dangling one too), a FIFO or a device is replaced, never followed or written
              // through, and the file takes the source's permissions as a new file does
};
// Copies a regular file, read to its end, in the place of `to`, whole or not at all as
// write_file_atomically writes a text (a write-protected file is not replaced). A copy over an
// existing file keeps that file's permissions, as a rewrite does; a new file takes the source's
// within the umask (without set-user-ID, set-group-ID or sticky bit). On false, `problem` (when
// given) says why, as there, or "it is not a regular file" for another kind of source.
bool copy_file(const std::string& from, const std::string& to, std::string* problem = nullptr,
               CopyTarget target = CopyTarget::rewritten);

// ---- Clocks
struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
DateTime now();
std::string date_yyyymmdd(const DateTime& t);     // "20261212"
std::string time_hhmmss_sss(const DateTime& t);   // "183629.123"
int hundredths_since_midnight(const DateTime& t);
// Whole days from one date to another (calendar arithmetic).
long days_between(const DateTime& from, const DateTime& to);
double cpu_seconds();      // process CPU time

// ---- Uniform random numbers in [0, 1)
void seed_random(std::uint64_t seed);
double uniform_random();

// ---- Programs and commands
// The folder of the running program (the folder of /proc/self/exe), ending with '/'.
std::string program_folder();
// The program file a name stands for, or nothing: a name with a '/' is taken as it is (relative to
// the current folder); a bare name is looked up beside the running program, then in the absolute
// folders of PATH. Relative PATH entries ("." or an empty entry) are skipped, so a program is
// never taken from the working folder.
std::optional<std::string> find_program(const std::string& name);

struct ProgramRun {
  bool started = false;  // the program was found and started
  int exit_status = -1;  // its exit status when it ended normally; -1 otherwise
  std::string message;   // empty when it ran and ended with status 0; otherwise what went wrong,
                         // naming the program
};
// Starts argv[0] (found by find_program) with the argument vector, in `folder` (the current folder
// when empty), and waits for its end without a time limit. No shell: every argument reaches the
// program as it is. While it waits, a windowed kit keeps the windows painted but delivers no user
// input, and commands wait until the program has ended (see ProgramWaiter). The messages name the
// program by argv[0], and once it has started by `ran` when given (the line that a command
// interpreter runs).
ProgramRun run_program(const std::vector<std::string>& argv, const std::string& folder,
                       const std::string& ran = "");
// The same in the current folder; returns the exit status, or -1 when the program could not be
// started or did not end normally.
int run_program(const std::vector<std::string>& argv);

// What run_program does while it waits. The window kit installs a waiter when it starts, so that
// a windowed program keeps its windows painted and holds its commands back; without one the wait
// simply blocks.
class ProgramWaiter {
 public:
  virtual ~ProgramWaiter() = default;
  virtual void begin() = 0;        // the program has started
  virtual bool polls() = 0;        // true: call poll() every few milliseconds until it ends
  virtual void poll() = 0;
  virtual void end() = 0;          // the program has ended
};
void set_program_waiter(ProgramWaiter* waiter);
// Runs a command through the command interpreter (COMSPEC when set, with "/c"; else /bin/sh -c)
// in the current folder and waits for its end, as run_program does: the messages name the
// interpreter when it cannot be started, and the command once it ran ("The program "false" ended
// with status 1").
ProgramRun run_command(const std::string& command);
// The most characters that one argument of a program started can hold (the system gives each
// argument 32 pages, its final zero included): the longest command run_command can hand over.
std::size_t longest_argument();

}  // namespace platform
