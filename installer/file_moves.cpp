#include "installer/file_moves.h"

#include <filesystem>

#include "common/text_helpers.h"
#include "installer/boot_script.h"
#include "installer/install_folders.h"
#include "installer/install_table.h"
#include "platform/window_line.h"
#include "platform/system.h"

namespace installer {

using platform::write_long_line;
using platform::write_window_line;
namespace {

// A text right-aligned in `width` columns; a longer one whole.
std::string right_aligned(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string path_in(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Starts a group: its name, destination and counters. False (after the refusal message and the
// stop question) when the destination is the folder the installer runs in.
bool start_group(install_state& state, const install_group& group) {
  state.group_name = group.group_name;
  state.destination_folder = group_folder(state, group);
  state.group_count = 0;
  state.group_incomplete = 0;
  if (!same_folder(state.current_folder, state.destination_folder)) return true;
  write_window_line(state.window, "");
  write_window_line(state.window, "!! Install process can not be performed in the current directory !!");
  ask_stop_install(state);
  return false;
}

void write_result(install_state& state, const std::string& line) {
  write_window_line(state.window, "");
  write_window_line(state.window, line);
  write_window_line(state.window, "");
}

// A program group: refused in the current folder; installed when every file arrived. Returns
// whether it was installed.
bool run_program_group(install_state& state, const install_group& group, const std::string& program) {
  bool installed = start_group(state, group);
  if (installed) {
    clear_group_targets(state, group);
    install_file_group(state, group);
    installed = state.group_incomplete == 0;
  }
  if (installed) {
    write_result(state, "      >>>> Successfull installation of " + program + "  ");
  } else {
    write_result(state, "      >>>> Unsuccessfull installation of " + program + " ");
    state.unsuccessful.push_back(program);
  }
  return installed;
}

// Whether the copy replaces the old copy at `path` in `folder` whole in its place, so that a
// failed copy leaves it as it was: anything but a write-protected regular file (a link, a FIFO or
// a device at the name is replaced itself, never followed), in a folder where the copy may put
// its temporary file.
bool replaced_by_copy(const std::string& folder, const std::string& path) {
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
  return (!regular || platform::file_writable(path)) && platform::file_writable(folder);
}

}  // namespace

std::string file_line(const std::string& name, const std::string& description,
                      const std::string& result) {
  // A file name is never cut: a name longer than its 12 columns pushes the rest of the line right.
  // The descriptions, shown as their first 32 characters, fill their column.
  return std::string(10, ' ') + ". " + right_aligned(name, 12) + " " +
         right_aligned(description.substr(0, 32), 32) + result;
}

void ask_stop_install(install_state& state) {
  write_window_line(state.window, "");
  write_window_line(state.window, "  ==> Stop the install process (y/n) ? ");
  const std::string answer = platform::READ_SCROLL_LINE(state.window);
  if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) throw install_stopped{};
}

void delete_old_target(install_state& state, const std::string& path) {
  if (!platform::file_exists(path) || replaced_by_copy(state.destination_folder, path) ||
      platform::delete_file(path))
    return;
  write_window_line(state.window, "");
  write_long_line(state.window, " !! WARNING: the " + path + " file is probably read-only  ");
  write_window_line(state.window, "             and can not be overwritten !!");
  ask_stop_install(state);
}

void clear_group_targets(install_state& state, const install_group& group) {
  for (const install_file& file : group.files)
    if (platform::file_exists(path_in(state.current_folder, file.name)))
      delete_old_target(state, path_in(state.destination_folder, file.name));
}

void report_copy_result(install_state& state, const std::string& target,
                        const std::string& description, const std::optional<std::string>& failure) {
  std::string name, folder;
  common::split_path(target, name, folder);
  state.copy_ok = !failure && platform::file_exists(target) ? 1 : 0;
  std::string result = ": ok";
  if (state.copy_ok == 0) result = failure ? ": problem => " + *failure : ": problem";
  write_long_line(state.window, file_line(name, description, result));
}

void move_file_to_group(install_state& state, const std::string& name, const std::string& description) {
  const std::string source = path_in(state.current_folder, name);
  if (!platform::file_exists(source)) {
    write_long_line(state.window, file_line(name, description, ": problem => file doesn't exist"));
    state.copy_ok = 0;
    state.group_incomplete = 1;
    return;
  }
  const std::string target = path_in(state.destination_folder, name);
  std::string problem;
  // An installed file is a regular file of its own: whatever stands at its name (a link, a
  // dangling one, a FIFO) is replaced, never written through.
  if (platform::copy_file(source, target, &problem, platform::CopyTarget::replaced))
    report_copy_result(state, target, description, std::nullopt);
  else
    report_copy_result(state, target, description, problem);
  if (state.copy_ok == 1) {
    ++state.group_count;
    platform::delete_file(source);
  } else {
    state.group_incomplete = 1;
  }
}

void install_file_group(install_state& state, const install_group& group) {
  state.copy_ok = 0;
  write_window_line(state.window, "");
  write_long_line(state.window, "     " + group.header + state.destination_folder + ":");
  write_window_line(state.window, "");
  for (const install_file& file : group.files)
    move_file_to_group(state, std::string(common::trim_right(file.name)),
                       std::string(common::trim_right(file.description.substr(0, 32))));
}

void run_install_groups(install_state& state) {
  const install_group& veltrane = find_group(state, "veltrane");
  const install_group& docs = find_group(state, "veltrane.docs");
  const install_group& examples = find_group(state, "veltrane.examples");
  const install_group& graventa = find_group(state, "graventa");

  const bool veltrane_installed = run_program_group(state, veltrane, "Veltrane");

  if (start_group(state, docs)) {
    clear_group_targets(state, docs);
    install_file_group(state, docs);
  }
  if (state.group_count == static_cast<int>(docs.files.size()))
    write_result(state, "      >>>> Successfull installation of Veltrane documentation ");
  else {
    write_result(state, "      >>>> Unsuccessfull installation of Veltrane documentation");
    state.unsuccessful.push_back("Veltrane documentation");
  }

  if (start_group(state, examples)) {
    clear_group_targets(state, examples);
    install_file_group(state, examples);
  }

  const bool graventa_installed = run_program_group(state, graventa, "Graventa");

  // The start-up lines send the user to the installed programs: they are written only when both
  // program groups were installed, so that an incomplete distribution leaves the file untouched.
  const bool wanted = state.found_refinement_variable == 0 || state.found_plotting_variable == 0;
  if (veltrane_installed && graventa_installed) {
    std::vector<std::string> groups;
    if (state.found_refinement_variable == 0) groups.push_back("veltrane");
    if (state.found_plotting_variable == 0) groups.push_back("graventa");
    if (!groups.empty()) append_autoexec_lines(state, groups);
  } else if (wanted) {
    write_window_line(state.window, " >> Nothing added to the start-up file: not every program was installed");
  }
}

}  // namespace installer
