// The table of the suite's distribution files, in four groups with their destinations.
#pragma once

#include "installer/install_state.h"

namespace installer {

// Fills state.file_tables with the four groups in installation order.
void fill_file_tables(install_state& state);

// The group of that name in the table (a fatal stop when there is none).
const install_group& find_group(const install_state& state, const std::string& group_name);

// The folder the group's files go to, without a trailing separator.
std::string group_folder(const install_state& state, const install_group& group);

}  // namespace installer
