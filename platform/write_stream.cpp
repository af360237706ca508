#include "platform/write_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// A file written through a unit goes out in few large writes: a listing file takes tens of
// kilobytes in every cycle of a refinement.
constexpr std::size_t kWriteBuffer = std::size_t{1} << 16;

// A put area over a descriptor: full, it goes out in one write (or as many as the system takes
// to accept it all). A write that fails fails the stream, errno telling why, and keeps what it
// did not write; a FIFO whose reader has gone fails with EPIPE, the programs ignoring SIGPIPE.
class DescriptorBuffer : public std::streambuf {
 public:
  DescriptorBuffer(int descriptor, char* room, std::size_t size) : descriptor_(descriptor) {
    setp(room, room + size);
  }
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  ~DescriptorBuffer() override { close(); }

  // Writes what is held and closes the descriptor: false when either fails (errno says why).
  bool close() {
    if (descriptor_ < 0) return true;
    const bool written = write_held();
    const int write_error = errno;
    const bool closed = ::close(std::exchange(descriptor_, -1)) == 0;
    if (!written) errno = write_error;
    return written && closed;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!write_held()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return write_held() ? 0 : -1; }

 private:
  bool write_held() {
    const char* at = pbase();
    const char* const end = pptr();
    bool written = true;
    while (at < end) {
      const ssize_t wrote = ::write(descriptor_, at, static_cast<std::size_t>(end - at));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        written = false;
        break;
      }
      at += wrote;
    }
    // What went out leaves the buffer; what did not stays at its start.
    const auto left = static_cast<std::size_t>(end - at);
    std::memmove(pbase(), at, left);
    setp(pbase(), epptr());
    pbump(static_cast<int>(left));
    return written;
  }

  int descriptor_;
};

}  // namespace

WriteStream::WriteStream() : std::ostream(nullptr) {}

WriteStream::WriteStream(WriteStream&& other) noexcept
    : std::ostream(std::move(other)),
      room_(std::move(other.room_)),
      file_(std::move(other.file_)),
      node_(std::move(other.node_)) {
  set_rdbuf(other.rdbuf() == &other.file_ ? static_cast<std::streambuf*>(&file_) : node_.get());
  other.set_rdbuf(&other.file_);
}

void WriteStream::take_room() {
  if (room_) return;
  room_ = std::make_unique_for_overwrite<char[]>(kWriteBuffer);
  // Set before the file is first opened; kept by its later opens.
  file_.pubsetbuf(room_.get(), static_cast<std::streamsize>(kWriteBuffer));
}

void WriteStream::open(const std::string& path, std::ios::openmode mode) {
  take_room();
  rdbuf(&file_);
  if (file_.open(path, mode | std::ios::out) == nullptr) setstate(std::ios::failbit);
}

void WriteStream::open(int descriptor) {
  take_room();
  node_ = std::make_unique<DescriptorBuffer>(descriptor, room_.get(), kWriteBuffer);
  rdbuf(node_.get());
}

bool WriteStream::close() {
  bool closed = true;
  if (node_) {
    closed = static_cast<DescriptorBuffer&>(*node_).close();
    set_rdbuf(&file_);
    node_.reset();
  } else if (file_.is_open()) {
    closed = file_.close() != nullptr;
  }
  if (!closed) setstate(std::ios::failbit);
  return closed;
}

}  // namespace platform
