// Test support for the structure files: a job whose phases are set up from their space-group
// symbols by the symmetry set-up, with atoms added phase by phase, and the lines of a file.
#pragma once

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "refine/crystal/phase_symmetry.h"
#include "refine/output/structure_file_support.h"
#include "refine/records/job_records.h"
#include "refine/records/tests/job_fixture.h"

namespace refine::testing {

inline std::unique_ptr<records::refinement_job> structure_job(const std::string& code = "abc") {
  auto job = fresh_job_with_window();
  job->job_code = code;
  job->units.open(records::listing_unit, code + ".out", platform::FileStatus::replace);
  return job;
}

// Sets up the phase's operators from its symbol as the control-file reader does, with the cell
// for every pattern.
inline void set_structure_phase(records::refinement_job& job, int phase, const std::string& symbol,
                                const std::array<float, 6>& cell,
                                const std::string& name = "Phase") {
  records::symmetry_work work;
  records::space_group_parse parse;
  std::ostringstream listing, window;
  crystal::parse_space_group_symbol(work, symbol, 0, listing, window);
  crystal::decode_generators(work);
  common::line_cursor in;
  crystal::control_file_lines lines{in, "abc.pcr", 0};
  crystal::phase_symmetry_input input;
  input.symbol = symbol;
  input.Jbt = job.phase_control[phase].Jbt;
  crystal::setup_phase_symmetry(work, parse, job.phase_symmetry[phase], input, lines,
                                {listing, window, nullptr});
  records::phase_control_record& pc = job.phase_control[phase];
  pc.Nsym = job.phase_symmetry[phase].Nsym;
  pc.Cen = job.phase_symmetry[phase].Cen;
  job.space_group_symbols[phase] = symbol;
  job.phase_names[phase] = name;
  for (int p = 1; p <= records::NPATT; ++p)
    for (int i = 0; i < 6; ++i) job.phase_cell[phase][p][i + 1] = cell[i];
}

// Appends an atom to the phase (phases must be filled in order); returns its atom number.
inline int add_atom(records::refinement_job& job, int phase, const std::string& label,
                    const std::array<float, 3>& xyz, float biso = 0.5f, float occ = 1.0f) {
  const int a = output::atoms_before_phase(job, phase) + ++job.phase_control[phase].Nat;
  job.atom_labels[a] = label;
  job.atom_parameters[a][1] = xyz[0];
  job.atom_parameters[a][2] = xyz[1];
  job.atom_parameters[a][3] = xyz[2];
  job.atom_parameters[a][4] = biso;
  job.atom_parameters[a][5] = occ;
  return a;
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace refine::testing
