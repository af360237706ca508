// Listing of the profile codewords of a phase and their split.
#include "refine/job/profile_codeword_listing.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/job/codewords.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Writes to the listing, for each pattern a phase contributes to, the raw codewords of its profile
// slots. It then replaces each codeword of profile slots 1..MPAR with the refined-parameter number
// and multiplier returned by split_codeword_or_stop. codeword_line pairs a 2theta/energy label and
// a TOF label with the slots listed on that line. Within each pattern the listing must come before
// the split, because afterwards profile_codes holds multipliers. Propagation-vector codes belong
// to the phase and are split only while handling the first contributing pattern.
struct codeword_line {
  const char* label;         // 2theta and energy patterns
  const char* tof_label;     // time-of-flight patterns
  std::vector<int> slots;
};

void put(refinement_job& job, const std::string& text) { job.units.write_line(listing_unit, text); }

// The label followed by the codewords of the slots, F8.3 each (zeros for the slots < 1).
std::string codewords_of(const refinement_job& job, int phase, int pattern, const char* label,
                         const std::vector<int>& slots) {
  // A slot below 1 prints 0.0. For example, a phase with generalized sets gets three zero fields
  // on its strain line.
  std::string line = label;
  for (int slot : slots)
    line +=
        common::fmt_widened("(F8.3)", slot > 0 ? job.profile_codes[phase][slot][pattern] : 0.0f);
  return line;
}

void list_profile_codewords(refinement_job& job, int phase, int pattern, int function) {
  const bool tof = job.pattern_control[pattern].Uni == 1;
  const bool generalized = job.phase_control[phase].Str != 0;
  // With Str nonzero, slots 18–20 and 28–29 belong to the generalized sets that
  // list_further_blocks shows, so the strain and size lines print zeros instead.
  const std::vector<int> strain = generalized ? std::vector<int>{0, 0, 0} : std::vector<int>{18, 19, 20};
  const std::vector<int> size = generalized ? std::vector<int>{0, 0} : std::vector<int>{28, 29};
  const codeword_line lines[] = {
      {" => Overall scale factor: ", " => Overall scale factor: ", {1}},
      {" => ETA (p-Voigt) OR M (Pearson VII): ", " => T.O.F. Peak shape parameter 1: ", {17}},
      {" => Overall temperature factor: ", " => Overall temperature factor: ", {2}},
      {" => Halfwidth U,V,W: ", " => T.O.F. Peak shape parameter 2,3,4: ", {3, 4, 5}},
      {" => X and Y parameters: ", " => T.O.F. Peak shape parameter 5,6: ", {15, 16}},
      {" => Direct cell parameters: ", " => Direct cell parameters: ", {6, 7, 8, 9, 10, 11}},
      {" => Preferred orientation parameters: ", " => Preferred orientation parameters: ", {12, 13}},
      {" => Asymmetry parameters     : ", " => T.O.F. Peak shape parameter 7,8,9,10: ",
       {14, 35, 36, 37}},
      {" => Strain parameters        : ", " => Strain parameters        : ", strain},
      {" => Size   parameters        : ", " => Size   parameters        : ", size},
  };
  put(job, common::fmt_widened("(/,A,I3)", " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#",
                               pattern));
  put(job, "");
  for (const codeword_line& line : lines)
    put(job, codewords_of(job, phase, pattern, tof ? line.tof_label : line.label, line.slots));
  if (job.pattern_control[pattern].uvw2_flag == 1)
    put(job, codewords_of(job, phase, pattern, " => CU2,CV2,CW2 for lambda(2) :", {43, 44, 45}));
  // function is Npr - 1. Function 11, split pseudo-Voigt, adds the right-side halfwidth, EtaR0/Xr
  // and Par codes; function 4 adds the codes of slots 41 and 42.
  if (function == 11) {
    put(job, codewords_of(job, phase, pattern,
                          " => Split pV right halfwidth parameters CUr,CVr,CWr: ", {46, 47, 48}));
    put(job, codewords_of(job, phase, pattern, " => Split pV right CEtaR0 and CXr parameters: ",
                          {49, 50}));
    put(job, codewords_of(job, phase, pattern, " => Left and right CPar (FWHM~Par/TanT):",
                          {41, 42}));
  } else if (function == 4) {
    put(job, codewords_of(job, phase, pattern, " => Further shape parameters :", {41, 42}));
  }
}

