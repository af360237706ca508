#include "installer/install_table.h"

#include "platform/fatal.h"

namespace installer {

void fill_file_tables(install_state& state) {
  state.file_tables.clear();
  state.file_tables.push_back(
      {"veltrane",
       group_destination::refinement,
       "* Veltrane Files will be installed in ",
       {{"solvane.exe", "(program)"},
        {"kaltrix.exe", "multi_patterns version"},
        {"readme", "(readme file)"},
        {"veltrane.dir", "(starting directory)"},
        {"veltrane.ins", "(user's guide)"}}});
  state.file_tables.push_back(
      {"veltrane.docs",
       group_destination::refinement_docs,
       "* Veltrane text Files will be installed in ",
       {{"vl_frame.htm", "(HTML version of user's guide)"},
        {"vl_toc.htm", "(HTML version of user's guide)"},
        {"vl_text.htm", "(HTML version of user's guide)"},
        {"veltrane.ps", "introduction to Veltrane"},
        {"vl98.new", "Last minute information"},
        {"kaltrix.txt", "Some words about the multi_patterns version"},
        {"examples.txt", "Veltrane examples"}}});

  install_group examples{"veltrane.examples", group_destination::refinement_examples,
                         "* Veltrane examples Files will be installed in ", {}};
  const char* control_files[] = {
      "ARG_SI",  "C60",    "C60A",   "CE1",   "CE2",    "CECOAL", "CECUAL",  "DY",   "DYA",
      "DYB",     "DYC",    "HMT",    "HOB",   "HOBB",   "HOBK",   "HOBK1",   "HOBK2", "HOBK3",
      "HOCU",    "LA",     "LAB",    "MONTE", "PB",     "PBB",    "PBSO",    "PBSO4", "PBSO4A",
      "PBSOM",   "PBSOX",  "PBHO",   "RUTANA", "TBBA",  "TBBACO", "UREA",    "YBACUD1A"};
  const char* data_files[] = {"ARG_SI", "CECOAL", "CECUAL", "CEO2",   "DY",
                              "HMT",    "HOBK",   "HOCU",   "LA",     "PBSO4",
                              "PBSOX",  "RUTANA", "TBBACO", "UREA",   "YBACUD1A"};
  const char* intensity_files[] = {"C60", "HOBB", "MONTE", "PBSOM"};
  for (const char* base : control_files) examples.files.push_back({std::string(base) + ".PCR", ""});
  for (const char* base : data_files) examples.files.push_back({std::string(base) + ".DAT", ""});
  for (const char* base : intensity_files) examples.files.push_back({std::string(base) + ".INT", ""});
  state.file_tables.push_back(std::move(examples));

  state.file_tables.push_back(
      {"graventa",
       group_destination::plotting,
       "* Graventa Files will be installed in ",
       {{"graventa.exe", "(program)"},
        {"graventa.set", " (settings file)"},
        {"graventa.ins", " (text user's guide file)"},
        {"graventa.htm", " (HTML user's guide file)"},
        {"graventa.new", " ('what's new' file)"},
        {"treor.ins", " (text user's guide file)"},
        {"vorsel.exe", " (neutron periodic table)"},
        {"cobrante.exe", " (cobrante program)"},
        {"cobrante.ins", " (cobrante user's guide)"}}});
}

const install_group& find_group(const install_state& state, const std::string& group_name) {
  for (const install_group& group : state.file_tables)
    if (group.group_name == group_name) return group;
  platform::fatal_stop("install: no file group \"" + group_name + "\" in the install table");
}

std::string group_folder(const install_state& state, const install_group& group) {
  switch (group.destination) {
    case group_destination::refinement: return state.refinement_folder;
    case group_destination::refinement_docs: return state.refinement_folder + "/docs";
    case group_destination::refinement_examples: return state.refinement_folder + "/examples";
    case group_destination::plotting: return state.plotting_folder;
  }
  return state.refinement_folder;
}

}  // namespace installer
