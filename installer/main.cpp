// install: moves the suite's files into their folders and extends the shell start-up file.
#include "installer/installer.h"
#include "platform/fatal.h"
#include "platform/program_main.h"

int main(int argc, char** argv) {
  return platform::run_main(argc, argv, [] {
    installer::install_state state;
    installer::run_installer(state);
    // A group that was not installed makes the run fail, for whoever started it.
    if (!state.unsuccessful.empty()) {
      std::string groups;
      for (const std::string& group : state.unsuccessful) groups += (groups.empty() ? "" : ", ") + group;
      platform::fatal_stop("install: not installed: " + groups + " (see the lines above)");
    }
  });
}
