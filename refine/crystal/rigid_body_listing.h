// What the group update writes: the banner, the group listing (with the Uij conversion of free
// atoms, which the listing shows), the TLS block and the rigid-body files of the phase that
// writes them. Used by the group update and the rigid-body structure factor only.
#pragma once

#include <array>
#include <string>

#include "refine/records/job_records.h"

namespace refine::crystal {

// The banner of the first update of a job, to the main window and the listing.
void write_rigid_body_banner(records::refinement_job& job);

// Starts the ".m", ".bs" and ".ort" texts of the phase with their headers and the lattice
// translations of its symbol.
void open_rigid_body_files(records::refinement_job& job, int pattern, int phase);

// After the atoms are placed: the phase line, the masses, and the second pass over the atoms
// (group and atom lines, TLS blocks, the Uij conversion of free atoms, the ".m" and ".bs"
// records and, for the phase that writes them, the closing records and the two files).
void write_rigid_body_listing(records::refinement_job& job, int phase, int atom_count,
                              int atom_offset, int groups_before);

// The ATOM and BETA records of one atom of the ".ort" file (i its number within the phase).
void add_ort_record(records::refinement_job& job, int phase, int i, int atom,
                    const std::array<float, 6>& betas);
// Writes the ".ort" file of the phase that writes the rigid-body files.
void close_ort_file(records::refinement_job& job);

// The name of a rigid-body file: the job code, the phase digit and the extension.
std::string rigid_body_file_name(const records::refinement_job& job, int phase,
                                 const std::string& extension);

}  // namespace refine::crystal
