// The structure-refinement instruction file and the Fourier-synthesis template of phase 1, keyword
// files whose readers take the values by blanks.
#include "refine/output/structure_input_files.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "common/fixed_format.h"
#include "common/text_helpers.h"
#include "refine/output/structure_file_support.h"
#include "refine/records/job_files.h"
#include "refine/records/messages.h"

namespace refine::output {

using namespace refine::records;
using namespace refine::crystal;

namespace {

constexpr int input_file_option = 17;
constexpr int fourier_file_option = 7;
constexpr int input_file_unit = 21;
constexpr int first_phase = 1;

// Opens the option-17 file of pattern p: the table's name (".ins" for selector 0, ".inp"
// otherwise) with the pattern suffix before the extension when the job has several patterns.
void open_input_file(refinement_job& job, int p, int selector) {
  const std::vector<job_file_entry> plan = job_file_plan(job, input_file_option, selector, 0);
  std::string name = plan.front().names.front();
  if (job.job_files.file_suffix_mode == 1) {
    const std::size_t dot = name.size() - 4;  // before ".ins" or ".inp"
    name = name.substr(0, dot) + "_" + std::to_string(p) + name.substr(dot);
  }
  job.job_files.job_file_number = input_file_unit;
  job.job_files.job_file_name = name;
  // Written whole or not at all, as every result file of the job (see open_job_file).
  if (!job.units.open(input_file_unit, name, plan.front().status, true))
    report_open_error(job, input_file_unit);
}

// A coordinate as the instruction file writes it: brought toward the cell once, then 10 added
// to mark it as fixed.
double fixed_coordinate(float x) { return 10.0 + static_cast<double>(fold_once(x)); }

std::span<const float> phase_one_cell(const refinement_job& job, int p) {
  return std::span<const float>(&job.phase_cell[first_phase][p][1], 6);
}

// The lattice number of the instruction file: P 1, I 2, R 3, F 4, A 5, B 6, C 7 (a rhombohedral
// symbol on rhombohedral axes is primitive), negative for a non-centrosymmetric phase.
int lattice_number(const space_group_parse& lattice, int Cen) {
  static constexpr int by_index[] = {1, 5, 6, 7, 2, 3, 4};  // P A B C I R F
  const int n = lattice.centring_count == 1 ? 1 : by_index[lattice.lattice_index - 1];
  return Cen == 1 ? -n : n;
}

class ins_file_writer {
 public:
  ins_file_writer(refinement_job& job, int p) : job_(job), p_(p), pc_(job.phase_control[first_phase]) {}

  void write() {
    check_phase_atoms(job_, first_phase, 0, "instruction file");
    if (!collect_species()) return;
    const space_group_parse lattice = phase_lattice(job_, first_phase);
    open_input_file(job_, p_, 0);
    put(common::fmt_kept_apart("(A,A66)", "TITL ", job_.job_title));
    put(common::fmt_kept_apart("(A,F8.4,6F10.4)", "CELL ", wavelength(), phase_one_cell(job_, p_)));
    put(common::fmt_kept_apart("(A,I4,6F10.4)", "ZERR ", 1, 0.001f, 0.001f, 0.001f, 0.0f, 0.0f,
                               0.0f));
    put(common::fmt_kept_apart("(A,I3)", "LATT ", lattice_number(lattice, pc_.Cen)));
    for (int k = 2; k <= phase_operator_count(job_, first_phase); ++k) {
      const phase_operator op = phase_operator_of(job_, first_phase, k);
      put(common::fmt_kept_apart(
          "(A,A)", "SYMM ",
          fixed_width(format_symmetry_operator(op.rotation, op.translation), 35)));
    }
    write_species(lattice);
    for (const char* line : {"HKLF 3", "OMIT  ", "L.S.  3 ", "WGHT  0.000 ",
                             "FMAP  2  -3  28  60  0 ", "GRID -2  -2  -2   2   2   2", "FVAR  1.0"})
      put(line);
    for (int a = 1; a <= pc_.Nat; ++a) {
      const auto& v = job_.atom_parameters[a];
      const double displacement = static_cast<double>(v[4]) / (8.0 * std::numbers::pi * std::numbers::pi);
      put(common::fmt_kept_apart("(A4,1X,I2,1X,5F12.5)", job_.atom_labels[a], sfac_number_[a - 1],
                                 fixed_coordinate(v[1]), fixed_coordinate(v[2]),
                                 fixed_coordinate(v[3]), 10.0 + static_cast<double>(v[5]),
                                 10.0 + displacement));
    }
    put("END  ");
    job_.units.close(input_file_unit);
  }

 private:
  void put(const std::string& lines) { job_.units.write_line(input_file_unit, lines); }