// Integrated (|Irf| 4) patterns list only the scale (slots 1–5 and 12) and extinction (slots
// 13–19) codewords, with no shape or cell lines.
void list_integrated_codewords(refinement_job& job, int phase, int pattern) {
  put(job, common::fmt_widened("(/,A)", " ==> CODEWORDS FOR Scale and Extinction PARAMETERS:"));
  put(job, "");
  put(job, codewords_of(job, phase, pattern, " => Scale factors: ", {1, 2, 3, 4, 5, 12}));
  put(job, codewords_of(job, phase, pattern, " => Extinction  parameters: ",
                        {13, 14, 15, 16, 17, 18, 19}));
  put(job, "");
}

// Values (E or F layout) of a run of slots, on one line.
std::string slot_values(const profile_table_f& table, int phase, int pattern, int first, int last,
                        const char* descriptor) {
  std::string line;
  for (int slot = first; slot <= last; ++slot)
    line += common::fmt_widened(descriptor, table[phase][slot][pattern]);
  return line;
}

// Lists values and their codes: extra strain slots 21–25 when Strain_Model is above 8, user
// further parameters at offset+k, the ten generalized strain slots 18–27 for Str 1 or Str >= 3,
// and size slots 29–34 for Str >= 2.
void list_further_blocks(refinement_job& job, int phase, int pattern) {
  const phase_control_record& control = job.phase_control[phase];
  const auto& values = job.profile_parameters;
  const auto& codes = job.profile_codes;
  if (control.Strain_Model > 8) {
    put(job, " => Additional strain parameters and codes: ");
    put(job, slot_values(values, phase, pattern, 21, 25, "(E14.5)"));
    put(job, slot_values(codes, phase, pattern, 21, 25, "(E14.5)"));
  }
  const int offset = job.run_control.further_parameter_offset;
  if (control.Furth != 0) {
    for (const char* text : {"", "", " => Further parameters defined by user: ", "", ""}) put(job, text);
    for (int k = 1; k <= control.Furth; ++k)
      put(job, common::fmt_widened("(2X,A4,F12.4,F12.4)", job.further_parameter_names[phase][k],
                                   values[phase][offset + k][pattern],
                                   codes[phase][offset + k][pattern]));
    put(job, "  ");
    put(job, "");
  }
  if (control.Str != 0 && control.Str != 2) {
    for (const char* text : {"", "", " => Generalized Strain parameters and codes", "", ""})
      put(job, text);
    for (int first : {18, 23}) {
      put(job, slot_values(values, phase, pattern, first, first + 4, "(E14.5)"));
      // Codes are shown in F14.5, while values use E14.5.
      put(job, slot_values(codes, phase, pattern, first, first + 4, "(F14.5)"));
    }
  }
  if (control.Str >= 2) {
    for (const char* text : {"", "", " => Generalized Size parameters and codes", "", ""})
      put(job, text);
    put(job, slot_values(values, phase, pattern, 29, 34, "(E12.4)"));
    put(job, slot_values(codes, phase, pattern, 29, 34, "(F12.4)"));
  }
}

// Every slot from 1 to MPAR is split, including slots this pattern's function never lists.
// profile_parameter_numbers receives the number and profile_codes keeps only the multiplier.
void split_profile_codewords(refinement_job& job, int phase, int pattern) {
  for (int slot = 1; slot <= MPAR; ++slot) {
    const codeword_split split = split_codeword_or_stop(job, job.profile_codes[phase][slot][pattern]);
    job.profile_parameter_numbers[phase][slot][pattern] = split.number;
    job.profile_codes[phase][slot][pattern] = split.multiplier;
  }
}

// The vectors belong to the phase: their codewords are split once (Nvk counts the opposite
// vectors added for the "Y" mark).
void split_vector_codewords(refinement_job& job, int phase) {
  propagation_vector_record& vectors = job.propagation_vectors[phase];
  for (int k = 1; k <= job.phase_control[phase].Nvk; ++k)
    for (int i = 1; i <= 3; ++i) {
      const codeword_split split = split_codeword_or_stop(job, vectors.codes[k][i]);
      vectors.numbers[k][i] = split.number;
      vectors.codes[k][i] = split.multiplier;
    }
}

}  // namespace

// first turns false after the first contributing pattern, not after pattern 1. The vectors are
// therefore split once even when pattern 1 has no contribution, and a phase that contributes to no
// pattern keeps its vector codewords unsplit.
void print_profile_codewords(refinement_job& job, int phase) {
  bool first = true;
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    const phase_pattern_control_record& pp = job.phase_pattern_control[phase];
    if (pp.contribution[p] == 0) continue;
    if (std::abs(pp.Irf[p]) == 4)
      list_integrated_codewords(job, phase, p);
    else
      list_profile_codewords(job, phase, p, pp.Npr[p] - 1);
    list_further_blocks(job, phase, p);
    split_profile_codewords(job, phase, p);
    if (first) split_vector_codewords(job, phase);
    first = false;
  }
}

}  // namespace refine::job
