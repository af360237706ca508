// Rigid-body and TLS groups of a phase of kind 4: the groups read from the atom labels and
// parameters, the atoms placed from their group's origin, orientation and internal coordinates
// once per cycle, centres of mass, TLS tensors, the group listing and the rigid-body files
// (".m", ".bs", ".ort").
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "refine/records/job_records.h"

namespace refine::crystal {

// Rebuilds the groups of `phase` (atoms atom_offset + 1 ... atom_offset + atom_count) with the
// cell and further parameters of `pattern`: writes the generated X Y Z (and what the one-shot
// options generate) into the atom parameters, fills job.rigid_body_groups, writes the listing
// and, while the job's rigid-body files are not written yet, their records. Fatal input ends
// the program through the stop box.
void update_rigid_body_groups(records::refinement_job& job, int pattern, int phase, int atom_count,
                              int atom_offset);

// The group letters (text before the first digit, blank when the label starts with one) and
// the atom number (the integer from the first digit on; 0 for a label without digits: a free
// atom). False when the digits do not read as an integer ("C1A").
bool split_atom_label(std::string_view label, std::string& code, int& number);

// The atomic mass of a two-letter element symbol (upper-cased in place; blank-padded); false
// when the symbol is not in the table (mass left as it was).
bool find_element_symbol(std::string& symbol, float& mass);

// Anisotropic Uij (U11 U22 U33 U12 U13 U23, Cartesian, square angstroms) into the betas of
// exp(-sum h_i h_j beta_ij): beta = 2 pi^2 M^-1 U M^-T, M the orthogonalisation matrix (the
// inverse of the displacement-tensor analysis' U = M beta M^T / (2 pi^2)). In place.
void convert_uij_to_betas(const records::matrix3& m_inverse, std::array<float, 6>& values);

// Principal axes of T (100 T, square angstroms) and L (square degrees) of TLS group `group` to
// the listing and, on the last cycle, the summary.
void print_tl_tensors(records::refinement_job& job, std::string_view code,
                      const std::array<float, 6>& t, const std::array<float, 6>& l, int group,
                      int cycle, int last_cycle);

// Number of groups in the phases of kind 4 before `phase`, counted from the atom labels.
int count_groups_before(const records::refinement_job& job, int phase);

}  // namespace refine::crystal
