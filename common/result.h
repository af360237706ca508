// Failure as a value: what a routine that two programs share returns instead of ending the
// program, so that each program decides what to do with it (the refinement program stops with
// its own message; the plotting program shows the message and keeps its data).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace common {

// What went wrong, where: the text for the user, the file at fault (empty when none) and its
// line (from 1; 0 when none).
struct failure {
  failure() = default;
  explicit failure(std::string text, std::string file_name = {}, int line_number = 0)
      : message(std::move(text)), file(std::move(file_name)), line(line_number) {}

  std::string message;
  std::string file;
  int line = 0;
};

// A value or the failure that prevented it.
template <class T>
class result {
 public:
  result(T value) : state_(std::move(value)) {}
  result(failure fault) : state_(std::move(fault)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const failure& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, failure> state_;
};

// The outcome of a routine that has no value to give: ok, or the failure.
template <>
class result<void> {
 public:
  result() = default;
  result(failure fault) : fault_(std::move(fault)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const failure& error() const { return fault_; }

 private:
  failure fault_;
  bool failed_ = false;
};

using status = result<void>;

}  // namespace common
