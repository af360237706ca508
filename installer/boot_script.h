// The environment settings the installer appends to the user's shell start-up file: VELTRANE,
// GRAVENTA and the suite's folders at the end of PATH, with quoted values, never twice.
#pragma once

#include <string>
#include <vector>

#include "installer/install_state.h"

namespace installer {

// The environment variable naming the start-up file; without it, ".profile" in HOME.
inline constexpr const char* kBootScriptVariable = "INSTALL_BOOT_SCRIPT";

// The start-up file's path; a fatal stop when neither INSTALL_BOOT_SCRIPT nor HOME is set.
std::string boot_script_path();

// A text quoted for the shell: between single quotes, each quote written as '\''.
std::string shell_quoted(const std::string& text);

// The lines of a group ("veltrane" or "graventa"); a setting whose value would be empty is left
// out.
std::vector<std::string> boot_script_lines(const install_state& state, const std::string& group);

// Appends the lines of the groups ("veltrane", "graventa") that the start-up file does not hold
// yet to its end, in one write whose lines are taken back when it fails (platform::add_to_file),
// and tells the user: one line per group that sends them to log in again, or, when the file
// cannot be written, what was not added and why (kept in the state's startup_file_problem).
void append_autoexec_lines(install_state& state, const std::vector<std::string>& groups);

}  // namespace installer
