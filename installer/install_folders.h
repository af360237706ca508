// Where the installer runs and where it installs: the current folder, the refinement and
// plotting folders from VELTRANE and GRAVENTA or typed by the user, and their creation.
#pragma once

#include <optional>
#include <string>

#include "installer/install_state.h"

namespace installer {

// The default install folder under the user's home folder.
inline constexpr const char* kDefaultFolderName = "vl_grv";

// The current folder, without a trailing separator.
void find_current_folder(std::string& folder);

// Takes the folders from VELTRANE and GRAVENTA (one trailing separator removed) and sets the two
// flags; creates the docs and examples subfolders of a refinement folder that VELTRANE names.
void read_install_folders(install_state& state);

// The folder a typed answer names: blanks around it dropped, a blank answer gives the default
// folder, one trailing separator removed, and a relative name taken under the home folder.
// Nothing when the answer holds a control character.
std::optional<std::string> folder_from_answer(const std::string& answer, const std::string& home);

// The user's home folder (HOME); a fatal stop when it is not set.
std::string home_folder();

// Ask for one folder and create it (the refinement folder with its docs and examples).
void ask_refinement_folder(install_state& state);
void ask_plotting_folder(install_state& state);
// Both, refinement folder first.
void ask_install_folders(install_state& state);

// True when the two paths name the same folder once links, "." and ".." are resolved.
bool same_folder(const std::string& a, const std::string& b);

}  // namespace installer
