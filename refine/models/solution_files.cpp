// The solution files: for each kept configuration the phase blocks of every phase, in the layout
// of the control file's phase blocks, with the atoms set to that configuration. The control-file
// reader takes them back by blanks.
#include "refine/models/solution_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/crystal/symmetry_operator.h"
#include "refine/records/file_lines.h"

namespace refine::models {

using namespace refine::records;

namespace {

// Unit number of the solution files; each file is opened on it, written in full and closed before
// the next, so the one unit serves every file.
constexpr int kSolutionUnit = 50;
// Cap on the number of files, so the names run from .so1 to .so9.
constexpr int kMaxSolutionFiles = 9;

// The multiplier of a codeword c = sign(m) (10 n + |m|).
float multiplier_of_codeword(float c) {
  // Strips the tens from the magnitude and restores the sign, e.g. c = -21.5 gives a = 21.5,
  // trunc(2.15) = 2, m = 1.5, result -1.5; a plain multiplier below 10 comes back unchanged.
  const float a = std::fabs(c);
  const float m = a - 10.0f * std::trunc(0.1f * a);
  return c < 0.0f ? -m : m;
}

// Rewrites each atom slot in place as sign(m) (|m| + 10 k) with k its parameter number, e.g.
// multiplier -0.5 on parameter 2 becomes -20.5; a zero multiplier counts as positive and a slot
// with k = 0 keeps its value. The atom count is the sum of Nat over phases, capped at NATS.
void turn_multipliers_into_codewords(refinement_job& job) {
  int atoms = 0;
  for (int ph = 1; ph <= job.run_control.Nph; ++ph) atoms += job.phase_control[ph].Nat;
  for (int a = 1; a <= std::min(atoms, NATS); ++a)
    for (int slot = 1; slot <= NAT_P; ++slot) {
      float& m = job.atom_codes[a][slot];
      const float sign = m >= 0.0f ? 1.0f : -1.0f;
      m = sign * (std::fabs(m) + 10.0f * static_cast<float>(job.atom_parameter_numbers[a][slot]));
    }
}

// Kinds 1, 5 and 10, of either sign, get magnetic matrices after each symmetry operator.
bool has_magnetic_matrices(int jbt) {
  const int kind = std::abs(jbt);
  return kind == 1 || kind == 5 || kind == 10;
}

// One solution file being written: the phase blocks of every phase.
struct solution_writer {
  refinement_job& job;
  int pattern;
  // A 1-based index into search_solutions; entry 1 is the best configuration.
  int solution;  // the entry of search_solutions written
  // When false, comment() drops its line, so only data lines reach the file.
  bool comm;

  void put(const std::string& lines) { write_lines(job, kSolutionUnit, lines); }
  void comment(const std::string& line) {
    if (comm) put(line);
  }

  // The atoms of the phase set to the configuration, tied parameters moved with it.
  void set_atoms(int offset, int count) {
    parameter_limits_record& limits = job.parameter_limits;
    const search_solution& entry = job.search_solutions[solution];
    for (int k = 1; k <= MSZ; ++k) limits.at_limit[k] = 0;
    for (int a = offset + 1; a <= std::min(offset + count, NATS); ++a)
      for (int slot = 1; slot <= NAT_P; ++slot) {
        const int k = job.atom_parameter_numbers[a][slot];
        if (k < 1 || k > MSZ || limits.has_limit[k] == 0) continue;
        float& value = job.atom_parameters[a][slot];
        if (limits.at_limit[k] == 0) {
          limits.last_step[k] = entry.values[k] - value;
          value = entry.values[k];
          limits.at_limit[k] = 1;
        } else {
          value += multiplier_of_codeword(job.atom_codes[a][slot]) * limits.last_step[k];
        }
      }
  }

