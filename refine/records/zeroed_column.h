// Columns of the fixed-capacity tables (points, reflections) in fresh zeroed memory: a table's
// columns are carved from one block mapped from the system, whose pages read as zero and cost
// nothing until the job writes them, so a table sized for the capacity touches only what the job
// uses and is never cleared by hand. A column is sized once, when it is built; it is not resized
// afterwards.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "common/zeroed_memory.h"

namespace refine::records {

using common::zeroed_allocator;
using common::zeroed_block;

// A table column of value-initialised (zero) elements; T is a number or an array of numbers.
template <class T>
using zeroed_column = common::zeroed_vector<T>;

// A column of n zero elements carved from `block`.
template <class T>
zeroed_column<T> make_zeroed_column(std::size_t n, const std::shared_ptr<zeroed_block>& block) {
  return zeroed_column<T>(n, zeroed_allocator<T>(block));
}

// A fixed table of entries 0..N (as the records' table<T, N>) in a zeroed block of its own: every
// entry reads as zero until written, and only the pages written are touched. T is a number or an
// array of numbers, whose zero is all zero bits. A copy gets its own block; a moved-from table
// holds no entries until it is assigned.
template <class T, int N>
class zeroed_table {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  zeroed_table() { allocate(); }
  zeroed_table(const zeroed_table& other) {
    allocate();
    copy_from(other);
  }
  zeroed_table(zeroed_table&& other) noexcept { swap(other); }
  zeroed_table& operator=(const zeroed_table& other) {
    if (this != &other) {
      if (data_ == nullptr) allocate();
      copy_from(other);
    }
    return *this;
  }
  // The old entries go with `other`.
  zeroed_table& operator=(zeroed_table&& other) noexcept {
    swap(other);
    return *this;
  }
  void swap(zeroed_table& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(data_, other.data_);
  }

  static constexpr size_type size() { return N + 1; }
  T& operator[](size_type i) { return data_[i]; }
  const T& operator[](size_type i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  iterator begin() { return data_; }
  iterator end() { return data_ == nullptr ? data_ : data_ + size(); }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ == nullptr ? data_ : data_ + size(); }
  void fill(const T& value) { std::fill(begin(), end(), value); }
  friend bool operator==(const zeroed_table& a, const zeroed_table& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void allocate() {
    block_ = std::make_unique<zeroed_block>(sizeof(T) * size());
    data_ = static_cast<T*>(block_->take(sizeof(T) * size()));
  }
  void copy_from(const zeroed_table& other) {
    if (other.data_ != nullptr) std::copy(other.begin(), other.end(), begin());
    else fill(T{});
  }

  std::unique_ptr<zeroed_block> block_;
  T* data_ = nullptr;
};

}  // namespace refine::records
