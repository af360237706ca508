// How a command, or a routine that does part of one, ended: with its work done, or without it
// (a Cancel at one of its dialogs or choosers, a refusal, a file that could not be read or
// written, a fit or search that failed). The dispatcher puts the session back for every outcome
// but done.
#pragma once

namespace plotter::shell {

enum class command_outcome { done, cancelled, refused, failed };

inline bool finished(command_outcome outcome) { return outcome == command_outcome::done; }

}  // namespace plotter::shell
