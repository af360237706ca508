// The frame of every program's main(): lets a refused write fail as a write (see below), records
// the command line, runs the program and turns a fatal stop into a non-zero exit status (a normal
// end exits 0).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Ignores the two signals by which the system would end the program for a write: SIGPIPE (a pipe
// or FIFO whose reader has gone: the write fails with "Broken pipe") and SIGXFSZ (a file that
// would grow past the file-size limit, `ulimit -f`: "File too large"). The write then fails with
// its error, which the writer names and handles as it does a full disk's. run_main does it first;
// the programs that run_program starts get both signals' defaults back.
void fail_refused_writes();

int run_main(int argc, char** argv, const std::function<void()>& program);

// The arguments after the program's name that run_main recorded, each whole as the program was
// given it (platform::command_line joins them by blanks).
const std::vector<std::string>& command_arguments();

}  // namespace platform
