// The frame of every program's main(): lets a refused write fail as a write (see below), records
// the command line, runs the program and turns a fatal stop into a non-zero exit status (a normal
// end exits 0).
#pragma once

#include <functional>

namespace platform {

// Ignores the two signals by which the system would end the program for a write: SIGPIPE (a pipe
// or FIFO whose reader has gone: the write fails with "Broken pipe") and SIGXFSZ (a file that
// would grow past the file-size limit, `ulimit -f`: "File too large"). The write then fails with
// its error, which the writer names and handles as it does a full disk's. run_main does it first;
// the programs that run_program starts get both signals' defaults back.
void fail_refused_writes();

int run_main(int argc, char** argv, const std::function<void()>& program);

}  // namespace platform
