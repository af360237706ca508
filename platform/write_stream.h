// The stream a file unit writes through: one std::ostream over one buffer of its own, a
// std::filebuf for a file it opens by name, or a buffer over a descriptor opened already: of a
// device or FIFO (platform::open_in_place), so that such a node is never opened a second time, or
// of a rewrite's temporary file (platform::create_temporary_file), never opened by its name.
#pragma once

#include <cstddef>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace platform {

class WriteStream : public std::ostream {
 public:
  WriteStream();
  WriteStream(WriteStream&& other) noexcept;
  WriteStream& operator=(WriteStream&&) = delete;

  // Opens the file by name as std::ofstream::open does: the stream fails when it cannot.
  void open(const std::string& path, std::ios::openmode mode);
  // Writes through the open descriptor, which the stream now owns.
  void open(int descriptor);
  // Writes what the buffer holds and closes the file or the descriptor; false when either fails,
  // errno then telling why. A stream that is not open closes without failing.
  bool close();

 private:
  void take_room();

  // The room of the buffer, taken at the first open and kept by the later ones; it must outlive
  // both buffers.
  std::unique_ptr<char[]> room_;
  std::filebuf file_;
  std::unique_ptr<std::streambuf> node_;  // a buffer over a descriptor, while one is written
};

}  // namespace platform
