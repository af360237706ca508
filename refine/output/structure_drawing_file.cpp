// The structure-drawing file in its two keyword dialects, whose readers take the values of a
// keyword by blanks.
#include "refine/output/structure_drawing_file.h"

#include <span>
#include <string>

#include "common/fixed_format.h"
#include "refine/output/structure_file_support.h"
#include "refine/records/job_files.h"

namespace refine::output {

using namespace refine::records;

namespace {

// Option 15 is what write passes to open_job_file, while put writes to unit 18 and write closes
// unit 18 once the dialect is written.
constexpr int drawing_file_option = 15;
constexpr int drawing_file_unit = 18;

// The centring translations of each lattice (1 P .. 7 F) as the first dialect writes them.
const std::vector<const char*>& centring_lines(int lattice_index) {
  // The row is lattice_index - 1, so lattice_index must lie in 1..7. P has no line, the
  // one-translation rows are blank-padded to 19 characters, index 6 has two translations and F has
  // three.
  static const std::vector<const char*> lines[] = {
      {},
      {"X, 1/2+Y, 1/2+Z    "},
      {"1/2+X, Y, 1/2+Z    "},
      {"1/2+X, 1/2+Y, Z    "},
      {"1/2+X, 1/2+Y, 1/2+Z"},
      {"1/3+X, 2/3+Y, 2/3+Z", "2/3+X, 1/3+Y, 1/3+Z"},
      {"X, 1/2+Y, 1/2+Z    ", "1/2+X, Y, 1/2+Z    ", "1/2+X, 1/2+Y, Z    "}};
  return lines[lattice_index - 1];
}

// A 4-character label split into its element and number parts: "O12 " gives "O" and "12 ",
// "Cl  " gives "Cl" and " 1".
void split_label(const std::string& label, std::string& element, std::string& number) {
  std::string text = fixed_width(label, label_length);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // k - 1 is the length of the element part: one character when the second character is a digit,
  // else two.
  int k = 3;
  if (digit(text[1])) {
    k = 2;
  } else if (!digit(text[2])) {
    // With no digit in place 2 or 3, the last two places are overwritten by " 1": "O   " becomes
    // "O  1", giving element "O " and number " 1".
    text.replace(2, 2, " 1");
  }
  element = text.substr(0, static_cast<std::size_t>(k - 1));
  number = text.substr(static_cast<std::size_t>(k - 1));
}

// The lattice is parsed in the constructor, so an unknown lattice letter stops the program before
// the atom check and before any file is opened.
class drawing_file_writer {
 public:
  drawing_file_writer(refinement_job& job, int phase)
      : job_(job), phase_(phase), lattice_(phase_lattice(job, phase)) {}

  void write() {
    // first_atom() - 1 is the number of atoms of the earlier phases, and the check runs before the
    // file is opened.
    check_phase_atoms(job_, phase_, first_atom() - 1, "structure-drawing file");
    open_job_file(job_, drawing_file_option, 0, phase_);
    // Jvi 2 selects the second dialect; every other value writes the first.
    if (job_.phase_control[phase_].Jvi == 2)
      write_second_dialect();
    else
      write_first_dialect();
    job_.units.close(drawing_file_unit);
  }

 private:
  void put(const std::string& lines) { job_.units.write_line(drawing_file_unit, lines); }

  std::span<const float> cell() const {
    return std::span<const float>(&job_.phase_cell[phase_][1][1], 6);
  }
  // The atoms of all phases share one table from index 1: with 3 atoms in phase 1, phase 2 starts
  // at atom 4. Nat 0 puts last_atom() below first_atom(), so the atom loops do nothing.
  int first_atom() const { return atoms_before_phase(job_, phase_) + 1; }
  int last_atom() const { return first_atom() + job_.phase_control[phase_].Nat - 1; }

  void write_first_dialect() {
    put(common::fmt_kept_apart("(A,A70)", "TITL ", job_.phase_names[phase_]));
    put(common::fmt_kept_apart("(A,A20)", "Remark: ", job_.space_group_symbols[phase_]));
    put(common::fmt_kept_apart("(A,6F10.4)", "CELL ", cell()));
    // An empty phase gets one blank line where the ATOM records would stand.
    if (job_.phase_control[phase_].Nat <= 0) put("");
    for (int a = first_atom(); a <= last_atom(); ++a) {
      const auto& v = job_.atom_parameters[a];
      put(common::fmt_kept_apart("(A4,1X,A4,1X,3F10.5)", "ATOM", job_.atom_labels[a], v[1], v[2],
                                 v[3]));
    }
    for (int k = 1; k <= phase_operator_count(job_, phase_); ++k) {
      const phase_operator op = phase_operator_of(job_, phase_, k);
      const auto& r = op.rotation;
      const auto& t = op.translation;
      // Each SYMM line holds, per axis, the translation followed by that row of the rotation.
      put(common::fmt_kept_apart("(A,3(F12.6,3I4))", "SYMM ", t[0], r[0][0], r[0][1], r[0][2], t[1],
                                 r[1][0], r[1][1], r[1][2], t[2], r[2][0], r[2][1], r[2][2]));
    }
    // Cen 2 adds the inversion, written as 1-X,1-Y,1-Z, as one more DUPL line.
    if (job_.phase_control[phase_].Cen == 2) put("DUPL  1-X,1-Y,1-Z");
    // A rhombohedral symbol on rhombohedral axes has no centring translation.
    if (lattice_.centring_count > 1)
      for (const char* text : centring_lines(lattice_.lattice_index)) put(std::string("DUPL ") + text);
    put("BOX    0.05  0.05  0.05");
    put("ADD");
    put("END");
  }

  void write_second_dialect() {
    // The lattice letter follows the 70-character title, three blanks apart.
    put(common::fmt_kept_apart("(A,A70,3X,A)", "TITL ", job_.phase_names[phase_],
                               std::string(1, lattice_.lattice_letter)));
    put(common::fmt_kept_apart("(A,6F10.4)", "CELL ", cell()));
    put(common::fmt_kept_apart("(A,A20)", "SPGR ", job_.space_group_symbols[phase_]));
    for (const char* line :
         {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1",
          "TETR 109 10 1.7 0.36", "SHAD -1 ", "BZRR 3.25 !Put here the correct information",
          "PARA 1 1 1 1 1 1 1 3.3", "END"})
      put(line);
    // In this dialect the atoms come after END, each as element, number and three coordinates,
    // with the label split by split_label.
    for (int a = first_atom(); a <= last_atom(); ++a) {
      const auto& v = job_.atom_parameters[a];
      std::string element, number;
      split_label(job_.atom_labels[a], element, number);
      put(common::fmt_kept_apart("(A,1X,A,3F10.5)", element, number, v[1], v[2], v[3]));
    }
  }

  refinement_job& job_;
  int phase_;
  space_group_parse lattice_;
};

}  // namespace

void write_structure_plot_file(refinement_job& job, int phase) {
  drawing_file_writer(job, phase).write();
}

}  // namespace refine::output
