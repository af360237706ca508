/*
 * Settles the refinement and plotting install folders, taking them from the VELTRANE and GRAVENTA
 * variables or asking for them in the window, and compares folders. Every folder goes through
 * platform::normalise_path and loses one trailing '/', so string comparisons and the '/docs' and
 * '/examples' joins all see one form. Relative answers are joined to HOME, and a blank answer
 * gives kDefaultFolderName under HOME. home_folder stops the run when HOME is blank, and
 * ask_folder calls it before its first question because the default it shows is built from HOME.
 */
#include "installer/install_folders.h"

#include <filesystem>

#include "common/text_helpers.h"
#include "platform/window_line.h"
#include "platform/fatal.h"
#include "platform/system.h"

namespace installer {

using platform::write_long_line;
using platform::write_window_line;
namespace {

// Removes one trailing separator, except from the root folder itself.
std::string without_trailing_separator(std::string folder) {
  // Example: "/opt/v/" becomes "/opt/v", "/" stays "/", and "/opt/v//" loses only one separator.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The folder named by an environment variable ("" when unset or blank), and whether it was set.
std::string folder_from_variable(const std::string& name, int& found) {
  const std::string value(common::trim(platform::get_environment(name).value_or("")));
  // found is 1 only when the value holds more than blanks.
  found = value.empty() ? 0 : 1;
  return without_trailing_separator(platform::normalise_path(value));
}

void create_refinement_folders(const std::string& folder) {
  // A folder that exists already is no error; one that cannot be created shows up later as
  // ": problem" lines for its files.
  platform::make_folder(folder);
  platform::make_folder(folder + "/docs");
  platform::make_folder(folder + "/examples");
}

// Asks until the answer names a usable folder.
std::string ask_folder(install_state& state, const std::string& program) {
  // The default shown is what an empty answer gives: kDefaultFolderName joined to HOME.
  const std::string default_line = std::string(41, ' ') + "([CR] = \"" +
                                   folder_from_answer("", home_folder()).value_or("") + "\") ";
  for (;;) {
    write_window_line(state.window, "");
    write_window_line(state.window,
                      " > Enter the directory name where " + program + " will be installed: ");
    write_long_line(state.window, default_line);
    const std::string answer = platform::READ_SCROLL_LINE(state.window);
    const std::string trimmed(common::trim(answer));
    // A trimmed answer that does not start with '/' is relative and needs HOME; an absolute one
    // gets an empty home.
    const bool needs_home = trimmed.empty() || trimmed[0] != '/';
    // folder_from_answer refuses only answers with control characters, so the loop repeats only
    // for those.
    if (auto folder = folder_from_answer(answer, needs_home ? home_folder() : std::string()))
      return *folder;
    write_window_line(state.window,
                      " !! A directory name can not hold control characters: please type it again");
  }
}

}  // namespace

void find_current_folder(std::string& folder) {
  folder = without_trailing_separator(platform::current_folder());
}

void read_install_folders(install_state& state) {
  state.refinement_folder = folder_from_variable("VELTRANE", state.found_refinement_variable);
  // A folder from VELTRANE gets its docs and examples subfolders here, as an answered folder does
  // in create_refinement_folders; no make_folder call is made for the folder itself.
  if (state.found_refinement_variable == 1) {
    platform::make_folder(state.refinement_folder + "/docs");
    platform::make_folder(state.refinement_folder + "/examples");
  }
  state.plotting_folder = folder_from_variable("GRAVENTA", state.found_plotting_variable);
}

std::optional<std::string> folder_from_answer(const std::string& answer, const std::string& home) {
  // Bytes below 32 and the byte 127 reject the whole answer; bytes of 128 and above pass, because
  // unsigned char keeps them positive.
  for (unsigned char c : answer)
    if (c < 32 || c == 127) return std::nullopt;
  std::string folder = platform::normalise_path(std::string(common::trim(answer)));
  // The folder is never empty after this, and removing a separator never empties it, so folder[0]
  // below is in range.
  if (folder.empty()) folder = kDefaultFolderName;
  folder = without_trailing_separator(folder);
  // A relative folder is joined to home after one trailing '/' is removed from home.
  if (folder[0] != '/') folder = without_trailing_separator(home) + "/" + folder;
  return folder;
}

std::string home_folder() {
  const std::string home(common::trim(platform::get_environment("HOME").value_or("")));
  if (home.empty())
    platform::fatal_stop("install: HOME is not set, so there is no default install folder; "
                         "set VELTRANE and GRAVENTA or HOME");
  return home;
}

void ask_refinement_folder(install_state& state) {
  state.refinement_folder = ask_folder(state, "Veltrane");
  create_refinement_folders(state.refinement_folder);
}

void ask_plotting_folder(install_state& state) {
  state.plotting_folder = ask_folder(state, "Graventa");
  // Only the plotting folder itself is created, with no subfolders.
  platform::make_folder(state.plotting_folder);
}

void ask_install_folders(install_state& state) {
  ask_refinement_folder(state);
  ask_plotting_folder(state);
}

bool same_folder(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec_a, ec_b;
  // Both paths are made absolute and resolved through existing links, so two spellings of one
  // folder compare equal; when either cannot be resolved, the raw strings are compared instead.
  const fs::path pa = fs::weakly_canonical(fs::absolute(platform::normalise_path(a)), ec_a);
  const fs::path pb = fs::weakly_canonical(fs::absolute(platform::normalise_path(b)), ec_b);
  if (ec_a || ec_b) return a == b;
  return without_trailing_separator(pa.lexically_normal().generic_string()) ==
         without_trailing_separator(pb.lexically_normal().generic_string());
}

}  // namespace installer
