#include "platform/program_main.h"

#include <exception>
#include <iostream>

#include "platform/fatal.h"
#include "platform/system.h"

namespace platform {

int run_main(int argc, char** argv, const std::function<void()>& program) {
  set_command_line(argc, argv);
  try {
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

}  // namespace platform
