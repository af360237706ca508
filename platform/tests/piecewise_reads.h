// Regular files handed over in pieces, as a network or FUSE file system, or a signal during a
// read, hands them: while a PiecewiseReads lives, every read or readv of a regular file by this
// process first fails with EINTR, and then gives at most `piece` bytes; `appended` (when given)
// is added to the end of the first regular file read, at its first read, as by a program that
// writes the file while it is read. The test executable's own read and readv
// (piecewise_reads.cpp) take the place of the C library's for the whole process.
#pragma once

#include <cstddef>
#include <string>

namespace platform::testing {

class PiecewiseReads {
 public:
  explicit PiecewiseReads(std::size_t piece, std::string appended = {});
  ~PiecewiseReads();
  PiecewiseReads(const PiecewiseReads&) = delete;
  PiecewiseReads& operator=(const PiecewiseReads&) = delete;
};

}  // namespace platform::testing
