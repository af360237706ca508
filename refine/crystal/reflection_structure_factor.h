// The squared structure factor of a reflection in a cycle, chosen by its phase's kind Jbt (the
// same for every abscissa kind), and the job's atoms and species as the structure factor reads
// them.
#pragma once

#include <array>
#include <vector>

#include "refine/crystal/atom_record.h"
#include "refine/crystal/scattering_species.h"
#include "refine/records/job_records.h"

namespace refine::crystal {

// The atoms of a phase (atom_offset + 1 .. atom_offset + Nat of the atom tables) as records.
std::vector<atom_record> phase_atom_records(const records::refinement_job& job, int phase);
// The species slots of a pattern as the structure factor reads them.
species_tables pattern_species_tables(const records::refinement_job& job, int pattern);
// Number of atoms of the phases before `phase`.
int phase_atom_offset(const records::refinement_job& job, int phase);

// Whether the structure factors of every phase that contributes to pattern p read the atoms
// without changing them and need nothing of the job but its tables (they may then run on threads
// of their own): nuclear phases without scattering objects, and phases whose F^2 is given.
bool structure_factors_read_only(const records::refinement_job& job, int pattern);

// The atoms of every phase and the species of one pattern, as the structure factors of its
// reflections read them, built once for the set-up of the pattern's reflections.
struct structure_factor_tables {
  int pattern = 0;
  std::array<std::vector<atom_record>, records::NPHT + 1> atoms;  // by phase
  species_tables species;
};

// Keeps the tables of pattern p in job.cycle_work while it lives, when its structure factors are
// read-only (structure_factors_read_only); the structure factors of the pattern's
// reflections then read them instead of the job's tables. Nothing may change an atom or a species
// of the pattern meanwhile.
class structure_factor_tables_scope {
 public:
  structure_factor_tables_scope(records::refinement_job& job, int pattern);
  ~structure_factor_tables_scope();
  structure_factor_tables_scope(const structure_factor_tables_scope&) = delete;
  structure_factor_tables_scope& operator=(const structure_factor_tables_scope&) = delete;

 private:
  records::refinement_job& job_;
};

// F^2 of reflection k of pattern p (indices hkl, shifted indices h, s2 = Q/4) by Jbt; adds its
// derivatives to job.derivative_vector (or, given derivative_target, to that vector of 1..MSZ,
// which a nuclear phase without object atoms may be given on a thread of its own). Also stores the magnetic share of a kind-10 phase's
// fundamental reflection in reflection_magnetic_f2. Stores F^2 in reflection_f2.
float calc_reflection_f2(records::refinement_job& job, int reflection, int pattern, int phase,
                         const std::array<int, 3>& hkl, const std::array<float, 3>& h, float s2,
                         float* derivative_target = nullptr);

}  // namespace refine::crystal
