// Routines of system.cpp that the platform's other file writers share (file_set.cpp); not for
// the programs.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace platform::detail {

// Opens a name that must not exist yet, for writing: an existing name of any kind (a link, a
// dangling one, a FIFO) fails with EEXIST, never opened or followed.
int open_new_file(const std::string& path, mode_t mode);

// What stands at a temporary file's name.
enum class StaleName { removed, kept, source };

// Removes what stands at a temporary file's name, but a folder or the file `source` (a copy's
// own source): the name itself (unlink never follows a link).
StaleName remove_stale_name(const std::string& path, const struct stat* source);

// Writes the whole text to the descriptor; false, errno telling why, when a write fails.
bool write_all(int fd, const char* data, std::size_t size);

}  // namespace platform::detail
