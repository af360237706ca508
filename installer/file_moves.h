// Moving the distribution files group by group: making way for the copies, copying each file
// whole into its destination, deleting the source only after its copy arrived, and one window
// line per file and per group.
#pragma once

#include <optional>
#include <string>

#include "installer/install_state.h"

namespace installer {

// The window line of one file: 10 blanks, ". ", the name right-aligned in 12 columns (a longer
// name whole), a blank, the description's first 32 characters right-aligned in 32 columns, then
// the result text.
std::string file_line(const std::string& name, const std::string& description,
                      const std::string& result);

// Asks whether to stop; y or Y throws install_stopped.
void ask_stop_install(install_state& state);

// Makes way for the copy at `path` in the destination folder: an old copy that the copy cannot
// replace whole in its place (a write-protected file, a file in a folder that cannot be written)
// is deleted, and one that cannot be deleted is reported and the stop question asked. Any other
// old copy (a link too, which the copy replaces itself) stays for the copy to replace, so that it
// stays as it was when the copy fails.
void delete_old_target(install_state& state, const std::string& path);

// Makes way for the copies of the current group's files whose source is present.
void clear_group_targets(install_state& state, const install_group& group);

// Checks that the copy arrived, writes the file's line and sets copy_ok; `failure` is the reason
// the copy gave when it failed, shown in the line.
void report_copy_result(install_state& state, const std::string& target,
                        const std::string& description, const std::optional<std::string>& failure);

// Moves one file of the current group from the current folder to the destination folder.
void move_file_to_group(install_state& state, const std::string& name, const std::string& description);

// Header and every file of the group.
void install_file_group(install_state& state, const install_group& group);

// The four groups in order, with their result lines, then the start-up file lines when both
// program groups were installed.
void run_install_groups(install_state& state);

}  // namespace installer
