/*
 * Builds the in-memory table of distribution files as four groups, each with a destination kind, a
 * header line and name and description pairs, and resolves groups from it. find_group looks a
 * group up by name and group_folder turns its destination kind into a folder taken from the
 * state's two install folders. fill_file_tables has to run before either lookup, and group_folder
 * reads refinement_folder and plotting_folder as they stand at the call, so both folders must be
 * settled before it is used.
 */
#include "installer/install_table.h"

#include "platform/fatal.h"

namespace installer {

// What this suite's build produces, as `make distribution` assembles it (installer/CMakeLists.txt
// lists the same files): the programs with their guides, the documents and every example job with
// its data (the pbso4 jobs' measured patterns under the names examples.md gives).
void fill_file_tables(install_state& state) {
  // Clearing first makes a second call rebuild the table instead of appending a second copy of
  // every group, so the table keeps exactly four groups.
  state.file_tables.clear();
  // The braces fill install_group in member order: group name, destination, header, then the files
  // as name and description pairs.
  state.file_tables.push_back({"veltrane",
                               group_destination::refinement,
                               "* Veltrane Files will be installed in ",
                               {{"kaltrix", "multi_patterns version"},
                                {"README.md", "(readme file)"},
                                {"veltrane.ins", "(user's guide)"}}});
#ifdef SUITE_HAVE_QT
  // The windowed backend of every program, loaded at run time; the plotting programs find it
  // here through VELTRANE.
  state.file_tables.back().files.push_back({"kit_qt.so", "(windows)"});
#endif
  state.file_tables.push_back({"veltrane.docs",
                               group_destination::refinement_docs,
                               "* Veltrane text Files will be installed in ",
                               {{"examples.md", "Veltrane examples"}}});
  // Example files carry an empty description, so their lines show the name beside a blank
  // description column.
  state.file_tables.push_back({"veltrane.examples",
                               group_destination::refinement_examples,
                               "* Veltrane examples Files will be installed in ",
                               {{"rutile.pcr", ""},
                                {"rutile.dat", ""},
                                {"rutile_true.pcr", ""},
                                {"tof.pcr", ""},
                                {"tof.dat", ""},
                                {"tof_true.pcr", ""},
                                {"pbso4.pcr", ""},
                                {"pbso4x.pcr", ""},
                                {"PBSO4.CWN", ""},
                                {"PBSO4.XRA", ""}}});
  // The plotting group is pushed last, so it is installed after the three refinement groups; the
  // leading blank in some descriptions is part of the text shown.
  state.file_tables.push_back({"graventa",
                               group_destination::plotting,
                               "* Graventa Files will be installed in ",
                               {{"graventa", "(program)"},
                                {"graventa.set", " (settings file)"},
                                {"graventa.ins", " (text user's guide file)"},
                                {"graventa.new", " ('what's new' file)"},
                                {"vorsel", " (neutron periodic table)"},
                                {"cobrante", " (cobrante program)"},
                                {"cobrante.ins", " (cobrante user's guide)"}}});
}

// A linear scan returning the first match; the names pushed by fill_file_tables are distinct, so
// the first match is the only one.
const install_group& find_group(const install_state& state, const std::string& group_name) {
  for (const install_group& group : state.file_tables)
    if (group.group_name == group_name) return group;
  // Reached when no group has the name, which is also the case for every name when the table has
  // not been filled.
  platform::fatal_stop("install: no file group \"" + group_name + "\" in the install table");
}

std::string group_folder(const install_state& state, const install_group& group) {
  switch (group.destination) {
    case group_destination::refinement: return state.refinement_folder;
    // The install folders are kept without a trailing separator, so "/opt/vl" gives "/opt/vl/docs"
    // with a single separator.
    case group_destination::refinement_docs: return state.refinement_folder + "/docs";
    case group_destination::refinement_examples: return state.refinement_folder + "/examples";
    case group_destination::plotting: return state.plotting_folder;
  }
  // Only a destination value outside the four enumerators, such as one cast from an integer, gets
  // here; it falls back to the refinement folder.
  return state.refinement_folder;
}

}  // namespace installer
