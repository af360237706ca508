/*
 * Ends the program by throwing FatalStop with the message and exit code.
 */
#include "platform/fatal.h"

namespace platform {

void fatal_stop(const std::string& message, int exit_code) { throw FatalStop(message, exit_code); }

}  // namespace platform
