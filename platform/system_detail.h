// Routines of system.cpp that the platform's other file writers share (file_set.cpp); not for
// the programs.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// Opens a name that must not exist yet, for writing: an existing name of any kind (a link, a
// dangling one, a FIFO) fails with EEXIST, never opened or followed.
int open_new_file(const std::string& path, mode_t mode);

// Writes the whole text to the descriptor; false, errno telling why, when a write fails.
bool write_all(int fd, const char* data, std::size_t size);

// The names that a rewrite gives the files it makes beside `target` are of a bounded family, so
// that a program looking for what an earlier one left looks at these few names and never
// searches a folder: target + suffix, then target + ".1" + suffix ... target + ".9" + suffix
// (`k` from 0 to kFamilyNames - 1).
inline constexpr int kFamilyNames = 10;
std::string family_name(const std::string& target, int k, std::string_view suffix);

// A file without a name in the folder (O_TMPFILE), open for reading and writing: nothing of it
// stays on the disk when the program ends before it is named. -1 where the file system or the
// system cannot make one (errno telling why).
int open_unnamed_file(const std::string& folder, mode_t mode);
// Gives such a file the name `path`, which must be free (EEXIST otherwise; nothing standing there
// is replaced or followed). False, errno telling why, when it cannot.
bool name_unnamed_file(int fd, const std::string& path);

// Why a node that is not a regular file is not read or written as one, in the suite's words: "it
// is a symbolic link", "it is a folder", "it is a FIFO", or "it is not a regular file".
const char* not_regular_file(mode_t mode);

// Removes the name `path` only while it is still the file that the descriptor `fd` holds open
// (another program may have put a file of its own there since): false when it is not, or when
// the removal fails.
bool remove_if_still(const std::string& path, int fd);
// The same, the file known by its device and node numbers.
bool remove_if_still(const std::string& path, dev_t dev, ino_t ino);
// True while the name `path` is the file known by its device and node numbers (never followed).
// A file is known for sure only while a descriptor holds it open: a file removed and freed may
// give its numbers to the next one made.
bool still_the_file(const std::string& path, dev_t dev, ino_t ino);
bool still_the_file(const std::string& path, int fd);

// The words for the replacement of a set that holds the file at `target` (from the root, links
// followed) which another program is making now ("another program is replacing rutile1.hkl and
// rutile.pcr"), or nothing (file_set.cpp): a rewrite of the one file waits its turn too.
std::optional<std::string> replaced_by_another_program(const std::string& target);

}  // namespace platform::detail
