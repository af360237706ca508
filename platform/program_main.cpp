#include "platform/program_main.h"

#include <csignal>
#include <exception>
#include <iostream>

#include "platform/fatal.h"
#include "platform/kit.h"
#include "platform/system.h"

namespace platform {

namespace {

int run_program_body(const std::function<void()>& program) {
  try {
    load_kit_script();  // a bad script stops the program before it has done anything
    program();
  } catch (const FatalStop& stop) {
    std::cout.flush();
    std::cerr << stop.what() << '\n';
    return stop.exit_code() == 0 ? 1 : stop.exit_code();
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "internal error: " << error.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace

void fail_refused_writes() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int run_main(int argc, char** argv, const std::function<void()>& program) {
  // A write to a pipe or FIFO whose reader has gone, or past the file-size limit, fails with its
  // error, which the writer reports as every failed write, instead of killing the program without
  // a word.
  fail_refused_writes();
  set_command_line(argc, argv);
  const int status = run_program_body(program);
  platform::shutdown();  // windows go while the window system is still there
  return status;
}

}  // namespace platform
