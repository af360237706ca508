// Columns of the fixed-capacity tables (points, reflections) in fresh zeroed memory: a table's
// columns are carved from one block mapped from the system, whose pages read as zero and cost
// nothing until the job writes them, so a table sized for the capacity touches only what the job
// uses and is never cleared by hand. A column is sized once, when it is built; it is not resized
// afterwards.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace refine::records {

// One mapped block of zero pages, handed out front to back; unmapped with the last column.
class zeroed_block {
 public:
  explicit zeroed_block(std::size_t bytes) : size_((bytes + 4095) / 4096 * 4096) {
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(p);
  }
  zeroed_block(const zeroed_block&) = delete;
  zeroed_block& operator=(const zeroed_block&) = delete;
  ~zeroed_block() { ::munmap(base_, size_); }

  // Room for `bytes` (aligned to 64), or null when the block is full.
  void* take(std::size_t bytes) {
    const std::size_t start = (used_ + 63) / 64 * 64;
    if (start + bytes > size_) return nullptr;
    used_ = start + bytes;
    return base_ + start;
  }
  bool holds(const void* p) const {
    return static_cast<const char*>(p) >= base_ && static_cast<const char*>(p) < base_ + size_;
  }
  // The bytes that columns of these lengths (in bytes) take, with their alignment.
  static std::size_t room_for(std::size_t bytes) { return (bytes + 63) / 64 * 64; }

 private:
  char* base_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

template <class T>
struct zeroed_allocator {
  using value_type = T;
  // Moves and swaps take the block along; a copy of a column gets memory of its own.
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using propagate_on_container_copy_assignment = std::false_type;

  std::shared_ptr<zeroed_block> block;  // null: zeroed memory from the heap

  zeroed_allocator() = default;
  explicit zeroed_allocator(std::shared_ptr<zeroed_block> from) : block(std::move(from)) {}
  template <class U>
  zeroed_allocator(const zeroed_allocator<U>& other) noexcept : block(other.block) {}

  zeroed_allocator select_on_container_copy_construction() const { return {}; }

  T* allocate(std::size_t n) {
    if (block) {
      if (void* p = block->take(n * sizeof(T))) return static_cast<T*>(p);
    }
    void* p = std::calloc(n == 0 ? 1 : n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept {
    if (block && block->holds(p)) return;  // freed with the block
    std::free(p);
  }
  // A value-initialised element is all zero bits: the memory already holds it.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const zeroed_allocator<U>& other) const noexcept {
    return block == other.block;
  }
};

// A table column of value-initialised (zero) elements; T is a number or an array of numbers.
template <class T>
using zeroed_column = std::vector<T, zeroed_allocator<T>>;

// A column of n zero elements carved from `block`.
template <class T>
zeroed_column<T> make_zeroed_column(std::size_t n, const std::shared_ptr<zeroed_block>& block) {
  return zeroed_column<T>(n, zeroed_allocator<T>(block));
}

}  // namespace refine::records
