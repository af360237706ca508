// install: moves the suite's files into their folders and extends the shell start-up file.
#include "installer/installer.h"
#include "platform/program_main.h"

int main(int argc, char** argv) {
  return platform::run_main(argc, argv, [] {
    installer::install_state state;
    installer::run_installer(state);
    // A group that was not installed, or a start-up file not written, makes the run fail, for
    // whoever started it.
    installer::stop_when_incomplete(state);
  });
}
