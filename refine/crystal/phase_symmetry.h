// Phase symmetry set-up: the operators a phase's structure factor sums over (from its symbol or
// from operator lines of the control file), magnetic rotation matrices and time-reversal signs,
// the symmetry section of the listing, and the cell constraints of the Laue class.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/line_cursor.h"
#include "refine/crystal/space_group_symbol.h"
#include "refine/crystal/symmetry_text.h"
#include "refine/records/capacities.h"

namespace refine::crystal {

// What the set-up needs of the phase's control data.
struct phase_symmetry_input {
  std::string symbol;          // the 20-character space-group text
  int Isy = 0;                 // 0 operators from the symbol; > 0 numeric lines; < 0 text lines
  int Jbt = 0;                 // phase kind
  int Irf = 0;                 // reflection option of the phase in the pattern at hand
  int magnetic_name_flag = 0;  // 1 when a kind-10 phase is magnetic by its name
  int Sym = 0;                 // 1 when the symmetry file is written
};

// The control file positioned after the phase's space-group line.
struct control_file_lines {
  common::line_cursor& in;
  std::string file_name;
  int line_number = 0;  // lines read so far
};

// Where the set-up writes: the listing, the main window and, when Sym is 1, the symmetry file.
struct symmetry_output {
  std::ostream& listing;
  std::ostream& window;
  std::ostream* sym_file = nullptr;
};

// Sets up one phase's operators from `work` (after parse_space_group_symbol and
// decode_generators when Isy is 0) or from the control-file lines (Isy not 0). `capacity` is
// the number of magnetic sets held (NMAGM).
void setup_phase_symmetry(records::symmetry_work& work, records::space_group_parse& parse,
                          records::phase_symmetry& phase, const phase_symmetry_input& input,
                          control_file_lines& lines, const symmetry_output& out,
                          int capacity = records::NMAGM);

// Imposes the equalities of work.laue_class on work.cell and computes work.reciprocal_metric.
void constrain_cell_by_laue_class(records::symmetry_work& work, std::ostream& listing);

// Listing texts of a rotation: International Tables symbol of the operation (14 characters) by
// listing number (cubic 1-48, hexagonal 1-24), the rotation as a triplet and the
// transformation of a magnetic moment.
const char* rotation_symbol_text(int listing_number, bool hexagonal);
std::string rotation_text(const records::rotation_matrix& r, bool hexagonal);
std::string moment_text(const records::rotation_matrix& r, bool hexagonal);

}  // namespace refine::crystal
