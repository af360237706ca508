// The installer's state for one run: where it runs, the two install folders, whether VELTRANE
// and GRAVENTA were set at start, the table of distribution files and the group being moved.
#pragma once

#include <string>
#include <vector>

#include "platform/kit.h"

namespace installer {

struct install_file {
  std::string name;         // the same in the current folder and in the destination
  std::string description;  // shown right-aligned in 32 columns
};

// Which folder a group goes to.
enum class group_destination { refinement, refinement_docs, refinement_examples, plotting };

struct install_group {
  std::string group_name;  // "veltrane", "veltrane.docs", "veltrane.examples", "graventa"
  group_destination destination = group_destination::refinement;
  std::string header;      // "* Veltrane Files will be installed in "
  std::vector<install_file> files;
};

struct install_state {
  std::string current_folder;     // without a trailing separator
  std::string refinement_folder;  // without a trailing separator
  std::string plotting_folder;    // without a trailing separator
  int found_refinement_variable = 0;  // VELTRANE was set at start
  int found_plotting_variable = 0;    // GRAVENTA was set at start
  std::vector<install_group> file_tables;
  // The group being processed.
  std::string group_name;
  std::string destination_folder;
  int group_count = 0;   // files that arrived
  int copy_ok = 0;           // the last copy arrived
  int group_incomplete = 0;  // a file of the group is missing or could not be copied
  // The groups that were reported "Unsuccessfull", by the name the report gives them.
  std::vector<std::string> unsuccessful;
  // What the start-up file did not get and why, when it could not be written; else empty.
  std::string startup_file_problem;
  platform::Window window = 0;
};

// Thrown when the user answers the stop question with y or Y: the run ends at once.
struct install_stopped {};

}  // namespace installer
