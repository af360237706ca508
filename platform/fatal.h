// The fatal stop: a condition that ends the program unwinds to its main() as this exception,
// and main() exits non-zero with the message.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class FatalStop : public std::runtime_error {
 public:
  explicit FatalStop(const std::string& message, int exit_code = 1)
      : std::runtime_error(message), exit_code_(exit_code) {}
  int exit_code() const { return exit_code_; }

 private:
  int exit_code_;
};

// Throws FatalStop with the message.
[[noreturn]] void fatal_stop(const std::string& message, int exit_code = 1);

}  // namespace platform
