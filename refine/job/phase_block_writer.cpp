// The control-file writer's phase sections: separator and R_Bragg comments, phase name, phase
// flags, space group, symmetry operators, atoms of every phase kind, soft constraints and the
// closing lines after the last phase.
#include <cstdlib>

#include "refine/crystal/symmetry_operator.h"
#include "refine/job/control_file_writer_sections.h"
#include "refine/output/atoms_file.h"

namespace refine::job {

using namespace refine::records;
using namespace refine::crystal;
using namespace refine::output;

namespace {

// The 80-character comment line, "!" and 79 dashes, that write_phase_head puts above and below the
// R_Bragg lines of each phase.
const std::string separator = "!" + std::string(79, '-');

// The phase kinds whose matrix operators carry magnetic rows: |Jbt| of 1, 5 or 10, so Jbt = -10
// qualifies while 4 does not. write_symmetry tests this before writing the MagMat rows after each
// operator.
bool has_magnetic_matrices(int jbt) {
  const int kind = std::abs(jbt);
  return kind == 1 || kind == 5 || kind == 10;
}

// The one-pattern layout keeps the per-pattern values (Pr, Irf, Npr, Jtyp, Brind, RMu) at index 1
// on the flags lines, as read_single_pattern_flags reads them. For |Jbt| = 2 the stored Irf[1]
// itself is set to 2, not just the written value.
void write_single_pattern_flags(pcr_output& out, int ph) {
  refinement_job& job = out.job;
  const auto& c = job.phase_control[ph];
  auto& pp = job.phase_pattern_control[ph];
  if (std::abs(c.Jbt) == 2 && pp.Irf[1] != 2) pp.Irf[1] = 2;
  out.put("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  // Npr is written less one because apply_pattern_rules added one on reading: a stored 6 goes out
  // as 5. Nvk goes out through written_vector_count, so a ±K list keeps its negative sign.
  out.put(pcr_line()
              .i(c.Nat, 4).i(c.Dis, 4).i(c.Mom, 4)
              .f(pp.Pr[1][1], 4, 1).f(pp.Pr[1][2], 4, 1).f(pp.Pr[1][3], 4, 1)
              .i(c.Jbt, 4).i(pp.Irf[1], 4).i(c.Isy, 4).i(c.Str, 4).i(c.Furth, 4)
              .f(pp.ATZ, 12, 2)
              .i(written_vector_count(job, ph), 4).i(pp.Npr[1] - 1, 4).i(c.More, 4));
  out.put("!");
  // The second flags line exists only when More is nonzero, the same test the reader uses before
  // reading it.
  if (c.More == 0) return;
  out.put("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp");
  pcr_line line;
  for (int v : {c.Jvi, c.Jdi, c.Hel, c.Sol, c.Mom_more, c.Ter}) line.i(v, 4);
  for (float v : {pp.Brind[1], pp.RMua[1], pp.RMub[1], pp.RMuc[1]}) line.f(v, 8, 4);
  out.put(line.i(pp.Jtyp[1], 4));
  out.put("!");
}

// The several-pattern layout puts the phase flags on one line, then one 0/1 contribution per
// pattern, then an Irf/Npr/Jtyp line and a Pr…RMuc line for each contributing pattern only. This
// is the order read_multi_pattern_flags reads back.
void write_multi_pattern_flags(pcr_output& out, int ph) {
  refinement_job& job = out.job;
  const auto& c = job.phase_control[ph];
  const auto& pp = job.phase_pattern_control[ph];
  const int n = job.run_control.pattern_count;
  out.put("!Nat Dis Mom Jbt Isy Str Furth     ATZ   Nvk More");
  pcr_line flags;
  for (int v : {c.Nat, c.Dis, c.Mom, c.Jbt, c.Isy, c.Str, c.Furth}) flags.i(v, 4);
  out.put(flags.f(pp.ATZ, 11, 4).i(written_vector_count(job, ph), 4).i(c.More, 4));
  if (c.More != 0) {
    out.put("!Jvi Jdi Hel Sol Mom Ter ");
    pcr_line line;
    for (int v : {c.Jvi, c.Jdi, c.Hel, c.Sol, c.Mom_more, c.Ter}) line.i(v, 4);
    out.put(line);
  }
  out.put(pcr_line("!Contributions (0/1) of this phase to the").i(n, 3).a(" patterns"));
  pcr_line contributions;
  // Each contribution takes an I2 field on one line, and the reader takes up to 37 integer fields
  // from it.
  for (int p = 1; p <= n; ++p) contributions.i(pp.contribution[p], 2);
  out.put(contributions);
  for (int p = 1; p <= n; ++p) {
    // Patterns the phase does not contribute to get no lines, because the reader skips them by the
    // same contribution test.
    if (pp.contribution[p] == 0) continue;
    out.put(pcr_line("!Irf Npr Jtyp  for Pattern#").i(p, 3));
    out.put(pcr_line().i(pp.Irf[p], 4).i(pp.Npr[p] - 1, 4).i(pp.Jtyp[p], 4));
    out.put(pcr_line("! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#").i(p, 3));
    pcr_line values;
    for (float v : {pp.Pr[p][1], pp.Pr[p][2], pp.Pr[p][3], pp.Brind[p], pp.RMua[p], pp.RMub[p],
                    pp.RMuc[p]})
      values.f(v, 7, 3);
    out.put(values);
  }
  out.put("!");
}

// One row of a rotation matrix with the translation component (or magnetic phase) after it.
void add_rows(pcr_line& line, const rotation_matrix& r, const std::array<float, 3>* translation) {
  // Writes the three rows of the matrix, each as three integers in I4. With a translation, each
  // row is followed by its component in F12.6. With nullptr only the nine integers appear, and the
  // caller appends the phase itself.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) line.i(r[i][j], 4);
    if (translation) line.f((*translation)[i], 12, 6);
  }
}

// Isy chooses the layout. Any nonzero Isy writes the Nsym/Cen/Laue/MagMat line. A negative Isy
// then writes the operators as texts and a positive one as matrices. Isy = 0 writes nothing more,
// except the time-reversal flags for |Jbt| = 10 with magnetic symmetry.
void write_symmetry(pcr_output& out, int ph) {
  refinement_job& job = out.job;
  const auto& c = job.phase_control[ph];
  const auto& sym = job.phase_symmetry[ph];
  if (c.Isy != 0) {
    out.put("!Nsym Cen Laue MagMat");
    out.put(pcr_line().i(c.Nsym, 4).i(c.Cen, 4).i(c.Laue, 4).i(c.MagMat, 4));
  }
  if (c.Isy < 0) {
    out.put("!");
    // Each operator text is cut or blank-padded to operator_text_length so every line has the same
    // width.
    for (int k = 0; k < sym.operator_text_count; ++k)
      out.put(pcr_line().a(sym.symmetry_operator_texts[static_cast<std::size_t>(k)],
                           operator_text_length));
    out.put("!");
  } else if (c.Isy > 0) {
    if (c.Nsym != 0) {
      out.put("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
      if (c.MagMat != 0) out.put("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
    }
    // The loop stops at NEQV operators even when Nsym is larger, and the magnetic rows likewise
    // stop at NMAGM.
    for (int k = 0; k < c.Nsym && k < NEQV; ++k) {
      pcr_line line;
      add_rows(line, signed_table_rotation(sym.operator_rotation_index[k]), &sym.operator_translation[k]);
      out.put(line);
      // Only kinds with magnetic matrices get MagMat further lines after each operator, each
      // ending with that matrix's magnetic phase in F12.6.
      if (!has_magnetic_matrices(c.Jbt)) continue;
      for (int m = 0; m < c.MagMat && m < NMAGM; ++m) {
        pcr_line magnetic;
        add_rows(magnetic, signed_table_rotation(sym.magnetic_rotation_index[m][k]), nullptr);
        out.put(magnetic.f(sym.magnetic_phase[m][k], 12, 6));
      }
    }
  } else if (std::abs(c.Jbt) == 10 && c.magnetic_symmetry == 1) {
    out.put("! Time Reversal Operations on Crystal Space Group");
    // There is one flag per operator, plus one more when Cen is not 1. For example, Nsym = 4 and
    // Cen = 2 give 5 flags in I3 fields.
    const int count = c.Nsym + (c.Cen != 1 ? 1 : 0);
    pcr_line line;
    for (int k = 0; k < count && k <= NEQV; ++k) line.i(sym.operator_time_reversal[k], 3);
    out.put(line);
  }
}

// Values (or codes) of the listed atom parameters, each in the same field.
pcr_line& add_slots(pcr_line& line, const table<float, NAT_P>& row, std::initializer_list<int> slots,
                    int width, int decimals) {
  // Writes the slots in the order listed, not in slot order, so a caller can move a slot to the
  // end, as write_magnetic_atom does with 12. Every slot gets the same Fw.d.
  for (int slot : slots) line.f(row[slot], width, decimals);
  return line;
}

// The lines of one atom of the atom tables.
struct atom_lines {
  pcr_output& out;
  const refinement_job& job;
  int a;
  const table<float, NAT_P>& v;
  const table<float, NAT_P>& codes;
  const std::array<int, 6>& at;

  atom_lines(pcr_output& o, int atom)
      : out(o), job(o.job), a(atom), v(job.atom_parameters[atom]), codes(job.atom_codes[atom]),
        at(job.atom_attributes[atom]) {}

  // Label and type in their 4-character fields, then `gap` blanks.
  pcr_line head(int gap) const {
    pcr_line line;
    line.a(job.atom_labels[a], label_length).x(1).a(job.atom_types[a], label_length).x(gap);
    return line;
  }
  // The values of the slots (and the text after them) on one line, their codes on the next.
  void pair(int indent, std::initializer_list<int> slots, int width, int decimals,
            std::string_view text = "") {
    pcr_line values, value_codes;
    out.put(add_slots(values.x(indent), v, slots, width, decimals).a(text));
    out.put(add_slots(value_codes.x(indent), codes, slots, width, 2));
  }
};

// The indent of 11 blanks equals the head, 4+1+4+2, so the codes of X, Y, Z, Biso and Occ line up
// under them. The In, Fin and N_t integers have no codes.
void write_crystal_atom(pcr_output& out, int atom) {
  atom_lines l(out, atom);
  pcr_line line = l.head(2);
  add_slots(line, l.v, {1, 2, 3, 4, 5}, 9, 5);
  out.put(line.i(l.at[attribute_In], 4).i(l.at[attribute_Fin], 4).i(l.at[attribute_N_t], 4));
  pcr_line code_line;
  out.put(add_slots(code_line.x(11), l.codes, {1, 2, 3, 4, 5}, 9, 2));
  // The sign of N_t is ignored here. |N_t| = 2 adds the six betas (slots 13–18). 4 adds two lines
  // of form-factor values (slots 19–32), each with its code line.
  const int n_t = std::abs(l.at[attribute_N_t]);
  if (n_t == 2) l.pair(2, {13, 14, 15, 16, 17, 18}, 9, 5);
  if (n_t == 4) {
    out.put("! Form-factor refinable parameters");
    l.pair(2, {19, 20, 21, 22, 23, 24, 25}, 9, 5);
    l.pair(2, {26, 27, 28, 29, 30, 31, 32}, 9, 5);
  }
}

// Slots 1–5 in F9.5 and slots 6–8 in F8.3 share one line, with their codes beneath. The second
// pair writes values 9–16 but codes only 9–15.
void write_user_model_atom(pcr_output& out, int atom) {
  atom_lines l(out, atom);
  pcr_line line = l.head(2);
  add_slots(line, l.v, {1, 2, 3, 4, 5}, 9, 5);
  out.put(add_slots(line, l.v, {6, 7, 8}, 8, 3));
  pcr_line code_line;
  add_slots(code_line.x(11), l.codes, {1, 2, 3, 4, 5}, 9, 2);
  out.put(add_slots(code_line, l.codes, {6, 7, 8}, 8, 2));
  // Parameter 16 has no code on the file.
  pcr_line more, more_codes;
  out.put(add_slots(more.x(2), l.v, {9, 10, 11, 12, 13, 14, 15, 16}, 9, 5));
  out.put(add_slots(more_codes.x(2), l.codes, {9, 10, 11, 12, 13, 14, 15}, 9, 2));
}

// Head with gap 3 is 12 characters; Mag (I4), a blank, Vek (I2) and a blank bring it to 20, which
// is why the code line is indented 20. Unlike write_crystal_atom, N_t is used with its sign. A
// type of 3 writes both the MagPar and the Betas pairs.
void write_crystal_magnetic_atom(pcr_output& out, int atom) {
  atom_lines l(out, atom);
  pcr_line line = l.head(3);
  line.i(l.at[attribute_Mag], 4).x(1).i(l.at[attribute_Vek], 2).x(1);
  out.put(add_slots(line, l.v, {1, 2, 3, 4, 5}, 10, 5).i(l.at[attribute_N_t], 5));
  pcr_line code_line;
  out.put(add_slots(code_line.x(20), l.codes, {1, 2, 3, 4, 5}, 10, 2));
  const int n_type = l.at[attribute_N_t];
  if (n_type == 1 || n_type == 3) l.pair(0, {6, 7, 8, 9, 10, 11, 12}, 10, 5, " <-MagPar");
  if (n_type == 2 || n_type == 3) l.pair(0, {13, 14, 15, 16, 17, 18}, 10, 5, " <-Betas");
}

// Head with gap 0 is 9 characters; Mag (I3), blank, Vek (I2) and blank make 16, the indent of the
// code line. On the second line slot 12 comes last with five decimals, and its code is also placed
// last.
void write_magnetic_atom(pcr_output& out, int atom) {
  atom_lines l(out, atom);
  pcr_line line = l.head(0);
  line.i(l.at[attribute_Mag], 3).x(1).i(l.at[attribute_Vek], 2).x(1);
  add_slots(line, l.v, {1, 2, 3, 4, 5}, 8, 5);
  out.put(add_slots(line, l.v, {6, 7, 8}, 8, 3));
  pcr_line code_line;
  out.put(add_slots(code_line.x(16), l.codes, {1, 2, 3, 4, 5, 6, 7, 8}, 8, 2));
  pcr_line more, more_codes;
  add_slots(more, l.v, {9, 10, 11, 13, 14, 15}, 8, 3);
  out.put(add_slots(more, l.v, {12}, 8, 5));
  out.put(add_slots(more_codes, l.codes, {9, 10, 11, 13, 14, 15, 12}, 8, 2));
}

// The comment headers use the same Jbt tests as write_atoms, with the sign choosing Cartesian or
// spherical wording for |Jbt| = 10 and ±1. Every other kind, such as ±5, falls to the last branch.
void write_atom_comments(pcr_output& out, int ph) {
  const auto& c = out.job.phase_control[ph];
  const int jbt = c.Jbt;
  if (jbt == 0) {
    out.put("!Atom Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes");
    if (c.atom_extras_kind != 0)
      out.put("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
  } else if (std::abs(jbt) == 4) {
    out.put("!Atom Typ      p1       p2       p3      p4      p5      p6     p7     p8");
    out.put("!     p9        p10     p11      p12       p13      p14      p15     p16");
  } else if (std::abs(jbt) == 10) {
    out.put("!Atom Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type");
    out.put("!Line below:Codes");
    out.put(jbt < 0 ? "!     Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh"
                    : "!     Rx       Ry        Rz        Ix        Iy        Iz      MagPh");
    out.put("!Line below:Codes or...");
    out.put("!    beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes");
  } else if (jbt == 1) {
    out.put("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Rx      Ry      Rz");
    out.put("!     Ix     Iy     Iz    beta11  beta22  beta33   MagPh");
  } else if (jbt == -1) {
    out.put("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Rm      Rphi  Rtheta");
    out.put("!     Im   Iphi   Itheta  beta11  beta22  beta33   MagPh");
  } else {
    out.put("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Mom     beta   Phase");
    out.put("!   Phi & Theta  of Cone-axis + unused params");
  }
}

// Atom rows are numbered across phases: with 3 atoms in phase 1 and 5 in phase 2, phase 2 uses
// rows 4–8. The loop also stops at row NATS.
void write_atoms(pcr_output& out, int ph, int atom_offset) {
  const auto& c = out.job.phase_control[ph];
  if (c.Nat == 0) return;
  write_atom_comments(out, ph);
  for (int i = 1; i <= c.Nat && atom_offset + i <= NATS; ++i) {
    const int a = atom_offset + i;
    if (c.Jbt == 0)
      write_crystal_atom(out, a);
    else if (std::abs(c.Jbt) == 4)
      write_user_model_atom(out, a);
    else if (std::abs(c.Jbt) == 10)
      write_crystal_magnetic_atom(out, a);
    else
      write_magnetic_atom(out, a);
  }
}

}  // namespace

// A phase read with a negative Nvk has phase_pm_kvectors "Y". Its stored count is written halved
// and negated, so a stored 4 goes out as -2, which the reader again takes as asking for [-K].
int written_vector_count(const refinement_job& job, int phase) {
  const int stored = job.phase_control[phase].Nvk;
  return job.phase_pm_kvectors[phase] == "Y" ? -(stored / 2) : stored;
}

// The phase block runs: separator, one R_Bragg comment per contributing pattern, separator, name,
// flags, symbol, symmetry and atoms. The atom offset is the sum of Nat over earlier phases.
void write_phase_head(pcr_output& out, int ph) {
  refinement_job& job = out.job;
  const auto& pp = job.phase_pattern_control[ph];
  out.put(separator);
  for (int p = 1; p <= job.run_control.pattern_count; ++p) {
    if (pp.contribution[p] == 0) continue;
    out.put(pcr_line("!  Data for PHASE number: ")
                .i(ph, 3)
                .a("  ==> Current R_Bragg for Pattern#")
                .i(p, 3)
                .a(": ")
                .f(pp.R_Bragg[p], 8, 2));
  }
  out.put(separator);
  out.put(pcr_line().a(job.phase_names[ph], title_length));
  out.put("!");
  if (job.run_control.pattern_count == 1)
    write_single_pattern_flags(out, ph);
  else
    write_multi_pattern_flags(out, ph);
  const auto& c = job.phase_control[ph];
  out.put(pcr_line()
              .a(job.space_group_symbols[ph], symbol_length)
              .a(c.magnetic_symmetry == 0 ? "     <--Space group symbol" : " Magnetic symmetry below"));
  write_symmetry(out, ph);
  int atom_offset = 0;
  for (int before = 1; before < ph; ++before) atom_offset += job.phase_control[before].Nat;
  write_atoms(out, ph, atom_offset);
}

// Each soft constraint list is capped at NCONST, as on reading. A distance line gives the two
// labels, ITnum, three translation components, target and error, each number after a blank in
// F10.5. The atoms file is written only when Jdi is nonzero.
void write_phase_tail(pcr_output& out, int ph, int atom_offset) {
  refinement_job& job = out.job;
  const auto& c = job.phase_control[ph];
  if (c.Dis != 0) {
    out.put("! Soft distance constraints:");
    for (int k = 1; k <= c.Dis && k <= NCONST; ++k) {
      const distance_constraint& d = job.distance_constraints[ph][k];
      pcr_line line;
      line.a(d.first_atom, label_length).x(1).a(d.second_atom, label_length).x(1).i(d.ITnum, 3);
      for (float v : {d.translation[1], d.translation[2], d.translation[3], d.target_distance,
                      d.standard_error})
        line.x(1).f(v, 10, 5);
      out.put(line);
    }
  }
  if (c.Mom != 0) {
    out.put("! Soft moment constraints:");
    for (int k = 1; k <= c.Mom && k <= NCONST; ++k) {
      const moment_constraint& m = job.moment_constraints[ph][k];
      out.put(pcr_line().a(m.label, 2).f(m.target_moment, 8, 3).f(m.standard_error, 8, 5));
    }
  }
  if (c.Jdi != 0) write_atoms_file(job, ph, atom_offset);
}

// Each of Nre hard limits gives its parameter number and bounds. A number outside 1..MSZ is
// written with zero bounds rather than indexing the limit tables. The Iscale/Idif line is repeated
// for every pattern with Ppl = 1, and the two-theta range appears only when Rpa = 2.
void write_closing_lines(pcr_output& out, int Iscale, int Idif, float two_theta_1,
                         float two_theta_2) {
  refinement_job& job = out.job;
  const auto& rc = job.run_control;
  const auto& limits = job.parameter_limits;
  if (rc.Nre != 0) {
    out.put("! Hard limits for selected parameters:");
    for (int k = 1; k <= rc.Nre && k <= MSZ; ++k) {
      const int n = limits.limit_parameter[k];
      const bool known = n >= 1 && n <= MSZ;
      out.put(pcr_line().i(n, 4).f(known ? limits.low[n] : 0.0f, 12, 4).f(known ? limits.high[n] : 0.0f, 12, 4));
    }
  }
  if (rc.Cry == 2) {
    out.put("! Nconfg   Nsolu  Num_Ref  Nscalef");
    out.put(pcr_line().i(rc.Nconfg, 8).i(rc.Nsolu, 8).i(rc.Num_Ref, 8).i(rc.Nscalef, 8));
  }
  for (int p = 1; p <= rc.pattern_count; ++p) {
    if (job.pattern_control[p].Ppl != 1) continue;
    out.put(pcr_line("! Iscale    Idif   --> Pattern#").i(p, 3));
    out.put(pcr_line().i(Iscale, 8).i(Idif, 8));
  }
  if (rc.Rpa == 2) {
    out.put("!  2Th1    2Th2  ");
    out.put(pcr_line().f(two_theta_1, 8, 2).f(two_theta_2, 8, 2));
  }
}

}  // namespace refine::job
