// What the structure files of a phase share: its lattice centring, its symmetry operators as
// matrices, where its atoms start in the atom tables, and fixed-width texts.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "refine/crystal/symmetry_operator.h"
#include "refine/crystal/symmetry_text.h"
#include "refine/records/job_records.h"

namespace refine::output {

// One operator of a phase: the rotation (sign of the index times the table matrix) and the
// translation as stored (not reduced into the cell).
struct phase_operator {
  records::rotation_matrix rotation{};
  std::array<float, 3> translation{};
};

// The lattice of the phase's space-group symbol; an unknown lattice letter stops the program
// with the symbol shown in the main window.
records::space_group_parse phase_lattice(records::refinement_job& job, int phase);

// Operator k (from 1) of the phase's symmetry table.
phase_operator phase_operator_of(const records::refinement_job& job, int phase, int k);

// The phase's operator count Nsym, within the table's capacity.
int phase_operator_count(const records::refinement_job& job, int phase);

// Number of atoms of the phases before `phase`.
int atoms_before_phase(const records::refinement_job& job, int phase);

// Stops the program when the phase's atoms would lie beyond the atom tables (NATS), naming the
// file that was being written.
void check_phase_atoms(records::refinement_job& job, int phase, int atoms_before,
                       const std::string& file);

// The text cut or padded with blanks to `width` characters.
std::string fixed_width(std::string_view text, std::size_t width);

// A coordinate brought toward the cell once: a negative value is raised by 1, a value of 1 or
// more lowered by 1 (so -1.2 becomes -0.2). `shift` receives +1, -1 or 0.
float fold_once(float x, int& shift);
inline float fold_once(float x) {
  int shift = 0;
  return fold_once(x, shift);
}

}  // namespace refine::output
