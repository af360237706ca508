// The frame of every program's main(): ignores SIGPIPE (a write whose reader has gone fails as
// a write), records the command line, runs the program and turns a fatal stop into a non-zero
// exit status (a normal end exits 0).
#pragma once

#include <functional>

namespace platform {

int run_main(int argc, char** argv, const std::function<void()>& program);

}  // namespace platform
