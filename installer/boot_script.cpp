/*
 * Finds the shell start-up file to extend and appends the suite's export lines to it.
 * boot_script_path picks the file, and boot_script_lines builds each group's lines, passing values
 * through shell_quoted. append_autoexec_lines reads the file, drops the lines it already holds and
 * adds the rest in a single platform::add_to_file call. The existing lines are kept as a set, so a
 * line counts as present wherever it stands. A failed addition leaves a message in the state and
 * the window, and the closing reboot lines are then skipped.
 */
#include "installer/boot_script.h"

#include <set>

#include "common/text_helpers.h"
#include "platform/window_line.h"
#include "platform/fatal.h"
#include "platform/system.h"
#include "platform/write_stream.h"

namespace installer {

using platform::write_long_line;
using platform::write_window_line;
namespace {

// Splits the text at each '\n' into a set of exact lines; a final newline adds no empty line, a
// blank line in between adds an empty entry, and a '\r' stays part of its line.
std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string boot_script_path() {
  // The variable wins whenever it holds more than blanks, and its trimmed value is used as the
  // path.
  const std::string named(common::trim(platform::get_environment(kBootScriptVariable).value_or("")));
  if (!named.empty()) return named;
  const std::string home(common::trim(platform::get_environment("HOME").value_or("")));
  if (home.empty())
    platform::fatal_stop(std::string("install: neither ") + kBootScriptVariable +
                         " nor HOME is set, so there is no start-up file to extend");
  return home + "/.profile";
}

std::string shell_quoted(const std::string& text) {
  // Example: it's becomes 'it'\''s', which the shell reads back as it's.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::vector<std::string> boot_script_lines(const install_state& state, const std::string& group) {
  std::vector<std::string> lines;
  if (group == "veltrane") {
    if (state.refinement_folder.empty()) return lines;
    lines = {" ", "# : the following lines are added by Veltrane & Graventa install ",
             "# : to define an environment variable",
             "export VELTRANE=" + shell_quoted(state.refinement_folder)};
  } else if (group == "graventa") {
    if (!state.plotting_folder.empty())
      lines.push_back("export GRAVENTA=" + shell_quoted(state.plotting_folder));
    std::string folders;
    // Each folder is prefixed with ':' so the quoted text extends $PATH, and a plotting folder
    // equal to the refinement folder is added once. Example: folders /a and /b give export
    // PATH="$PATH"':/a:/b'.
    if (!state.refinement_folder.empty()) folders += ":" + state.refinement_folder;
    if (!state.plotting_folder.empty() && state.plotting_folder != state.refinement_folder)
      folders += ":" + state.plotting_folder;
    if (!folders.empty()) lines.push_back("export PATH=\"$PATH\"" + shell_quoted(folders));
  }
  return lines;
}

void append_autoexec_lines(install_state& state, const std::vector<std::string>& groups) {
  const std::string path = boot_script_path();
  std::string existing;
  int long_line = 0;
  // A missing file counts as empty; an unreadable one stops the run, naming the over-long line
  // when read_text_file reports one through long_line.
  if (platform::file_exists(path) && !platform::read_text_file(path, existing, &long_line))
    platform::fatal_stop("install: cannot read the start-up file " + path +
                         (long_line > 0 ? ": line " + std::to_string(long_line) +
                                              " is longer than " +
                                              std::to_string(platform::kMaxLineLength) +
                                              " characters"
                                        : std::string()));
  const std::set<std::string> present = lines_of(existing);

  std::string added;
  for (const std::string& group : groups) {
    std::vector<std::string> lines = boot_script_lines(state, group);
    // A block whose setting is there already is not repeated; nor is the path line.
    if (group == "veltrane" && !lines.empty() && present.count(lines.back())) lines.clear();
    // Graventa lines are filtered one at a time, so an existing GRAVENTA export does not keep a
    // missing PATH line from being added.
    if (group == "graventa")
      std::erase_if(lines, [&](const std::string& line) { return present.count(line) > 0; });
    for (const std::string& line : lines) added += line + '\n';
  }

  if (!added.empty()) {
    // The new lines are added to the file's end whole, on a line of their own, or not at all;
    // what another program adds meanwhile stays. A FIFO or a device gets them in place, and a
    // FIFO that no program reads is refused at once.
    if (const std::optional<platform::AdditionFailure> failure = platform::add_to_file(path, added)) {
      // Lines that could not be taken back stay, and the words say why.
      const bool taken_back = failure->left.empty();
      const std::string what =
          "the start-up file " + path + ": " + failure->problem +
          (taken_back ? std::string() : "; " + failure->left + ", so it is left as it stands");
      state.startup_file_problem = (taken_back ? "nothing added to " : "lines left in ") + what;
      write_window_line(state.window, "");
      write_long_line(state.window,
                      (taken_back ? " >> Nothing added to " : " >> Lines left in ") + what);
      return;
    }
  }
  // One blank line and one reboot line per group passed in, even when every line was already
  // present and nothing was added.
  for (std::size_t k = 0; k < groups.size(); ++k) {
    write_window_line(state.window, "");
    write_window_line(state.window, " >> Reboot your PC before running Veltrane & Graventa ");
  }
}

}  // namespace installer
