// Reading of a phase's atom records and their listing.
#include "refine/job/atom_reader.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "refine/job/find_fmt.h"
#include "refine/records/messages.h"

namespace refine::job {

using namespace refine::records;

namespace {

// Every listing line in this file goes through here, one call per line, to the listing unit.
void put(refinement_job& job, const std::string& text) { job.units.write_line(listing_unit, text); }

// The four record layouts. The phase's Jbt picks one, and it sets which lines follow each atom's
// first line.
enum class record_kind { crystal, user_model, magnetic, crystal_magnetic };

// Jbt 0 is a crystal structure, ±4 a user model and ±10 crystal plus magnetic. Every other value,
// ±1 and ±5 among them, is read in the magnetic layout. For example, Jbt = -5 gives the magnetic
// layout.
record_kind kind_of(int jbt) {
  if (jbt == 0) return record_kind::crystal;
  if (std::abs(jbt) == 4) return record_kind::user_model;
  if (std::abs(jbt) == 10) return record_kind::crystal_magnetic;
  return record_kind::magnetic;
}

// Prints the column titles for the phase's Jbt. For a Jbt matched by no branch, nothing is written
// (not even the blank line), though kind_of still reads its atoms in the magnetic layout.
void write_header(refinement_job& job, int jbt) {
  std::vector<const char*> lines;
  const char* initial = " => Initial parameters ==>";
  if (jbt == 0) {
    lines = {initial,
             " Atom  Ntyp                  X         Y         Z         B         occ.      Op.in.  Op.fin.",
             "                           B11       B22       B33       B12       B13       B23"};
  } else if (std::abs(jbt) == 4) {
    lines = {initial, "", " => The meaning of the following list of 15 atomic parameters",
             "    is defined above from subroutine STRMOD", "",
             " atom  ntyp                  P1        P2        P3        P4        P5        P6        P7        P8",
             "                             P9       P10       P11       P12       P13       P14       P15       P16",
             ""};
  } else if (jbt == 1) {
    // Jbt 1 lists the moment as components (Mxr, Myr, Mzr); Jbt -1 lists it as a modulus and two
    // angles.
    lines = {initial,
             " Atom  Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr",
             "                           Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase"};
  } else if (jbt == -1) {
    lines = {initial,
             " Atom  Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr",
             "                           Moi       Phi       Thi       b11       b22      b33    Magnetic Phase"};
  } else if (std::abs(jbt) == 5) {
    // The title order P13, P14, P15, P12 matches the slot order that read_magnetic_atom uses for
    // the second line.
    lines = {initial,
             " Atom  Ntyp   R-Mag          x         y         z         B      occ.       P6       P7       P8  ",
             "                            P9       P10       P11       P13       P14       P15       P12"};
  } else if (std::abs(jbt) == 10) {
    lines = {initial,
             " Atom  Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod"};
  } else {
    return;
  }
  // A blank line goes before the title lines, and only when a title is printed.
  put(job, "");
  for (const char* line : lines) put(job, line);
}

// Values of the given slots of one atom table row.
std::string values_of(const table<float, NAT_P>& row, std::initializer_list<int> slots,
                      const char* descriptor) {
  // Each slot is formatted on its own with the descriptor and the results are joined in list
  // order. For example, slots {1, 2} with (F10.5) give 20 characters.
  std::string text;
  for (int slot : slots) text += common::fmt_widened(descriptor, row[slot]);
  return text;
}

// Reads a line of values or codewords into the given slots (template of one "f" per slot).
void read_slots(refinement_job& job, table<float, NAT_P>& row, std::initializer_list<int> slots) {
  // The template has one 'f' per slot. The i-th value read goes to the i-th listed slot, so the
  // order of the list, not slot numbering, decides which column lands where.
  std::vector<float> values(slots.size());
  read_template_line(job, control_file_unit, std::string(slots.size(), 'f'), values);
  std::size_t i = 0;
  for (int slot : slots) row[slot] = values[i++];
}

// A value or codeword line and its listing line: 15 blanks, the label and the slots.
void read_and_list(refinement_job& job, table<float, NAT_P>& row, std::initializer_list<int> slots,
                   const char* label, const char* descriptor) {
  // The listing line is built after the read, so it shows the values as stored.
  read_slots(job, row, slots);
  put(job, std::string(15, ' ') + label + values_of(row, slots, descriptor));
}

// The first line holds two four-character texts, five reals into slots 1–5, then In, Fin and N_t.
// N_t is read but not listed, and it chooses the extra line pairs below.
void read_crystal_atom(refinement_job& job, int a) {
  auto& v = job.atom_parameters[a];
  auto& codes = job.atom_codes[a];
  auto& attributes = job.atom_attributes[a];
  read_template_line(job, control_file_unit, "44fffffiii", job.atom_labels[a], job.atom_types[a],
                     v[1], v[2], v[3], v[4], v[5], attributes[attribute_In],
                     attributes[attribute_Fin], attributes[attribute_N_t]);
  // The twelve blanks after the type align the values under the X title column.
  put(job, common::fmt_widened("(1X,A4,1X,A4,12X,5F10.5,7X,2I5)", job.atom_labels[a],
                               job.atom_types[a], v[1], v[2], v[3], v[4], v[5],
                               attributes[attribute_In], attributes[attribute_Fin]));
  // Codewords for slots 1–5 are stored as read; they are split later.
  read_and_list(job, codes, {1, 2, 3, 4, 5}, "Codes: ", "(F10.5)");
  const int n_t = attributes[attribute_N_t];
  // N_t ±2 adds anisotropic betas in slots 13–18, each line followed by its codeword line.
  if (n_t == 2 || n_t == -2) {
    read_and_list(job, v, {13, 14, 15, 16, 17, 18}, "Betas: ", "(F10.5)");
    read_and_list(job, codes, {13, 14, 15, 16, 17, 18}, "Codes: ", "(F10.5)");
  }
  // N_t ±4 adds two form-factor lines (slots 19–25 and 26–32), each with its codeword line. Any
  // other N_t adds nothing.
  if (n_t == 4 || n_t == -4) {
    read_and_list(job, v, {19, 20, 21, 22, 23, 24, 25}, "Formf: ", "(F10.5)");
    read_and_list(job, codes, {19, 20, 21, 22, 23, 24, 25}, "Codes: ", "(F10.5)");
    read_and_list(job, v, {26, 27, 28, 29, 30, 31, 32}, "Formf: ", "(F10.5)");
    read_and_list(job, codes, {26, 27, 28, 29, 30, 31, 32}, "Codes: ", "(F10.5)");
  }
}

// The first line carries eight parameters into slots 1–8 and no type number.
void read_user_model_atom(refinement_job& job, int a) {
  auto& v = job.atom_parameters[a];
  read_template_line(job, control_file_unit, "44ffffffff", job.atom_labels[a], job.atom_types[a],
                     v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  // No N_t is on this record, so it is set to zero.
  job.atom_attributes[a][attribute_N_t] = 0;
  put(job, common::fmt_widened("(1X,A4,1X,A4,12X,8F10.5)", job.atom_labels[a], job.atom_types[a],
                               v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
  read_and_list(job, job.atom_codes[a], {1, 2, 3, 4, 5, 6, 7, 8}, "Codes: ", "(F10.2)");
  // Reads eight values, into slots 9 to 16.
  read_and_list(job, v, {9, 10, 11, 12, 13, 14, 15, 16}, " P9--> ", "(F10.5)");
  // This codeword line has seven fields, for slots 9 to 15.
  read_and_list(job, job.atom_codes[a], {9, 10, 11, 12, 13, 14, 15}, "Codes: ", "(F10.2)");
}

// The first line holds two texts, the integers Mag and Vek, and eight reals into slots 1–8.
void read_magnetic_atom(refinement_job& job, int a, int jbt) {
  auto& v = job.atom_parameters[a];
  auto& attributes = job.atom_attributes[a];
  read_template_line(job, control_file_unit, "44iiffffffff", job.atom_labels[a],
                     job.atom_types[a], attributes[attribute_Mag], attributes[attribute_Vek], v[1],
                     v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  // N_t is fixed at 1 for every atom of a magnetic phase.
  attributes[attribute_N_t] = 1;
  put(job,
      common::fmt_widened("(1X,A4,1X,A4,3X,I4,2X,I2,1X,8F10.5)", job.atom_labels[a],
                          job.atom_types[a], attributes[attribute_Mag], attributes[attribute_Vek],
                          v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
  read_and_list(job, job.atom_codes[a], {1, 2, 3, 4, 5, 6, 7, 8}, "Codes: ", "(F10.2)");
  // Slot 12 comes last on the line, after 13–15. The two labels have the same seven-character
  // width, so the columns stay aligned with "Codes: ".
  read_and_list(job, v, {9, 10, 11, 13, 14, 15, 12}, std::abs(jbt) == 5 ? "P9-15->" : " Imm-> ",
                "(F10.5)");
  read_and_list(job, job.atom_codes[a], {9, 10, 11, 13, 14, 15, 12}, "Codes: ", "(F10.5)");
}

// N_t is read as the last field of the first line and listed with I8. N_t 1 or 3 adds magnetic
// parameters in slots 6–12, and N_t 2 or 3 adds betas in slots 13–18. N_t 3 reads both, magnetic
// first.
void read_crystal_magnetic_atom(refinement_job& job, int a) {
  auto& v = job.atom_parameters[a];
  auto& codes = job.atom_codes[a];
  auto& attributes = job.atom_attributes[a];
  read_template_line(job, control_file_unit, "44iifffffi", job.atom_labels[a], job.atom_types[a],
                     attributes[attribute_Mag], attributes[attribute_Vek], v[1], v[2], v[3], v[4],
                     v[5], attributes[attribute_N_t]);
  put(job,
      common::fmt_widened("(1X,A4,1X,A4,3X,I4,2X,I2,1X,5F10.5,I8)", job.atom_labels[a],
                          job.atom_types[a], attributes[attribute_Mag], attributes[attribute_Vek],
                          v[1], v[2], v[3], v[4], v[5], attributes[attribute_N_t]));
  read_and_list(job, codes, {1, 2, 3, 4, 5}, "Codes: ", "(F10.2)");
  const int n_type = attributes[attribute_N_t];
  if (n_type == 1 || n_type == 3) {
    read_slots(job, v, {6, 7, 8, 9, 10, 11, 12});
    // Fourteen blanks plus the eight-character "Mag Par " give the same 22-column lead as fifteen
    // blanks plus "Codes: ".
    put(job, std::string(14, ' ') + "Mag Par " + values_of(v, {6, 7, 8, 9, 10, 11, 12}, "(F10.5)"));
    read_and_list(job, codes, {6, 7, 8, 9, 10, 11, 12}, "Codes: ", "(F10.2)");
  }
  if (n_type == 2 || n_type == 3) {
    read_and_list(job, v, {13, 14, 15, 16, 17, 18}, "Betas: ", "(F10.5)");
    // The codeword line has seven fields of which the first six are taken.
    std::vector<float> line(7);
    read_template_line(job, control_file_unit, "fffffff", line);
    for (int slot = 13; slot <= 18; ++slot) codes[slot] = line[slot - 13];
    put(job, std::string(15, ' ') + "Codes: " + values_of(codes, {13, 14, 15, 16, 17, 18}, "(F10.2)"));
  }
}

}  // namespace

// Atoms are stored one-based, after all atoms of earlier phases. For example, earlier phases with
// Nat 4 and 6 give an offset of 10, and five atoms land at 11 to 15, which must not exceed NATS.
void read_atom_parameters(refinement_job& job, int phase, int atom_count, int& atom_offset) {
  atom_offset = 0;
  for (int before = 1; before < phase; ++before) atom_offset += job.phase_control[before].Nat;
  if (atom_offset + atom_count > NATS) {
    // The line number given is the next line to be read from the control file, where this phase's
    // atoms would start.
    write_message(job, " File: " + job.units.file_name(control_file_unit) + ", line " +
                           std::to_string(job.line_reader.line_count + 1));
    stop_program(job, common::fmt_widened("(A,I2,A,I4)", " => Too many atoms: phase", phase,
                                          " would end beyond NATS =", NATS));
  }
  // The same Jbt picks both the title lines and, for each atom, the layout it is read with.
  const int jbt = job.phase_control[phase].Jbt;
  write_header(job, jbt);
  for (int i = 1; i <= atom_count; ++i) {
    const int a = atom_offset + i;
    switch (kind_of(jbt)) {
      case record_kind::crystal: read_crystal_atom(job, a); break;
      case record_kind::user_model: read_user_model_atom(job, a); break;
      case record_kind::magnetic: read_magnetic_atom(job, a, jbt); break;
      case record_kind::crystal_magnetic: read_crystal_magnetic_atom(job, a); break;
    }
  }
}

}  // namespace refine::job
