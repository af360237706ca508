// Zeroed memory that costs nothing until written: tables sized for a capacity (points,
// reflections) take fresh pages from the system, which read as zero and are touched only where
// the program writes them, so such a table is never cleared by hand and a run touches only what
// it uses.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace common {

inline constexpr std::size_t kMappedFrom = 64 * 1024;

inline std::size_t page_rounded(std::size_t bytes) { return (bytes + 4095) / 4096 * 4096; }

// Fresh zero pages from the system for `bytes`; released with unmap_zero_pages.
inline void* map_zero_pages(std::size_t bytes) {
  void* p = ::mmap(nullptr, page_rounded(bytes), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}
inline void unmap_zero_pages(void* p, std::size_t bytes) noexcept { ::munmap(p, page_rounded(bytes)); }

// One mapped block of zero pages, handed out front to back; unmapped with the last user.
class zeroed_block {
 public:
  explicit zeroed_block(std::size_t bytes)
      : base_(static_cast<char*>(map_zero_pages(bytes))), size_(page_rounded(bytes)) {}
  zeroed_block(const zeroed_block&) = delete;
  zeroed_block& operator=(const zeroed_block&) = delete;
  ~zeroed_block() { unmap_zero_pages(base_, size_); }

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

  std::shared_ptr<zeroed_block> block;  // null: zeroed memory of its own

  zeroed_allocator() = default;
  explicit zeroed_allocator(std::shared_ptr<zeroed_block> from) : block(std::move(from)) {}
  template <class U>
  zeroed_allocator(const zeroed_allocator<U>& other) noexcept : block(other.block) {}

  zeroed_allocator select_on_container_copy_construction() const { return {}; }

  T* allocate(std::size_t n) {
    if (block) {
      if (void* p = block->take(n * sizeof(T))) return static_cast<T*>(p);
    }
    if (mapped(n)) return static_cast<T*>(map_zero_pages(n * sizeof(T)));
    void* p = std::calloc(n == 0 ? 1 : n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (block && block->holds(p)) return;  // freed with the block
    if (mapped(n)) unmap_zero_pages(p, n * sizeof(T));
    else std::free(p);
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

 private:
  // Memory of its own from 64 KiB up comes straight from the system, in pages untouched until
  // written (the heap's calloc clears memory it hands out again, and so touches it all).
  static bool mapped(std::size_t n) { return n * sizeof(T) >= kMappedFrom; }
};

// A column of value-initialised (zero) elements; T is a number or an array of numbers.
template <class T>
using zeroed_vector = std::vector<T, zeroed_allocator<T>>;

}  // namespace common
