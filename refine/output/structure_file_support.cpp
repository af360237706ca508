// Lattice, operators, atom offsets and fixed-width texts of the structure files.
#include "refine/output/structure_file_support.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/fatal.h"
#include "refine/records/messages.h"

namespace refine::output {

using namespace refine::records;

using namespace refine::crystal;

// get_lattice_centring writes into a string stream. On a stop, that text is passed line by line to
// write_message and the stop is rethrown, so the messages are written before the program stops.
space_group_parse phase_lattice(refinement_job& job, int phase) {
  space_group_parse lattice;
  std::ostringstream window;
  try {
    get_lattice_centring(lattice, job.space_group_symbols[phase], window);
  } catch (const platform::FatalStop&) {
    std::istringstream lines(window.str());
    for (std::string line; std::getline(lines, line);) write_message(job, line);
    throw;
  }
  return lattice;
}

phase_operator phase_operator_of(const refinement_job& job, int phase, int k) {
  const records::phase_symmetry& symmetry = job.phase_symmetry[phase];
  phase_operator op;
  const int index = symmetry.operator_rotation_index[k - 1];
  // Index 0 in the table stands for the identity. k counts from 1, but the tables count from 0.
  op.rotation = index == 0 ? identity_operator().rotation : signed_table_rotation(index);
  op.translation = symmetry.operator_translation[k - 1];
  return op;
}

int phase_operator_count(const refinement_job& job, int phase) {
  // A negative Nsym gives 0 operators, and one above NEQV is cut to NEQV.
  return std::clamp(job.phase_control[phase].Nsym, 0, NEQV);
}

int atoms_before_phase(const refinement_job& job, int phase) {
  int offset = 0;
  // Sums Nat over phases 1 to phase - 1, so phase 1 gives 0.
  for (int k = 1; k < phase; ++k) offset += job.phase_control[k].Nat;
  return offset;
}

void check_phase_atoms(refinement_job& job, int phase, int atoms_before, const std::string& file) {
  const int nat = job.phase_control[phase].Nat;
  if (atoms_before < 0 || nat < 0 || atoms_before + nat > NATS)
    stop_program(job, " => " + file + ": the atoms of phase " + std::to_string(phase) +
                          " lie beyond the atom tables");
}

std::string fixed_width(std::string_view text, std::size_t width) {
  // fixed_width("Cl", 4) gives "Cl  " and fixed_width("O12AB", 4) gives "O12A".
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

// Only one step is taken: 2.5 gives 1.5 with shift -1, and exactly 1.0 gives 0.
float fold_once(float x, int& shift) {
  shift = 0;
  if (x < 0) {
    shift = 1;
    return x + 1.0f;
  }
  if (x >= 1.0f) {
    shift = -1;
    return x - 1.0f;
  }
  return x;
}

}  // namespace refine::output
