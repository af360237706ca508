// Codewords of refinable values: a codeword c says which refined parameter moves the value (n, the
// integer part of |c|/10; 0 fixed) and by which multiplier (|c| - 10 n with the sign of c).
// check_refinement_codes splits the atom codewords of a phase and completes helical moments.
#pragma once

#include "refine/records/job_records.h"

namespace refine::job {

struct codeword_split {
  int number = 0;          // refined parameter, 0 when the value is fixed
  float multiplier = 0;    // |multiplier| < 10; negative (zero included) for a negative codeword
};

// The split of a codeword, without any limit on the number.
codeword_split split_codeword(float codeword);
// The codeword written back: s (10 n + |m|), s = -1 when m is negative (a negative zero included).
float rebuild_codeword(int number, float multiplier);

// The split of a codeword whose number must stay within MSZ; a larger number writes
// "Error in a code:" with the codeword and the maximum and stops with " Error in a code ".
codeword_split split_codeword_or_stop(records::refinement_job& job, float codeword);

// Splits the codewords of the phase's atoms (global numbers atom_offset + 1 .. atom_offset +
// atom_count) into atom_parameter_numbers and atom_codes, sets the phase's kind of extra atom
// lines (atom_extras_kind: 0 none, 1 betas or a user model, 2 an imaginary moment, 3
// form-factor parameters) and derives the imaginary moment component of a helical magnetic
// phase. Pattern-matching phases are left alone.
void check_refinement_codes(records::refinement_job& job, int phase, int atom_count,
                            int atom_offset);

}  // namespace refine::job