  float wavelength() const {
    if (std::abs(job_.phase_pattern_control[first_phase].Irf[p_]) == 4)
      return job_.integrated_wavelength[first_phase];
    return job_.pattern_control[p_].lambda1;
  }

  // The species of phase 1's atoms, each listed once in the order the atoms first cite it; every
  // atom gets the number of its species in that list. An atom without a species of the pattern
  // leaves the file unwritten.
  bool collect_species() {
    for (int a = 1; a <= pc_.Nat; ++a) {
      const int s = job_.atom_pattern_scattering[a][p_][0];
      if (s < 1 || s > N_SPE) {
        write_message(job_, " => No instruction file (.ins) written: atom " +
                                std::string(common::trim_right(job_.atom_labels[a])) +
                                " has no scattering species in pattern " + std::to_string(p_));
        return false;
      }
      std::size_t k = 0;
      while (k < species_.size() && species_[k] != s) ++k;
      if (k == species_.size()) species_.push_back(s);
      sfac_number_.push_back(static_cast<int>(k) + 1);
    }
    return true;
  }

  // One SFAC pair per listed species and the UNIT line with the cell contents in the same order.
  void write_species(const space_group_parse& lattice) {
    const scattering_factor_record& sf = job_.scattering_factors;
    for (int s : species_)
      put(common::fmt_kept_apart("(A,A4,1X,9F8.4,A,/,6X,4F8.4)", "SFAC ",
                                 sf.scattering_species[s][p_],
                                 std::span<const float>(&sf.table_values[s][p_][1], 9), " =",
                                 sf.delta_f1[s][p_], sf.delta_f2[s][p_], 0.0f, 1.2f));
    std::vector<float> content(species_.size(), 0.0f);
    const float per_atom = static_cast<float>(pc_.Nsym * pc_.Cen * lattice.centring_count);
    for (int a = 1; a <= pc_.Nat; ++a)
      content[static_cast<std::size_t>(sfac_number_[a - 1] - 1)] +=
          per_atom * job_.atom_parameters[a][5];
    // The whole contents (truncated) of any size, each apart from the one before it.
    put(common::fmt_kept_apart("(A,16I4)", "UNIT ", content));
  }

  refinement_job& job_;
  int p_;
  const phase_control_record& pc_;
  std::vector<int> species_;      // species slots of the SFAC list
  std::vector<int> sfac_number_;  // per atom of phase 1 its place in the SFAC list
};

void write_template(refinement_job& job, int p) {
  const auto put = [&job](const std::string& lines) { job.units.write_line(input_file_unit, lines); };
  const phase_control_record& pc = job.phase_control[first_phase];
  check_phase_atoms(job, first_phase, 0, "Fourier template");
  const std::string fourier_file =
      job_file_plan(job, fourier_file_option, p, 0).front().names.front();
  open_input_file(job, p, 1);
  put("  ! Template file to be used with the program FOURIER");
  put("  ! Title of the job");
  put(common::fmt_kept_apart("(A4,2X,A68,/)", "Titl", job.job_title));
  put("  ! Cell parameters");
  put(common::fmt_kept_apart("(A4,2X,6F10.4,/)", "Cell", phase_one_cell(job, p)));
  put("  ! Atoms in the asymmetric unit ");
  if (pc.Nat <= 0) put("");
  for (int a = 1; a <= pc.Nat; ++a) {
    const auto& v = job.atom_parameters[a];
    put(common::fmt_kept_apart("(A4,2X,A4,2X,3F10.5)", "Atom", job.atom_labels[a], v[1], v[2],
                               v[3]));
  }
  put(common::fmt_kept_apart("(/,A)", "  ! Space group symbol"));
  put(common::fmt_kept_apart("(A,A,/)", "Spgr ",
                             fixed_width(job.space_group_symbols[first_phase], symbol_length)));
  put("  ! Type of Fourier synthesis ");
  put(common::fmt_kept_apart("(A,/)", "Fourier Fobs "));
  put("  ! Name of the Fourier-reflection file");
  put(common::fmt_kept_apart("(A,A,/)", "File  fou ", fourier_file));
  put("  ! Format of the Fourier-reflection file");
  const int fou = std::abs(job.pattern_control[p].Fou);
  put(common::fmt_kept_apart("(A,/)",
                             fou == 4 ? "Form    h k l fo fc phase" : "Form    h k l   A  B  fo "));
  put("  ! Standard output binary file");
  put(common::fmt_kept_apart("(A,/)", "File   bin"));
  put("  ! Peak search ");
  put(common::fmt_kept_apart("(A,/)", "Scan  5"));
  put("  ! End of file");
  put("End ");
  job.units.close(input_file_unit);
}

}  // namespace

void write_ins_file(refinement_job& job, int p) { ins_file_writer(job, p).write(); }

void write_fourier_input(refinement_job& job, int p) { write_template(job, p); }

}  // namespace refine::output
