// A fixed table of the job records whose entries are made when the job first uses the table: the
// tables that only some jobs fill (restraints, further parameters, kept configurations) cost a
// job that has none of them nothing, neither at its start nor when its records are reset.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace refine::records {

// Entries 0..N, as the records' table<T, N>. Reaching an entry through a table that may be
// written makes the entries (all of them, as the default T); a read-only table that was never
// written reads default entries. A copy copies the entries; a moved-from table has none.
template <class T, int N>
class lazy_table {
  using entries_type = std::array<T, N + 1>;

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  lazy_table() = default;
  lazy_table(const lazy_table& other) : entries_(copy_of(other)) {}
  lazy_table& operator=(const lazy_table& other) {
    if (this != &other) entries_ = copy_of(other);
    return *this;
  }
  lazy_table(lazy_table&&) noexcept = default;
  lazy_table& operator=(lazy_table&&) noexcept = default;

  static constexpr size_type size() { return N + 1; }
  T& operator[](size_type i) { return entries()[i]; }
  const T& operator[](size_type i) const { return view()[i]; }
  iterator begin() { return entries().data(); }
  iterator end() { return entries().data() + size(); }
  const_iterator begin() const { return view().data(); }
  const_iterator end() const { return view().data() + size(); }
  // Whether the entries were made.
  bool made() const { return entries_ != nullptr; }

  friend bool operator==(const lazy_table& a, const lazy_table& b) { return a.view() == b.view(); }

 private:
  static std::unique_ptr<entries_type> copy_of(const lazy_table& other) {
    return other.entries_ ? std::make_unique<entries_type>(*other.entries_) : nullptr;
  }
  entries_type& entries() {
    if (!entries_) entries_ = std::make_unique<entries_type>();
    return *entries_;
  }
  const entries_type& view() const {
    static const entries_type defaults{};
    return entries_ ? *entries_ : defaults;
  }

  std::unique_ptr<entries_type> entries_;
};

}  // namespace refine::records