  void flags(int phase) {
    phase_control_record& c = job.phase_control[phase];
    phase_pattern_control_record& pp = job.phase_pattern_control[phase];
    const int p = pattern;
    // Kind 2 forces Irf 2 for this pattern, and the change persists in the job.
    if (std::abs(c.Jbt) == 2 && pp.Irf[p] != 2) pp.Irf[p] = 2;
    // With pm_kvectors "Y", the count is written as minus half, e.g. Nvk 4 is written as -2.
    const int nvk = job.phase_pm_kvectors[phase] == "Y" ? -(c.Nvk / 2) : c.Nvk;
    comment("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
    put(common::fmt_kept_apart("(3I4,3F4.1,5I4,F12.2,3I4)", c.Nat, c.Dis, c.Mom, pp.Pr[p][1],
                               pp.Pr[p][2], pp.Pr[p][3], c.Jbt, pp.Irf[p], c.Isy, c.Str, c.Furth,
                               pp.ATZ, nvk, pp.Npr[p] - 1, c.More));
    comment("!");
    // The second flag line exists only when More is nonzero.
    if (c.More == 0) return;
    comment("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp");
    put(common::fmt_kept_apart("(6I4,4F8.4,I4)", c.Jvi, c.Jdi, c.Hel, c.Sol, c.Mom_more, c.Ter,
                               pp.Brind[p], pp.RMua[p], pp.RMub[p], pp.RMuc[p], pp.Jtyp[p]));
    comment("!");
  }

  void symmetry(int phase) {
    const phase_control_record& c = job.phase_control[phase];
    const phase_symmetry& sym = job.phase_symmetry[phase];
    // Any nonzero Isy writes the Nsym/Cen/Laue/MagMat line.
    if (c.Isy != 0) {
      comment("!Nsym Cen Laue MagMat");
      put(common::fmt_kept_apart("(4I4)", c.Nsym, c.Cen, c.Laue, c.MagMat));
    }
    // Negative Isy writes operator texts, limited by both the stored count and the vector size.
    // The closing "!" is a data line, so it is written even without comments.
    if (c.Isy < 0) {
      for (int k = 0;
           k < sym.operator_text_count && k < static_cast<int>(sym.symmetry_operator_texts.size());
           ++k)
        put(common::fixed_length(sym.symmetry_operator_texts[static_cast<std::size_t>(k)],
                                 operator_text_length));
      put("!");
    } else if (c.Isy > 0) {
      if (comm && c.Nsym != 0) {
        put("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
        if (c.MagMat != 0) put("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
      }
      // One row per operator: each rotation row followed by its translation component. Magnetic
      // kinds then add up to MagMat (capped at NMAGM) matrices with their phase.
      for (int k = 0; k < c.Nsym && k < NEQV; ++k) {
        const rotation_matrix r = crystal::signed_table_rotation(sym.operator_rotation_index[k]);
        const auto& t = sym.operator_translation[k];
        put(common::fmt_kept_apart("(3(3I4,F12.6))", r[0], t[0], r[1], t[1], r[2], t[2]));
        if (!has_magnetic_matrices(c.Jbt)) continue;
        for (int m = 0; m < c.MagMat && m < NMAGM; ++m) {
          const rotation_matrix q =
              crystal::signed_table_rotation(sym.magnetic_rotation_index[m][k]);
          put(common::fmt_kept_apart("(9I4,F12.6)", q[0], q[1], q[2], sym.magnetic_phase[m][k]));
        }
      }
    } else if (std::abs(c.Jbt) == 10 && c.magnetic_symmetry != 0) {
      comment("! Time Reversal Operations on Crystal Space Group");
      // The time-reversal flags cover Nsym operators plus one more when Cen is not 1, capped at
      // NEQV + 1 and never negative.
      const int count = std::min(c.Nsym + (c.Cen != 1 ? 1 : 0), NEQV + 1);
      put(common::fmt_kept_apart(
          "(24I3)", std::span<const int>(sym.operator_time_reversal.data(),
                                         static_cast<std::size_t>(std::max(count, 0)))));
    }
  }

  // Values (or codewords) of the listed slots of an atom row.
  template <class Row>
  static std::vector<float> slots(const Row& row, std::initializer_list<int> which) {
    // Keeps the order of `which`, so a caller can reorder slots, as the last branch of atoms()
    // does with slot 12.
    std::vector<float> v;
    for (int s : which) v.push_back(row[s]);
    return v;
  }

  void atoms(int phase, int offset) {
    const phase_control_record& c = job.phase_control[phase];
    const int jbt = c.Jbt;
    // Atoms are 1-based across all phases; offset is the number held by earlier phases, and last
    // is capped at NATS.
    const int first = offset + 1, last = std::min(offset + c.Nat, NATS);
    auto label = [&](int a) { return common::fixed_length(job.atom_labels[a], label_length); };
    auto type = [&](int a) { return common::fixed_length(job.atom_types[a], label_length); };
    const auto& v = job.atom_parameters;
    const auto& code = job.atom_codes;
    const auto& at = job.atom_attributes;
    if (jbt == 0) {
      comment("!Atom Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes");
      // The beta header is written when any atom of the phase has N_t 2 or 3.
      bool betas = false;
      for (int a = first; a <= last; ++a)
        betas = betas || at[a][attribute_N_t] == 2 || at[a][attribute_N_t] == 3;
      if (betas) comment("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
      for (int a = first; a <= last; ++a) {
        put(common::fmt_kept_apart("(A4,1x,a4,2X,5F9.5,3I4/11X,5F9.2)", label(a), type(a),
                                   slots(v[a], {1, 2, 3, 4, 5}), at[a][attribute_In],
                                   at[a][attribute_Fin], at[a][attribute_N_t],
                                   slots(code[a], {1, 2, 3, 4, 5})));
        const int n_t = std::abs(at[a][attribute_N_t]);
        if (n_t == 2)
          put(common::fmt_kept_apart("(2X,6F9.5,/,2X,6F9.2)", slots(v[a], {13, 14, 15, 16, 17, 18}),
                                     slots(code[a], {13, 14, 15, 16, 17, 18})));
        if (n_t == 4) {
          comment("! Form-factor refinable parameters");
          put(common::fmt_kept_apart("(2X,7F9.5,/,2X,7F9.2)",
                                     slots(v[a], {19, 20, 21, 22, 23, 24, 25}),
                                     slots(code[a], {19, 20, 21, 22, 23, 24, 25})));
          put(common::fmt_kept_apart("(2X,7F9.5,/,2X,7F9.2)",
                                     slots(v[a], {26, 27, 28, 29, 30, 31, 32}),
                                     slots(code[a], {26, 27, 28, 29, 30, 31, 32})));
        }
      }
    } else if (std::abs(jbt) == 4) {
      comment("!Atom Typ      p1       p2       p3      p4      p5      p6     p7     p8");
      comment("!     p9        p10     p11      p12       p13      p14      p15     p16");
      // A phase with no atoms still gets one blank line in place of the atom rows.
      if (last < first) put("");
      for (int a = first; a <= last; ++a)
        put(common::fmt_kept_apart("(A4,1x,a4,2X,5F9.5,3F8.3/11X,5F9.2,3f8.2/2x,8F9.5/ 2X,7F9.2)",
                                   label(a), type(a), slots(v[a], {1, 2, 3, 4, 5, 6, 7, 8}),
                                   slots(code[a], {1, 2, 3, 4, 5, 6, 7, 8}),
                                   slots(v[a], {9, 10, 11, 12, 13, 14, 15, 16}),
                                   slots(code[a], {9, 10, 11, 12, 13, 14, 15})));
    } else if (std::abs(jbt) == 10) {
      if (comm) {
        put("!Atom Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type");
        put("!Line below:Codes");
        // The sign of Jbt chooses between the spherical and the Cartesian component header.
        put(jbt < 0 ? "!     Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh"
                    : "!     Rx       Ry        Rz        Ix        Iy        Iz      MagPh");
        put("!Line below:Codes or...");
        put("!    beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes");
      }
      for (int a = first; a <= last; ++a) {
        const int n_type = at[a][attribute_N_t];
        put(common::fmt_kept_apart("(A4,1X,A4,3X,I4,1X,I2,1X,5F10.5,I5)", label(a), type(a),
                                   at[a][attribute_Mag], at[a][attribute_Vek],
                                   slots(v[a], {1, 2, 3, 4, 5}), n_type));
        put(common::fmt_kept_apart("(20X,5F10.2)", slots(code[a], {1, 2, 3, 4, 5})));
        // N_type 1 or 3 adds the magnetic parameter lines, and 2 or 3 adds the beta lines, so 3
        // gets both.
        if (n_type == 1 || n_type == 3) {
          put(common::fmt_kept_apart("(7F10.5,A)", slots(v[a], {6, 7, 8, 9, 10, 11, 12}),
                                     " <-MagPar"));
          put(common::fmt_kept_apart("(7F10.2)", slots(code[a], {6, 7, 8, 9, 10, 11, 12})));
        }
        if (n_type == 2 || n_type == 3) {
          put(common::fmt_kept_apart("(6F10.5,A)", slots(v[a], {13, 14, 15, 16, 17, 18}),
                                     " <-Betas"));
          put(common::fmt_kept_apart("(6F10.2)", slots(code[a], {13, 14, 15, 16, 17, 18})));
        }
      }
    } else {
      // Kinds other than 0, 4 and 10 share one row layout; only the comment headers differ, by
      // Jbt.
      if (jbt == 1) {
        comment("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Rx      Ry      Rz");
        comment("!     Ix     Iy     Iz    beta11  beta22  beta33   MagPh");
      } else if (jbt == -1) {
        comment("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Rm      Rphi  Rtheta");
        comment("!     Im   Iphi   Itheta  beta11  beta22  beta33   MagPh");
      } else {
        comment("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Mom     beta   Phase");
        comment("!   Phi & Theta  of Cone-axis + unused params");
      }
      if (last < first) put("");
      for (int a = first; a <= last; ++a)
        put(common::fmt_kept_apart(
            "(A4,1x,a4,I3,1X,I2,1X,5F8.5,3F8.3/16X,8F8.2/6F8.3,f8.5/7F8.2)", label(a), type(a),
            at[a][attribute_Mag], at[a][attribute_Vek], slots(v[a], {1, 2, 3, 4, 5, 6, 7, 8}),
            slots(code[a], {1, 2, 3, 4, 5, 6, 7, 8}), slots(v[a], {9, 10, 11, 13, 14, 15, 12}),
            slots(code[a], {9, 10, 11, 13, 14, 15, 12})));
    }
  }

  // set_atoms must run before atoms() so that the rows written carry this configuration rather
  // than the previous file's.
  void phase_block(int phase, int offset) {
    const phase_control_record& c = job.phase_control[phase];
    comment("!");
    if (comm)
      put(common::fmt_kept_apart("(A,I3,A,F8.2)", "!  Data for PHASE number: ", phase,
                                 "  ==> Current R_Bragg: ", job.search_solutions[solution].rf2));
    put(common::fixed_length(job.phase_names[phase], title_length));
    comment("!");
    flags(phase);
    const std::string symbol = common::fixed_length(job.space_group_symbols[phase], symbol_length);
    put(c.magnetic_symmetry == 0 ? symbol + "     <--Space group symbol"
                                 : symbol + " Magnetic symmetry below");
    symmetry(phase);
    set_atoms(offset, c.Nat);
    atoms(phase, offset);
  }
};

// The entries of the list that hold a configuration: they come first.
int kept_solutions(const refinement_job& job) {
  // Counts the leading 1-based entries up to the first marked no_search_solution, at most NSOL;
  // entries behind a gap are not counted.
  int kept = 0;
  while (kept < NSOL && job.search_solutions[kept + 1].rf2 != no_search_solution) ++kept;
  return kept;
}

}  // namespace

void write_solution_files(refinement_job& job, int pattern) {
  // Codewords must be in place before any file, because set_atoms recovers multipliers from
  // atom_codes with multiplier_of_codeword.
  turn_multipliers_into_codewords(job);
  // For example, Nsolu 5 with 3 kept entries gives 3 files; Nsolu 0 gives none and leaves the
  // atoms untouched.
  const int files = std::min({job.run_control.Nsolu, kMaxSolutionFiles, kept_solutions(job)});
  const std::string code(common::trim_right(job.job_code));
  // Files are written from the worst kept entry down to entry 1. Each set_atoms moves the atoms
  // relative to the configuration left by the previous file, so the job ends at the best
  // configuration.
  for (int n = files; n >= 1; --n) {
    // Each file replaces any earlier file of the same name, e.g. job.so3, then job.so2, then
    // job.so1.
    job.units.open_or_stop(kSolutionUnit, code + ".so" + std::to_string(n),
                           platform::FileStatus::replace, true);
    solution_writer writer{job, pattern, n, job.run_control.comm_flag == 1};
    // The running atom offset of each phase, advanced by that phase's Nat after its block is
    // written.
    int offset = 0;
    for (int phase = 1; phase <= job.run_control.Nph; ++phase) {
      writer.phase_block(phase, offset);
      offset += job.phase_control[phase].Nat;
    }
    job.units.close(kSolutionUnit);
  }
}

}  // namespace refine::models
